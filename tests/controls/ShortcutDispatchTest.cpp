/*
 * Checks how ShortcutDispatch turns key presses and MIDI commands into actions. RecordingDispatch
 * replaces the handlers with recorders, and the tests compare the names, in order, that end up in
 * performed. The first two tests call the dispatch directly; the last sends real key events
 * through a window holding a KeyTarget.
 */
#include "MidiTestRig.h"
#include "controls/ShortcutDispatch.h"

using SM = ShortcutManager::Action;

namespace
{
// A dispatch whose every action records itself, as the main window's handlers would act.
struct RecordingDispatch
{
    MidiManager midi;
    // The dispatch keeps to the manager declared above it: members are built in order and
    // destroyed in reverse, so midi must stay first.
    ShortcutDispatch dispatch{&midi};
    std::vector<juce::String> performed;

    RecordingDispatch()
    {
        for (int action = 0; action < ShortcutManager::numActions; ++action)
            dispatch.actions[(size_t)action] = [this, action]
            {
                performed.push_back (ShortcutManager::getActionId (action));
                // True reports the key as handled; a handler that returns false lets it fall
                // through.
                return true;
            };
        dispatch.loadPresetNamed = [this] (const juce::String& name)
        { performed.push_back ("load " + name); };
        dispatch.toggleSlotBypass = [this] (int slot)
        { performed.push_back ("bypass " + juce::String (slot)); };
    }

    void midiAction (SM action) { dispatch.performMidiCommand ({actionCommand (action), false}); }
};

class ShortcutDispatchTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ShortcutManager::load();
    }
};

// The key handler of a window: what the main component does with the keys it is offered.
class KeyTarget : public juce::Component
{
public:
    explicit KeyTarget (ShortcutDispatch& d) : dispatch (d)
    {
        setWantsKeyboardFocus (true);
        addAndMakeVisible (field);
        setSize (400, 200);
    }
    void resized() override { field.setBounds (10, 10, 200, 30); }
    // JUCE offers a key to the focused component first and then to its parents, so keys the text
    // field consumes never get here.
    bool keyPressed (const juce::KeyPress& key) override { return dispatch.keyPressed (key); }

    juce::TextEditor field;

private:
    ShortcutDispatch& dispatch;
};
} // namespace

TEST_F (ShortcutDispatchTest, MidiPresetCommandsAreDebouncedAndOthersRunAtOnce)
{
    RecordingDispatch d;
    // The first nextPreset runs and starts the gap. The second falls inside it and is dropped, and
    // so is the load of "Lead": the gap is shared by different preset commands. The scene and the
    // bypass pass, which leaves three entries.
    d.midiAction (SM::nextPreset);
    d.midiAction (SM::nextPreset); // a bounce 0 ms later
    d.midiAction (SM::sceneB);     // scenes are never held back
    MidiManager::Command load;
    load.kind = 1;
    load.preset = "Lead";
    d.dispatch.performMidiCommand ({load, false});
    MidiManager::Command bypass;
    bypass.kind = 2;
    bypass.slot = 3;
    d.dispatch.performMidiCommand ({bypass, false});
    EXPECT_EQ (d.performed, (std::vector<juce::String>{"nextPreset", "sceneB", "bypass 3"}));

    // After the gap the load runs and starts a new one, so the previousPreset right behind it is
    // dropped: 3 + 1 = 4 entries.
    tonvik::test::pumpMessages (260); // past the debounce gap
    d.dispatch.performMidiCommand ({load, false});
    d.midiAction (SM::previousPreset);
    EXPECT_EQ (d.performed.back(), "load Lead");
    EXPECT_EQ (d.performed.size(), 4u);

    // The control-set action flips the hub's set and tells the window.
    int shown = 0;
    d.dispatch.onControlSetChanged = [&] (int set) { shown = set; };
    d.midiAction (SM::switchControlSet);
    EXPECT_EQ (d.midi.getControlSet(), 2);
    EXPECT_EQ (shown, 2);
}

TEST_F (ShortcutDispatchTest, StartupSwallowsEverythingAndUnhandledKeysFallThrough)
{
    RecordingDispatch d;
    bool pending = true;
    d.dispatch.isStartupPending = [&] { return pending; };
    // True with nothing performed means the key is consumed, not passed on to other components.
    EXPECT_TRUE (d.dispatch.keyPressed (juce::KeyPress ('r')));
    d.midiAction (SM::play);
    EXPECT_TRUE (d.performed.empty());

    pending = false;
    d.dispatch.actions[SM::loopARec] = [] { return false; }; // a loop key outside JAM
    int offeredToPanels = 0;
    d.dispatch.unmappedKey = [&] (const juce::KeyPress&)
    {
        ++offeredToPanels;
        return true;
    };
    // 'q' has an action, but its handler returns false, so the key is reported as unhandled and
    // unmappedKey is not called. 'y' has no action, so the result of unmappedKey decides.
    EXPECT_FALSE (d.dispatch.keyPressed (juce::KeyPress ('q')));
    EXPECT_TRUE (d.dispatch.keyPressed (juce::KeyPress ('y')));
    EXPECT_EQ (offeredToPanels, 1) << "only keys without an action are offered to the panels";
}

TEST_F (ShortcutDispatchTest, RealKeyPressesReachTheirActionsButNotThroughATextField)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordingDispatch d;
    auto target = std::make_unique<KeyTarget> (d.dispatch);
    // Declared after target, so it is destroyed first, while the content it does not own still
    // exists.
    juce::DocumentWindow window ("Tonvik keys", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (target.get(), true);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            target->grabKeyboardFocus();
            return target->hasKeyboardFocus (false);
        },
        5000));

    auto xdotool = [] (const juce::StringArray& arguments)
    {
        juce::StringArray command ("xdotool");
        command.addArray (arguments);
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command, 0));
        // Pumping instead of blocking keeps this window answering focus and key events while
        // xdotool runs.
        ASSERT_TRUE (tonvik::test::pumpUntil ([&process] { return !process.isRunning(); }, 10000));
    };
    const auto windowId = juce::String ((juce::pointer_sized_int)window.getWindowHandle());
    // The window manager hands the focus over in its own time: a key without an action shows
    // when keys have started to arrive.
    bool probeSeen = false;
    // The assignment also returns true, so the probe key counts as handled. Probes add nothing to
    // performed, so repeated ones do not disturb the comparison below.
    d.dispatch.unmappedKey = [&] (const juce::KeyPress&) { return probeSeen = true; };
    for (int attempt = 0; attempt < 20 && !probeSeen; ++attempt)
    {
        xdotool ({"windowactivate", windowId});
        xdotool ({"windowfocus", "--sync", windowId});
        target->grabKeyboardFocus();
        xdotool ({"key", "y"});
        tonvik::test::pumpUntil ([&] { return probeSeen; }, 250);
    }
    ASSERT_TRUE (probeSeen);
    // ctrl+s gives savePreset and plain s gives saveTake, so modifiers are part of the match.
    xdotool ({"key", "--delay", "40", "space", "1", "2", "3", "4", "ctrl+s", "shift+ctrl+m", "minus", "s"});
    const std::vector<juce::String> expected{"play",    "sceneA",     "sceneB",          "sceneC",
                                             "sceneD",  "savePreset", "toggleMetronome", "toggleMiniMode",
                                             "saveTake"};
    // The wait ends at nine entries or more; the comparison after it checks their order and
    // catches extras.
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return d.performed.size() >= expected.size(); }, 5000));
    EXPECT_EQ (d.performed, expected);

    target->field.grabKeyboardFocus();
    xdotool ({"key", "--delay", "40", "r", "1"});
    // The text showing up proves that both keys were delivered, so the unchanged count below
    // cannot come from keys still on their way. The 1 selected sceneA a moment ago.
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return target->field.getText() == "r1"; }, 5000));
    EXPECT_EQ (d.performed.size(), expected.size()) << "keys typed into a field are not actions";
}
