// The Jam Manager over a real library and looper: the form stores every edit into the jam it
// shows, renames keep the loaded jam, and a load reaches the jam the user chose even when the
// save before it adds a jam.
#include "JamWindowFixture.h"
#include "jam/MyBeats.h"
#include "jam/RiffManager.h"
#include "storage/UserProfileManager.h"

using R = RiffRecorder;

namespace
{
// A valid one-bar beat file's text with the given title.
juce::String beatJson (const juce::String& title)
{
    juce::StringArray rows;
    for (int r = 0; r < 9; ++r)
        rows.add ("[100,0,0,0,100,0,0,0,100,0,0,0,100,0,0,0]");
    const auto lanes = "[" + rows.joinIntoString (",") + "]";
    return "{\"schemaVersion\":1,\"stepsPerBar\":16,\"id\":\"b-" + title.removeCharacters (" ") +
           "\",\"title\":" + juce::JSON::toString (title) +
           ",\"genre\":\"Rock\",\"author\":\"me\",\"createdAt\":\"2026-01-01\",\"modifiedAt\":\"2026-01-01\","
           "\"timeSignature\":[4,4],\"bpm\":120,\"swing\":0,\"fillEvery\":4,\"patterns\":{\"groove\":" +
           lanes + ",\"fill\":" + lanes + "}}";
}

// Chooses a beat from the My Beats sub-menu of the box's beat menu, as the menu's row does.
bool chooseMyBeat (DrumPatternBox& box, const juce::String& title)
{
    const auto menu = box.createBeatMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "My Beats" && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator beat (*it.getItem().subMenu); beat.next();)
                if (beat.getItem().text == title && beat.getItem().action)
                {
                    beat.getItem().action();
                    return true;
                }
    return false;
}

// Every row text of the box's beat menu, sub-menus included.
juce::StringArray beatMenuTexts (DrumPatternBox& box)
{
    juce::StringArray texts;
    const auto menu = box.createBeatMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        texts.add (it.getItem().text);
    return texts;
}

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

TEST_F (JamManagerTest, ASavedBeatGoesOntoAPartOfASongJamInFourFourOnly)
{
    BeatProject shuffle;
    ASSERT_TRUE (BeatProject::parse (beatJson ("Shuffle"), shuffle).wasOk());
    ASSERT_TRUE (MyBeats (UserProfileManager::currentDirectory()).save (shuffle, true).wasOk());

    struct Case
    {
        const char* what;
        bool looper;
        int numerator, denominator, kit;
        bool partB, taken;
        int kitAfter;
    };
    const Case cases[] = {
        {"synth kit moves to kit 2", false, 4, 4, 0, false, true, 2},
        {"a sampled kit stays", false, 4, 4, 5, true, true, 5},
        {"three four is refused", false, 3, 4, 0, false, false, 0},
        {"six eight is refused", false, 6, 8, 0, true, false, 0},
        {"LOOPER is refused", true, 4, 4, 0, false, false, 0},
    };
    const auto index = library->findJamIndex ("Rock Groove");
    int changes = 0;
    manager->onChanged = [&] { ++changes; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto setup = *library->getJam (index);
        setup.looperMode = c.looper;
        setup.numerator = c.numerator;
        setup.denominator = c.denominator;
        setup.drumKit = c.kit;
        setup.twoParts = true;
        setup.drumsA = setup.drumsB = false;
        setup.beatA = setup.beatB = {};
        ASSERT_TRUE (library->updateJam (index, setup));
        manager->editLibraryEntry (true, index);
        changes = 0;

        auto& box = c.partB ? manager->patternBoxB : manager->patternBoxA;
        ASSERT_TRUE (chooseMyBeat (box, "Shuffle"));
        const auto& after = *library->getJam (index);
        EXPECT_EQ ((c.partB ? after.beatB : after.beatA).isNotEmpty(), c.taken);
        EXPECT_EQ (c.partB ? after.drumsB : after.drumsA, c.taken);
        EXPECT_TRUE ((c.partB ? after.beatA : after.beatB).isEmpty()) << "the other part is left alone";
        EXPECT_EQ (after.drumKit, c.kitAfter);
        EXPECT_EQ (changes, c.taken ? 1 : 0);
        if (c.taken)
        {
            EXPECT_EQ (box.getSelectedId(), 0);
            EXPECT_EQ (box.getText(), "Shuffle");
        }
    }

    // The beat stays through other edits; a beat the library cannot store leaves the form on it.
    auto setup = *library->getJam (index);
    setup.looperMode = false;
    setup.numerator = setup.denominator = 4;
    ASSERT_TRUE (library->updateJam (index, setup));
    manager->editLibraryEntry (true, index);
    ASSERT_TRUE (chooseMyBeat (manager->patternBoxB, "Shuffle"));
    manager->barsBoxA.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (library->getJam (index)->beatB, shuffle.jsonText);
    EXPECT_EQ (manager->patternBoxB.getText(), "Shuffle");
    BeatProject broken = shuffle;
    broken.title = "Broken";
    broken.jsonText = "{\"title\":\"Broken\"}";
    manager->patternBoxB.onCustomBeatChosen (broken);
    EXPECT_EQ (library->getJam (index)->beatB, shuffle.jsonText);
    EXPECT_EQ (manager->patternBoxB.getText(), "Shuffle");

    // The Manager offers no row for the jam's own beat: the box shows its title, and My Beats and
    // the styles are the choices.
    manager->editLibraryEntry (true, index);
    EXPECT_EQ (manager->patternBoxB.getText(), "Shuffle");
    EXPECT_FALSE (beatMenuTexts (manager->patternBoxB).contains ("Shuffle (imported)"));

    // A style chosen in the box replaces the beat.
    manager->patternBoxB.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (library->getJam (index)->beatB.isEmpty());
    EXPECT_EQ (library->getJam (index)->styleB, 2);
}

TEST_F (JamManagerTest, TheJamWindowsOwnPatternBoxOffersItsPartsImportedBeatAgain)
{
    TONVIK_REQUIRE_DISPLAY();
    BeatProject shuffle;
    ASSERT_TRUE (BeatProject::parse (beatJson ("Shuffle"), shuffle).wasOk());
    auto& w = open();
    w.applyLibraryBeat (R::sectionA, shuffle, false);
    ASSERT_TRUE (looper.isDrumsEnabled (R::sectionA));
    w.patternBoxA.setSelectedId (1000, juce::sendNotificationSync); // no drums
    ASSERT_FALSE (looper.isDrumsEnabled (R::sectionA));

    // The window's own box lists the part's beat; choosing it brings the drums back.
    const auto menu = w.patternBoxA.createBeatMenu();
    std::function<void()> useImported;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Shuffle (imported)")
            useImported = it.getItem().action;
    ASSERT_TRUE (useImported != nullptr);
    useImported();
    EXPECT_TRUE (looper.isDrumsEnabled (R::sectionA));
    EXPECT_EQ (looper.getCustomBeatTitle (R::sectionA), "Shuffle");
}
