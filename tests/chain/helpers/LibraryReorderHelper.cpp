// Writes presets.xml from a second process the way another writer of the shared library may
// leave it: a new preset put before every other one, so every library index moves by one.
//   tonvik_library_reorder_helper <name>
#include "core/AtomicFile.h"
#include "engine/rig/RigLibraryFile.h"
#include "engine/rig/RigPreset.h"
#include "storage/PresetManager.h"

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const RigLibraryFile::ScopedLock lock;
    if (!lock.isLocked())
        return 3;
    const auto file = PresetManager::getPresetFile();
    std::unique_ptr<juce::XmlElement> root;
    if (RigLibraryFile::read (file, root) != RigLibraryFile::ReadResult::ok)
        return 4;

    RigPreset preset;
    preset.name = juce::String (argv[1]);
    preset.sceneNames = {"A", "B", "", ""};
    juce::XmlElement holder ("HOLDER");
    RigPreset::writeXml (holder, preset);
    auto* element = holder.getFirstChildElement();
    holder.removeChildElement (element, false);
    int first = 0;
    for (auto* child : root->getChildIterator())
    {
        if (child->hasTagName ("PRESET"))
            break;
        ++first;
    }
    root->insertChildElement (element, first);
    return AtomicFile::replaceWithText (file, root->toString()) ? 0 : 5;
}
