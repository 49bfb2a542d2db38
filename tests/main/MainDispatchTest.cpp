// Keys and context menus of the main window across its modes: the real component in a window on
// the test display, real key presses and clicks through the X server, the real Jam and Practice
// pages with a real backing file.
#include "MainHarness.h"

#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/ComponentIds.h"
#include "controls_window/KeyHints.h"
#include "tool_panels/RecorderComponent.h"
#include "main/AppModes.h"
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"
#include "tools/Metronome.h"

using tonvik::test::pressKeyUntil;
using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;
using SM = ShortcutManager::Action;

namespace
{
int menusShowing()
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            ++count;
    return count;
}

bool menuShowing()
{
    return menusShowing() > 0;
}

juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSeparator       ? juce::String ("--")
                   : item.isSectionHeader ? "[" + item.text + "]"
                                          : juce::String (item.itemID) + " " + item.text);
    }
    return texts;
}

// Takes and notes the keys that reach the component it listens to.
struct KeyRecorder : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        seen.add (key.getTextDescription().toLowerCase());
        return true;
    }
    juce::StringArray seen;
};

juce::AlertWindow* modalAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}
} // namespace

class MainDispatchTest : public MainComponentTest
{
protected:
    RiffRecorder& looper() { return engine->getRiffRecorder(); }

    RiffRecorderComponent& enterJam()
    {
        main().applyAppMode (Mode::Jam);
        auto* jam = main().getModes().jamContent();
        EXPECT_NE (jam, nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return main().getModes().getJamWindow()->isShowing(); }, 3000));
        return *jam;
    }
};

TEST_F (MainDispatchTest, InJamTheTransportAndLooperKeysDriveTheJamPageFromEitherWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& jam = enterJam();
    auto* jamWindow = main().getModes().getJamWindow();

    // From the main window: play starts the jam, stop ends it.
    ASSERT_TRUE (pressKeyUntil (main(), "space", [&] { return looper().isPlaying(); }));
    // The jam owns the click while it plays: the click key changes nothing.
    const auto click = engine->getMetronome().isClickEnabled();
    EXPECT_TRUE (main().getShortcutDispatch().performShortcut (SM::metronomeClick));
    EXPECT_EQ (engine->getMetronome().isClickEnabled(), click);
    ASSERT_TRUE (pressKeyUntil (main(), "Escape", [&] { return !looper().isPlaying(); }));

    // From the Jam window the page plays and stops by itself; the stop key does not close it.
    ASSERT_TRUE (pressKeyUntil (jam, "space", [&] { return looper().isPlaying(); }));
    ASSERT_TRUE (pressKeyUntil (jam, "Escape", [&] { return !looper().isPlaying(); }));
    EXPECT_TRUE (jamWindow->isVisible());
    EXPECT_EQ (main().getAppMode(), Mode::Jam);

    // The loop key of part A arms the recording of part A, from the main window and from the page.
    ASSERT_TRUE (pressKeyUntil (main(), "q", [&] { return jam.isCapturingAny(); }));
    jam.handleStop();
    ASSERT_TRUE (pumpUntil ([&] { return !jam.isCapturingAny(); }, 3000));
    ASSERT_TRUE (pressKeyUntil (jam, "q", [&] { return jam.isCapturingAny(); }));
    jam.handleStop();

    // Play, stop and record that reach the page's owner are the page's own: the rig ignores them.
    for (const auto action : {SM::play, SM::stop, SM::record})
        EXPECT_FALSE (jam.onShortcut (action)) << action;
    EXPECT_FALSE (looper().isPlaying());
}

TEST_F (MainDispatchTest, TheClearLoopsKeyAndFootswitchClearAsTheJamFileMenuDoes)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    ASSERT_TRUE (ShortcutManager::set (SM::clearLoop, juce::KeyPress ('C')));
    auto& jam = enterJam();
    looper().prepare (48000.0, 512, 2); // as the device would; none runs here
    auto cleared = [&] { return !looper().hasSection (RiffRecorder::sectionA); };
    const std::vector<std::pair<const char*, std::function<void()>>> roads{
        {"key", [&] { ASSERT_TRUE (pressKeyUntil (main(), "c", cleared)); }},
        {"footswitch",
         [&] {
             main().getShortcutDispatch().performMidiCommand ({{0, SM::clearLoop, {}, -1}, false});
         }},
    };
    for (const auto& [road, clear] : roads)
    {
        SCOPED_TRACE (road);
        std::vector<float> take (48000, 0.3f);
        ASSERT_TRUE (
            looper().restoreSectionContent (RiffRecorder::sectionA, take.data(), take.data(), 48000, 1));
        jam.setFormHasSectionB (true);
        ASSERT_TRUE (jam.copyPart (RiffRecorder::sectionA, RiffRecorder::sectionB));
        ASSERT_FALSE (jam.getUndoSteps().empty());

        clear();
        ASSERT_TRUE (pumpUntil (cleared, 3000));
        EXPECT_FALSE (looper().hasSection (RiffRecorder::sectionB));
        EXPECT_EQ (jam.getStatusText(), "Cleared");
        EXPECT_TRUE (jam.getUndoSteps().empty()) << "an undo would bring back what the user cleared";
        EXPECT_FALSE (jam.undoButton.isEnabled());
    }
    ASSERT_TRUE (ShortcutManager::set (SM::clearLoop, {}));
}

TEST_F (MainDispatchTest, InPlayTheLooperKeysAreNotConsumedAndReachNeitherPage)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& jam = enterJam();
    main().applyAppMode (Mode::Play);
    auto& dispatch = main().getShortcutDispatch();

    const std::vector<SM> looperActions{SM::clearLoop,  SM::switchLoopTrack, SM::loopTrackA,
                                        SM::loopTrackB, SM::loopTrackAB,     SM::loopARec,
                                        SM::loopAPlay,  SM::loopBRec,        SM::loopBPlay};
    for (const auto action : looperActions)
    {
        if (const auto key = ShortcutManager::get (action); key.isValid())
        {
            EXPECT_FALSE (main().keyPressed (key)) << ShortcutManager::getActionId (action);
        }
        EXPECT_FALSE (dispatch.performShortcut (action)) << ShortcutManager::getActionId (action);
    }
    // Undo and save mean something to the recorder only while it is shown.
    EXPECT_FALSE (dispatch.performShortcut (SM::undoLoop));
    EXPECT_FALSE (dispatch.performShortcut (SM::saveTake));
    EXPECT_FALSE (jam.isCapturingAny());
    EXPECT_FALSE (looper().isPlaying());

    // A real key press: Q goes past the main component to the window around it.
    KeyRecorder above;
    window->addKeyListener (&above);
    ASSERT_TRUE (pressKeyUntil (main(), "q", [&] { return above.seen.contains ("q"); }));
    window->removeKeyListener (&above);
    EXPECT_FALSE (jam.isCapturingAny());
}

TEST_F (MainDispatchTest, InPracticeThePlayKeyStartsThePlayerAndForwardDeleteReachesThePage)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (saveBackingSong());
    buildMain();
    main().applyAppMode (Mode::Practice);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    const auto row = backingSongRow (*practice);
    ASSERT_GE (row, 0);
    practice->selectSong (row);
    const auto songCount = practice->library.songs.size();
    auto& player = practice->player;
    ASSERT_TRUE (pumpUntil ([&] { return !player.loading && player.durationSeconds.load() > 0.0; }, 15000));

    ASSERT_TRUE (pressKeyUntil (main(), "space", [&] { return player.playing.load(); }));
    ASSERT_TRUE (pressKeyUntil (main(), "Escape", [&] { return !player.playing.load(); }));

    // Forward delete asks to delete the selected song.
    ASSERT_TRUE (pressKeyUntil (main(), "Delete", [] { return modalAlert() != nullptr; }));
    closeDialogs();
    EXPECT_EQ (practice->library.songs.size(), songCount);
}

// The window stays hidden and the page disabled until start-up ends; what reaches the page meanwhile
// (the window offers it the keys it gets, MIDI commands) is swallowed.
TEST_F (MainDispatchTest, DuringStartupEveryKeyAndShortcutIsSwallowed)
{
    TONVIK_REQUIRE_DISPLAY();
    MainComponent pending (*engine, *manager, true);
    const std::vector<juce::KeyPress> keys{
        juce::KeyPress (juce::KeyPress::spaceKey),
        juce::KeyPress (juce::KeyPress::deleteKey),
        juce::KeyPress ('J'),
        juce::KeyPress ('Q'),
        juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0),
        juce::KeyPress ('A'), // no action
    };
    for (const auto& key : keys)
        EXPECT_TRUE (pending.keyPressed (key)) << key.getTextDescription();
    for (const auto action : {SM::toggleJam, SM::loopARec, SM::undoLoop})
        EXPECT_TRUE (pending.getShortcutDispatch().performShortcut (action)) << action;
    EXPECT_EQ (pending.getAppMode(), Mode::Play);
    EXPECT_EQ (pending.getModes().jamContent(), nullptr);
    EXPECT_FALSE (looper().isPlaying());
}

TEST_F (MainDispatchTest, ModeButtonMenusOfferWhatExistsAndTheirItemsOpenIt)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& targets = main().menuTargets;
    targets.learnKeyboardShortcut = nullptr;
    targets.learnMidiControl = nullptr;

    // Without learn targets: PLAY offers the library manager's two pages, the other modes their own
    // managers.
    EXPECT_EQ (itemTexts (main().createAppModeContextMenu (main().getModeButton (Mode::Play))),
               juce::StringArray ({"3 Open Preset Manager", "4 Open Setlist Manager"}));
    EXPECT_EQ (itemTexts (main().createAppModeContextMenu (main().getModeButton (Mode::Practice))),
               juce::StringArray ({"3 Open Practice Manager"}));
    EXPECT_EQ (itemTexts (main().createAppModeContextMenu (main().getModeButton (Mode::Jam))),
               juce::StringArray ({"3 Open Jam Manager"}));
    EXPECT_EQ (itemTexts (main().createShortcutContextMenu (SM::toggleTuner)), juce::StringArray());

    // Once the library manager and the controls windows set their targets, their items appear.
    std::vector<std::pair<juce::String, int>> opened;
    targets.learnKeyboardShortcut = [&] (SM action) { opened.emplace_back ("key", action); };
    targets.learnMidiControl = [&] (SM action) { opened.emplace_back ("midi", action); };
    targets.openLibraryManager = [&] (int page) { opened.emplace_back ("library", page); };
    EXPECT_EQ (itemTexts (main().createAppModeContextMenu (main().getModeButton (Mode::Play))),
               juce::StringArray ({"3 Open Preset Manager", "4 Open Setlist Manager", "--",
                                   "1 Learn keyboard shortcut...", "2 Learn MIDI control..."}));
    EXPECT_EQ (itemTexts (main().createShortcutContextMenu (SM::toggleTuner)),
               juce::StringArray ({"[Tuner]", "1 Learn keyboard shortcut...", "2 Learn MIDI control..."}));

    struct Case
    {
        Mode button;
        int result;
        std::pair<juce::String, int> expected;
    };
    const std::vector<Case> cases{
        {Mode::Play, 3, {"library", 0}},        {Mode::Play, 4, {"library", 1}},
        {Mode::Play, 1, {"key", SM::showPlay}}, {Mode::Practice, 2, {"midi", SM::togglePractice}},
        {Mode::Jam, 1, {"key", SM::toggleJam}},
    };
    for (const auto& c : cases)
    {
        opened.clear();
        main().applyAppModeContextMenuResult (c.result, main().getModeButton (c.button));
        ASSERT_EQ (opened.size(), 1u) << c.result;
        EXPECT_EQ (opened.front(), c.expected) << c.result;
    }
    // A dismissed menu (0) or an unknown item does nothing.
    opened.clear();
    for (const auto result : {0, 99})
        main().applyAppModeContextMenuResult (result, main().getModeButton (Mode::Play));
    main().applyShortcutContextMenuResult (2, SM::toggleTuner);
    EXPECT_EQ (opened, (std::vector<std::pair<juce::String, int>>{{"midi", SM::toggleTuner}}));

    // Open Practice Manager: the Practice window with its manager, the mode unchanged.
    main().applyAppModeContextMenuResult (3, main().getModeButton (Mode::Practice));
    auto* practiceWindow = main().getModes().getPracticeWindow();
    ASSERT_NE (practiceWindow, nullptr);
    EXPECT_TRUE (practiceWindow->isVisible());
    EXPECT_TRUE (main().getModes().practiceContent()->managerShown);
    EXPECT_EQ (main().getAppMode(), Mode::Play);

    // Open Jam Manager: JAM, the Jam window, the Jam Manager over the page; DONE closes it.
    main().applyAppModeContextMenuResult (3, main().getModeButton (Mode::Jam));
    EXPECT_EQ (main().getAppMode(), Mode::Jam);
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jam, nullptr);
    EXPECT_TRUE (jam->isManagerShowing());
    EXPECT_TRUE (jam->getJamManager()->isVisible());
    EXPECT_FALSE (jam->songTabButton.isVisible());
    EXPECT_TRUE (main().getModes().getJamWindow()->isVisible());
    jam->showManager (false);
    EXPECT_FALSE (jam->getJamManager()->isVisible());
    EXPECT_TRUE (jam->songTabButton.isVisible());
}

TEST_F (MainDispatchTest, ARightClickOrCtrlClickShowsTheMenuOfAModeButtonOrOfAButtonWithLearnItems)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    struct Case
    {
        Mode button;
        int mouseButton;
        bool ctrl;
    };
    for (const auto& c : std::vector<Case>{{Mode::Practice, 3, false}, {Mode::Jam, 1, true}})
    {
        auto& button = main().getModeButton (c.button);
        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (button));
        ASSERT_TRUE (tonvik::test::clickAt (button.getScreenBounds().getCentre(), c.mouseButton, c.ctrl));
        EXPECT_TRUE (pumpUntil (menuShowing, 3000)) << button.getButtonText();
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([] { return !menuShowing(); }, 3000));
        // The popup click opened the menu without pressing the button.
        EXPECT_EQ (main().getAppMode(), Mode::Play) << button.getButtonText();
    }

    // A tool button offers its learn items once the controls windows set their targets; without
    // them a right click on it opens nothing, so the next menu opened is the only one.
    main().menuTargets = {};
    auto* tuner = main().findChildWithID (ComponentIds::toolTuner);
    ASSERT_NE (tuner, nullptr);
    auto rightClick = [] (juce::Component& target)
    {
        return tonvik::test::waitUntilUnderPointer (target) &&
               tonvik::test::clickAt (target.getScreenBounds().getCentre(), 3);
    };
    ASSERT_TRUE (rightClick (*tuner));
    ASSERT_TRUE (rightClick (main().getModeButton (Mode::Jam)));
    ASSERT_TRUE (pumpUntil (menuShowing, 3000));
    EXPECT_EQ (menusShowing(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return !menuShowing(); }, 3000));

    main().menuTargets.learnMidiControl = [] (SM) {};
    ASSERT_TRUE (rightClick (*tuner));
    EXPECT_TRUE (pumpUntil (menuShowing, 3000));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return !menuShowing(); }, 3000));

    // So does a button with an action inside a tool panel: the recorder's play button.
    main().setToolVisible (MainComponent::ToolPanel::recorder, true);
    auto* recorder = findChild<RecorderComponent> (main());
    ASSERT_NE (recorder, nullptr);
    juce::Component* play = nullptr;
    for (auto* child : recorder->getChildren())
        if (KeyHints::actionFor (child) == SM::play && child->isVisible())
            play = child;
    ASSERT_NE (play, nullptr);
    ASSERT_TRUE (rightClick (*play));
    EXPECT_TRUE (pumpUntil (menuShowing, 3000));
    juce::PopupMenu::dismissAllActiveMenus();
}
