// The Jam Manager over a real library and looper: the form stores every edit into the jam it
// shows, renames keep the loaded jam, and a load reaches the jam the user chose even when the
// save before it adds a jam.
#include "JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "storage/UserProfileManager.h"

using R = RiffRecorder;

namespace
{
class JamManagerTest : public JamWindowTest
{
protected:
    void SetUp() override
    {
        JamWindowTest::SetUp();
        UserProfileManager::ensureInitialised();
        library = std::make_unique<RiffManager>();
        manager = std::make_unique<RiffEditorComponent> (*library, looper);
        manager->setSize (900, 640);
    }

    void TearDown() override
    {
        manager.reset();
        JamWindowTest::TearDown();
    }

    const RiffManager::Jam& jam (const juce::String& name)
    {
        return *library->getJam (library->findJamIndex (name));
    }

    std::unique_ptr<RiffManager> library;
    std::unique_ptr<RiffEditorComponent> manager;
};
} // namespace

TEST_F (JamManagerTest, EveryEditIsStoredIntoTheShownJamWithHeldValuesClamped)
{
    auto stored = jam ("Metal Riffs");
    stored.loopDb = -55.0f;
    stored.drumDb = -7.96f;
    stored.drumKit = 4;
    stored.countIn = 2;
    stored.partNames = {"Intro", "Solo", "Outro"};
    ASSERT_TRUE (library->updateJam (library->findJamIndex ("Metal Riffs"), stored));
    int changes = 0;
    manager->onChanged = [&] { ++changes; };
    manager->editLibraryEntry (true, library->findJamIndex ("Metal Riffs"));
    EXPECT_EQ (manager->kitBox.getText(), "Modern Kit");
    EXPECT_EQ (manager->partNameBoxA.getText(), "Intro");

    manager->barsBoxB.setSelectedId (8, juce::sendNotificationSync);
    const auto& edited = jam ("Metal Riffs");
    EXPECT_EQ (edited.barsB, 8);
    EXPECT_EQ (edited.drumKit, 5);
    EXPECT_FLOAT_EQ (edited.loopDb, -40.0f);
    EXPECT_FLOAT_EQ (edited.drumDb, -8.0f);
    EXPECT_EQ (edited.countIn, 2);
    EXPECT_EQ (edited.partNames.joinIntoString (","), "Intro,Solo,Outro");
    EXPECT_GE (changes, 2);

    // Tempo text: a number in range is stored rounded; anything else keeps the tempo.
    for (const auto& [text, bpm] :
         {std::pair<const char*, double> ("99.6", 100.0), {"500", 100.0}, {"fast", 100.0}})
    {
        manager->tempoLabel.setText (text, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (jam ("Metal Riffs").bpm, bpm) << text;
    }

    // Five eighths gains its own TIME item, which stays.
    auto odd = jam ("Slow Blues");
    odd.numerator = 5;
    odd.denominator = 8;
    ASSERT_TRUE (library->updateJam (library->findJamIndex ("Slow Blues"), odd));
    manager->editLibraryEntry (true, library->findJamIndex ("Slow Blues"));
    EXPECT_EQ (manager->timeBox.getSelectedId(), 508);
    manager->editLibraryEntry (true, library->findJamIndex ("Rock Groove"));
    EXPECT_GE (manager->timeBox.indexOfItemId (508), 0);
}

TEST_F (JamManagerTest, GroupChoicesGoThroughTheOwnerAndRenamingKeepsTheLoadedJam)
{
    juce::StringArray calls;
    manager->onMoveJamToGroup = [&] (juce::String name, juce::String group)
    { calls.add (name + ">" + group); };
    manager->onNewJamGroup = [&] (juce::String name) { calls.add ("new:" + name); };
    ASSERT_TRUE (library->setJamGroup (library->findJamIndex ("Slow Blues"), "Live"));
    manager->editLibraryEntry (true, library->findJamIndex ("Rock Groove"));
    manager->groupBox.setSelectedId (3, juce::sendNotificationSync); // "Live"
    manager->groupBox.setSelectedId (1, juce::sendNotificationSync); // "Ungrouped"
    manager->groupBox.setSelectedId (2, juce::sendNotificationSync); // "New group..."
    EXPECT_EQ (manager->groupBox.getSelectedId(), 1) << "the box shows the jam's own group again";
    EXPECT_EQ (calls.joinIntoString ("|"), "Rock Groove>Live|Rock Groove>|new:Rock Groove");

    manager->loadLibraryEntry (true, library->findJamIndex ("Rock Groove"));
    ASSERT_EQ (manager->findLoadedJam(), library->findJamIndex ("Rock Groove"));
    manager->nameEditor.setText ("  Rock Groove  ", false);
    manager->commitJamName();
    EXPECT_EQ (manager->nameEditor.getText(), "Rock Groove");
    manager->nameEditor.setText ("Big Rock", false);
    manager->commitJamName();
    EXPECT_GE (library->findJamIndex ("Big Rock"), 0);
    EXPECT_EQ (manager->findLoadedJam(), library->findJamIndex ("Big Rock"));
}

TEST_F (JamManagerTest, ALoadReachesTheChosenJamWhenTheSaveBeforeItAddsOne)
{
    // The take in the looper belongs to no jam: the save before the load makes "Jam 1" first.
    putTake (R::sectionA, 0.5);
    bool saved = false;
    manager->onBeforeLoad = [&]
    {
        saved = manager->autoSaveJam (RiffManager::captureJamFromRecorder (looper), true);
        return saved;
    };
    const auto chosen = library->findJamIndex ("Slow Blues");
    manager->loadLibraryEntry (true, chosen);
    ASSERT_TRUE (saved);
    EXPECT_GE (library->findJamIndex ("Jam 1"), 0);
    EXPECT_EQ (manager->findLoadedJam(), library->findJamIndex ("Slow Blues"));
    EXPECT_EQ (looper.getBars (R::sectionA), 12);
    EXPECT_FALSE (looper.hasSection (R::sectionA)) << "the starter jam has no audio";

    // A refused save stops the load: nothing changes.
    manager->onBeforeLoad = [] { return false; };
    manager->loadLibraryEntry (true, library->findJamIndex ("Metal Riffs"));
    EXPECT_EQ (manager->findLoadedJam(), library->findJamIndex ("Slow Blues"));
}
