// The last session and scene files, the preset text cache and the session writer thread.
#include "support/TestSupport.h"

#include "PresetLibraryFixtures.h"
#include "storage/PresetManager.h"
#include "storage/PresetTextCache.h"
#include "storage/SessionWriter.h"
#include "storage/UserProfileManager.h"

#include <atomic>
#include <stdexcept>

using namespace presetfixtures;

namespace
{
// The fixture looks up the current profile directory once, after the base class has prepared its
// home. Each test then builds its own store on that folder, so what one store writes can be read
// back from disk.
class SessionTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder = UserProfileManager::currentDirectory();
    }

    juce::File folder;
};
} // namespace

TEST_F (SessionTest, SessionRoundTripWithTheSceneOfThatSession)
{
    PresetManager store (folder, false);
    auto rig = preset ("Live Rig");
    rig.activeScene = 1;
    ASSERT_TRUE (store.saveLastSession (rig, true, "Lead"));
    ASSERT_TRUE (store.saveLastSceneSelection (3));
    // Scene 3 is accepted and 4 is refused. The refused call must leave the stored 3 in place,
    // which the load below confirms.
    EXPECT_FALSE (store.saveLastSceneSelection (4));

    RigPreset loaded;
    bool muted = false;
    juce::String selected;
    ASSERT_TRUE (store.loadLastSession (loaded, muted, selected));
    EXPECT_TRUE (muted);
    EXPECT_EQ (selected, "Lead");
    EXPECT_EQ (loaded.name, "Live Rig");
    // The session was saved with scene 1, but the later scene selection wins on load.
    EXPECT_EQ (loaded.activeScene, 3);

    // A new session write drops the scene file; a stale scene file is ignored.
    const auto sceneText = store.sessionFile().getSiblingFile ("last_scene.xml").loadFileAsString();
    ASSERT_TRUE (store.saveLastSession (preset ("Other Rig with a longer name"), false, {}));
    EXPECT_FALSE (store.sessionFile().getSiblingFile ("last_scene.xml").exists());
    // This puts back the scene text that was written for "Live Rig". The load must see that it
    // belongs to another session and use the preset's own scene 0, not 3.
    store.sessionFile().getSiblingFile ("last_scene.xml").replaceWithText (sceneText);
    ASSERT_TRUE (store.loadLastSession (loaded, muted, selected));
    EXPECT_EQ (loaded.activeScene, 0);
}

TEST_F (SessionTest, UnreadableSessionsAreNeitherWrittenNorRead)
{
    PresetManager store (folder, false);
    ASSERT_TRUE (store.saveLastSession (preset ("Good"), false, "Good"));
    ASSERT_TRUE (store.saveLastSceneSelection (2));
    const auto before = store.sessionFile().loadFileAsString();

    // An accepted save would drop the scene file, so a refused one has to be turned down before
    // either file is touched.
    EXPECT_FALSE (store.saveLastSession (unreadable ("Bad"), false, {}));
    EXPECT_EQ (store.sessionFile().loadFileAsString(), before);
    EXPECT_TRUE (store.sessionFile().getSiblingFile ("last_scene.xml").existsAsFile());

    RigPreset loaded;
    // The saved session holds false, so starting from true shows whether a failed load wrote to
    // its outputs.
    bool muted = true;
    juce::String selected;
    store.sessionFile().replaceWithText (before.replace ("version=\"1\"", "version=\"2\""));
    EXPECT_FALSE (store.loadLastSession (loaded, muted, selected));
    EXPECT_TRUE (muted);
    // A session without a version attribute still loads; only the unknown version 2 is refused.
    store.sessionFile().replaceWithText (before.replace ("version=\"1\"", ""));
    EXPECT_TRUE (store.loadLastSession (loaded, muted, selected));
}

TEST_F (SessionTest, TextCacheMakesTextsOnlyForChangedPresets)
{
    PresetTextCache cache;
    auto rig = preset ("Lead", {}, 256, 1);
    const auto text = cache.textFor (rig);
    EXPECT_EQ (text, PresetTextCache::encode (rig));
    EXPECT_FALSE (text.contains ("\n"));

    PresetTextCache::StateList states;
    // The skeleton is the preset's text with each state replaced by a numbered mark, and the
    // states themselves go into the list. One state gives the single mark #0.
    const auto skeleton = PresetTextCache::skeletonOf (rig, states);
    ASSERT_EQ (states.size(), 1u);
    EXPECT_TRUE (skeleton.contains (">#0<"));

    PresetTextCache::Entry entry { skeleton, { rig.slots[0].state }, text };
    EXPECT_TRUE (PresetTextCache::matches (entry, skeleton, states));
    // XOR with 1 changes this byte whatever its value and keeps the state's length, so a
    // comparison by size alone would miss it.
    rig.slots.getReference (0).state[10] = (char) (rig.slots[0].state[10] ^ 1);
    EXPECT_FALSE (PresetTextCache::matches (entry, PresetTextCache::skeletonOf (rig, states), states));
    EXPECT_EQ (cache.textFor (rig), PresetTextCache::encode (rig));
    EXPECT_NE (cache.textFor (rig), text);

    EXPECT_EQ (cache.textFor (unreadable ("Bad")), "");
    // No expectation follows these calls. They pass if they, and the cache's destructor at the end
    // of the test, return.
    cache.prefill ({ preset ("A"), preset ("B") });
    cache.prefill ({ preset ("C") });
    cache.retainOnly ({ "C" });
}

TEST_F (SessionTest, NewerSessionAndSceneJobsReplaceQueuedOnes)
{
    SessionWriter writer (false);
    juce::WaitableEvent release;
    juce::StringArray ran;
    juce::CriticalSection ranLock;
    const auto record = [&] (const juce::String& name)
    {
        // The name is copied into the job because the caller's temporary string is gone by the
        // time the job runs; the list and its lock outlive the writer's work.
        return [&, name]
        {
            const juce::ScopedLock guard (ranLock);
            ran.add (name);
        };
    };

    // The first job holds the writer thread until the signal, so everything after it is queued
    // before any of it can run. The time limit keeps a failing test from hanging.
    writer.writeInOrder ([&] { release.wait (5000); });
    writer.writeSession (record ("session 1"));
    writer.writeSceneSelection (record ("scene 1"));
    writer.writeInOrder (record ("in order"));
    writer.writeSceneSelection (record ("scene 2"));
    writer.writeSession (record ("session 2"));
    writer.writeSceneSelection (record ("scene 3"));
    release.signal();
    writer.flush();

    // Session 2 replaces session 1, and scene 3 replaces both earlier scenes. A replacement goes
    // to the end of the queue instead of taking the old place, so "in order" runs first.
    EXPECT_EQ (ran.joinIntoString (","), "in order,session 2,scene 3");
}

TEST_F (SessionTest, DestructionRunsEveryQueuedJob)
{
    std::atomic<int> count { 0 };
    {
        SessionWriter writer (false);
        for (int i = 0; i < 5; ++i)
            writer.writeInOrder ([&count] { juce::Thread::sleep (5); ++count; });
    }
    // No flush was called: the destructor at the end of the block must have run all five jobs.
    EXPECT_EQ (count.load(), 5);

    SessionWriter synchronous (true);
    synchronous.writeSession ([&count] { ++count; });
    // The synchronous writer runs the job before writeSession returns, so the count is already
    // right without a flush.
    EXPECT_EQ (count.load(), 6);
    synchronous.flush();
}

// A preset-save thread waits for its in-order job; a job that throws must still release it.
TEST_F (SessionTest, AThrowingJobIsLoggedAndStillReleasesItsWaiter)
{
    SessionWriter writer (false);
    juce::WaitableEvent done;
    int result = 0;
    // The second function is called after the job, even when the job throws. It sets the result
    // before signalling, so the waiting thread reads the finished value.
    writer.writeInOrder ([] { throw std::runtime_error ("disk gone"); }, [&] { result = -1; done.signal(); });
    ASSERT_TRUE (done.wait (5000));
    EXPECT_EQ (result, -1);

    std::atomic<bool> later { false };
    // This job runs only if the writer thread survived the exception.
    writer.writeSession ([&later] { later = true; });
    writer.flush();
    EXPECT_TRUE (later.load());
}

TEST_F (SessionTest, BackgroundPresetSaveThroughTheWriter)
{
    PresetManager store (folder);
    const auto before = store.getNumPresets();
    SessionWriter writer (false);

    // The writer thread saves through the snapshot, so the live store is not touched from that
    // thread and changes only when it adopts the result here.
    auto snapshot = store.createSaveSnapshot();
    const auto noted = store.getRevision();
    juce::WaitableEvent done;
    int index = -1;
    writer.writeInOrder ([&] { index = snapshot->savePreset (preset ("Background")); }, [&] { done.signal(); });
    ASSERT_TRUE (done.wait (10000));
    ASSERT_GE (index, 0);
    // Adopting replaces the store's library with the snapshot's, so the revision must still be the
    // one noted when the snapshot was taken.
    ASSERT_EQ (store.getRevision(), noted);
    store.adoptSavedLibrary (*snapshot);
    EXPECT_EQ (store.getNumPresets(), before + 1);
    EXPECT_EQ (store.getPresetName (index), "Background");
}
