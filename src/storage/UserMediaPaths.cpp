/*
 * Works out which folder holds the user's media and hands out the folders inside it. The functions
 * build on root() and chosenRootMissing(): while the media folder is missing, paths are still
 * returned but nothing is created, copied or migrated in it. Otherwise asking for a folder can
 * itself change the disk, by creating it, bringing over items of the older layout or running the
 * jam migration. A demo profile stays in its own Media folder and takes no legacy items.
 */
#include "storage/UserMediaPaths.h"

#include "storage/JamMediaMigration.h"
#include "storage/StorageFileOps.h"
#include "storage/UserProfileManager.h"

#include <unistd.h>

namespace
{
bool demoProfileActive()
{
    return UserProfileManager::currentDirectory().getChildFile ("demo_profile.xml").existsAsFile();
}

juce::File legacyMediaFolder (const juce::String& name)
{
    return UserProfileManager::legacySettingsFolder().getChildFile (name);
}

// Items the folder lacks come over from the older layout; nothing present is replaced.
void copyMissingLegacyItems (const juce::File& legacy, const juce::File& folder)
{
    if (!legacy.isDirectory())
        return;
    for (const auto& entry :
         juce::RangedDirectoryIterator (legacy, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& item = entry.getFile();
        const auto target = folder.getChildFile (item.getFileName());
        // The test covers top-level items only: a folder that already exists is skipped whole,
        // without comparing its contents.
        if (target.exists())
            continue;
        if (item.isDirectory())
            StorageFileOps::copyFolderVerified (item, target);
        else
            StorageFileOps::copyFileVerified (item, target);
    }
}
} // namespace

namespace UserMediaPaths
{
juce::File root()
{
    if (demoProfileActive())
    {
        const auto media = UserProfileManager::currentDirectory().getChildFile ("Media");
        media.createDirectory();
        return media;
    }
    const auto chosen = chosenRoot();
    if (chosen != juce::File())
        return chosen;
    return UserProfileManager::documentsRoot();
}

bool chosenRootMissing()
{
    if (demoProfileActive())
        return false;
    const auto chosen = chosenRoot();
    // The flag tells mediaFolderThere whether the folder was chosen (true) or is the default
    // (false).
    if (chosen != juce::File())
        return !mediaFolderThere (chosen, true);
    return !mediaFolderThere (UserProfileManager::documentsRoot(), false);
}

bool insideMissingRoot (const juce::File& file)
{
    if (!chosenRootMissing())
        return false;
    // A demo profile has already returned, so root() does not reach its createDirectory call here.
    const auto missing = root();
    return file == missing || file.isAChildOf (missing);
}

juce::File reachableFolder (const juce::File& folder)
{
    if (!insideMissingRoot (folder))
        return folder;
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::String readOnlyReason (const juce::File& folder)
{
    if (insideMissingRoot (folder))
        return {};
    // The folder may not exist yet, so its nearest existing ancestor is tested: for /a/b/c with
    // only /a present, that is /a. The file system root is its own parent, which ends the climb.
    auto existing = folder;
    while (!existing.isDirectory() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();
    if (::access (existing.getFullPathName().toRawUTF8(), W_OK) == 0)
        return {};
    const auto media = root();
    if (existing == media || existing.isAChildOf (media))
        return media.getFullPathName() + " is read-only. Choose another folder in Settings > FILES & BACKUP.";
    return existing.getFullPathName() + " is read-only.";
}

juce::String driveAwayReason (const juce::File& folder)
{
    if (!onDriveAway (folder) && !insideMissingRoot (folder))
        return {};
    return "The drive of " + folder.getFullPathName() + " is not connected. Connect it and try again.";
}

juce::File subfolder (const juce::String& name)
{
    const auto folder = root().getChildFile (name);
    if (chosenRootMissing())
        return folder;

    folder.createDirectory();
    if (!demoProfileActive())
        copyMissingLegacyItems (legacyMediaFolder (name), folder);
    return folder;
}

juce::File riffs()
{
    if (!demoProfileActive() && legacyMediaFolder ("Riffs").isDirectory())
        return subfolder ("Riffs");

    const auto folder = root().getChildFile ("Riffs");
    // Without a legacy folder an empty Riffs folder is removed, not created; one holding even a
    // hidden file stays. The path is returned either way.
    if (!chosenRootMissing() && StorageFileOps::isEmptyFolder (folder))
        folder.deleteFile();
    return folder;
}

juce::File jamSubfolder (bool exports)
{
    const auto mediaRoot = root();
    const auto jams = mediaRoot.getChildFile ("Jams");
    const auto target = jams.getChildFile (exports ? "Exports" : "Sessions");
    if (chosenRootMissing())
        return target;

    // Legacy items must be in Jams and Loops before the reorganisation below, which then sorts
    // them with the rest. Once the layout is current or marked pending, they are not fetched
    // again.
    if (!UserProfileManager::hasCurrentJamLayout (mediaRoot) &&
        !mediaRoot.getChildFile (".tonvik-layout-pending").existsAsFile())
    {
        subfolder ("Jams");
        subfolder ("Loops");
    }

    if (UserProfileManager::reorganiseJamMedia (mediaRoot))
        return target;

    // The migration stopped: hand out the folder that holds this kind of media right now.
    const auto current =
        exports ? mediaRoot.getChildFile ("Loops") : mediaRoot.getChildFile (".tonvik-sessions-staging");
    if (current.isDirectory())
        return current;
    if (target.isDirectory())
        return target;
    return jams;
}

juce::File jamFolder (const juce::String& storageId)
{
    // Checked before jamSubfolder, so a refused id such as "../x" does not start a migration
    // either.
    if (!StorageFileOps::isSafeComponent (storageId) ||
        !UserProfileManager::safeWindowsComponent (storageId) || storageId.startsWithChar ('.'))
        return {};
    return jamSubfolder (false).getChildFile (storageId);
}
} // namespace UserMediaPaths
