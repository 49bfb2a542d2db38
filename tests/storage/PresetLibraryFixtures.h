#pragma once

#include "engine/rig/RigPreset.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

// Small real presets and library files for the preset library tests.
namespace presetfixtures
{
inline RigPreset preset (const juce::String& name, const juce::String& group = {}, int stateBytes = 64,
                         int seed = 1)
{
    RigPreset rig;
    rig.name = name;
    rig.group = group;
    RigPreset::Slot slot;
    slot.description.name = "Drive";
    slot.description.pluginFormatName = "LV2";
    slot.description.fileOrIdentifier = "urn:example:drive";
    juce::MemoryBlock state ((size_t)stateBytes);
    juce::Random random (seed);
    random.fillBitsRandomly (state.getData(), state.getSize());
    slot.state = state;
    rig.slots.add (slot);
    return rig;
}

// A preset that writes but never reads back: its gain is outside the accepted range.
inline RigPreset unreadable (const juce::String& name)
{
    auto rig = preset (name);
    rig.inputGainDb = 50.0f;
    return rig;
}

inline juce::String presetElement (const RigPreset& rig)
{
    juce::XmlElement holder ("H");
    RigPreset::writeXml (holder, rig);
    return holder.getFirstChildElement()->toString (
        juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// A library document holding the presets as the application writes them.
inline juce::String libraryText (const juce::Array<RigPreset>& presets, const juce::String& version = "2")
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESETS version=\"" << version
         << "\" ungroupedLabel=\"Ungrouped\">\r\n";
    for (const auto& rig : presets)
        text << "  " << presetElement (rig) << "\r\n";
    text << "</PRESETS>\r\n";
    return text.toString();
}

inline juce::StringArray presetNamesInFile (const juce::File& file)
{
    juce::StringArray names;
    if (auto xml = juce::parseXML (file))
        for (auto* element : xml->getChildWithTagNameIterator ("PRESET"))
            names.add (element->getStringAttribute ("name"));
    return names;
}

// A temporary home whose profile holds no presets.xml yet.
class EmptyLibraryTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder = UserProfileManager::currentDirectory();
        library().deleteFile();
    }

    juce::File library() const { return folder.getChildFile ("presets.xml"); }

    juce::File folder;
};
} // namespace presetfixtures
