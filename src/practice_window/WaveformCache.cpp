/*
 * Adds a disk layer beneath JUCE's in-memory thumbnail cache. The base class calls loadNewThumb
 * when a hash is not in memory and saveNewlyFinishedThumbnail when a thumbnail is stored; both
 * find the file through fileFor, so a hash always leads to the same path. Loading refreshes the
 * file's modification time, which pruneOldest later sorts by.
 */
#include "practice_window/WaveformCache.h"

#include "core/AtomicFile.h"
#include "engine/rig/RigLibraryPaths.h"

#include <algorithm>

// Four is the base class's limit on thumbnails held in memory; filesKept limits the disk
// separately.
WaveformCache::WaveformCache() : juce::AudioThumbnailCache (4) {}

juce::File WaveformCache::folder()
{
    return RigLibraryPaths::settingsRoot().getChildFile ("Cache").getChildFile ("Waveforms");
}

juce::File WaveformCache::fileFor (juce::int64 hash)
{
    return folder().getChildFile (juce::String::toHexString ((juce::uint64)hash) + ".thumb");
}

bool WaveformCache::loadNewThumb (juce::AudioThumbnailBase& thumbnail, juce::int64 hash)
{
    const auto file = fileFor (hash);
    juce::FileInputStream stream (file);
    if (!stream.openedOk() || !thumbnail.loadFrom (stream))
        return false;
    // Without this touch, pruning would go by when a file was written, and a song opened often
    // could lose its thumbnail.
    file.setLastModificationTime (juce::Time::getCurrentTime());
    return true;
}

void WaveformCache::saveNewlyFinishedThumbnail (const juce::AudioThumbnailBase& thumbnail, juce::int64 hash)
{
    const auto file = fileFor (hash);
    if (!file.getParentDirectory().createDirectory())
        return;

    const bool moved = AtomicFile::replace (file,
                                            [&thumbnail] (juce::OutputStream& stream)
                                            {
                                                thumbnail.saveTo (stream);
                                                return true;
                                            });
    if (moved)
        pruneOldest();
}

void WaveformCache::pruneOldest()
{
    auto files =
        folder().findChildFiles (juce::File::findFiles, false, "*.thumb", juce::File::FollowSymlinks::yes);
    if (files.size() <= filesKept)
        return;
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getLastModificationTime() < b.getLastModificationTime(); });
    // Oldest come first, so with 63 files indices 0 to 2 are deleted.
    for (int i = 0; i < files.size() - filesKept; ++i)
        files.getReference (i).deleteFile();
}
