/*
 * Manages named profiles as plain folders under the profiles root. A name given by a caller first
 * passes through legalName, and profileDir turns the result into a path; renaming, deleting and
 * activating also refuse a folder that is a link. Restoring a zip extracts it into a hidden
 * staging folder, checks it there, renames it to a free name and only then makes it active. Moving
 * the settings tree follows a similar order: backup, copy, and deletion of the source last.
 */
#include "storage/UserProfileOperations.h"

#include "storage/StorageFileOps.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"

#include <cstdio>
#include <fcntl.h>

namespace
{
const juce::String defaultProfile = "Default";

// A profile folder that is a link or resolves elsewhere is not one of ours to change.
bool isOwnProfileFolder (const juce::File& folder)
{
    return folder.isAChildOf (UserProfileManager::profilesRoot()) && !folder.isSymbolicLink();
}

// Renames without ever replacing what is at the target, not even an empty folder.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // The kernel checks and renames in one step, so nothing can appear at the target in between,
    // whereas a plain rename would replace an empty folder. Both paths must be on the same file
    // system.
    return ::renameat2 (AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD,
                        to.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0;
}

juce::String profileNameFromZip (const juce::File& zip)
{
    auto name = zip.getFileNameWithoutExtension();
    if (name.startsWithIgnoreCase ("Tonvik-"))
        name = name.fromFirstOccurrenceOf ("-", false, false);

    // Only the last dash-separated part goes: a trailing date loses its day.
    const auto lastDash = name.lastIndexOfChar ('-');
    // "Tonvik-Live-2024-05-01" arrives here as "Live-2024-05-01"; the tail "01" is all digits, so
    // "Live-2024-05" remains. A tail with letters stays, and a dash at position 0 is not cut, as
    // that would leave an empty name.
    if (lastDash > 0 && name.substring (lastDash + 1).containsOnly ("0123456789-"))
        name = name.substring (0, lastDash);

    const auto legal = UserProfileManager::legalName (name);
    return legal.isNotEmpty() ? legal : juce::String ("Restored");
}

// Nothing at all may stand at the new profile's path: not a profile, a file or a link.
bool isFreeName (const juce::String& name)
{
    const auto folder = UserProfileManager::profileDir (name);
    // exists follows links and is false for a link whose target is gone, hence the separate link
    // test.
    return folder != juce::File() && !folder.exists() && !folder.isSymbolicLink();
}

juce::String freeProfileName (const juce::String& base)
{
    if (isFreeName (base))
        return base;
    // For a taken "Live" this tries "Live 2" to "Live 99", then up to 100 random numbers from 0 to
    // 9998. An empty result means that no free name was found.
    for (int i = 2; i <= 99; ++i)
        if (isFreeName (base + " " + juce::String (i)))
            return base + " " + juce::String (i);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = base + " " + juce::String (juce::Random::getSystemRandom().nextInt (9999));
        if (isFreeName (candidate))
            return candidate;
    }
    return {};
}
} // namespace

namespace UserProfileManager
{
juce::StringArray getNames()
{
    ensureInitialised();
    juce::StringArray names;
    for (const auto& folder : profilesRoot().findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto name = folder.getFileName();
        // The dot test hides the staging folders of a restore or of a switch to Default, which lie
        // among the profiles while they are being filled.
        if (legalName (name).isEmpty() || name.startsWithChar ('.') || folder.isSymbolicLink())
            continue;
        names.addIfNotAlreadyThere (name);
    }
    names.sort (true);
    if (!names.contains (defaultProfile, true))
        names.insert (0, defaultProfile);
    return names;
}

bool exists (const juce::String& name)
{
    const auto legal = legalName (name);
    return legal.isNotEmpty() && profileDir (legal).isDirectory();
}

bool createProfile (const juce::String& name, bool copyCurrent)
{
    ensureInitialised();
    const auto legal = legalName (name);
    if (legal.isEmpty() || exists (legal))
        return false;

    const auto folder = profileDir (legal);
    folder.createDirectory();
    // Only files directly in the active profile's folder are copied; its subfolders are not.
    if (copyCurrent)
        for (const auto& file : currentDirectory().findChildFiles (juce::File::findFiles, false, "*"))
            file.copyFileTo (folder.getChildFile (file.getFileName()));
    return folder.isDirectory();
}

bool renameProfile (const juce::String& from, const juce::String& to)
{
    ensureInitialised();
    const auto oldName = legalName (from);
    const auto newName = legalName (to);
    if (oldName.isEmpty() || newName.isEmpty() || oldName.equalsIgnoreCase (defaultProfile) ||
        oldName.equalsIgnoreCase (newName) || !exists (oldName) || exists (newName))
        return false;

    const auto oldFolder = profileDir (oldName);
    if (!isOwnProfileFolder (oldFolder))
        return false;

    // Read before the rename, because the stored name counts only while its folder exists;
    // afterwards the active name would already read as Default.
    const bool wasActive = getActiveName() == oldName;
    if (!renameWithoutReplacing (oldFolder, profileDir (newName)))
        return false;
    if (wasActive)
        writeActiveName (newName);
    return true;
}

bool deleteProfile (const juce::String& name)
{
    ensureInitialised();
    const auto legal = legalName (name);
    if (legal.isEmpty() || legal.equalsIgnoreCase (defaultProfile) || getNames().size() < 2)
        return false;

    // Default takes over before the folder goes, so the active name does not point to a deleted
    // profile.
    if (getActiveName() == legal && !setActive (defaultProfile))
        return false;

    const auto folder = profileDir (legal);
    if (!isOwnProfileFolder (folder))
        return false;
    if (!folder.exists())
        return true;
    return folder.deleteRecursively();
}

bool setActive (const juce::String& name)
{
    const auto legal = legalName (name);
    if (legal.isEmpty())
        return false;
    const auto folder = profileDir (legal);
    if (!isOwnProfileFolder (folder))
        return false;
    // Activating a legal name that has no folder yet creates an empty profile. A file at that path
    // makes the next check fail, and the stored name stays as it was.
    folder.createDirectory();
    if (!folder.isDirectory())
        return false;
    writeActiveName (legal);
    return true;
}

bool moveSettingsToAppData (const juce::File& from, const juce::File& to, juce::String& error)
{
    error.clear();
    const auto failedCopy = "Could not copy the profiles to " + to.getFullPathName();
    // A tree moved into itself would copy without end and then delete what it copied.
    if (from == to || to.isAChildOf (from) || from.isAChildOf (to))
    {
        error = failedCopy;
        return false;
    }

    const auto profiles = from.getChildFile ("Profiles");
    if (!writeFolderBackup (profiles,
                            from.getChildFile ("Backups").getChildFile ("Tonvik-Profiles-moved-to-AppData-" +
                                                                        archiveStamp() + ".zip"),
                            error))
        return false;

    // Copied under a temporary name first, so that a failed copy does not leave a partial Profiles
    // folder. A leftover from an earlier run is cleared beforehand.
    const auto moving = to.getChildFile (".Profiles-moving");
    moving.deleteRecursively();
    if (!to.createDirectory() || !StorageFileOps::copyFolderVerified (profiles, moving) ||
        !StorageFileOps::moveFolder (moving, to.getChildFile ("Profiles")))
    {
        moving.deleteRecursively();
        error = failedCopy;
        return false;
    }

    for (const auto& item : from.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto itemName = item.getFileName();
        const auto target = to.getChildFile (itemName);
        // What the target already has wins: the source item is neither copied nor deleted.
        if (itemName == "Profiles" || itemName == "Backups" || target.exists())
            continue;
        const bool copied = item.isDirectory() ? StorageFileOps::copyFolderVerified (item, target)
                                               : StorageFileOps::copyFileVerified (item, target);
        if (copied)
        {
            // For a linked folder only the link is removed, not the files it leads to.
            if (item.isDirectory() && !item.isSymbolicLink())
                item.deleteRecursively();
            else
                item.deleteFile();
        }
    }

    profiles.deleteRecursively();
    return true;
}

bool restoreBackup (const juce::File& zipFile, juce::String& newName, juce::String& error)
{
    error.clear();
    ensureInitialised();
    if (!zipFile.existsAsFile())
    {
        error = "Backup file not found.";
        return false;
    }

    newName = freeProfileName (profileNameFromZip (zipFile));
    if (newName.isEmpty())
    {
        error = "Could not choose a name for the restored profile.";
        return false;
    }

    // Extracted into a hidden folder of our own and renamed into place only at the end, so a
    // failure never deletes a folder that was there before.
    const auto staging = profilesRoot().getChildFile (".restore-" + juce::Uuid().toString());
    juce::ZipFile zip (zipFile);
    if (!extractValidatedBackup (zip, staging, error))
    {
        staging.deleteRecursively();
        return false;
    }

    const auto inner = StorageFileOps::singleSubfolder (staging);
    // Handles a zip whose files sit inside one folder, such as "Live/presets.xml". If either
    // settings file is already at the top, the single subfolder belongs to the profile and stays
    // where it is.
    if (inner != juce::File() && !staging.getChildFile ("presets.xml").existsAsFile() &&
        !staging.getChildFile ("ui_settings.xml").existsAsFile())
        StorageFileOps::liftSubfolder (staging, inner);

    if (!hasProfileData (staging))
    {
        staging.deleteRecursively();
        error = "That zip does not contain Tonvik settings.";
        return false;
    }

    // The name was free when chosen but may have been taken during extraction; the rename then
    // fails and the other folder is untouched.
    if (!renameWithoutReplacing (staging, profileDir (newName)))
    {
        staging.deleteRecursively();
        error = "Could not create the restored profile.";
        return false;
    }
    // Must come after the rename, since setActive would create an empty folder at that path and
    // block it.
    return setActive (newName);
}
} // namespace UserProfileManager
