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
    juce::XmlElement storage ("Storage");
    if (folder != juce::File() && folder != UserProfileManager::documentsRoot())
        storage.setAttribute ("mediaFolder", folder.getFullPathName());
    return AtomicFile::replaceWithText (storageFile(), storage.toString());
}
} // namespace UserMediaPaths
