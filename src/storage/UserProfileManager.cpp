/*
 * Resolves the folders for settings, profiles and backups, and prepares them once per process.
 * ensureInitialised creates the folders, fills Default from the legacy folder or else from
 * embedded starter files, clears out stale jam folders and stores an active name if there is none.
 * currentDirectory and getActiveName run it first, so it must not call either of them while ready
 * is still false, or it would recurse. activateDefaultProfile replaces Default with a copy of
 * another active profile, after archiving both.
 */
#include "storage/UserProfileManager.h"

#include "core/AtomicFile.h"
#include "core/SettingsRoot.h"
#include "platform/Trash.h"
#include "storage/MediaFolderChoice.h"
#include "storage/StorageFileOps.h"
#include "storage/ZipWriter.h"

#include <TonvikBinaryData.h>

#include <atomic>

namespace
{
const juce::String productWord{"Tonvik"};
const juce::String& defaultProfile = SettingsRoot::defaultProfileName();

// Set at the end of the first completed initialisation, which runs on the message thread before
// any worker exists; later callers only read it.
std::atomic<bool> ready{false};

juce::File activeNameFile()
{
    return SettingsRoot::activeNameFile();
}

void log (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

// The starter files are the only embedded resources of these names.
const char* starterResource (const juce::String& fileName, int& size)
{
    size = 0;
    // The two lists run in parallel, so the index of the matching file name also gives the
    // resource name. Without a match the result is null and size stays 0, which
    // installStarterProfile counts as a failed write.
    for (int i = 0; i < TonvikBinaryData::namedResourceListSize; ++i)
        if (juce::String (TonvikBinaryData::originalFilenames[i]) == fileName)
            return TonvikBinaryData::getNamedResource (TonvikBinaryData::namedResourceList[i], size);
    return nullptr;
}

// Every file and folder of the old tree exists at the same relative path in the new one. A linked
// folder inside counts as one item and is not entered, so a link cycle cannot trap the walk.
bool isCoveredBy (const juce::File& oldFolder, const juce::File& newFolder)
{
    // Only names and kinds are compared, not sizes or contents. Extra items in the new tree do not
    // matter, and an empty old folder is covered at once.
    for (const auto& item : oldFolder.findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        const auto counterpart = newFolder.getChildFile (item.getFileName());
        if (item.isDirectory())
        {
            if (!counterpart.isDirectory())
                return false;
            if (!item.isSymbolicLink() && !isCoveredBy (item, counterpart))
                return false;
        }
        else if (!counterpart.existsAsFile())
        {
            return false;
        }
    }
    return true;
}

// Copies every file of the tree (links followed, each real folder once) into a new folder.
bool copyFolderRecursively (const juce::File& source, const juce::File& target)
{
    if (!target.createDirectory().wasOk())
        return false;
    // The relative path may lead through subfolders, hence the parent is made before each copy.
    // The first failure stops the loop and leaves the files already written, so the target should
    // be a staging folder, not a live profile.
    for (const auto& entry : ZipWriter::collectFiles (source))
    {
        const auto destination = target.getChildFile (entry.relativePath);
        if (!destination.getParentDirectory().createDirectory().wasOk() ||
            !entry.file.copyFileTo (destination))
            return false;
    }
    return true;
}
} // namespace

namespace UserProfileManager
{
const juce::StringArray& settingsFiles()
{
    static const juce::StringArray names{"audio_settings.xml", "presets.xml",     "recent_presets.xml",
                                         "last_session.xml",   "last_scene.xml",  "setlists.xml",
                                         "plugin_list.xml",    "ui_settings.xml", "shortcuts.xml",
                                         "midi_settings.xml"};
    return names;
}

juce::File settingsRoot()
{
    const auto root = SettingsRoot::folder();
    root.createDirectory();
    return root;
}

juce::File profilesRoot()
{
    settingsRoot();
    const auto folder = SettingsRoot::profilesFolder();
    folder.createDirectory();
    return folder;
}

juce::File userFilesBase()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File documentsRoot()
{
    const auto folder = userFilesBase().getChildFile (productWord);
    // Made where the user's music folder is, never on the local disk under a drive that is away.
    if (!UserMediaPaths::onDriveAway (folder))
        folder.createDirectory();
    return folder;
}

juce::File legacySettingsFolder()
{
    return SettingsRoot::applicationDataBase().getChildFile ("Corvale");
}

juce::File backupsRoot()
{
    const auto folder = documentsRoot().getChildFile ("Backups");
    // createDirectory also makes missing parents, so without this second check Backups would bring
    // the whole path into being under a drive that is away. The path is returned either way;
    // callers cannot assume that the folder exists.
    if (!UserMediaPaths::onDriveAway (folder))
        folder.createDirectory();
    return folder;
}

void ensureInitialised()
{
    if (ready.load())
        return;

    const auto profiles = profilesRoot();
    // Counted before Default is created below; afterwards the count would be at least 1 and the
    // starter profile would never be installed.
    const int existingProfiles = profiles.getNumberOfChildFiles (juce::File::findDirectories);

    backupsRoot();

    const auto defaultFolder = profiles.getChildFile (defaultProfile);
    defaultFolder.createDirectory();
    migrateLegacySettings (defaultFolder);

    // Must follow the legacy copy: on a first run the count is 0, but if the copy brought even 1
    // file, the starter files are left out and do not mix with the user's own settings.
    if (existingProfiles == 0 && defaultFolder.getNumberOfChildFiles (juce::File::findFiles) == 0)
        installStarterProfile (defaultFolder);

    auto mediaRoot = UserMediaPaths::chosenRoot();
    const auto chosen = mediaRoot != juce::File();
    if (!chosen)
        mediaRoot = documentsRoot();
    if (!UserMediaPaths::mediaFolderThere (mediaRoot, chosen))
        mediaRoot = juce::File(); // the drive is away: its mount point is left alone
    if (mediaRoot.isDirectory())
        removeStaleJamCopies (mediaRoot);

    if (!activeNameFile().existsAsFile())
        writeActiveName (defaultProfile);

    ready.store (true);
}

juce::File currentDirectory()
{
    ensureInitialised();
    const auto folder = SettingsRoot::activeProfileDirectory();
    folder.createDirectory();
    return folder;
}

juce::File profileDir (const juce::String& name)
{
    const auto legal = legalName (name);
    if (legal.isEmpty())
        return {};
    return profilesRoot().getChildFile (legal);
}

juce::String getActiveName()
{
    ensureInitialised();
    return SettingsRoot::activeProfileName();
}

bool safeWindowsComponent (const juce::String& component)
{
    return SettingsRoot::safeWindowsComponent (component);
}

juce::String legalName (const juce::String& name)
{
    return SettingsRoot::legalProfileName (name);
}

void writeActiveName (const juce::String& name)
{
    if (!AtomicFile::replaceWithText (activeNameFile(), name))
        log ("Could not save the active profile name.");
}

bool activateDefaultProfile (juce::String& error)
{
    error.clear();
    ensureInitialised();
    const auto activeName = getActiveName();
    if (activeName == defaultProfile)
        return true;

    const auto active = profilesRoot().getChildFile (activeName);
    const auto defaultFolder = profilesRoot().getChildFile (defaultProfile);
    // The two zips and the archived folder share one stamp, so they can be matched later. Both
    // zips are written before any folder is moved, so a failed backup leaves the existing profiles
    // as they were.
    const auto stamp = archiveStamp();
    const auto backups = backupsRoot();

    if (!writeFolderBackup (
            active, backups.getChildFile ("Tonvik-" + activeName + "-before-default-" + stamp + ".zip"),
            error))
        return false;
    if (!writeFolderBackup (
            defaultFolder, backups.getChildFile ("Tonvik-Default-before-migration-" + stamp + ".zip"), error))
        return false;

    // Lies beside Default so that the last step is a rename within one folder; the leading dot
    // keeps getNames from listing it.
    const auto staging = profilesRoot().getChildFile (".Default-stage-" + juce::Uuid().toString());
    if (!copyFolderRecursively (active, staging))
    {
        error = "Could not copy the active profile into Default.";
        return false;
    }

    // Backups lives in the media folder, which may be on another disk than the settings.
    const auto previous = backups.getChildFile ("Previous-Default-" + stamp);
    if (!StorageFileOps::moveFolder (defaultFolder, previous))
    {
        error = "Could not archive the previous Default profile.";
        return false;
    }

    // Default has been moved away by now, so its path is free. The active name is changed only
    // after this step, so on failure it still points to the other profile.
    if (!staging.moveFileTo (defaultFolder))
    {
        StorageFileOps::moveFolder (previous, defaultFolder);
        error = "Could not activate the copied Default profile.";
        return false;
    }

    writeActiveName (defaultProfile);
    return true;
}

void migrateLegacySettings (const juce::File& profile)
{
    profile.createDirectory();
    const auto legacy = legacySettingsFolder();
    if (!legacy.isDirectory())
        return;

    // Runs again in each process that initialises, so the check on the target is what protects the
    // files that the profile already has.
    for (const auto& name : settingsFiles())
    {
        const auto source = legacy.getChildFile (name);
        const auto target = profile.getChildFile (name);
        if (source.existsAsFile() && !target.exists())
            source.copyFileTo (target);
    }
}

bool installStarterProfile (const juce::File& profile)
{
    const bool created = profile.createDirectory().wasOk() && profile.isDirectory();
    bool allWritten = true;

    for (const juce::String name : {"presets.xml", "setlists.xml", "jams.xml"})
    {
        const auto target = profile.getChildFile (name);
        if (target.exists())
            continue;

        int size = 0;
        const auto* data = starterResource (name, size);
        const bool written =
            data != nullptr && AtomicFile::replace (target, [data, size] (juce::OutputStream& out)
                                                    { return out.write (data, (size_t)size); });
        if (!written)
        {
            log ("Could not write the starter " + name);
            allWritten = false;
            if (name == "jams.xml")
                return false;
        }
    }

    if (created && allWritten)
    {
        log ("Installed the starter profile");
        return true;
    }
    return false;
}

juce::String archiveStamp()
{
    // Fixed-width fields from year down to second make stamps sort by local time as plain text;
    // the random part keeps two archives of the same second apart.
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S") + "-" +
           juce::Uuid().toString().substring (0, 8);
}

juce::String stampOf (const juce::File& file)
{
    // Cuts by length, so it depends on the exact form that archiveStamp gives:
    // "Tonvik-Default-before-migration-2024-05-01-093012-1f0c9a7b.zip" loses its extension, then
    // the 9 characters "-1f0c9a7b", and the last 17 of the rest are "2024-05-01-093012".
    const auto stem = file.getFileNameWithoutExtension();
    const auto withoutRandom = stem.dropLastCharacters (9);
    return withoutRandom.getLastCharacters (17);
}

int removeStaleJamCopies (const juce::File& mediaRoot)
{
    const auto jams = mediaRoot.getChildFile ("Jams");
    const auto sessions = jams.getChildFile ("Sessions");
    if (!jams.getChildFile (".sessions-and-exports").existsAsFile() || !sessions.isDirectory())
        return 0;

    int moved = 0;
    for (const auto& old : jams.findChildFiles (juce::File::findDirectories, false, "entry-*"))
    {
        const auto current = sessions.getChildFile (old.getFileName());
        // The order matters: a folder goes to the trash only once its namesake in Sessions covers
        // it. One that fails a check stays and is not counted.
        if (current.isDirectory() && isCoveredBy (old, current) && Trash::moveToTrash (old))
            ++moved;
    }
    return moved;
}
} // namespace UserProfileManager
