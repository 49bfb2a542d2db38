/*
 * Saves one preset by changing the parsed library tree and replacing the file with the result. The
 * new element is built and test-read before the lock is taken; then reading, changing and writing
 * happen under one lock, so another holder of it cannot change the file in between. Each refusal
 * returns its message before the file is touched.
 */
#include "engine/rig/RigLibraryWriter.h"

#include "core/AtomicFile.h"
#include "engine/rig/RigLibraryFile.h"
#include "engine/rig/RigLibraryPaths.h"

namespace
{
juce::XmlElement* lastChildNamed (juce::XmlElement& root, const juce::String& tag)
{
    juce::XmlElement* last = nullptr;
    for (auto* child : root.getChildWithTagNameIterator (tag))
        last = child;
    return last;
}

// Inserts the element directly after the given child, or at the given index when there is none.
void insertAfter (juce::XmlElement& root, juce::XmlElement* element, juce::XmlElement* after,
                  int indexWhenNone)
{
    // With children GROUP, PRESET, PRESET and the last one as the anchor, the new element goes to
    // index 3. An index of -1 puts it at the end.
    int index = indexWhenNone;
    for (int i = 0; after != nullptr && i < root.getNumChildElements(); ++i)
        if (root.getChildElement (i) == after)
            index = i + 1;
    root.insertChildElement (element, index);
}
} // namespace

namespace RigLibraryWriter
{
juce::String savePreset (const RigPreset& preset)
{
    const auto name = preset.name.trim();
    if (name.isEmpty())
        return "Give the preset a name.";

    auto newElement = [&preset]
    {
        juce::XmlElement holder ("HOLDER");
        RigPreset::writeXml (holder, preset);
        auto* element = holder.getFirstChildElement();
        // Detached without deleting, because the holder would otherwise free the element when it
        // goes out of scope.
        holder.removeChildElement (element, false);
        return std::unique_ptr<juce::XmlElement> (element);
    }();
    {
        RigPreset readBack;
        // The element must pass the reader's own limits, or the library would gain a preset that
        // readers skip.
        if (newElement == nullptr || !RigPreset::readXml (*newElement, readBack))
            return "This rig cannot be saved (a plugin's settings are too large or damaged).";
    }

    const RigLibraryFile::ScopedLock lock;
    if (!lock.isLocked())
        return "Your Tonvik library is busy. Try again in a moment.";

    const auto file = RigLibraryPaths::presetLibraryFile();
    std::unique_ptr<juce::XmlElement> root;
    if (file.existsAsFile())
    {
        // Any result but ok stops the save. Starting afresh here would wipe out the user's other
        // presets.
        const auto result = RigLibraryFile::read (file, root);
        if (result == RigLibraryFile::ReadResult::tooLarge)
            return "Your Tonvik library is too large to update.";
        if (result == RigLibraryFile::ReadResult::newerVersion)
            return "Your Tonvik library was saved by a newer Tonvik. Update Tonvik FX to save into it.";
        if (result != RigLibraryFile::ReadResult::ok)
            return "Your Tonvik library could not be read, so it was left unchanged.";
    }
    else if (file.getParentDirectory().isDirectory())
    {
        // A new library is started only when the profile folder exists; the folder itself is not
        // created here.
        root = std::make_unique<juce::XmlElement> (RigLibraryFile::rootTag);
        root->setAttribute ("version", RigLibraryFile::writtenVersion);
        root->setAttribute ("ungroupedLabel", "Ungrouped");
    }
    else
    {
        return "Tonvik's profile folder was not found. Start Tonvik once, then save again.";
    }

    juce::XmlElement* match = nullptr;
    int presetCount = 0;
    for (auto* child : root->getChildWithTagNameIterator ("PRESET"))
    {
        ++presetCount;
        // The first match is replaced, the same one that a lookup by name finds. Stored names are
        // trimmed for the comparison, as the reader trims them.
        if (match == nullptr && child->getStringAttribute ("name").trim() == name)
            match = child;
    }

    if (match != nullptr)
    {
        // The tree deletes the old element and takes over the new one, so match must not be used
        // after this.
        root->replaceChildElement (match, newElement.release());
    }
    else
    {
        // Only an insertion is limited: with 1024 presets, saving over an existing name still
        // works.
        if (presetCount >= RigLibraryFile::maxPresets)
            return "Your Tonvik library is full (" + juce::String (RigLibraryFile::maxPresets) + " presets).";
        auto* after = lastChildNamed (*root, "PRESET");
        if (after == nullptr)
            after = lastChildNamed (*root, "GROUP");
        insertAfter (*root, newElement.release(), after, -1);
    }

    const auto group = preset.group.trim();
    if (group.isNotEmpty())
    {
        bool present = false;
        for (auto* child : root->getChildWithTagNameIterator ("GROUP"))
            present = present || child->getStringAttribute ("name").trim() == group;
        if (!present)
        {
            auto* element = new juce::XmlElement ("GROUP");
            element->setAttribute ("name", group);
            // Without any group the element goes first, so a new library ends up as GROUP, PRESET.
            insertAfter (*root, element, lastChildNamed (*root, "GROUP"), 0);
        }
    }

    const auto text = root->toString();
    // The same limit applies when reading, so a larger file could not be opened again.
    if ((juce::int64)text.getNumBytesAsUTF8() > RigLibraryFile::maxFileBytes)
        return "Your Tonvik library would become too large.";

    if (!AtomicFile::replaceWithText (file, text))
        return "Could not write your Tonvik library.";
    return {};
}
} // namespace RigLibraryWriter
