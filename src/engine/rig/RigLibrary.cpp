/*
 * Keeps an in-memory copy of the preset library and answers queries from it. refresh compares the
 * file's path, time and size under the lock, reads and parses with the lock released, then puts
 * all results in place under the lock again, so one query sees either the old library or the new
 * one. The getters return copies made under that lock.
 */
#include "engine/rig/RigLibrary.h"

#include "engine/rig/RigLibraryFile.h"
#include "engine/rig/RigLibraryPaths.h"

bool RigLibrary::refresh (bool force)
{
    // Time and size are taken before the file is read. If it is written in between, the stored
    // values are the older ones and the next refresh reads again.
    const auto current = RigLibraryPaths::presetLibraryFile();
    const auto time = current.getLastModificationTime();
    const auto size = current.existsAsFile() ? current.getSize() : (juce::int64)-1;
    {
        const juce::ScopedLock guard (lock);
        if (!force && current == file && time == fileTime && size == fileSize)
            return false;
    }

    juce::Array<RigPreset> newPresets;
    juce::Array<juce::uint64> newHashes;
    juce::StringArray newGroups;
    juce::String newLabel{"Ungrouped"};
    int skipped = 0;
    juce::String newProblem;

    std::unique_ptr<juce::XmlElement> root;
    // The presets of a newer library are shown all the same; only writing into it is refused.
    const auto result = RigLibraryFile::read (current, root);
    // A failed read is stored like a good one: the lists end up empty, the problem text is set,
    // and without force the file is not tried again until it changes. root may be null in these
    // cases, so only the last branch uses it.
    if (result == RigLibraryFile::ReadResult::missing)
        newProblem = "No rig library yet. Save a preset in Tonvik first.";
    else if (result == RigLibraryFile::ReadResult::tooLarge)
        newProblem = "The rig library is too large to read.";
    else if (result != RigLibraryFile::ReadResult::ok && result != RigLibraryFile::ReadResult::newerVersion)
        newProblem = "The rig library could not be read.";
    else
    {
        const auto label = root->getStringAttribute ("ungroupedLabel").trim();
        if (label.isNotEmpty())
            newLabel = label;
        for (auto* group : root->getChildWithTagNameIterator ("GROUP"))
        {
            const auto name = group->getStringAttribute ("name").trim();
            if (name.isNotEmpty())
                newGroups.addIfNotAlreadyThere (name);
        }
        for (auto* element : root->getChildWithTagNameIterator ("PRESET"))
        {
            RigPreset preset;
            // One damaged or unnamed preset costs only itself. Presets beyond the maximum are
            // counted as skipped too.
            if (newPresets.size() >= RigLibraryFile::maxPresets || !RigPreset::readXml (*element, preset) ||
                preset.name.trim().isEmpty())
            {
                ++skipped;
                continue;
            }
            // A group that only a preset mentions is still listed, after the ones with their own
            // GROUP element.
            if (preset.group.isNotEmpty())
                newGroups.addIfNotAlreadyThere (preset.group);
            newPresets.add (std::move (preset));
        }
        // Added in preset order, so that hashes[i] belongs to presets[i]; getPresetHash relies on
        // this.
        for (const auto& preset : newPresets)
            newHashes.add (hashOf (preset));
    }

    const juce::ScopedLock guard (lock);
    file = current;
    fileTime = time;
    fileSize = size;
    presets.swapWith (newPresets);
    hashes.swapWith (newHashes);
    groups.swapWith (newGroups);
    ungroupedLabel = newLabel;
    numSkipped = skipped;
    problem = newProblem;
    return true;
}

// The caller must hold the lock, and the index is good only while it is held. The comparison is
// case-sensitive.
int RigLibrary::indexOf (const juce::String& name) const
{
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).name == name)
            return i;
    return -1;
}

juce::Array<RigLibrary::Entry> RigLibrary::getEntries() const
{
    const juce::ScopedLock guard (lock);
    juce::Array<Entry> entries;
    for (const auto& preset : presets)
        entries.add ({preset.name, preset.group});
    return entries;
}

juce::StringArray RigLibrary::getGroups() const
{
    const juce::ScopedLock guard (lock);
    return groups;
}

juce::String RigLibrary::getUngroupedLabel() const
{
    const juce::ScopedLock guard (lock);
    return ungroupedLabel;
}

bool RigLibrary::getPreset (const juce::String& name, RigPreset& out) const
{
    const juce::ScopedLock guard (lock);
    const auto index = indexOf (name);
    if (index < 0)
        return false;
    out = presets.getReference (index);
    return true;
}

bool RigLibrary::contains (const juce::String& name) const
{
    const juce::ScopedLock guard (lock);
    return indexOf (name) >= 0;
}

juce::uint64 RigLibrary::getPresetHash (const juce::String& name) const
{
    const juce::ScopedLock guard (lock);
    const auto index = indexOf (name);
    return index < 0 ? 0 : hashes[index];
}

int RigLibrary::getNumSkipped() const
{
    const juce::ScopedLock guard (lock);
    return numSkipped;
}

juce::String RigLibrary::getProblem() const
{
    const juce::ScopedLock guard (lock);
    return problem;
}

juce::File RigLibrary::getFile() const
{
    const juce::ScopedLock guard (lock);
    return file;
}

juce::uint64 RigLibrary::hashOf (const RigPreset& preset)
{
    // The hash covers the whole written text, including name, group and this holder tag. Any
    // change to what writeXml puts out changes the hashes and breaks the match with those already
    // saved.
    juce::XmlElement holder ("H");
    RigPreset::writeXml (holder, preset);
    const auto text = holder.toString (juce::XmlElement::TextFormat().singleLine());
    const auto hash = (juce::uint64)text.hashCode64();
    // 0 is kept for "no such preset", so a text that hashes to 0 gets 1 instead.
    return hash <= 1 ? 1 : hash;
}
