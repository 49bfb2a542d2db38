#include "storage/MediaFolderChoice.h"

#include "core/AtomicFile.h"
#include "core/XmlFile.h"
#include "platform/MountTable.h"
#include "storage/UserProfileManager.h"

namespace
{
// storage.xml is a two-attribute file; anything larger is not ours.
constexpr juce::int64 maxStorageFileBytes = 1024 * 1024;

juce::File storageFile()
{
    return UserProfileManager::settingsRoot().getChildFile ("storage.xml");
}

const char* const markName = ".tonvik-media-folder";

// Any file inside the media folders Tonvik makes (the layout's own markers included), or all four
// of them, as a move into a folder leaves them before anything is saved there.
bool holdsTonvikMedia (const juce::File& folder)
{
    bool all = true;
    for (auto* name : UserMediaPaths::mediaFolderNames)
        all = all && folder.getChildFile (name).isDirectory();
    return all || !UserMediaPaths::mediaFilesIn (folder, 1).isEmpty();
}

const char* const chosenAttribute = "mediaFolder";
// The media folder Tonvik marked last: a folder at that path that comes back without the mark is
// not taken for it again.
const char* const markedAttribute = "markedFolder";

std::unique_ptr<juce::XmlElement> readStorage (XmlFile::ReadResult* result = nullptr)
{
    std::unique_ptr<juce::XmlElement> xml;
    const auto read = XmlFile::read (storageFile(), maxStorageFileBytes, xml);
    if (result != nullptr)
        *result = read;
    if (read != XmlFile::ReadResult::ok)
        return {};
    return xml;
}

juce::File pathAttribute (const juce::XmlElement* storage, const char* name)
{
    if (storage == nullptr)
        return {};
    const auto path = storage->getStringAttribute (name).trim();
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}

bool writeStorage (const juce::File& chosen, const juce::File& marked)
{
    juce::XmlElement storage ("Storage");
    if (chosen != juce::File())
        storage.setAttribute (chosenAttribute, chosen.getFullPathName());
    if (marked != juce::File())
        storage.setAttribute (markedAttribute, marked.getFullPathName());
    return AtomicFile::replaceWithText (storageFile(), storage.toString());
}

// Written only when it changes: the rule is asked on every media path. A file that cannot be read
// is left as it is: it may name the user's choice.
void rememberMarked (const juce::File& folder)
{
    auto read = XmlFile::ReadResult::ok;
    const auto storage = readStorage (&read);
    if (read != XmlFile::ReadResult::ok && read != XmlFile::ReadResult::missing)
        return;
    if (pathAttribute (storage.get(), markedAttribute) != folder)
        writeStorage (pathAttribute (storage.get(), chosenAttribute), folder);
}
} // namespace

namespace UserMediaPaths
{
juce::File chosenRoot()
{
    return pathAttribute (readStorage().get(), chosenAttribute);
}

bool setChosenRoot (const juce::File& folder)
{
    const auto chosen = folder != juce::File() && folder != UserProfileManager::documentsRoot();
    if (chosen && folder.isDirectory() && !markMediaFolder (folder))
        return false;
    return writeStorage (chosen ? folder : juce::File(),
                         chosen && carriesMark (folder) ? folder : juce::File());
}

bool onDriveAway (const juce::File& folder)
{
    return MountTable::awayMountPointOf (folder) != juce::File();
}

bool mediaFolderThere (const juce::File& folder, bool chosen)
{
    if (onDriveAway (folder))
        return false;
    const auto exists = folder.isDirectory();
    if (exists && carriesMark (folder))
    {
        rememberMarked (folder);
        return true;
    }
    if (exists && holdsTonvikMedia (folder))
    {
        if (pathAttribute (readStorage().get(), markedAttribute) == folder)
            return false;
        // A folder that earlier versions filled: it is the user's. A read-only drive takes no
        // mark and is taken back as it is.
        if (markMediaFolder (folder))
            rememberMarked (folder);
        return true;
    }
    if (chosen)
        return false;
    if (exists && markMediaFolder (folder))
        rememberMarked (folder);
    return true;
}

bool carriesMark (const juce::File& folder)
{
    return folder.getChildFile (markName).existsAsFile();
}

bool markMediaFolder (const juce::File& folder)
{
    if (carriesMark (folder))
        return true;
    return folder.isDirectory() && !onDriveAway (folder) &&
           AtomicFile::replaceWithText (folder.getChildFile (markName),
                                        "Tonvik keeps recordings and jams here.");
}

juce::Array<juce::File> mediaFilesIn (const juce::File& root, int limit)
{
    juce::Array<juce::File> files;
    for (auto* name : mediaFolderNames)
    {
        const auto folder = root.getChildFile (name);
        if (!folder.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            files.add (entry.getFile());
            if (files.size() >= limit)
                return files;
        }
    }
    return files;
}
} // namespace UserMediaPaths
