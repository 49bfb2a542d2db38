#include "MainHarness.h"

#include "jam_window/RiffRecorderComponent.h"
#include "look/ComponentIds.h"
#include "look/WindowManagerFrame.h"
#include "main/AppModes.h"
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "support/ImportLinks.h"
#include "support/PointerInput.h"
#include "tool_panels/TunerComponent.h"
#include "tools/AudioRecorder.h"
#include "tools/Metronome.h"

using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;
using Which = SideWindowDocking::Which;

namespace
{
juce::Point<int> centreOf (juce::Component& component)
{
    return component.getScreenBounds().getCentre();
}

juce::TextButton* modeButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* deeper = modeButton (*child, text))
            return deeper;
    }
    return nullptr;
}

// Focuses the window and the component in it, and presses one key through the X server.
bool pressKeyIn (juce::Component& window, const juce::String& key, juce::Component* focus = nullptr)
{
    const auto id = juce::String ((juce::pointer_sized_uint)window.getPeer()->getNativeHandle());
    if (focus != nullptr)
    {
        if (!tonvik::test::xdotool ({"windowactivate", "--sync", id}) ||
            !pumpUntil ([&] { return tonvik::test::hasServerFocus (window); }, 3000))
            return false;
        focus->grabKeyboardFocus();
    }
    // Sent to the focused window through XTEST: a key sent to a window that closes on its press
    // would leave the key held in the X server.
    return tonvik::test::xdotool ({"windowactivate", "--sync", id, "key", key});
}

juce::AlertWindow* modalAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

juce::Rectangle<int> outerOf (JamWindow& window)
{
    return window.visibleFrame().addedTo (window.getScreenBounds());
}

// Reports each move and resize of the window to the main component, as the application's shell
// does.
struct ShellReports final : juce::ComponentListener
{
    ShellReports (juce::Component& reportingWindow, MainComponent& m) : window (reportingWindow), main (m)
    {
        window.addComponentListener (this);
    }
    ~ShellReports() override { window.removeComponentListener (this); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { main.noteWindowInteraction(); }
    juce::Component& window;
    MainComponent& main;
};
} // namespace

// The shell's flags in memory, so a test can see what the modes saved.
struct RecordedFlags
{
    std::map<juce::String, bool> values;
    MainComponent::ShellHooks hooks()
    {
        MainComponent::ShellHooks shell;
        shell.loadFlag = [this] (const char* key, bool fallback)
        {
            const auto found = values.find (key);
            return found != values.end() ? found->second : fallback;
        };
        shell.saveFlag = [this] (const char* key, bool value) { values[key] = value; };
        return shell;
    }
};

TEST (SideWindowDockingTest, SnapsWithin32PixelsOfAnEdgeWithEnoughOverlap)
{
    const juce::Rectangle<int> main (600, 100, 580, 700);
    struct Case
    {
        juce::Rectangle<int> outer;
        int side;
    };
    const std::vector<Case> cases{
        {{0, 100, 580, 300}, -1},   // outer right edge 20 px left of the main window
        {{-20, 100, 580, 300}, 0},  // 40 px away stays free
        {{1190, 150, 500, 300}, 1}, // 10 px right of the main window's right edge
        {{1212, 150, 500, 300}, 1}, // exactly 32 px
        {{1213, 150, 500, 300}, 0},
        {{0, 721, 580, 300}, 0},  // 80 px of overlap are needed with 300-high windows: 79 is short
        {{0, 720, 580, 300}, -1}, // 80
        {{0, 90, 600, 30}, -1},   // a third of the smaller height: 20 px overlap, 10 needed
    };
    for (const auto& c : cases)
        EXPECT_EQ (SideWindowDocking::snapSide (main, c.outer), c.side) << c.outer.toString();
}

TEST (SideWindowDockingTest, ThePageInsetPutsItsPanelLevelWithTheHeader)
{
    struct Case
    {
        int anchor, naturalTop;
        float scale;
        int maxInset, y, inset;
    };
    const std::vector<Case> cases{
        {140, 130, 1.0f, 16, 130, 10}, // the window's top stays level with the main window
        {140, 100, 1.0f, 16, 124, 16}, // the inset is cut: the window moves down
        {120, 130, 1.0f, 8, 120, 0},   // a header above the frame's top: no inset
        {145, 130, 1.5f, 8, 133, 8},   {133, 130, 1.2f, 16, 131, 2}, // 2.5 goes to the even 2
        {134, 130, 0.8f, 16, 130, 5},                                // 5 * 0.8 is 4
    };
    for (const auto& c : cases)
    {
        const auto [y, inset] =
            SideWindowDocking::alignDockedPanel (c.anchor, c.naturalTop, c.scale, c.maxInset);
        EXPECT_EQ (inset, c.inset) << c.anchor << " " << c.scale;
        EXPECT_EQ (y, c.y) << c.anchor << " " << c.scale;
    }
}

TEST_F (MainComponentTest, ClicksAndKeysSwitchPlayPracticeAndJam)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordedFlags flags;
    buildMain (flags.hooks());
    auto& modes = main().getModes();

    ASSERT_TRUE (tonvik::test::clickAt (centreOf (*modeButton (main(), "PRACTICE"))));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Practice; }, 3000));
    auto* practice = modes.practiceContent();
    ASSERT_NE (practice, nullptr);
    EXPECT_EQ (practice->getParentComponent(), &main());
    EXPECT_TRUE (practice->isShowing());
    EXPECT_EQ (main().getPracticePanelHeight(), AppModes::compactCardHeight);

    ASSERT_TRUE (tonvik::test::clickAt (centreOf (*modeButton (main(), "JAM"))));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Jam; }, 3000));
    ASSERT_NE (modes.getJamWindow(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return modes.getJamWindow()->isShowing(); }, 3000));
    EXPECT_FALSE (practice->isVisible());
    EXPECT_EQ (main().getPracticePanelHeight(), 0);
    EXPECT_TRUE (flags.values[MainComponent::Flags::riffVisible]);

    // The default keys: K toggles PRACTICE, J toggles JAM.
    ASSERT_TRUE (pressKeyIn (*window, "j", &main()));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Play; }, 3000));
    EXPECT_FALSE (modes.getJamWindow()->isVisible());
    EXPECT_FALSE (flags.values[MainComponent::Flags::riffVisible]);
    ASSERT_TRUE (pressKeyIn (*window, "k", &main()));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Practice; }, 3000));
    ASSERT_TRUE (pressKeyIn (*window, "j", &main()));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Jam; }, 3000));
    ASSERT_TRUE (pressKeyIn (*window, "j", &main()));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Play; }, 3000));
    EXPECT_TRUE (modeButton (main(), "PLAY")->getToggleState());
}

TEST_F (MainComponentTest, CompactPracticeCardKeepsItsPlayerControlsInsideTheCard)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordedFlags flags;
    buildMain (flags.hooks());
    main().applyAppMode (Mode::Practice);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);

    // A song with a backing track brings the controls row with LEVEL at its right end.
    const auto track = home().getChildFile ("track.wav");
    ASSERT_TRUE (tonvik::test::writeWav (track, 44100.0, 2, 44100, [] (int, int) { return 0.1f; }));
    PracticeSong song;
    song.title = "Harbour Lights";
    song.audio = track.getFullPathName();
    practice->library.songs.push_back (song);
    practice->refreshList();
    practice->selectSong ((int)practice->library.songs.size() - 1);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            return main().getPracticePanelHeight() == AppModes::compactCardHeightWithTrack &&
                   practice->levelSlider.getWidth() > 0;
        },
        5000));

    // The card is drawn 16 px in from the window's sides; its content keeps the cards' 16 px inset.
    const auto content = main().getLocalBounds().reduced (32, 0);
    for (juce::Component* c :
         {(juce::Component*)&practice->levelSlider, (juce::Component*)&practice->levelLabel,
          (juce::Component*)&practice->managerButton, (juce::Component*)&practice->playButton})
    {
        const auto bounds = main().getLocalArea (practice, c->getBounds());
        EXPECT_LE (bounds.getRight(), content.getRight()) << c->getTitle() << " " << bounds.toString();
        EXPECT_GE (bounds.getX(), content.getX()) << c->getTitle() << " " << bounds.toString();
    }
}

TEST_F (MainComponentTest, TheCompactPanelsGearTakesItsTooltipAwayWhenItOpensTheManager)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordedFlags flags;
    buildMain (flags.hooks());
    juce::TooltipWindow tips (nullptr, 300);
    main().applyAppMode (Mode::Practice);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    auto& gear = practice->managerButton;
    ASSERT_TRUE (pumpUntil ([&] { return gear.isShowing(); }, 5000));
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (gear));

    const auto tipShown = [&]
    { return tips.isVisible() && tips.getTipFor (gear) == "Open Practice Manager"; };
    ASSERT_TRUE (tonvik::test::hoverUntil (centreOf (gear), tipShown));

    // The tip is gone before the window opens, not on the tooltip's next tick: by then the window
    // covers its spot, and X left that spot of the new window unpainted.
    gear.onClick();
    EXPECT_FALSE (tips.isVisible());
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            auto* window = main().getModes().getPracticeWindow();
            return window != nullptr && window->isShowing();
        },
        5000));
}

TEST_F (MainComponentTest, EscapeClosesEachSideWindowAsItsCloseButtonDoes)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordedFlags flags;
    buildMain (flags.hooks());
    auto& modes = main().getModes();

    main().applyAppMode (Mode::Practice);
    modes.openPracticeWindow (false);
    auto* practiceWindow = modes.getPracticeWindow();
    auto* page = modes.practiceContent();
    ASSERT_TRUE (pumpUntil ([&] { return practiceWindow->isShowing(); }, 3000));
    EXPECT_EQ (page->getParentComponent(), practiceWindow->getContentComponent()->getParentComponent());
    EXPECT_EQ (main().getPracticePanelHeight(), 0);

    // Escape returns the page to the main window's compact card, not to a hidden window.
    ASSERT_TRUE (pressKeyIn (*practiceWindow, "Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return !practiceWindow->isVisible(); }, 3000));
    EXPECT_EQ (page->getParentComponent(), &main());
    EXPECT_TRUE (page->isShowing());
    EXPECT_EQ (main().getPracticePanelHeight(), AppModes::compactCardHeight);

    // Escape on the Jam window in JAM returns to PLAY and remembers the window as closed.
    main().applyAppMode (Mode::Jam);
    auto* jamWindow = modes.getJamWindow();
    ASSERT_TRUE (pumpUntil ([&] { return jamWindow->isShowing(); }, 3000));
    EXPECT_FALSE (page->isVisible());
    ASSERT_TRUE (pressKeyIn (*jamWindow, "Escape"));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Play; }, 3000));
    EXPECT_FALSE (jamWindow->isVisible());
    EXPECT_FALSE (flags.values[MainComponent::Flags::riffVisible]);
}

TEST_F (MainComponentTest, TheJamWindowDocksBesideTheMainWindowAndSnapsBackWhenDroppedClose)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    // The window reports each of its moves. The window manager can answer a move late, after a
    // newer one: JUCE's record of the main window then goes back to the older place for a moment,
    // and only the report of the newer move brings the docked window along again.
    const ShellReports reports (*window, main());
    // Room on the left of the main window for the Jam window.
    window->setTopLeftPosition (1000, 60);
    pumpMessages (100);
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Jam);
    auto* jam = modes.getJamWindow();
    ASSERT_TRUE (pumpUntil ([&] { return jam->isShowing() && jam->visibleFrame().getTop() > 0; }, 5000));
    modes.getDocking().position (Which::jam, false);

    auto docked = [&]
    {
        const auto m = window->getScreenBounds();
        return outerOf (*jam).getRight() == m.getX();
    };
    ASSERT_TRUE (pumpUntil (docked, 3000))
        << outerOf (*jam).toString() << " beside " << window->getScreenBounds().toString();
    // The page's top panel is level with the header card.
    const auto anchor = main().localPointToGlobal (juce::Point<int> (0, 16)).y;
    const auto m = window->getScreenBounds();
    const auto [y, inset] = SideWindowDocking::alignDockedPanel (
        anchor, m.getY() + jam->visibleFrame().getTop(), jam->getUiScale(), 8);
    EXPECT_EQ (jam->getScreenY(), y);
    juce::ignoreUnused (inset);

    // The main window carries the docked window along.
    window->setTopLeftPosition (1040, 80);
    ASSERT_TRUE (
        pumpUntil ([&] { return window->getScreenPosition() == juce::Point<int> (1040, 80); }, 3000));
    ASSERT_TRUE (pumpUntil (docked, 3000));

    // Dropped with its outer right edge 20 px short of the main window, it snaps back.
    const auto id = juce::String ((juce::pointer_sized_uint)jam->getPeer()->getNativeHandle());
    auto moveBy = [&] (int dx)
    {
        const auto at = jam->getScreenPosition() + juce::Point<int> (dx, 30);
        return tonvik::test::xdotool ({"windowmove", "--sync", id, juce::String (at.x), juce::String (at.y)});
    };
    ASSERT_TRUE (moveBy (-20));
    ASSERT_TRUE (pumpUntil (docked, 5000)) << outerOf (*jam).toString();
    EXPECT_EQ (modes.getDocking().dock (Which::jam).side, -1);
    // Until the docking has seen the window arrive at its place, a move is taken for the window
    // manager's and undone; a user's next drag comes later than that.
    ASSERT_TRUE (pumpUntil ([&] { return modes.getDocking().dock (Which::jam).arrived; }, 5000));

    // Dropped 200 px away, it stays where it was put and no longer follows the main window.
    ASSERT_TRUE (moveBy (-200));
    ASSERT_TRUE (pumpUntil (
        [&] {
            return modes.getDocking().dock (Which::jam).side == 0 &&
                   !modes.getDocking().dock (Which::jam).pending;
        },
        5000))
        << "side " << modes.getDocking().dock (Which::jam).side << ", pending "
        << modes.getDocking().dock (Which::jam).pending << ", jam at " << outerOf (*jam).toString()
        << ", main " << window->getScreenBounds().toString() << ", held "
        << MainComponent::isMouseButtonHeld();
    const auto freeAt = jam->getScreenPosition();
    window->setTopLeftPosition (1000, 60);
    ASSERT_TRUE (
        pumpUntil ([&] { return window->getScreenPosition() == juce::Point<int> (1000, 60); }, 3000));
    pumpMessages (200);
    EXPECT_EQ (jam->getScreenPosition(), freeAt);
}

TEST_F (MainComponentTest, ADockedJamWindowWorksLightWhileTheMainWindowMovesAndFullyOnceItRests)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    const ShellReports reports (*window, main());
    window->setTopLeftPosition (1000, 60);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Jam);
    auto* jam = modes.getJamWindow();
    auto* page = modes.jamContent();
    ASSERT_TRUE (pumpUntil ([&] { return jam->isShowing() && jam->visibleFrame().getTop() > 0; }, 5000));
    const auto docked = [&] { return outerOf (*jam).getRight() == window->getScreenX(); };
    // What the pages read to do only light work, and the page drawn from a buffered image.
    const auto lightFlag = [&] { return (bool)jam->getProperties()[PropertyKeys::nativeWindowInteraction]; };
    const auto light = [&] { return lightFlag() && page->getCachedComponentImage() != nullptr; };
    ASSERT_TRUE (pumpUntil ([&] { return docked() && !main().isWindowSettling(); }, 5000));
    ASSERT_FALSE (lightFlag());
    const auto base = jam->getBaseSize();

    // The main window grows: no move, so the Jam window keeps its full work.
    main().setToolVisible (MainComponent::ToolPanel::tuner, true);
    EXPECT_FALSE (lightFlag());

    // The user moves the main window through the window manager: light until it has rested.
    const auto id = juce::String ((juce::pointer_sized_uint)window->getPeer()->getNativeHandle());
    ASSERT_TRUE (tonvik::test::xdotool ({"windowmove", "--sync", id, "1040", "90"}));
    EXPECT_TRUE (pumpUntil (light, 3000))
        << "no light work while the main window moves: side " << modes.getDocking().dock (Which::jam).side
        << ", flag " << lightFlag() << ", main at " << window->getScreenPosition().toString();
    EXPECT_TRUE (pumpUntil ([&] { return !lightFlag(); }, 3000));
    EXPECT_EQ (page->getCachedComponentImage(), nullptr);
    EXPECT_EQ (jam->getBaseSize(), base);
    EXPECT_TRUE (pumpUntil (docked, 3000)) << outerOf (*jam).toString();
}

// In the middle of the screen neither side has room for the Jam window, which is scaled down to
// the room the main window leaves: the main window moves aside, its own frame still on the screen.
TEST_F (MainComponentTest, AMainWindowThatMakesRoomForTheJamWindowKeepsItsFrameOnTheScreen)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    const auto area = WindowManagerFrame::userAreaOf (
        *juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()));
    window->setTopLeftPosition (area.getCentreX() - window->getWidth() / 2, area.getY() + 60);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Jam);
    auto* jam = modes.getJamWindow();
    ASSERT_TRUE (pumpUntil ([&] { return jam->isShowing() && jam->visibleFrame().getTop() > 0; }, 5000));

    const auto mainOuter = [&]
    {
        const auto client =
            WindowManagerFrame::serverPositionOf (*window).value_or (window->getScreenPosition());
        return WindowManagerFrame::frameOf (*window).addedTo (
            window->getScreenBounds().withPosition (client));
    };
    const auto docked = [&]
    {
        const auto m = window->getScreenBounds();
        return outerOf (*jam).getRight() == m.getX() || outerOf (*jam).getX() == m.getRight();
    };
    EXPECT_TRUE (pumpUntil ([&] { return docked() && area.contains (mainOuter()); }, 5000))
        << "main " << mainOuter().toString() << ", Jam " << outerOf (*jam).toString() << " on "
        << area.toString();
    EXPECT_TRUE (area.contains (outerOf (*jam))) << outerOf (*jam).toString() << " on " << area.toString();
}

// JUCE hears of the window manager's moves only when it reads its events: docking that trusts
// JUCE's record of the window would leave a window the manager just moved where it is.
TEST_F (MainComponentTest, DockingPutsBackAWindowTheWindowManagerMovedBeforeJuceHeardOfIt)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    window->setTopLeftPosition (1000, 60);
    ASSERT_TRUE (
        pumpUntil ([&] { return window->getScreenPosition() == juce::Point<int> (1000, 60); }, 3000));
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Jam);
    auto* jam = modes.getJamWindow();
    ASSERT_TRUE (pumpUntil ([&] { return jam->isShowing() && jam->visibleFrame().getTop() > 0; }, 5000));
    modes.getDocking().position (Which::jam, false);
    const auto target = modes.getDocking().dock (Which::jam).placedAt;
    auto placed = [&]
    {
        const auto onServer = WindowManagerFrame::serverPositionOf (*jam);
        return onServer.has_value() && *onServer == target && jam->getScreenPosition() == target;
    };
    ASSERT_TRUE (pumpUntil (placed, 3000)) << jam->getScreenPosition().toString();

    // The window manager moves it out of snapping reach; no message is handled until docking
    // places it again.
    const auto id = juce::String ((juce::pointer_sized_uint)jam->getPeer()->getNativeHandle());
    juce::ChildProcess move;
    ASSERT_TRUE (move.start (juce::StringArray{"xdotool", "windowmove", "--sync", id,
                                               juce::String (target.x + 150), juce::String (target.y)}));
    ASSERT_TRUE (move.waitForProcessToFinish (10000));
    ASSERT_EQ (move.getExitCode(), 0u);
    ASSERT_EQ (jam->getScreenPosition(), target) << "JUCE has not heard of the move yet";
    ASSERT_NE (WindowManagerFrame::serverPositionOf (*jam), std::optional<juce::Point<int>> (target));
    // Docking itself asks for the move: the window is back before any message is handled, so
    // no later correction of JUCE's record is what puts it there.
    modes.getDocking().position (Which::jam, false);
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (WindowManagerFrame::serverPositionOf (*jam) != std::optional<juce::Point<int>> (target) &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
    EXPECT_EQ (WindowManagerFrame::serverPositionOf (*jam), std::optional<juce::Point<int>> (target));
    EXPECT_TRUE (pumpUntil (placed, 3000))
        << "server " << WindowManagerFrame::serverPositionOf (*jam).value_or (juce::Point<int>()).toString()
        << ", JUCE " << jam->getScreenPosition().toString() << ", docked at " << target.toString();
}

TEST_F (MainComponentTest, ImportRequestsReachTheirPageOrChangeNothing)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& modes = main().getModes();

    // A beat link whose body does not parse changes neither mode nor windows.
    main().importPracticeRequest ("tonvik://beats/import?data=e30");
    EXPECT_EQ (main().getAppMode(), Mode::Play);
    EXPECT_EQ (modes.getJamWindow(), nullptr);

    // A scheme in other letter case is no link: the Practice window opens and nothing is imported.
    main().importPracticeRequest ("TONVIK://practice/save?data=e30");
    EXPECT_EQ (main().getAppMode(), Mode::Practice);
    ASSERT_NE (modes.getPracticeWindow(), nullptr);
    EXPECT_TRUE (modes.getPracticeWindow()->isVisible());
    pumpMessages (100);
    EXPECT_EQ (modalAlert(), nullptr);

    // A practice link opens the import dialog; a second one only brings it forward.
    main().importPracticeRequest (tonvik::test::practiceLink());
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr; }, 3000));
    EXPECT_EQ (modalAlert()->getName(), "Import YouTube Loop");
    main().importPracticeRequest (tonvik::test::practiceLink());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    closeDialogs();

    // A damaged practice file shows the import error and imports nothing.
    const auto songsBefore = modes.practiceContent()->library.songs.size();
    const auto file =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("x.tonvik-practice");
    ASSERT_TRUE (file.replaceWithText ("{not json"));
    main().importPracticeRequest (file.getFullPathName());
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr; }, 3000));
    EXPECT_EQ (modalAlert()->getName(), "Web loop import");
    EXPECT_EQ (modes.practiceContent()->library.songs.size(), songsBefore);
    closeDialogs();

    // A beat link switches to JAM, reveals the Jam window and offers the beat for My Beats.
    main().importPracticeRequest (tonvik::test::beatLink());
    EXPECT_EQ (main().getAppMode(), Mode::Jam);
    ASSERT_TRUE (pumpUntil ([&] { return modes.getJamWindow()->isShowing(); }, 3000));
    EXPECT_FALSE (modes.getPracticeWindow()->isVisible());
    ASSERT_TRUE (pumpUntil ([] { return modalAlert() != nullptr; }, 3000));
    EXPECT_EQ (modalAlert()->getName(), "Save to My Beats");
    closeDialogs();
}

TEST_F (MainComponentTest, RenamingAPresetRewritesPracticeLinksInTheFileWhenThePageWasNeverOpened)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto file = UserProfileManager::currentDirectory().getChildFile ("practice.xml");
    {
        PracticeLibrary library (file);
        for (const auto& preset : {"Lead", "Clean", "Lead", ""})
        {
            PracticeSong song;
            song.title = juce::String ("Song ") + preset;
            song.preset = preset;
            library.songs.push_back (song);
        }
        ASSERT_TRUE (library.save());
    }
    buildMain();
    main().rewritePracticePresetLinks ("Lead", "Solo");
    EXPECT_EQ (main().getModes().practiceContent(), nullptr);

    PracticeLibrary reread (file);
    juce::StringArray presets;
    for (const auto& song : reread.songs)
        presets.add (song.preset);
    EXPECT_EQ (presets, juce::StringArray ({"Solo", "Clean", "Solo", ""}));
}

TEST_F (MainComponentTest, ThePracticePageReachesTheRigThroughItsCallbacksAndSideWindowsFollowMinimising)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& modes = main().getModes();
    modes.ensurePracticeComponent();
    auto& page = *modes.practiceContent();
    auto& transport = main().getAudioEngine().getTransport();

    page.onSetTempoAndMeter (20, 3, 4);
    EXPECT_EQ (transport.getBpm(), 40.0);
    EXPECT_EQ (transport.getBeatsPerBar(), 3);
    page.onSetTempoAndMeter (500, 4, 4);
    EXPECT_EQ (transport.getBpm(), 300.0);

    auto& metronome = main().getAudioEngine().getMetronome();
    const auto clickOn = metronome.isClickEnabled();
    EXPECT_FALSE (page.onSetClickEnabled (clickOn));
    EXPECT_TRUE (page.onSetClickEnabled (!clickOn));
    EXPECT_EQ (metronome.isClickEnabled(), !clickOn);

    // The page plays and stops its own track: those two never reach the main window.
    EXPECT_FALSE (page.onShortcut (ShortcutManager::play));
    EXPECT_FALSE (page.onShortcut (ShortcutManager::stop));
    EXPECT_TRUE (page.onShortcut (ShortcutManager::toggleJam));
    EXPECT_EQ (main().getAppMode(), Mode::Jam);

    // Minimising the main window hides the Jam window at full alpha; restoring shows it again.
    auto* jam = modes.getJamWindow();
    ASSERT_TRUE (pumpUntil ([&] { return jam->isShowing(); }, 3000));
    main().syncSideWindowsMinimised (true);
    EXPECT_FALSE (jam->isVisible());
    EXPECT_FLOAT_EQ (jam->getAlpha(), 1.0f);
    main().syncSideWindowsMinimised (false);
    EXPECT_TRUE (jam->isVisible());
}

TEST_F (MainComponentTest, OnlyTheActiveModeButtonsAreDrawnInTheAccent)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordedFlags flags;
    buildMain (flags.hooks());
    using LF = CorvaleLookAndFeel;
    const auto offColour = [] (juce::TextButton* button)
    { return button->findColour (juce::TextButton::textColourOffId); };

    const std::pair<Mode, const char*> modes[] = {
        {Mode::Practice, "PRACTICE"}, {Mode::Jam, "JAM"}, {Mode::Play, "PLAY"}};
    for (const auto& [mode, active] : modes)
    {
        SCOPED_TRACE (active);
        main().applyAppMode (mode);
        for (const auto* text : {"PLAY", "PRACTICE", "JAM"})
        {
            auto* button = modeButton (main(), text);
            ASSERT_NE (button, nullptr);
            const bool isActive = juce::String (text) == active;
            EXPECT_EQ (button->getToggleState(), isActive) << text;
            EXPECT_EQ (offColour (button), isActive ? LF::accent : LF::textDim) << text;
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), LF::accent) << text;
        }
    }

    // PRESET and SETLIST follow the preset bar's mode the same way.
    for (const bool setlist : {true, false})
    {
        main().setSetlistMode (setlist);
        EXPECT_EQ (modeButton (main(), "SETLIST")->getToggleState(), setlist);
        EXPECT_EQ (offColour (modeButton (main(), "SETLIST")), setlist ? LF::accent : LF::textDim);
        EXPECT_EQ (offColour (modeButton (main(), "PRESET")), setlist ? LF::textDim : LF::accent);
    }
}

TEST_F (MainComponentTest, AProfileReloadDropsThePracticePageRereadsTheJamLibraryAndFollowsThePreferences)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordedFlags flags;
    buildMain (flags.hooks());
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Practice);
    modes.openPracticeWindow (false);
    ASSERT_NE (modes.getPracticeWindow(), nullptr);
    const juce::Component::SafePointer<juce::Component> oldPage (modes.practiceContent());

    // The restored backup holds a jams.xml of a newer version and shows the tuner and JAM.
    const auto jams = PresetManager::getPresetFile().getSiblingFile ("jams.xml");
    ASSERT_TRUE (jams.replaceWithText ("<JAMS version=\"99\"/>"));
    flags.values[MainComponent::Flags::tunerVisible] = true;
    main().reloadActiveProfile();
    EXPECT_EQ (oldPage.getComponent(), nullptr);
    EXPECT_EQ (modes.getPracticeWindow(), nullptr);
    ASSERT_NE (modes.practiceContent(), nullptr); // PRACTICE again, as the compact card
    EXPECT_EQ (modes.practiceContent()->getParentComponent(), &main());
    EXPECT_TRUE (main().unreadableDataFiles().contains ("jams.xml"));
    EXPECT_TRUE (findChild<TunerComponent> (main())->isShowing());

    flags.values[MainComponent::Flags::riffVisible] = true;
    main().reloadActiveProfile();
    EXPECT_EQ (main().getAppMode(), Mode::Jam);
    ASSERT_NE (modes.getJamWindow(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return modes.getJamWindow()->isShowing(); }, 3000));
    EXPECT_EQ (jams.loadFileAsString(), "<JAMS version=\"99\"/>");
}

TEST_F (MainComponentTest, AClickTheJournalTimerStartedEndsWhenAProfileReloadDropsThePracticePage)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Practice);
    modes.openPracticeWindow (false);
    auto* practice = modes.practiceContent();
    ASSERT_NE (practice, nullptr);
    practice->showJournal (true);
    auto& timer = practice->timerPanel;
    ASSERT_TRUE (timer.startButton.isShowing());
    auto& metronome = engine->getMetronome();
    ASSERT_FALSE (metronome.isClickEnabled());

    // A timed exercise with its click on, then a restored backup or another profile.
    timer.metronomeToggle.setToggleState (true, juce::sendNotificationSync);
    timer.startButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return timer.isRunning() && metronome.isClickEnabled(); }, 3000));
    main().reloadActiveProfile();
    EXPECT_FALSE (metronome.isClickEnabled()) << "no timer is left to stop the click";
}

TEST_F (MainComponentTest, SongsSteppedInThePresetBarInPracticeAreSelectedOnThePracticePage)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& setlists = main().getSetlistManager();
    const int gig = setlists.addSetlist ("Step Gig");
    for (const auto* name : {"Opener", "Closer"})
    {
        SetlistManager::Song song;
        song.name = name;
        song.band = "House Band";
        setlists.addSongToSetlist (gig, song);
    }
    tonvik::test::drainMessages();
    ASSERT_TRUE (tonvik::test::clickAt (centreOf (*modeButton (main(), "PRACTICE"))));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Practice; }, 3000));
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);

    main().loadSong (gig, 1);
    ASSERT_NE (practice->song(), nullptr);
    EXPECT_EQ (practice->song()->title, "Closer");
    EXPECT_EQ (practice->song()->id, setlists.getSetlist (gig)->songs[1].id);
    main().stepSong (-1);
    EXPECT_EQ (practice->song()->title, "Opener");

    // In PLAY the Practice page keeps its own selection.
    ASSERT_TRUE (tonvik::test::clickAt (centreOf (*modeButton (main(), "PLAY"))));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Play; }, 3000));
    main().loadSong (gig, 1);
    EXPECT_EQ (practice->song()->title, "Opener");
}

// Once its song is deleted the Practice Manager has no form to type into: a click there takes
// the keyboard, and letters typed into it reach none of the window's shortcuts.
TEST_F (MainComponentTest, LettersTypedIntoTheEmptiedPracticeManagerReachNoShortcut)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& modes = main().getModes();
    main().applyAppMode (Mode::Practice);
    modes.openPracticeWindow (false);
    auto* practiceWindow = modes.getPracticeWindow();
    ASSERT_TRUE (pumpUntil ([&] { return practiceWindow->isShowing(); }, 3000));
    auto* practice = modes.practiceContent();
    ASSERT_NE (practice, nullptr);
    practice->showManager (true);
    practice->selectSong (0);
    ASSERT_NE (practice->song(), nullptr);
    const auto songs = practice->library.songs.size();

    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (practice->removeSongButton));
    ASSERT_TRUE (tonvik::test::clickAt (centreOf (practice->removeSongButton)));
    ASSERT_TRUE (answerDialog ("Delete Song", 1));
    ASSERT_EQ (practice->library.songs.size(), songs - 1);
    ASSERT_EQ (practice->song(), nullptr);
    EXPECT_TRUE (practice->noSongCover.isShowing());

    // The cover stands over the form: a click where the SONG field was lands on it.
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (practice->noSongCover));
    ASSERT_TRUE (tonvik::test::clickAt (centreOf (practice->titleEditor)));
    ASSERT_TRUE (pumpUntil ([&] { return practice->noSongCover.hasKeyboardFocus (false); }, 3000));
    ASSERT_TRUE (tonvik::test::xdotool ({"type", "--delay", "15", "Orphan Title"}));
    // DONE after the letters: once the Manager closed, every letter before it was handled.
    ASSERT_TRUE (tonvik::test::clickAt (centreOf (practice->doneButton)));
    ASSERT_TRUE (pumpUntil ([&] { return !practice->managerShown; }, 5000));

    EXPECT_EQ (main().getAppMode(), Mode::Practice);
    EXPECT_TRUE (practiceWindow->isVisible());
    EXPECT_FALSE (findChild<TunerComponent> (main())->isShowing());
    EXPECT_EQ (engine->getAudioRecorder().getState(), AudioRecorder::State::idle);
    EXPECT_EQ (practice->library.songs.size(), songs - 1);
}

// A song deleted on the Practice page leaves the setlist's selected song selected, in the store
// and in the preset bar, so a later link goes to that song and to no other.
TEST_F (MainComponentTest, DeletingAPracticeSongKeepsTheSetlistsSelectedSong)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& setlists = main().getSetlistManager();
    const int learning = setlists.findSetlistIndex ("Learning");
    ASSERT_GE (learning, 0);
    const auto starter = setlists.getSetlist (learning)->songs;
    ASSERT_EQ (starter.size(), 3);
    const auto harbour = starter[0], train = starter[1], river = starter[2];
    ASSERT_EQ (train.preset, "British Rock");
    ASSERT_EQ (river.preset, "Deluxe");

    main().applyAppMode (Mode::Practice);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    main().setSetlistMode (true);
    main().loadSong (learning, 1);
    closeDialogs();
    ASSERT_EQ (main().getSelectedSong(), 1);

    practice->promptDeleteSong (harbour.id);
    ASSERT_TRUE (answerDialog ("Delete Song", 1));
    ASSERT_EQ (setlists.getSetlist (learning)->songs.size(), 2);

    EXPECT_EQ (setlists.getSelectedSetlist(), learning);
    EXPECT_EQ (setlists.getSelectedSong(), 0);
    EXPECT_EQ (setlists.getSetlist (learning)->songs[0].id, train.id);
    EXPECT_EQ (main().getSelectedSetlist(), learning);
    EXPECT_EQ (main().getSelectedSong(), 0);
    EXPECT_TRUE (main().getSetlistSongList().isRowSelected (0));

    // LINK from the save: the selected song takes the preset, Glass River keeps its own.
    main().linkPresetToCurrentSong ("British Rock");
    tonvik::test::drainMessages();
    SetlistManager onDisk;
    ASSERT_EQ (onDisk.getSetlist (learning)->songs.size(), 2);
    EXPECT_EQ (onDisk.getSelectedSong(), 0);
    EXPECT_EQ (onDisk.getSetlist (learning)->songs[0].preset, "British Rock");
    EXPECT_EQ (onDisk.getSetlist (learning)->songs[1].preset, "Deluxe");
    for (const auto& song : practice->library.songs)
    {
        if (song.id == river.id)
        {
            EXPECT_EQ (song.preset, "Deluxe");
        }
    }
}

TEST_F (MainComponentTest, ChoosingAPracticeSongWithAnotherPresetAsksBeforeDiscardingRigEdits)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    {
        PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
        for (const auto& preset : {"Alpha", "Beta"})
        {
            PracticeSong song;
            song.title = juce::String ("Song ") + preset;
            song.preset = preset;
            library.songs.push_back (song);
        }
        ASSERT_TRUE (library.save());
    }
    buildMain();
    ASSERT_TRUE (tonvik::test::clickAt (centreOf (*modeButton (main(), "PRACTICE"))));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == Mode::Practice; }, 3000));
    auto& page = *main().getModes().practiceContent();
    auto choose = [&page] (const juce::String& title)
    {
        for (size_t row = 0; row < page.visibleRows.size(); ++row)
            if (page.library.songs[(size_t)page.visibleRows[row]].title == title)
                page.songList.selectRow ((int)row);
        return page.song() != nullptr && page.song()->title == title;
    };
    auto settled = [this] (const juce::String& preset)
    {
        return main().getCurrentPresetName() == preset && !main().isDirtyTrackingSettling() &&
               !main().isPresetDirty();
    };

    // A clean rig follows the song without a question.
    ASSERT_TRUE (choose ("Song Alpha"));
    ASSERT_TRUE (pumpUntil ([&] { return settled ("Alpha"); }, 5000));
    EXPECT_EQ (modalAlert(), nullptr);

    main().getOutputGainKnob().setValue (-6.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));

    // Cancelling keeps the edited rig as it was.
    ASSERT_TRUE (choose ("Song Beta"));
    ASSERT_TRUE (answerDialog ("Discard unsaved rig changes?", 0));
    ASSERT_TRUE (page.pendingPresetName.isEmpty());
    EXPECT_EQ (main().getCurrentPresetName(), "Alpha");
    EXPECT_TRUE (main().isPresetDirty());
    EXPECT_DOUBLE_EQ (main().getOutputGainKnob().getValue(), -6.0);

    // Back to the song of the loaded preset: nothing to ask. Confirming loads the linked preset.
    ASSERT_TRUE (choose ("Song Alpha"));
    ASSERT_TRUE (pumpUntil ([&] { return page.pendingPresetName.isEmpty(); }, 3000));
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_TRUE (main().isPresetDirty());
    ASSERT_TRUE (choose ("Song Beta"));
    ASSERT_TRUE (answerDialog ("Discard unsaved rig changes?", 1));
    ASSERT_TRUE (pumpUntil ([&] { return settled ("Beta"); }, 5000));
}
