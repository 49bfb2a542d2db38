/*
 * Collects leftover temporary siblings from the settings root, the given folders and the real
 * profile folders, then deletes them in a second pass. Files of the preset library are deleted
 * only while its lock is held.
 */
#include "storage/StoreTemporaries.h"

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/SettingsRoot.h"
#include "engine/rig/RigLibraryFile.h"

#include <memory>

namespace
{
bool belongsToLibrary (const juce::File& temporary)
{
    return temporary.getFileName().startsWith ("." + juce::String (RigLibraryFile::fileName) + ".tmp-");
}
} // namespace

namespace StoreTemporaries
{
int removeStale (const juce::Array<juce::File>& moreFolders, int lockTimeoutMs)
{
    juce::Array<juce::File> folders{SettingsRoot::folder()};
    folders.addArray (moreFolders);
    // A linked profile is passed over, so nothing is deleted through the link in the folder it
    // points to.
    for (const auto& profile :
         SettingsRoot::profilesFolder().findChildFiles (juce::File::findDirectories, false, "*"))
        if (!profile.isSymbolicLink())
            folders.add (profile);

    juce::Array<juce::File> found;
    for (const auto& folder : folders)
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*.tmp-*"))
            if (AtomicFile::isTemporarySibling (file) && !file.isSymbolicLink())
                found.add (file);
    if (found.isEmpty())
        return 0;

    std::unique_ptr<RigLibraryFile::ScopedLock> libraryLock;
    int removed = 0;
    for (const auto& file : found)
    {
        if (belongsToLibrary (file))
        {
            // Taken at the first library file and kept until the return, so a start without such
            // files does not wait. A failed attempt is not repeated for the next one.
            if (libraryLock == nullptr)
                libraryLock = std::make_unique<RigLibraryFile::ScopedLock> (lockTimeoutMs);
            if (!libraryLock->isLocked())
                continue;
        }
        if (file.deleteFile())
            ++removed;
    }
    if (removed > 0)
        CrashReporter::note ("Removed " + juce::String (removed) +
                             " temporary files left by an interrupted save");
    return removed;
}
} // namespace StoreTemporaries
