#include "storage/JamMediaMigration.h"

#include "core/AtomicFile.h"
#include "core/BoundedFileRead.h"
#include "core/XmlFile.h"
#include "engine/rig/RigLibraryFile.h"
#include "storage/StorageFileOps.h"
#include "storage/UserProfileManager.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const juce::String journalName = ".tonvik-layout-pending";
const juce::String stagingName = ".tonvik-sessions-staging";
const juce::String markerName = ".sessions-and-exports";

struct Layout
{
    explicit Layout (const juce::File& root)
        : root (root), jams (root.getChildFile ("Jams")), sessions (jams.getChildFile ("Sessions")),
          exports (jams.getChildFile ("Exports")), loops (root.getChildFile ("Loops")),
          journal (root.getChildFile (journalName)), staging (root.getChildFile (stagingName)),
          marker (jams.getChildFile (markerName))
    {
    }

    juce::File root, jams, sessions, exports, loops, journal, staging, marker;
};

struct ChangedProfile
{
    juce::File file;
    juce::MemoryBlock previous;
};

// A store that refused its file (too large, or written by a newer version) must find it as
// it left it, so the rewrite passes such files by.
struct StoreLimits
{
    const char* fileName;
    juce::int64 maxBytes;
    int maxVersion;
};

constexpr juce::int64 defaultMaxBytes = 256LL * 1024 * 1024;
const StoreLimits knownStores[] = {
    {RigLibraryFile::fileName, RigLibraryFile::maxFileBytes, RigLibraryFile::writtenVersion},
    {"setlists.xml", 16LL * 1024 * 1024, 2},
};

StoreLimits limitsFor (const juce::File& file)
{
    for (const auto& store : knownStores)
        if (file.getFileName() == store.fileName)
            return store;
    return {"", defaultMaxBytes, INT_MAX};
}

juce::String resolvedPath (const juce::File& file)
{
    char buffer[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return file.getFullPathName();
    return juce::String::fromUTF8 (buffer);
}

// A folder that exists must resolve inside the root: a link out of it would move someone
// else's folder.
bool liesInside (const juce::File& item, const juce::File& root)
{
    if (!item.exists() && !item.isSymbolicLink())
        return item.isAChildOf (root);
    return juce::File (resolvedPath (item)).isAChildOf (juce::File (resolvedPath (root)));
}

// Jam folders under Jams/Sessions, or exports alone under Jams/Exports, and nothing else in Jams:
// the current layout, whatever hidden files (its completion marker among them) a copy lost. An
// earlier layout's jam folder holds part audio, never folders.
bool inCurrentLayout (const Layout& layout)
{
    const auto visible = layout.jams.findChildFiles (
        juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*");
    if (visible.isEmpty())
        return false;
    for (const auto& item : visible)
        if (!item.isDirectory() || (item != layout.sessions && item != layout.exports))
            return false;
    if (layout.sessions.isDirectory())
        return layout.sessions
            .findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*")
            .isEmpty();
    return !layout.exports.getChildFile ("A.wav").exists() && !layout.exports.getChildFile ("B.wav").exists();
}

bool writeJournal (const Layout& layout, const juce::String& state)
{
    return AtomicFile::replaceWithText (layout.journal, state);
}

struct PathPair
{
    juce::String from, to;
};

class PathRewriter
{
public:
    PathRewriter (const Layout& layout, bool fresh)
        : fresh (fresh), pairs{{layout.loops.getFullPathName(), layout.exports.getFullPathName()},
                               {layout.jams.getFullPathName(), layout.sessions.getFullPathName()}},
          rewrittenPrefixes{layout.sessions.getFullPathName(), layout.exports.getFullPathName()}
    {
    }

    // Rewrites every attribute and text run; true when anything changed.
    bool rewrite (juce::XmlElement& element) const
    {
        bool changed = false;
        if (element.isTextElement())
        {
            const auto text = element.getText();
            const auto updated = rewritten (text);
            if (updated != text)
            {
                element.setText (updated);
                changed = true;
            }
            return changed;
        }

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto value = element.getAttributeValue (i);
            const auto updated = rewritten (value);
            if (updated != value)
            {
                element.setAttribute (element.getAttributeName (i), updated);
                changed = true;
            }
        }
        for (auto* child : element.getChildIterator())
            changed = rewrite (*child) || changed;
        return changed;
    }

private:
    static bool startsWithPath (const juce::String& value, const juce::String& path)
    {
        if (!value.startsWithIgnoreCase (path))
            return false;
        if (value.length() == path.length())
            return true;
        const auto next = value[path.length()];
        return next == '/' || next == '\\';
    }

    juce::String rewritten (const juce::String& value) const
    {
        if (!fresh)
            for (const auto& prefix : rewrittenPrefixes)
                if (value.startsWithIgnoreCase (prefix))
                    return value;

        // Each pair is tested against the value as read; the new exports path itself lies
        // inside the old Jams path, so applying them one after another would rewrite twice.
        for (const auto& pair : pairs)
            if (startsWithPath (value, pair.from))
                return pair.to + value.substring (pair.from.length());
        return value;
    }

    bool fresh;
    PathPair pairs[2];
    juce::String rewrittenPrefixes[2];
};

bool writeBytes (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return AtomicFile::replace (target, [&bytes] (juce::OutputStream& out)
                                { return out.write (bytes.getData(), bytes.getSize()); });
}

void rollBack (const Layout& layout, const std::vector<ChangedProfile>& changes)
{
    // The exact bytes go back, so an undone file is the file it was.
    for (const auto& change : changes)
        writeBytes (change.file, change.previous);

    StorageFileOps::moveFolder (layout.exports, layout.loops);

    if (StorageFileOps::moveFolder (layout.sessions, layout.staging) && layout.jams.deleteFile() &&
        StorageFileOps::moveFolder (layout.staging, layout.jams))
        layout.journal.deleteFile();
}

// Reads a profile file whole; null when it is too large, not plain XML or does not parse.
std::unique_ptr<juce::XmlElement> readProfileFile (const juce::File& file, juce::int64 maxBytes,
                                                   juce::MemoryBlock& bytes)
{
    if (BoundedFileRead::read (file, maxBytes, bytes) != BoundedFileRead::Result::ok)
        return {};
    return XmlFile::parse (bytes);
}

// Rewrites the media paths of every profile XML file; false after rolling back.
bool rewriteProfiles (const Layout& layout, bool fresh)
{
    const PathRewriter rewriter (layout, fresh);
    std::vector<ChangedProfile> changes;
    std::unique_ptr<RigLibraryFile::ScopedLock> libraryLock;

    // Listed first: the temporary files of the rewrite must not join the walk.
    juce::Array<juce::File> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator (UserProfileManager::profilesRoot(), true, "*.xml",
                                        juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        files.add (entry.getFile());

    for (const auto& file : files)
    {
        const auto limits = limitsFor (file);

        // The preset library is shared with the FX plug-in: read and replace it under its lock,
        // and keep the lock until a roll-back could no longer need to write it again.
        if (file.getFileName() == RigLibraryFile::fileName && libraryLock == nullptr)
        {
            libraryLock = std::make_unique<RigLibraryFile::ScopedLock>();
            if (!libraryLock->isLocked())
            {
                rollBack (layout, changes);
                return false;
            }
        }

        ChangedProfile change{file, {}};
        auto document = readProfileFile (file, limits.maxBytes, change.previous);
        if (document == nullptr || document->getIntAttribute ("version", 1) > limits.maxVersion)
            continue;
        if (!rewriter.rewrite (*document))
            continue;

        if (!AtomicFile::replaceWithText (file, document->toString()))
        {
            rollBack (layout, changes);
            return false;
        }
        changes.push_back (std::move (change));
    }
    return true;
}
} // namespace

namespace UserProfileManager
{
bool hasCurrentJamLayout (const juce::File& mediaRoot)
{
    const Layout layout (mediaRoot);
    return layout.marker.existsAsFile() || (!layout.journal.exists() && inCurrentLayout (layout));
}

bool reorganiseJamMedia (const juce::File& mediaRoot)
{
    if (!mediaRoot.isDirectory())
        return false;

    const Layout layout (mediaRoot);
    if (layout.marker.existsAsFile())
    {
        // A run interrupted between writing the marker and removing the journal has finished;
        // its journal must not hold up a media-folder move.
        if (layout.journal.existsAsFile())
            layout.journal.deleteFile();
        if (StorageFileOps::isEmptyFolder (layout.loops))
            layout.loops.deleteFile();
        return true;
    }

    if (!liesInside (layout.jams, mediaRoot) || !liesInside (layout.loops, mediaRoot) ||
        !liesInside (layout.staging, mediaRoot))
        return false;

    const bool fresh = !layout.journal.existsAsFile();
    if (fresh)
    {
        if (layout.staging.exists())
            return false;
        // Already migrated: moving it again would put every jam one folder deeper.
        if (inCurrentLayout (layout))
            return layout.sessions.createDirectory() && layout.exports.createDirectory() &&
                   AtomicFile::replaceWithText (layout.marker, "Sessions and Exports");
        if (!writeJournal (layout, layout.jams.exists() ? "prepare" : "staged"))
            return false;
    }

    if (layout.journal.loadFileAsString().trim() == "prepare")
    {
        if (!layout.staging.exists() && layout.jams.exists() &&
            !StorageFileOps::moveFolder (layout.jams, layout.staging))
            return false;
        if (!writeJournal (layout, "staged"))
            return false;
    }

    if (!layout.jams.createDirectory())
        return false;

    if (layout.staging.exists())
    {
        if (layout.sessions.exists() || !StorageFileOps::moveFolder (layout.staging, layout.sessions))
            return false;
    }
    else if (!layout.sessions.createDirectory())
    {
        return false;
    }

    if (layout.loops.exists())
    {
        if (StorageFileOps::isEmptyFolder (layout.exports))
            layout.exports.deleteFile();
        if (layout.exports.exists() || !StorageFileOps::moveFolder (layout.loops, layout.exports))
            return false;
    }
    else if (!layout.exports.createDirectory())
    {
        return false;
    }

    if (!rewriteProfiles (layout, fresh))
        return false;

    if (!AtomicFile::replaceWithText (layout.marker, "Sessions and Exports"))
        return false;
    layout.journal.deleteFile();
    return true;
}
} // namespace UserProfileManager
