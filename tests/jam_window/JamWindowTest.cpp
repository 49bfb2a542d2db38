// The Jam window's controls, tempo tools, part editing and scene pickers over a real looper.
#include "JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "support/Waits.h"

using R = RiffRecorder;

TEST_F (JamWindowTest, SyncFromAFreeLoopDerivesTheTempoFromItsLength)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        double seconds;
        double bpm;
        const char* status;
    };
    // The take counts as one bar of four beats: four beats in 1 s are 240 BPM, in 2 s 120 BPM. In
    // 0.2 s they would be 1200 BPM, which is refused, so the tempo stays at 97.
    for (const auto& c : {Case{1.0, 240.0, "Tempo 240.0 BPM from loop A (1 bar)"},
                          Case{2.0, 120.0, "Tempo 120.0 BPM from loop A (1 bar)"}, Case{0.2, 97.0, ""}})
    {
        auto& w = open();
        // 97 is neither of the derived tempos, so a tempo that was left alone can be told from one
        // that was set.
        transport.setBpm (97.0);
        w.setLoopMode (true);
        ASSERT_TRUE (looper.freeMode.load());
        // The looper and the transport live through all the cases, so the loop of the case before
        // is removed first.
        looper.clearAllSections();
        putTake (R::sectionA, c.seconds);
        // Leaving loop mode is the step that measures the loop on A and sets the tempo, so the
        // take has to be there already.
        w.setLoopMode (false);
        EXPECT_FALSE (looper.freeMode.load());
        EXPECT_DOUBLE_EQ (transport.getBpm(), c.bpm) << c.seconds;
        // An empty status means that the case makes no claim about the text.
        if (juce::String (c.status).isNotEmpty())
        {
            EXPECT_EQ (w.getStatusText(), c.status);
        }
        window.reset();
    }
}

// SONG clicked while a LOOPER take runs is refused and changes nothing, the tempo included (the
// loop on A would have given 124 BPM).
TEST_F (JamWindowTest, ASwitchToSyncRefusedDuringATakeKeepsTheTempo)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    transport.setBpm (110.0);
    w.setLoopMode (true);
    // Eight beats at 124 BPM, about 3.87 s. The result would differ from the 110 set above, so a
    // tempo changed by mistake shows.
    putTake (R::sectionA, 60.0 * 4 * 2 / 124.0);
    w.setFormHasSectionB (true);
    // The take goes to B, so that A keeps the loop a tempo could be derived from.
    looper.setSectionArmed (R::sectionB, true);
    looper.startRecording();
    // startRecording does not begin the take by itself; the looper has to be fed sound first. It
    // gets at most a second of it and stops at the first block that finds it recording.
    ASSERT_TRUE (runLooper (48000, [this] { return looper.isRecording(); }));

    w.setLoopMode (false);
    EXPECT_EQ (w.getStatusText(), "Stop capture before changing loop mode");
    EXPECT_TRUE (looper.freeMode.load());
    EXPECT_DOUBLE_EQ (transport.getBpm(), 110.0);
}

TEST_F (JamWindowTest, TapsSetTheTempoFromTheSecondTapAndAPauseStartsANewSeries)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    // The times are passed in as milliseconds, so the test needs no waiting.
    w.tapTempo (1000.0);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 120.0); // one tap sets nothing
    w.tapTempo (1600.0);
    // 600 ms between taps give 60000 / 600 = 100 BPM.
    EXPECT_DOUBLE_EQ (transport.getBpm(), 100.0);
    w.tapTempo (2200.0);
    w.tapTempo (2800.0);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 100.0);
    w.tapTempo (5300.0); // 2.5 s later: a new series
    w.tapTempo (5800.0);
    // The new series has one gap of 500 ms, so 60000 / 500 = 120. Had the pause of 2500 ms counted
    // as a gap, the tempo would have come out far lower.
    EXPECT_DOUBLE_EQ (transport.getBpm(), 120.0);
}

TEST_F (JamWindowTest, UndoBringsBackAClearedPartAndACopiedOverOne)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    // Two seconds at 48 kHz are 96000 samples. Four bars differ from putTake's default of one, so
    // an undo that restored the audio but not the bar count would show.
    putTake (R::sectionA, 2.0, 0.5f, 4);
    looper.unsavedMask.store (0); // saved: clearing asks nothing
    w.clearPart (R::sectionA);
    EXPECT_FALSE (looper.hasSection (R::sectionA));
    EXPECT_EQ (w.getStatusText(), "Cleared Verse");
    ASSERT_TRUE (w.undoLastJamEdit());
    EXPECT_TRUE (looper.hasSection (R::sectionA));
    EXPECT_EQ (looper.getContentSamples (R::sectionA), 96000);
    EXPECT_EQ (looper.getBars (R::sectionA), 4);
    EXPECT_EQ (w.getStatusText(), "Undid Verse");

    // A copy onto B with one loop turns two loops on; its undo empties B and keeps two loops.
    ASSERT_FALSE (looper.isSectionBEnabled());
    ASSERT_TRUE (w.copyPart (R::sectionA, R::sectionB));
    EXPECT_TRUE (looper.isSectionBEnabled());
    EXPECT_TRUE (looper.hasSection (R::sectionB));
    // The switch to two loops is also written to the preferences, so it outlasts this window.
    EXPECT_TRUE (JamUiPreferences::loadSectionBEnabled());
    ASSERT_TRUE (w.undoLastJamEdit());
    EXPECT_FALSE (looper.hasSection (R::sectionB));
    EXPECT_TRUE (looper.isSectionBEnabled());
    // The clear and the copy were the two steps, and both are used up. The take from putTake is no
    // step, because it goes straight to the looper.
    EXPECT_FALSE (w.undoLastJamEdit()); // nothing left
}

TEST_F (JamWindowTest, UndoKeepsTheLastEightSteps)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    w.setFormHasSectionB (true);
    putTake (R::sectionA, 0.5);
    // Nine copies are one more than the limit. Copying over the same part again still counts as a
    // new step.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE (w.copyPart (R::sectionA, R::sectionB));
    EXPECT_EQ (w.getUndoSteps().size(), 8u);
}

TEST_F (JamWindowTest, ControlsFollowTheLoopModeTheFormTheCountInAndTheMeter)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    EXPECT_FALSE (looper.isSectionBEnabled()); // the stored preference's default
    EXPECT_FALSE (w.freeRecButtonB.isVisible());
    EXPECT_TRUE (w.tempoStepper.isVisible());
    EXPECT_EQ (w.transportLabel.getText(), "SONG");
    // triggerClick posts a message instead of calling the handler, so the result has to be awaited
    // with the message loop running.
    w.twoLoopsButton.triggerClick();
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return w.freeRecButtonB.isVisible(); }, 2000));
    EXPECT_TRUE (w.patternBoxB.isVisible());
    EXPECT_FALSE (w.sceneBoxB.isVisible()) << "no scene names from the owner";

    w.setLoopMode (true);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &w.barsBoxA, &w.patternBoxA, &w.partNameButtonA, &w.tempoStepper, &w.tapButton, &w.meterBox,
             &w.countInButton, &w.songRecButton, &w.drumsButton})
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (w.closeModeButton.isVisible());
    EXPECT_EQ (w.transportLabel.getText(), "TRANSPORT");
    EXPECT_EQ (w.closeModeButton.getButtonText(), juce::String::fromUTF8 ("REC \xe2\x86\x92 PLAY"));

    // The controls checked next belong to SONG mode, so it has to be back before they are clicked.
    w.setLoopMode (false);
    // The clicks go round in a circle from OFF: one bar, two bars, and OFF again.
    for (auto expected : {"1 BAR", "2 BARS", "OFF"})
    {
        w.countInButton.triggerClick();
        EXPECT_TRUE (
            tonvik::test::pumpUntil ([&] { return w.countInButton.getButtonText() == expected; }, 2000))
            << expected;
    }
    EXPECT_EQ (w.meterBox.getNumItems(), 13);
    // The id packs the meter as beats * 100 + denominator, so 608 is 6/8 and 1204 is 12/4. The
    // synchronous notification runs the handler before the next line reads the transport.
    w.meterBox.setSelectedId (608, juce::sendNotificationSync);
    EXPECT_EQ (transport.getBeatsPerBar(), 6);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 8);
    w.meterBox.setSelectedId (1204, juce::sendNotificationSync);
    EXPECT_EQ (transport.getBeatsPerBar(), 12);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 4);
}

TEST_F (JamWindowTest, PatternBoxTurnsOnlyItsPartsDrumsOffAndOn)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    w.setFormHasSectionB (true);
    // Id 1000 stands for no drums on this part, well apart from the ids of the styles.
    w.patternBoxB.setSelectedId (1000, juce::sendNotificationSync);
    EXPECT_FALSE (looper.isDrumsEnabled (R::sectionB));
    EXPECT_TRUE (looper.isDrumsEnabled (R::sectionA));
    // The preferences count the parts from 0, so 1 is B.
    EXPECT_FALSE (JamUiPreferences::loadDrumsEnabled (1));
    const auto style = RiffRecorder::styleAtMenuIndex (5);
    // Item ids are the style number plus one, because a ComboBox keeps 0 for no selection. The
    // style is looked up by its menu position and then compared by its own number.
    w.patternBoxB.setSelectedId (style + 1, juce::sendNotificationSync);
    EXPECT_TRUE (looper.isDrumsEnabled (R::sectionB));
    EXPECT_EQ (looper.getStyle (R::sectionB), style);
    EXPECT_TRUE (JamUiPreferences::loadDrumsEnabled (1));
}

TEST_F (JamWindowTest, DrumsCallOutLendsTheKitControlsAndTheKitMenuSetsTheKit)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    w.drumsButton.triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return w.drumsPopover != nullptr; }, 2000));
    EXPECT_TRUE (w.kitButton.isVisible());
    // The button is lent to the call-out: it gets another parent while the call-out is open and
    // has to return to the window afterwards.
    EXPECT_NE (w.kitButton.getParentComponent(), &w);
    EXPECT_TRUE ((bool)w.drumsButton.getProperties()["glow"]);

    // Menu ids are the kit number plus one, so 1 picks kit 0 and 7 picks kit 6.
    w.applyDrumKitMenuSelection (1);
    EXPECT_EQ (looper.getDrumKit(), 0);
    EXPECT_EQ (w.kitButton.getButtonText(), "Synth Kit");
    w.applyDrumKitMenuSelection (7);
    EXPECT_EQ (looper.getDrumKit(), 6);
    // 0 is what a PopupMenu returns when it is dismissed. For all three ids the kit chosen before
    // has to stay.
    for (int refused : {0, 5, 8})
    {
        w.applyDrumKitMenuSelection (refused);
        EXPECT_EQ (looper.getDrumKit(), 6);
    }
    int ticked = 0;
    const auto kitMenu = w.createDrumKitMenu(); // the iterator keeps a reference
    for (juce::PopupMenu::MenuItemIterator it (kitMenu); it.next();)
        ticked += it.getItem().isTicked ? 1 : 0;
    // One tick in the whole menu, so the mark of the earlier kit does not linger.
    EXPECT_EQ (ticked, 1);

    w.drumsButton.triggerClick(); // the second click closes it
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return w.drumsPopover == nullptr; }, 2000));
    // The loan ends: the button is a child of the window again but hidden, as it shows in the
    // call-out.
    EXPECT_EQ (w.kitButton.getParentComponent(), &w);
    EXPECT_FALSE (w.kitButton.isVisible());
    EXPECT_FALSE ((bool)w.drumsButton.getProperties()["glow"]);

    // Closing the window with the call-out open leaves the later popover nothing to touch.
    w.drumsButton.triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return w.drumsPopover != nullptr; }, 2000));
    // This destroys the component behind w, so w must not be used from here on. Draining the
    // messages then runs whatever the call-out still had queued, which would crash here if it
    // reached for the window.
    window.reset();
    tonvik::test::drainMessages();
}

TEST_F (JamWindowTest, RecordKeyStartsACountInWithTheBorrowedClickAndStopKeyEndsIt)
{
    TONVIK_REQUIRE_DISPLAY();
    // Two actions get a key here. The others get an empty KeyPress, so no other action can answer
    // the keys pressed below.
    JamShortcuts::install ({[] (int action)
                            {
                                return action == JamShortcuts::record ? juce::KeyPress ('r')
                                       : action == JamShortcuts::stop
                                           ? juce::KeyPress (juce::KeyPress::escapeKey)
                                           : juce::KeyPress();
                            },
                            {},
                            {},
                            {},
                            [] { return false; }});
    auto& w = open();
    metronome.setCountInBars (1);
    // The tooltip is built from the current state, so it has to be refreshed after the count-in
    // changes.
    w.updateFromState();
    EXPECT_TRUE (w.songRecButton.getTooltip().contains ("with count-in ("));
    ASSERT_TRUE (w.keyPressed (juce::KeyPress ('r')));
    EXPECT_TRUE (looper.isCountingIn());
    EXPECT_TRUE (metronome.isClickEnabled()) << "the count-in borrows the click";
    EXPECT_EQ (w.getStatusText(), "COUNT IN");
    ASSERT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (looper.getMode(), R::stopped);
    EXPECT_FALSE (metronome.isClickEnabled()) << "and gives it back";
    // A key without an action returns false, which tells JUCE that it was not used and may be
    // passed on.
    EXPECT_FALSE (w.keyPressed (juce::KeyPress ('q')));
}

TEST_F (JamWindowTest, TransportTooltipsNameTheKeysOfTheirOwnActions)
{
    TONVIK_REQUIRE_DISPLAY();
    // Every action has a key of its own here, so a tooltip naming another action's key shows.
    JamShortcuts::install ({[] (int action) { return juce::KeyPress ('a' + action); },
                            {},
                            [] (const juce::KeyPress& key)
                            { return juce::String::charToString ((juce::juce_wchar)key.getKeyCode()); },
                            {},
                            [] { return false; }});
    // The keys are installed before the window opens, so the tooltips have them from the start.
    auto& w = open();
    w.updateFromState();
    struct Case
    {
        juce::Button& button;
        int action;
        const char* text;
    };
    // The key's letter is 'a' plus the action's number: an action numbered 2 would have to read
    // "(c)" at the end of its tooltip.
    for (const auto& c : {Case{w.loopButton, JamShortcuts::loop, "Loop playback"},
                          Case{w.undoButton, JamShortcuts::undoLoop, "Undo the last recording or edit"}})
        EXPECT_EQ (c.button.getTooltip(),
                   juce::String (c.text) + " (" +
                       juce::String::charToString ((juce::juce_wchar) ('a' + c.action)) + ")");
}

TEST_F (JamWindowTest, ScenePickersFollowTheOwnersSceneNames)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    w.setFormHasSectionB (true);
    // The gap at index 2 is deliberate: it is the scene without a name that B is given below.
    juce::StringArray names{"Clean", "Drive", "", "Lead"};
    // The lambda holds names by reference, so a later assignment to it is seen at the next refresh
    // without a new callback.
    w.getHostSceneNames = [&] { return names; };
    w.refreshHostSceneChoices();
    EXPECT_TRUE (w.sceneBoxA.isVisible());
    // Four slots with one blank name leave three choices.
    EXPECT_EQ (w.sceneBoxA.getNumItems(), 3);
    w.setSceneAssignment (R::sectionB, 2); // scene C, which the preset lacks
    w.refreshHostSceneChoices();
    EXPECT_EQ (w.sceneBoxB.getText(), "Scene C (unavailable)");
    // The assignment counts from 0 but item ids from 1, so scene index 2 is item 3. The item stays
    // in the list to show what is assigned, but it cannot be chosen again.
    EXPECT_FALSE (w.sceneBoxB.isItemEnabled (3));

    // With no name at all the box of A keeps a single entry instead of standing empty.
    names = {"", "", "", ""};
    w.refreshHostSceneChoices();
    EXPECT_EQ (w.sceneBoxA.getNumItems(), 1);
    EXPECT_EQ (w.sceneBoxA.getItemText (0), "Scene A");
}

TEST_F (JamWindowTest, CtrlClickOnAWaveformIsAPopupClickAndAPlainClickSeeks)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    putTake (R::sectionA, 2.0, 0.5f, 4);
    // Lays the window out again now that A has content, so the point below is taken from the
    // current positions.
    w.resized();
    // Found from the name button, as the waveform lies below it. 40 px to the right is far enough
    // in for a seek to land after the start.
    const auto inWave = w.partNameButtonA.getBounds().getBottomLeft().translated (40, 60).toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Calls mouseDown directly with the wanted modifiers, so neither the real pointer nor the
    // keyboard plays a part.
    auto click = [&] (juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        w.mouseDown (juce::MouseEvent (source, inWave, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &w, &w, now,
                                       inWave, now, 1, false));
    };
    click (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    // Closes a menu the popup click may have opened, so it cannot interfere with the next click.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (looper.getMode(), R::stopped)
        << "Ctrl with the left button is a popup click, which never seeks";

    click (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (looper.getMode(), R::paused) << "a plain click seeks, which pauses a stopped looper there";
    EXPECT_GT (looper.getContentPlayhead (R::sectionA), 0.0f);
}

TEST_F (JamWindowTest, StatusNamesEachLooperStateItIsIn)
{
    TONVIK_REQUIRE_DISPLAY();
    auto run = [this] (int samples) { runLooper (samples); };
    // The library and the preset name are declared before the loop because a window refers to them
    // until it is closed at the end of its case.
    RiffManager library;
    juce::String preset;
    struct Case
    {
        // setUp runs once the case's window is open, so it may use jam as well as the looper.
        const char* status;
        std::function<void()> setUp;
    };
    const std::vector<Case> cases{
        {"IDLE", [] {}},
        {"READY",
         [this]
         {
             putTake (R::sectionA, 2.0);
             looper.unsavedMask.store (0);
         }},
        {"DRUMS", [this] { looper.play(); }},
        {"PLAYING",
         [this, &run]
         {
             // Play alone is not enough here: one block has to run for the looper to be under way.
             putTake (R::sectionA, 2.0);
             looper.play();
             run (512);
         }},
        {"PAUSED",
         [this, &run]
         {
             // With looping off the looper pauses at the end of its one bar. That bar is 2 s at
             // 120 BPM, about 188 blocks of 512, so the limit of 400 leaves room and still ends
             // the loop if the pause never comes.
             looper.setBars (R::sectionA, 1);
             looper.setLooping (false);
             looper.play();
             for (int i = 0; i < 400 && looper.getMode() != R::paused; ++i)
                 run (512);
         }},
        {"REC A",
         [this, &run]
         {
             // Without a count-in the take waits for sound alone, and the loud input of four
             // blocks starts it.
             looper.setCountInBars (0);
             looper.startRecording();
             run (2048);
         }},
        // An overdub waits for the loop's start, then dubs.
        {"DUB A IN 1 BAR",
         [this, &run]
         {
             // The loop is 96000 samples long and just 2560 have passed, so its next start is
             // still ahead and the dub has to wait.
             putTake (R::sectionA, 2.0);
             looper.play();
             run (512);
             looper.beginOverdub();
             run (2048);
         }},
        {"DUB",
         [this, &run]
         {
             // The same start as the case before, but run on past the loop's next start, about 187
             // blocks away, until the dub begins.
             putTake (R::sectionA, 2.0);
             looper.play();
             run (512);
             looper.beginOverdub();
             for (int i = 0; i < 400 && looper.getMode() != R::overdubbing; ++i)
                 run (512);
         }},
        {"WAIT",
         [this]
         {
             // No block is run, so the looper has heard nothing and the take is still waiting.
             looper.setCountInBars (0);
             looper.startRecording();
         }},
        // A dub asked for while stopped waits for the player, as a new take does.
        {"WAIT DUB",
         [this]
         {
             putTake (R::sectionA, 2.0);
             looper.unsavedMask.store (0);
             looper.setCountInBars (0);
             looper.beginOverdub();
         }},
        // The jam saved itself linked to the preset of the moment; the player then changed preset.
        {"OTHER PRESET",
         [this, &library, &preset]
         {
             // The preset is set before the save, as the save is what links the jam to it. READY
             // is checked first to show that the new preset name alone brings the other status.
             preset = "Clean";
             jam->getCurrentPresetName = [&preset] { return preset; };
             jam->attachLibrary (library);
             putTake (R::sectionA, 2.0);
             ASSERT_TRUE (jam->pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
             ASSERT_FALSE (looper.hasUnsavedLoop());
             jam->updateFromState();
             ASSERT_EQ (jam->getStatusText(), "READY") << "the jam's own preset is loaded";
             preset = "Lead";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // The looper is shared by all the cases, so what the last one left is undone before a new
        // window opens: the take is stopped, the loops are removed, looping is switched back on
        // after PAUSED and nothing counts as unsaved.
        looper.stop();
        looper.clearAllSections();
        looper.setLooping (true);
        looper.unsavedMask.store (0);
        auto& w = open();
        c.setUp();
        w.updateFromState();
        EXPECT_EQ (w.getStatusText(), juce::String (c.status)) << "mode " << (int)looper.getMode();
        // Stops a take or dub the case left running before its window is destroyed.
        looper.stop();
        window.reset();
    }
}

// The loaded jam's name heads the window whatever its length; it goes only when the header has
// no room left for it.
TEST_F (JamWindowTest, TheJamsNameShowsInTheHeaderUnlessTheHeaderHasNoRoom)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    for (auto name : {"Y", "Riff", "After the rain"})
        ASSERT_GE (library.addJam (name, {}), 0);
    struct Case
    {
        const char* name;
        int width;
        bool shown;
    };
    // The same one-letter name is tried at both widths, so it is the width that decides and not
    // the length of the name.
    for (const auto& c : {Case{"Y", 1400, true}, Case{"Riff", 1400, true}, Case{"After the rain", 1400, true},
                          Case{"Y", 800, false}})
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.width));
        auto& w = open();
        // The width is set before the jam is loaded, so the header is laid out for the case's own
        // size when the name arrives.
        w.setSize (c.width, 672);
        ASSERT_GE (loadFromLibrary (w, library, c.name), 0);
        // The header picks up the name of the loaded jam on the window's tick, which is called
        // here by hand instead of waiting for a timer.
        w.tick();
        const auto& label = w.jamNameLabel;
        EXPECT_EQ (label.getText(), c.name);
        if (c.shown)
        {
            EXPECT_TRUE (label.isShowing());
            // The label is at least as wide as its text, so the name is not cut short, and it ends
            // before the first tab.
            EXPECT_GE ((float)label.getWidth(), label.getFont().getStringWidthFloat (c.name));
            EXPECT_LT (label.getRight(), w.songTabButton.getX());
        }
        else
        {
            // A name without room gets empty bounds while the label keeps its text, which is why
            // the text is checked in both cases.
            EXPECT_TRUE (label.getBounds().isEmpty()) << label.getBounds().toString();
        }
        window.reset();
    }
}
