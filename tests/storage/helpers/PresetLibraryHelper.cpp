// Saves presets into presets.xml from a second process and prints each saved name on its own
// line as soon as the save returned success.
//   tonvik_preset_library_helper fx <count> <prefix> <seed>      the FX plug-in's writer
//   tonvik_preset_library_helper app <count> <prefix> <folder>   the application's store
// A count of 0 saves until the process is killed.
#include "engine/rig/RigLibraryWriter.h"
#include "storage/PresetManager.h"

#include <cstdio>

namespace
{
RigPreset presetNamed (const juce::String& name, juce::Random& random)
{
    RigPreset preset;
    preset.name = name;
    preset.group = "Group " + juce::String (random.nextInt (4));
    preset.inputGainDb = (float)random.nextInt (20) - 10.0f;
    RigPreset::Slot slot;
    slot.description.name = "Drive";
    slot.description.pluginFormatName = "LV2";
    slot.description.fileOrIdentifier = "urn:example:drive";
    juce::MemoryBlock state ((size_t)(200 + random.nextInt (4000)));
    random.fillBitsRandomly (state.getData(), state.getSize());
    slot.state = state;
    preset.slots.add (slot);
    return preset;
}

void report (const juce::String& name)
{
    std::printf ("%s\n", name.toRawUTF8());
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const juce::String mode (argv[1]);
    const int count = juce::String (argv[2]).getIntValue();
    const juce::String prefix (argv[3]);
    juce::Random random (juce::Time::getHighResolutionTicks());

    if (mode == "fx")
    {
        for (int i = 0; count == 0 || i < count; ++i)
        {
            const auto name =
                prefix + "-" + juce::String (i) + "-" + juce::String::toHexString (random.nextInt());
            if (RigLibraryWriter::savePreset (presetNamed (name, random)).isEmpty())
                report (name);
        }
        return 0;
    }

    if (mode == "app")
    {
        const juce::File folder{juce::String (argv[4])};
        PresetManager store (folder);
        for (int i = 0; count == 0 || i < count; ++i)
        {
            const auto name =
                prefix + "-" + juce::String (i) + "-" + juce::String::toHexString (random.nextInt());
            if (store.savePreset (presetNamed (name, random)) >= 0)
                report (name);
        }
        return 0;
    }
    return 2;
}
