/*
 * Feeds ShortcutDispatch from its different sides, with MIDI commands, with key presses handed
 * over directly and with keys pressed in a real window, and compares which handlers ran. The
 * handlers all append to one list, so the tests check the order as well as the content. Timing
 * matters in the MIDI test, which lets the debounce gap pass by pumping messages, and keyboard
 * focus matters in the window test, which therefore needs a display.
 */
#include "controls/MidiTestRig.h"
#include "controls_window/ShortcutDispatch.h"
#include "support/PointerInput.h"

using SM = ShortcutManager::Action;

namespace
{
// A dispatch whose every action records itself, as the main window's handlers would act.
struct RecordingDispatch
{
    // Declared before the dispatch, which is given its address, and so destroyed after it.
    MidiManager midi;
    ShortcutDispatch dispatch{&midi};
    std::vector<juce::String> performed;

    RecordingDispatch()
    {
        // Each handler copies its own action number but keeps a pointer to this object, so a
        // RecordingDispatch must stay where it was built.
        for (int action = 0; action < ShortcutManager::numActions; ++action)
            dispatch.actions[(size_t)action] = [this, action]
            {
                performed.push_back (ShortcutManager::getActionId (action));
                // True reports the key as used. The startup test swaps in a handler that returns
                // false to see the other outcome.
                return true;
            };
        dispatch.loadPresetNamed = [this] (const juce::String& name)
        { performed.push_back ("load " + name); };
        dispatch.toggleSlotBypass = [this] (int slot)
        { performed.push_back ("bypass " + juce::String (slot)); };
    }

    // Takes the route of a MIDI command rather than that of a key, so the debounce applies to it.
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
        // Changing the size calls resized at once, which gives the field its place.
        setSize (400, 200);
    }
    void resized() override { field.setBounds (10, 10, 200, 30); }
    // JUCE offers a key to the focused component first and then to its parents until one returns
    // true. Characters the text field takes therefore do not arrive here.
    bool keyPressed (const juce::KeyPress& key) override { return dispatch.keyPressed (key); }

    juce::TextEditor field;

private:
    // Only referred to, so the dispatch must outlive this component.
    ShortcutDispatch& dispatch;
};
} // namespace

TEST_F (ShortcutDispatchTest, MidiPresetCommandsAreDebouncedAndOthersRunAtOnce)
{
    RecordingDispatch d;
    d.midiAction (SM::nextPreset);
    d.midiAction (SM::nextPreset); // a bounce 0 ms later
    d.midiAction (SM::sceneB);     // scenes are never held back
    MidiManager::Command load;
    // Kind 1 loads a preset by name. It comes within the gap that nextPreset opened and is
    // dropped, which shows that the preset commands share one gap.
    load.kind = 1;
    load.preset = "Lead";
    d.dispatch.performMidiCommand ({load, false});
    MidiManager::Command bypass;
    // Kind 2 switches the bypass of a slot. It changes no preset and so runs even within the gap.
    bypass.kind = 2;
    bypass.slot = 3;
    d.dispatch.performMidiCommand ({bypass, false});
    EXPECT_EQ (d.performed, (std::vector<juce::String>{"nextPreset", "sceneB", "bypass 3"}));

    tonvik::test::pumpMessages (260); // past the debounce gap
    d.dispatch.performMidiCommand ({load, false});
    // Dropped, because the load that has just run opened a new gap: the three earlier entries and
    // the load make 4.
    d.midiAction (SM::previousPreset);
    EXPECT_EQ (d.performed.back(), "load Lead");
    EXPECT_EQ (d.performed.size(), 4u);

    // The control-set action flips the hub's set and tells the window.
    int shown = 0;
    // shown stays 0 unless the callback runs, so the check below covers both the call and the
    // number it passes.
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
    // The result is true although no handler ran: during startup the key counts as used, so nobody
    // else acts on it.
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
    // The key q belongs to loopARec, whose handler now refuses. The refusal is passed back as
    // false, and the panels are not asked, since the key does have an action. The key y has none,
    // so the panels get it and their answer is returned.
    EXPECT_FALSE (d.dispatch.keyPressed (juce::KeyPress ('q')));
    EXPECT_TRUE (d.dispatch.keyPressed (juce::KeyPress ('y')));
    EXPECT_EQ (offeredToPanels, 1) << "only keys without an action are offered to the panels";
}

TEST_F (ShortcutDispatchTest, RealKeyPressesReachTheirActionsButNotThroughATextField)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordingDispatch d;
    auto target = std::make_unique<KeyTarget> (d.dispatch);
    juce::DocumentWindow window ("Tonvik keys", juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (true);
    // The window does not own the content. It is declared after the target and so goes first,
    // while the target is still alive.
    window.setContentNonOwned (target.get(), true);
    tonvik::test::showOnDesktop (window);
    window.toFront (true);

    // Each key is pressed until its action shows, so that another test's window taking the
    // focus in between is waited out rather than losing the key.
    const std::vector<std::pair<juce::String, juce::String>> keys{{"space", "play"},
                                                                  {"1", "sceneA"},
                                                                  {"2", "sceneB"},
                                                                  {"3", "sceneC"},
                                                                  {"4", "sceneD"},
                                                                  {"ctrl+s", "savePreset"},
                                                                  {"shift+ctrl+m", "toggleMetronome"},
                                                                  {"minus", "toggleMiniMode"},
                                                                  {"s", "saveTake"}};
    std::vector<juce::String> expected;
    for (const auto& [key, action] : keys)
    {
        // A key counts as arrived when the list has grown past this size. One delivered twice
        // would leave an extra entry and fail the comparison after the loop.
        const auto before = d.performed.size();
        ASSERT_TRUE (tonvik::test::pressKeyUntil (*target, key, [&] { return d.performed.size() > before; }))
            << key;
        expected.push_back (action);
    }
    EXPECT_EQ (d.performed, expected);

    // Both keys have actions, record and sceneA, so the test would notice if they got past the
    // field. The text builds up, from r to r1. It is copied into the lambda by name, since a
    // structured binding cannot be captured before C++20.
    for (const auto& [key, text] : {std::pair{"r", "r"}, std::pair{"1", "r1"}})
        ASSERT_TRUE (tonvik::test::pressKeyUntil (
            target->field, key, [&, text = juce::String (text)] { return target->field.getText() == text; }))
            << key;
    EXPECT_EQ (d.performed, expected) << "keys typed into a field are not actions";
}
