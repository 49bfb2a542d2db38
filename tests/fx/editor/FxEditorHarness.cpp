#include "FxEditorHarness.h"

// Recurses into submenus, and each level puts its own title in front: an item two levels down
// reads "A > B > text=id". An empty submenu adds no line.
juce::StringArray describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            lines.add ("# " + item.text);
        else if (item.isSeparator)
            lines.add ("--");
        else if (item.subMenu != nullptr)
            for (const auto& line : describeMenu (*item.subMenu))
                lines.add (item.text + " > " + line);
        else
            lines.add (item.text + "=" + juce::String (item.itemID) + (item.isEnabled ? "" : " (off)"));
    }
    return lines;
}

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
    hostStandIn.reset();
    processor.reset();
    tonvik::test::drainMessages();
    TempHomeTest::TearDown();
}

void FxEditorTest::savePreset (const juce::String& name, const juce::String& group,
                               std::initializer_list<float> gains)
{
    auto preset = fxtest::gainRig (gains, name);
    preset.group = group;
    // A failed assertion leaves only this helper, so the calling test carries on without the
    // preset.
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
    editorComponent = new TonvikFxEditor (*processor);
    processor->changes.dispatchPendingMessages();
    window = tonvik::test::openTestWindow (*editorComponent, true, {100, 60});
}

juce::ComponentPeer* FxEditorTest::openFocusedEditor()
{
    openEditor();
    // The focus wait starts only once the window has settled. Null leaves the editor open for
    // TearDown to close.
    if (!tonvik::test::waitUntilSettled (*window) ||
        !tonvik::test::pumpUntil ([this] { return tonvik::test::hasServerFocus (*window); }, 5000))
        return nullptr;
    return editor().getPeer();
}

juce::ComponentPeer* FxEditorTest::openEditorInHostWindow()
{
    closeEditor();
    hostStandIn = std::make_unique<HostWindowStandIn>();
    if (!hostStandIn->isOpen())
        return nullptr;
    embeddedEditor = std::make_unique<TonvikFxEditor> (*processor);
    editorComponent = embeddedEditor.get();
    processor->changes.dispatchPendingMessages();
    editorComponent->setVisible (true);
    editorComponent->addToDesktop (0, hostStandIn->hostWindow());
    return editorComponent->getPeer();
}

void FxEditorTest::closeEditor()
{
    // At most one of the two owners holds an editor, and resetting an empty one does nothing, so
    // repeated calls are fine. The plain pointer must be cleared too, as it owns nothing.
    window.reset();
    embeddedEditor.reset();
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

bool FxEditorTest::click (juce::Component& target, juce::Point<int> local, int button)
{
    const auto p = target.localPointToGlobal (local);
    const auto b = juce::String (button);
    return tonvik::test::xdotool ({"mousemove", juce::String (p.x), juce::String (p.y), "sleep", "0.3",
                                   "mousedown", b, "sleep", "0.05", "mouseup", b});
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
        // Multiplies before dividing, so whole-number rounding never adds up: over 25 pixels, step
        // 3 lands at 7 and step 10 exactly at 25.
        const auto p = a + (b - a) * step / 10;
        args.addArray ({"sleep", "0.03", "mousemove", juce::String (p.x), juce::String (p.y)});
    }
    args.addArray ({"sleep", "0.1", "mouseup", "1"});
    return tonvik::test::xdotool (args);
}
