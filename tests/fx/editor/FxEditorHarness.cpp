#include "FxEditorHarness.h"

void FxEditorTest::SetUp()
{
    TempHomeTest::SetUp();
    fxtest::makeProfile();
    processor = fxtest::preparedFx();
}

void FxEditorTest::TearDown()
{
    juce::PopupMenu::dismissAllActiveMenus();
    closeEditor();
    processor.reset();
    tonvik::test::pumpMessages (20);
    TempHomeTest::TearDown();
}

void FxEditorTest::savePreset (const juce::String& name, const juce::String& group,
                               std::initializer_list<float> gains)
{
    auto preset = fxtest::gainRig (gains, name);
    preset.group = group;
    ASSERT_EQ (RigLibraryWriter::savePreset (preset), "");
}

void FxEditorTest::loadSlots (int n)
{
    RigPreset preset;
    preset.name = "Slots";
    for (int i = 0; i < n; ++i)
    {
        auto slot = fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f));
        slot.displayName = "Fx " + juce::String (i + 1);
        preset.slots.add (slot);
    }
    processor->loadRig (preset, {});
    settle();
}

void FxEditorTest::openEditor()
{
    closeEditor();
    // The pointer starts away from where the window opens, so no hover or tooltip is left over.
    xdotool ({"mousemove", "5", "5"});
    editorComponent = new TonvikFxEditor (*processor);
    window = std::make_unique<juce::DocumentWindow> ("Tonvik FX", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (editorComponent, true);
    window->setTopLeftPosition (100, 60);
    window->setVisible (true);
    tonvik::test::pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }, 3000);
    // The window manager may still move the window once it is mapped: clicks wait until it rests.
    auto last = editorComponent->getScreenPosition();
    for (int calm = 0, tries = 0; calm < 3 && tries < 40; ++tries)
    {
        tonvik::test::pumpMessages (50);
        const auto now = editorComponent->getScreenPosition();
        calm = now == last ? calm + 1 : 0;
        last = now;
    }
}

void FxEditorTest::closeEditor()
{
    window.reset();
    editorComponent = nullptr;
}

juce::StringArray FxEditorTest::slotNames()
{
    juce::StringArray names;
    for (int i = 0; i < processor->getNumSlots(); ++i)
        names.add (processor->getSlotInfo (i).name);
    return names;
}

bool FxEditorTest::waitForNoPrompt()
{
    const auto gone = tonvik::test::pumpUntil ([this] { return editor().getPrompt() == nullptr; }, 3000);
    settle();
    return gone;
}

bool FxEditorTest::waitForPrompt()
{
    return tonvik::test::pumpUntil ([this] { return editor().getPrompt() != nullptr; }, 3000);
}

bool FxEditorTest::xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;
    if (!process.start (command, 0))
        return false;
    // The window answers X events while xdotool works, so the message loop keeps running.
    const auto finished = tonvik::test::pumpUntil ([&process] { return !process.isRunning(); }, 10000);
    tonvik::test::pumpMessages (80);
    return finished && process.getExitCode() == 0;
}

bool FxEditorTest::click (juce::Component& target, juce::Point<int> local, int button)
{
    const auto p = target.localPointToGlobal (local);
    const auto b = juce::String (button);
    return xdotool ({"mousemove", juce::String (p.x), juce::String (p.y), "sleep", "0.3", "mousedown", b,
                     "sleep", "0.05", "mouseup", b});
}

bool FxEditorTest::clickCentre (juce::Component& target, int button)
{
    return click (target, target.getLocalBounds().getCentre(), button);
}

bool FxEditorTest::drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    const auto a = target.localPointToGlobal (from);
    const auto b = target.localPointToGlobal (to);
    juce::StringArray args{"mousemove", juce::String (a.x), juce::String (a.y), "sleep", "0.1", "mousedown",
                           "1"};
    // Small steps, as a hand moves, so the drag starts and follows the pointer.
    for (int step = 1; step <= 10; ++step)
    {
        const auto p = a + (b - a) * step / 10;
        args.addArray ({"sleep", "0.03", "mousemove", juce::String (p.x), juce::String (p.y)});
    }
    args.addArray ({"sleep", "0.1", "mouseup", "1"});
    return xdotool (args);
}
