#include "storage/MediaFolderChoice.h"

#include "core/AtomicFile.h"
#include "core/XmlFile.h"
#include "storage/UserProfileManager.h"

namespace
{
// storage.xml is a one-attribute file; anything larger is not ours.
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
} // namespace

namespace UserMediaPaths
{
juce::File chosenRoot()
{
    std::unique_ptr<juce::XmlElement> xml;
    if (XmlFile::read (storageFile(), maxStorageFileBytes, xml) != XmlFile::ReadResult::ok)
        return {};

    const auto path = xml->getStringAttribute ("mediaFolder").trim();
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}

bool setChosenRoot (const juce::File& folder)
{
    const auto chosen = folder != juce::File() && folder != UserProfileManager::documentsRoot();
    if (chosen && folder.isDirectory() && !markMediaFolder (folder))
        return false;
    juce::XmlElement storage ("Storage");
    if (chosen)
        storage.setAttribute ("mediaFolder", folder.getFullPathName());
    return AtomicFile::replaceWithText (storageFile(), storage.toString());
}

bool isMarkedMediaFolder (const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    if (folder.getChildFile (markName).existsAsFile())
        return true;
    // A folder that earlier versions filled: it is the user's, so it gets the mark.
    if (!holdsTonvikMedia (folder))
        return false;
    markMediaFolder (folder);
    return true;
}

bool markMediaFolder (const juce::File& folder)
{
    const auto mark = folder.getChildFile (markName);
    if (mark.existsAsFile())
        return true;
    return folder.isDirectory() &&
           AtomicFile::replaceWithText (mark, "Tonvik keeps recordings and jams here.");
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
