// JSON of beats and web loops: the checked parse must not crash or overflow the parser's stack,
// and a beat or loop it accepts must be accepted again in the form the application saves it.
#include "FuzzTarget.h"

#include "core/JsonText.h"
#include "core/StrictUtf8.h"
#include "jam/BeatProject.h"
#include "practice/PracticeWebImport.h"
#include "support/ImportLinks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String text;
    if (!StrictUtf8::toString (reinterpret_cast<const char*> (data), size, text))
        return 0;

    juce::var value;
    if (JsonText::parse (text, {}, value))
    {
        juce::var again;
        TONVIK_FUZZ_CHECK (JsonText::parse (juce::JSON::toString (value, true), {}, again));
    }

    BeatProject beat;
    if (BeatProject::parse (text, beat).wasOk())
    {
        BeatProject saved;
        TONVIK_FUZZ_CHECK (BeatProject::parse (beat.jsonText, saved).wasOk());
    }

    PracticeWebLoop loop;
    juce::String error;
    if (PracticeWebImport::parseJson (text, loop, error))
    {
        PracticeWebLoop saved;
        TONVIK_FUZZ_CHECK (PracticeWebImport::parseJson (loop.toJsonText (true), saved, error));
    }
    return 0;
}

std::vector<juce::MemoryBlock> fuzzSeeds()
{
    std::vector<juce::MemoryBlock> seeds;
    auto add = [&seeds] (const juce::String& text)
    { seeds.emplace_back (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    BeatProject beat;
    if (BeatProject::parseLink (tonvik::test::beatLink ("Seed \xc3\xa9"), beat))
        add (beat.jsonText);
    PracticeWebLoop loop;
    juce::String error;
    if (PracticeWebImport::parseJson (tonvik::test::practiceLoopJson(), loop, error))
    {
        add (loop.toJsonText (true));
        add (loop.toJsonText (false));
    }
    add ("[1, -2.5e3, \"\\u00e9\\n\", {\"a\": [true, false, null]}]");
    return seeds;
}
