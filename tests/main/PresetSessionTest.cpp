/*
 * Checks when the last session may be written and what the next start then reads. A deferred write
 * falls due on a millisecond counter, a claim decides whether writing is allowed and clears the
 * deadline, and the write itself goes through the session's writer, which has to be flushed before
 * the file or a failure flag is looked at. Safe mode, a protected file and an unreadable file each
 * change that path in their own way.
 */
#include "main/PresetSession.h"
#include "storage/UserProfileManager.h"
#include "../storage/helpers/ScopedTmpfs.h"
#include "support/TestSupport.h"

// The session rules need no window: a session in a temporary profile, with its real stores.
class PresetSessionTest : public TempHomeTest
{
protected:
    // What the next start would read back as the last session.
    bool readBack (RigPreset& rig, bool& muted, juce::String& selected)
    {
        // Without the flush the load could run before a queued write has reached the file.
        session->writer().flush();
        return session->presets().loadLastSession (rig, muted, selected);
    }

    void SetUp() override
    {
        TempHomeTest::SetUp();
        session = std::make_unique<PresetSession>();
    }
    void TearDown() override
    {
        session.reset();
        TempHomeTest::TearDown();
    }

    std::unique_ptr<PresetSession> session;
};

TEST_F (PresetSessionTest, ADeferredWriteFallsDueAfterItsDelayAcrossTheCounterWrapAndAClaimClearsIt)
{
    // A deadline that wraps to 0 (which means "none") is kept one millisecond later.
    struct Case
    {
        // Counter values in milliseconds; firstDue is the first one at which the write may happen.
        juce::uint32 start, firstDue;
    };
    // The delay is 500 ms. 1000 gives 1500. The second start is 101 below the wrap, so 500 later
    // the counter reads 399. The third is 500 below it and would land on 0, so it falls due at 1.
    for (const auto& c : {Case{1000, 1500}, Case{0xffffffffu - 100, 399}, Case{0xffffffffu - 499, 1}})
    {
        SCOPED_TRACE (juce::String ((juce::int64)c.start).toStdString());
        EXPECT_FALSE (session->isSessionWriteDue (c.start));
        session->deferSessionWrite (c.start);
        EXPECT_FALSE (session->isSessionWriteDue (c.start + 499));
        EXPECT_FALSE (session->isSessionWriteDue (c.firstDue - 1));
        EXPECT_TRUE (session->isSessionWriteDue (c.firstDue));
        // Once due it stays due until claimed, so a late check does not miss the write.
        EXPECT_TRUE (session->isSessionWriteDue (c.firstDue + 5000));
        EXPECT_TRUE (session->claimSessionWrite (false, false));
        EXPECT_FALSE (session->isSessionWriteDue (c.firstDue));
    }
}

TEST_F (PresetSessionTest, ClaimsAreRefusedWhileBusyOrProtectedAndSafeModeWaitsForARig)
{
    EXPECT_FALSE (session->claimSessionWrite (true, false)) << "a rig being loaded is not written";

    // The claim's second argument says that the rig is empty. The hold survives refused claims,
    // however often they are made; the first claim with a real rig lifts it, and empty rigs are
    // accepted from then on.
    session->holdSessionForSafeMode();
    EXPECT_FALSE (session->claimSessionWrite (false, true)) << "safe mode keeps the last session";
    EXPECT_FALSE (session->claimSessionWrite (false, true));
    EXPECT_TRUE (session->claimSessionWrite (false, false));
    EXPECT_TRUE (session->claimSessionWrite (false, true))
        << "once a rig was built, an empty one is the user's";

    // Stronger than the safe mode hold: even a claim with a real rig is refused.
    session->protectSessionFile();
    EXPECT_FALSE (session->claimSessionWrite (false, false));
}

TEST_F (PresetSessionTest, TheSessionAndTheSceneSelectionReachTheFileTheNextStartReads)
{
    RigPreset rig;
    rig.inputGainDb = -3.0f;
    rig.sceneNames = {"Verse", "Chorus", "", ""};
    rig.activeScene = 0;
    session->writeSession (rig, true, "Clean");

    RigPreset read;
    bool muted = false;
    juce::String selected;
    ASSERT_TRUE (readBack (read, muted, selected));
    EXPECT_FLOAT_EQ (read.inputGainDb, -3.0f);
    EXPECT_TRUE (muted);
    EXPECT_EQ (selected, "Clean");
    EXPECT_EQ (read.activeScene, 0);

    bool failed = false;
    // Changes only the stored scene; the callback runs if that fails. The flush inside readBack
    // comes before the flag is checked.
    session->writeSceneSelection (1, [&] { failed = true; });
    ASSERT_TRUE (readBack (read, muted, selected));
    EXPECT_FALSE (failed);
    EXPECT_EQ (read.activeScene, 1);

    // A protected session file is left as it is, scene and all.
    session->protectSessionFile();
    session->writeSceneSelection (0, [&] { failed = true; });
    ASSERT_TRUE (readBack (read, muted, selected));
    EXPECT_EQ (read.activeScene, 1);
    // Leaving a protected file alone is not reported as a failure.
    EXPECT_FALSE (failed);
}

// The unreadable file is kept before anything replaces it: on a disk too full for the copy the
// session is not written at all, and once there is room the copy comes first.
TEST_F (PresetSessionTest, AnUnreadableSessionIsReplacedOnlyOnceItsCopyIsKept)
{
    // The disk's size makes the case: 24 KiB of garbage and 28 KiB of filler leave at most 12 KiB
    // of the 64, enough for a small session but not for a second 24 KiB copy.
    ScopedTmpfs disk (UserProfileManager::currentDirectory(), "64k");
    TONVIK_REQUIRE_TMPFS (disk);
    const auto file = session->presets().sessionFile();
    const auto copy = file.getSiblingFile (PresetSession::unreadableCopyName);
    juce::MemoryBlock garbage (24 * 1024);
    // A fixed seed gives the same bytes in every run.
    juce::Random random (7);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    ASSERT_TRUE (file.replaceWithData (garbage.getData(), garbage.getSize()));
    // Room left for a session, not for the copy.
    const auto filler = file.getSiblingFile ("filler");
    ASSERT_TRUE (filler.replaceWithData (juce::MemoryBlock (28 * 1024, true).getData(), 28 * 1024));

    session->setSessionFileUnreadable (true);
    EXPECT_FALSE (session->claimSessionWrite (false, true)) << "an empty rig is not the user's yet";
    // The claim is granted although the file is unreadable; it is the write that holds back when
    // the copy cannot be made.
    ASSERT_TRUE (session->claimSessionWrite (false, false));
    RigPreset rig;
    rig.inputGainDb = -3.0f;
    session->writeSession (rig, false, "Clean");
    bool sceneFailed = false;
    session->writeSceneSelection (1, [&] { sceneFailed = true; });
    session->writer().flush();
    auto bytesOf = [] (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    };
    EXPECT_EQ (bytesOf (file), garbage);
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (sceneFailed) << "no scene is stamped on the unreadable file";
    // The mark stays after the failed attempt, so the next write tries the copy again.
    EXPECT_TRUE (session->isSessionFileUnreadable());

    ASSERT_TRUE (filler.deleteFile());
    session->writeSession (rig, false, "Clean");
    RigPreset read;
    bool muted = true;
    juce::String selected;
    ASSERT_TRUE (readBack (read, muted, selected));
    EXPECT_FLOAT_EQ (read.inputGainDb, -3.0f);
    EXPECT_EQ (selected, "Clean");
    // The copy holds the old bytes, so it was made before the session replaced them, and only then
    // is the mark cleared.
    EXPECT_EQ (bytesOf (copy), garbage);
    EXPECT_FALSE (session->isSessionFileUnreadable());
}
