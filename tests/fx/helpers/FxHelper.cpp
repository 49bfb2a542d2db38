// A second process for the FX tests.
//   tonvik_fx_helper log <text|grow>...   writes each text as a log entry; "grow" appends 2 MiB
//                                         to the log file directly, as a long session would
//   tonvik_fx_helper save <count> <prefix> saves <prefix>-0 ... through the FX processor and
//                                         prints each name once its save succeeded
//   tonvik_fx_helper state <file>         writes the project state of a rig with one slot,
//                                         "Drive", as the LV2 plug-in hands it to its host
//   tonvik_fx_helper slots <state.ttl>    prints the slot names, then the scene names, of the
//                                         project state in a host's saved LV2 state, one a line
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

// A rig of one plug-in that is not installed: its settings travel as they are.
RigPreset driveRig()
{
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
    return rig;
}

int save (int count, const juce::String& prefix)
{
    TonvikFxProcessor fx;
    fx.loadRig (driveRig(), {});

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
int writeState (const juce::File& file)
{
    TonvikFxProcessor fx;
    fx.loadRig (driveRig(), {});
    juce::MemoryBlock state;
    fx.getStateInformation (state);
    // The framework's LV2 wrapper stores the state as its own base64 text.
    return file.replaceWithText (state.toBase64Encoding()) ? 0 : 1;
}

int printNames (const juce::File& stateFile)
{
    const auto text = stateFile.loadFileAsString();
    const auto quoted =
        text.fromFirstOccurrenceOf ("StateString>", false, false).fromFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock state;
    if (!state.fromBase64Encoding (quoted.upToFirstOccurrenceOf ("\"", false, false)))
        return 1;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    auto* presetXml = xml != nullptr ? xml->getChildByName ("PRESET") : nullptr;
    RigPreset rig;
    if (presetXml == nullptr || !RigPreset::readXml (*presetXml, rig))
        return 1;
    for (const auto& slot : rig.slots)
        std::printf ("slot %s\n", slot.displayName.toRawUTF8());
    for (const auto& scene : rig.sceneNames)
        if (scene.isNotEmpty())
            std::printf ("scene %s\n", scene.toRawUTF8());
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
    if (mode == "state" && arguments.size() == 1)
        return writeState (juce::File (arguments[0]));
    if (mode == "slots" && arguments.size() == 1)
        return printNames (juce::File (arguments[0]));
    return 2;
}
