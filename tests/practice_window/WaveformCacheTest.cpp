// Waveform files in the settings root: names by hash, a real thumbnail written by the cache's
// thread and read back without the audio, and pruning to the newest 60.
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticePlayer.h"
#include "practice_window/WaveformCache.h"
#include "support/TestSupport.h"

namespace
{
class WaveformCacheTest : public TempHomeTest
{
};
} // namespace

// File names are the hash in hex, read as unsigned: -1 becomes sixteen f digits, so no name
// carries a minus sign.
TEST_F (WaveformCacheTest, FilesAreNamedByTheUnsignedHash)
{
    EXPECT_EQ (WaveformCache::fileFor (-1).getFileName(), "ffffffffffffffff.thumb");
    EXPECT_EQ (WaveformCache::fileFor (255).getFileName(), "ff.thumb");
    EXPECT_TRUE (WaveformCache::fileFor (1).isAChildOf (home()));
    EXPECT_EQ (WaveformCache::folder().getFileName(), "Waveforms");
    EXPECT_EQ (WaveformCache::folder().getParentDirectory().getFileName(), "Cache");
}

TEST_F (WaveformCacheTest, FinishedThumbnailIsStoredAndLaterLoadedWithoutTheAudio)
{
    const auto track = home().getChildFile ("song.wav");
    // 16000 samples at 8000 Hz make the 2.0 seconds checked at the end, and the 0.8 half of the
    // wave is the expected peak.
    ASSERT_TRUE (tonvik::test::writeWav (track, 8000.0, 2, 16000,
                                         [] (int, int i) { return (i / 400) % 2 ? 0.8f : -0.2f; }));
    juce::AudioFormatManager formats;
    registerPracticeAudioFormats (formats);
    // The hash comes from the path and not from the content, so it still leads to the stored file
    // once the audio is deleted.
    const auto hash = juce::FileInputSource (track).hashCode();
    const auto stored = WaveformCache::fileFor (hash);
    {
        // The cache is declared first because the thumbnail keeps a reference to it. Both end with
        // this block, so the second cache starts with nothing in memory.
        WaveformCache cache;
        juce::AudioThumbnail thumbnail (64, formats, cache);
        thumbnail.setSource (new juce::FileInputSource (track));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return stored.existsAsFile(); }, 10000));
    }

    // The audio is gone: only the stored file can give the waveform now.
    ASSERT_TRUE (track.deleteFile());
    // Loading must renew the file's time, so that a waveform in use counts as new. The limit below
    // works out at one day ago, which a file left at three days old fails.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::days (3);
    ASSERT_TRUE (stored.setLastModificationTime (old));
    WaveformCache cache;
    juce::AudioThumbnail thumbnail (64, formats, cache);
    thumbnail.setSource (new juce::FileInputSource (track));
    EXPECT_TRUE (thumbnail.isFullyLoaded());
    EXPECT_NEAR (thumbnail.getTotalLength(), 2.0, 0.01);
    EXPECT_NEAR (thumbnail.getApproximatePeak(), 0.8f, 0.02f); // stored as 8-bit levels
    EXPECT_GT (stored.getLastModificationTime(), old + juce::RelativeTime::days (2));
}

TEST_F (WaveformCacheTest, PruningKeepsTheNewestSixtyThumbnailsAndNothingElse)
{
    const auto folder = WaveformCache::folder();
    ASSERT_TRUE (folder.createDirectory());
    const auto now = juce::Time::getCurrentTime();
    const auto makeThumb = [&] (int i)
    {
        const auto file = WaveformCache::fileFor (i);
        file.replaceWithText ("x");
        // File 0 is 100 minutes old and file 60 only 40: the higher the number, the newer the
        // file.
        file.setLastModificationTime (now - juce::RelativeTime::minutes (100 - i));
        return file;
    };
    // Two things pruning must pass over: a file older than every thumbnail but with another
    // extension, and a folder whose name fits the pattern.
    const auto other = folder.getChildFile ("notes.txt");
    other.replaceWithText ("kept");
    other.setLastModificationTime (now - juce::RelativeTime::days (10));
    ASSERT_TRUE (folder.getChildFile ("sub.thumb").createDirectory());

    for (int i = 0; i < 59; ++i)
        makeThumb (i);
    WaveformCache::pruneOldest();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.thumb"), 59);

    makeThumb (59);
    makeThumb (60);
    // There are 61 thumbnails now, so only the oldest goes. If the folder were counted too, file 1
    // would be removed as well.
    WaveformCache::pruneOldest();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.thumb"), 60);
    EXPECT_FALSE (WaveformCache::fileFor (0).exists());
    EXPECT_TRUE (WaveformCache::fileFor (1).exists());
    EXPECT_TRUE (WaveformCache::fileFor (60).exists());
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sub.thumb").isDirectory());
}
