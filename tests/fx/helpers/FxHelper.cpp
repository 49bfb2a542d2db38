// A second process for the FX tests.
//   tonvik_fx_helper log <text|grow>...   writes each text as a log entry; "grow" appends 2 MiB
//                                         to the log file directly, as a long session would
//   tonvik_fx_helper save <count> <prefix> saves <prefix>-0 ... through the FX processor and
//                                         prints each name once its save succeeded
#include "fx/TonvikFxLog.h"
#include "fx/TonvikFxProcessor.h"

#include <cstdio>

namespace
{
int writeLog (const juce::StringArray& entries)
{
    for (const auto& entry : entries)
    {
        if (entry == "grow")
            TonvikFxLog::file().appendText (juce::String::repeatedString ("y", 2 * 1048576) + "\r\n");
        else
            TonvikFxLog::write (entry);
    }
    return 0;
}

int save (int count, const juce::String& prefix)
{
    TonvikFxProcessor fx;
    // A rig of one plug-in that is not installed: its settings travel as they are.
    RigPreset rig;
    RigPreset::Slot slot;
    slot.description.name = "Drive";
    slot.description.pluginFormatName = "LV2";
    slot.description.fileOrIdentifier = "urn:tonvik:test:not-installed";
    juce::Random random;
    juce::MemoryBlock state ((size_t)(500 + random.nextInt (3000)));
    random.fillBitsRandomly (state.getData(), state.getSize());
    slot.state = state;
    rig.slots.add (slot);
    fx.loadRig (rig, {});

    for (int i = 0; i < count; ++i)
    {
        const auto name = prefix + "-" + juce::String (i);
        if (fx.saveToLibrary (name, "FX").isEmpty())
        {
            std::printf ("%s\n", name.toRawUTF8());
            std::fflush (stdout);
        }
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 2; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    const juce::String mode (argc > 1 ? argv[1] : "");
    if (mode == "log")
        return writeLog (arguments);
    if (mode == "save" && arguments.size() == 2)
        return save (arguments[0].getIntValue(), arguments[1]);
    return 2;
}
