// Text from another process: the single-instance hand-over read from a real socket, then what
// the application does with it (the log line, the activation, the link readers); and the link
// readers on strings made of raw bytes, which they must survive too.
#include "FuzzTarget.h"

#include "core/Log.h"
#include "jam/BeatProject.h"
#include "platform/SingleInstance.h"
#include "practice/PracticeWebImport.h"
#include "support/ImportLinks.h"

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
void readLinks (const juce::String& text)
{
    PracticeWebLoop loop;
    juce::String error;
    PracticeWebImport::parseLink (text, loop, error);
    BeatProject beat;
    BeatProject::parseLink (text, beat);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    int pair[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    const auto written = size == 0 ? 0 : ::write (pair[1], data, size);
    ::close (pair[1]);
    juce::String text;
    const bool accepted = written == (ssize_t)size && SingleInstance::readMessage (pair[0], text, 1000);
    ::close (pair[0]);
    if (accepted)
    {
        const auto line = CrashReporter::oneLine (text.trim());
        TONVIK_FUZZ_CHECK (!line.containsAnyOf ("\r\n"));
        PracticeWebImport::parseActivation (text);
        readLinks (text);
    }

    // The same bytes as a string that was never checked. The framework's own string constructor
    // writes past its block when the bytes take more room than their characters re-encoded (an
    // overlong form), so only strings it can make are tried.
    const std::string raw (reinterpret_cast<const char*> (data), size);
    const juce::CharPointer_UTF8 rawText (raw.c_str());
    if (juce::CharPointer_UTF8::getBytesRequiredFor (rawText) >= std::strlen (raw.c_str()))
        readLinks (juce::String (rawText));
    return 0;
}

std::vector<juce::MemoryBlock> fuzzSeeds()
{
    std::vector<juce::MemoryBlock> seeds;
    for (const auto& text : {tonvik::test::practiceLink(), tonvik::test::beatLink(),
                             juce::String ("/home/player/Loops/Lesson.tonvik-practice"),
                             juce::String ("--safe-mode"), juce::String ("tonvik://practice?song=42")})
        seeds.emplace_back (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return seeds;
}
