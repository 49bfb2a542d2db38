// The SIGNAL CHAIN rows, dragging them, and the add, slot and scene menus.
#include "FxEditorHarness.h"
#include "support/PointerInput.h"

// The cases hand a drag and a release straight to the row component, so position, drop line and
// final order are checked to the pixel without moving the pointer. One drag with the real pointer
// at the end covers the way through the window.
TEST_F (FxEditorTest, DraggingARowShowsWhereItLandsAndMovesTheSlot)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    struct Case
    {
        int slots, row, deltaY;
        juce::ModifierKeys mods;
        // Both are read while the button is still held: the y of the dragged row and the y of the
        // drop line, where -1 stands for no line.
        int top, indicator;
        juce::StringArray order; // after the release
    };
    const auto plain = juce::ModifierKeys::leftButtonModifier;
    const auto popup = juce::ModifierKeys::rightButtonModifier;
    // Rows are 42 high, so three of them have bands at 0, 42 and 84. Row 0 dragged by 64 has its
    // middle at 64 + 21 = 85, inside the last band, and the line is at 126. Row 2 dragged by -30
    // has its middle at 84 - 30 + 21 = 75, inside the second band, and the line is at 42. Row 1
    // dragged by 200 would be at 242 but stops at 84, the top of the last place.
    const Case cases[] = {
        {3, 0, 64, plain, 64, 126, {"Fx 2", "Fx 3", "Fx 1"}},  // middle in the last band: below the last row
        {3, 2, -30, plain, 54, 42, {"Fx 1", "Fx 3", "Fx 2"}},  // into the second band: above it
        {3, 0, -20, plain, 0, -1, {"Fx 1", "Fx 2", "Fx 3"}},   // cannot leave the list at the top
        {3, 1, 200, plain, 84, 126, {"Fx 1", "Fx 3", "Fx 2"}}, // held at the last place
        {3, 0, 4, plain, 0, -1, {"Fx 1", "Fx 2", "Fx 3"}},     // under 5 pixels is no drag
        {3, 0, 64, popup, 0, -1, {"Fx 1", "Fx 2", "Fx 3"}},    // a popup-menu drag moves nothing
        {1, 0, 30, plain, 0, -1, {"Fx 1"}},                    // one row never shows the indicator
    };
    for (const auto& c : cases)
    {
        loadSlots (c.slots);
        // Taken after loadSlots and used only until the release, because the processor's change
        // messages build the rows anew. The check after settle() looks the row up again by its
        // index.
        auto& row = editor().getRow (c.row);
        const auto start = juce::Point<float> (200.0f, 21.0f);
        const auto at = start.translated (0.0f, (float)c.deltaY);
        // Position and start are both relative to the row. The last argument says the pointer has
        // moved, which is true for every case here, so that flag cannot tell the 4-pixel case from
        // the real drags.
        const auto event = [&row, start] (juce::Point<float> position, juce::ModifierKeys mods)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &row,
                                     &row, juce::Time::getCurrentTime(), start, juce::Time::getCurrentTime(),
                                     1, position != start);
        };
        row.mouseDrag (event (at, c.mods));
        EXPECT_EQ (row.getY(), c.top) << c.row << " by " << c.deltaY;
        EXPECT_EQ (editor().getDropIndicatorY(), c.indicator) << c.row << " by " << c.deltaY;
        // The release carries no button flags, so the popup case ends with the same kind of event
        // as the others: its drag must have left nothing behind to drop.
        row.mouseUp (event (at, c.mods.withoutMouseButtons()));
        settle();
        EXPECT_EQ (slotNames(), c.order) << c.row << " by " << c.deltaY;
        EXPECT_EQ (editor().getDropIndicatorY(), -1);
        // This holds whichever slot now has the index: a row dropped at a free pixel position such
        // as 64 has to be back on a multiple of 42.
        EXPECT_EQ (editor().getRow (c.row).getY(), c.row * 42) << "laid out again after the release";
    }

    // With the real pointer: row 0 down by 64 pixels lands at the end.
    loadSlots (3);
    ASSERT_TRUE (drag (editor().getRow (0), {200, 21}, {200, 21 + 64}));
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return slotNames()[2] == "Fx 1"; }, 3000));
    EXPECT_EQ (slotNames(), juce::StringArray ({"Fx 2", "Fx 3", "Fx 1"}));
}

// Compares a slot whose plugin loads with one whose file does not exist, then switches the live
// one off by a real click and follows the change from the window to the processor and back to the
// rows.
TEST_F (FxEditorTest, RowsShowSlotStateAndThePowerButtonBypasses)
{
    TONVIK_REQUIRE_DISPLAY();
    RigPreset preset;
    preset.name = "Mixed";
    auto missing = rigtest::testFx();
    // Nothing can be loaded from this path, so the slot stays in the chain with only its stored
    // description to show.
    missing.fileOrIdentifier = "/nowhere/Gone.vst3";
    missing.name = "Gone Fx";
    auto renamed = fxtest::slotOf (missing);
    // The slot's own name has to win over the plugin's: the row is expected to read "My drive",
    // not "Gone Fx".
    renamed.displayName = "My drive";
    preset.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f)), renamed);
    fx().loadRig (preset, {});
    openEditor();
    ASSERT_EQ (editor().getNumRows(), 2);

    auto* live = dynamic_cast<TonvikFxEditor::SlotRow*> (&editor().getRow (0));
    auto* gone = dynamic_cast<TonvikFxEditor::SlotRow*> (&editor().getRow (1));
    // Both casts must succeed before the members of the rows are read; a failed cast gives a null
    // pointer.
    ASSERT_TRUE (live != nullptr && gone != nullptr);
    EXPECT_TRUE (live->powerButton.isEnabled());
    EXPECT_TRUE (live->editButton->isEnabled());
    EXPECT_EQ (live->getTooltip(), "Drag to change the order");
    EXPECT_EQ (gone->name, "My drive");
    EXPECT_EQ (gone->badge, "Missing Plugin");
    EXPECT_FALSE (gone->powerButton.isEnabled());
    EXPECT_FALSE (gone->editButton->isEnabled());
    // The disabled button repeats the detail text of its row, so hovering over it tells why there
    // is nothing to open.
    EXPECT_EQ (gone->editButton->getTooltip(), gone->detail);

    // The window manager may still move the new window: the pointer must find the button first.
    // Every change message of the processor builds the rows anew (one may still be queued from
    // the load), so the row is looked up again rather than kept.
    auto row = [this] { return dynamic_cast<TonvikFxEditor::SlotRow*> (&editor().getRow (0)); };
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (row()->powerButton));
    // Delivers a queued change message now, so that it does not replace the button between finding
    // it and clicking it. row() is evaluated again for the click, as this call may itself have
    // rebuilt the rows.
    fx().changes.dispatchPendingMessages();
    ASSERT_TRUE (clickCentre (row()->powerButton));
    // The click reaches the window, then the processor's change message the rows: both take
    // their time on a loaded machine.
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [&] { return fx().getSlotInfo (0).bypassed && row()->powerButton.getTooltip().endsWith (" on"); },
        10000));
    EXPECT_FALSE (row()->powerButton.getToggleState());
    // The tooltip names what the next click does, so a bypassed slot offers "on".
    EXPECT_EQ (row()->powerButton.getTooltip(), "Switch Tonvik Test Fx on");
}

TEST_F (FxEditorTest, SlotMenuMovesRenamesAndRemovesAfterAsking)
{
    TONVIK_REQUIRE_DISPLAY();
    loadSlots (3);
    openEditor();
    // The number after "=" is the item id, the one that slotMenuChosen takes as its last argument
    // below: 1 and 2 move, 4 renames, 3 removes. The first slot cannot move up and the last cannot
    // move down.
    EXPECT_EQ (
        describeMenu (editor().buildSlotMenu (0)),
        juce::StringArray ({"# FX 1", "Move up=1 (off)", "Move down=2", "--", "Rename...=4", "Remove=3"}));
    EXPECT_TRUE (describeMenu (editor().buildSlotMenu (2)).contains ("Move down=2 (off)"));

    // A right-click on a row opens it (the menu shows once the click has arrived).
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (editor().getRow (1)));
    ASSERT_TRUE (clickCentre (editor().getRow (1), 3));
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 10000));
    // This returns true only if a menu was open, which shows that the modal component found above
    // was a menu. It also clears the menu away before the prompts that follow.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // Index 2 with id 1 moves "Fx 3" up one place, so it changes places with "Fx 2". The calls
    // below use the indices of this new order.
    editor().slotMenuChosen (2, "Fx 3", 1);
    settle();
    EXPECT_EQ (slotNames(), juce::StringArray ({"Fx 1", "Fx 3", "Fx 2"}));

    editor().slotMenuChosen (0, "Fx 1", 4);
    ASSERT_TRUE (waitForPrompt());
    EXPECT_EQ (editor().getPrompt()->nameEditor.getText(), "Fx 1");
    editor().getPrompt()->nameEditor.setText ("Drive");
    // triggerClick posts the click instead of running it at once, so the result may be read only
    // after the wait for the prompt to go.
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (slotNames()[0], "Drive");

    // "Fx 3" has been at index 1 since the move. Choosing Remove only asks; the slot goes when the
    // prompt is confirmed.
    editor().slotMenuChosen (1, "Fx 3", 3);
    ASSERT_TRUE (waitForPrompt());
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Remove Fx 3?");
    EXPECT_EQ (editor().getPrompt()->getMessage(),
               "Fx 3 and its scene settings will be removed from this rig.");
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (slotNames(), juce::StringArray ({"Drive", "Fx 2"}));
    EXPECT_EQ (editor().getNumRows(), 2);
}

TEST_F (FxEditorTest, AddPluginMenuGroupsByMakerAndAppendsTheChoice)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    EXPECT_EQ (
        describeMenu (editor().buildAddPluginMenu()),
        juce::StringArray ("No effects found. Scan for plugins in Tonvik (Settings > Plugins).=-1 (off)"));

    // A copy with its own identifier, because KnownPluginList replaces an entry that has the same
    // identifier and unique id instead of adding a second one.
    auto nameless = rigtest::systemLv2 (rigtest::mdaDelay);
    nameless.manufacturerName = {};
    nameless.name = "Anon Delay";
    nameless.fileOrIdentifier = "urn:anon-delay";
    juce::KnownPluginList list;
    for (const auto& description : {rigtest::testFx(), rigtest::systemLv2 (rigtest::mdaDelay), nameless})
        list.addType (description);
    // The list reaches the processor through this file, so it has to be written before the
    // inventory is refreshed.
    ASSERT_TRUE (list.createXml()->writeTo (RigLibraryPaths::pluginListFile()));
    fx().getInventory().refresh();

    // Maker and name come from the description rather than being spelled out. The expected id 2
    // needs a maker that sorts before "Tonvik Tests".
    const auto delay = rigtest::systemLv2 (rigtest::mdaDelay);
    // Sorted by maker, then name, ignoring case; an empty maker sorts first and is called "Other".
    EXPECT_EQ (describeMenu (editor().buildAddPluginMenu()),
               juce::StringArray (juce::String ("Other > Anon Delay=1"),
                                  delay.manufacturerName + " > " + delay.name + "=2",
                                  juce::String ("Tonvik Tests > Tonvik Test Fx=3")));
    // Ids count from 1 in the sorted order, so 3 is the Tonvik Test Fx entry. An id past the end,
    // 99 below, leaves the chain as it is.
    editor().addPluginMenuChosen (3);
    settle();
    EXPECT_EQ (slotNames(), juce::StringArray ("Tonvik Test Fx"));
    EXPECT_EQ (editor().getNumRows(), 1);
    editor().addPluginMenuChosen (99);
    EXPECT_EQ (fx().getNumSlots(), 1);
}

// A project state kept unread takes no plugin: the refusal comes with the reason the settings are
// kept, and the chain area says they are kept rather than offering to add one.
TEST_F (FxEditorTest, ARefusedAddKeepsTheReasonInViewAndTheChainAreaSaysTheSettingsAreKept)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::KnownPluginList list;
    // With this one plugin listed, id 1 is a valid choice, so the refusals below come from the
    // kept settings and not from an empty menu.
    list.addType (rigtest::testFx());
    ASSERT_TRUE (list.createXml()->writeTo (RigLibraryPaths::pluginListFile()));
    fx().getInventory().refresh();
    openEditor();
    EXPECT_EQ (editor().getEmptyChainText(),
               "No rig loaded: audio passes through. Choose a preset or add a plugin.");

    const juce::String newer =
        "This project was saved by a newer Tonvik FX (2.0). Update Tonvik FX to open its "
        "rig; the saved settings are kept unchanged.";
    const juce::String damaged =
        "The saved Tonvik FX settings in this project are damaged. They are kept unchanged.";
    const juce::String kept =
        "This project's saved settings are kept unchanged. Choose a preset or Empty rig "
        "to replace them.";
    // Two ways to be unreadable: a well-formed state that asks for a newer reader, whose version
    // 2.0 appears in the message, and eight bytes that are no state at all.
    const std::pair<juce::MemoryBlock, juce::String> cases[] = {
        {fxtest::binaryState ("<TONVIK_FX minReaderVersion=\"2\" version=\"2.0\"><PRESET/></TONVIK_FX>"),
         newer},
        {juce::MemoryBlock ("garbage!", 8), damaged},
    };
    for (const auto& [state, reason] : cases)
    {
        SCOPED_TRACE (reason);
        // Nothing is cleared between the cases. The second state arrives while the first is still
        // kept, and its reason must replace the earlier text along with the refusal line added to
        // it.
        fx().setStateInformation (state.getData(), (int)state.getSize());
        settle();
        EXPECT_EQ (fx().getStatusText(), reason);
        EXPECT_EQ (editor().getEmptyChainText(), kept);

        // Twice: the reason is never lost nor doubled.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            editor().buildAddPluginMenu(); // as the menu opens
            editor().addPluginMenuChosen (1);
            settle();
            EXPECT_EQ (fx().getNumSlots(), 0);
            EXPECT_EQ (
                fx().getStatusText(),
                reason + "\nThis project's saved settings are kept until you choose a preset or Empty rig.");
            EXPECT_EQ (fx().getStatusLevel(), TonvikFxProcessor::StatusLevel::error);
            EXPECT_EQ (editor().getEmptyChainText(), kept);
        }
    }

    // Empty rig replaces the kept settings: plugins can be added again.
    fx().clearRig();
    settle();
    EXPECT_EQ (editor().getEmptyChainText(),
               "No rig loaded: audio passes through. Choose a preset or add a plugin.");
    // The same id 1 that was refused in the loop is accepted now, so the kept settings were the
    // only thing in its way.
    editor().buildAddPluginMenu();
    editor().addPluginMenuChosen (1);
    settle();
    EXPECT_EQ (slotNames(), juce::StringArray ("Tonvik Test Fx"));
}

// Follows scenes from the first proposed name to removal. Names are entered through the prompt,
// the scene is switched by a real click, and the menu choices are passed in directly.
TEST_F (FxEditorTest, SceneButtonsSwitchAddRenameAndRemoveScenes)
{
    TONVIK_REQUIRE_DISPLAY();
    loadSlots (2);
    openEditor();

    editor().getButton ("").triggerClick();
    ASSERT_TRUE (waitForPrompt());
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Add a scene");
    EXPECT_EQ (editor().getPrompt()->nameEditor.getText(), "A");
    EXPECT_TRUE (editor().getPrompt()->getMessage().startsWith ("Each scene keeps its own settings"));
    // Cancelling must leave no trace: no scene gets the proposed name "A".
    editor().getPrompt()->cancelButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_FALSE (fx().hasNamedScenes());

    editor().addScene();
    // addScene() has to open the prompt before it returns, as there is no wait here. The pointer
    // is not used again once the confirm click has been sent.
    auto* prompt = editor().getPrompt();
    ASSERT_NE (prompt, nullptr);
    prompt->nameEditor.selectAll(); // as typing over the proposed name
    // insertTextAtCaret passes through the editor's input filter as typing does, while setText
    // does not, so only this call can show the limit. Were the "A" not selected, it would stay and
    // leave room for two letters.
    prompt->nameEditor.insertTextAtCaret ("VERSE");
    EXPECT_EQ (prompt->nameEditor.getText(), "VER") << "at most 3 characters";
    prompt->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (fx().getSceneLabel (0), "VER");

    editor().addScene();
    ASSERT_TRUE (waitForPrompt());
    EXPECT_EQ (editor().getPrompt()->nameEditor.getText(), "B");
    EXPECT_TRUE (
        editor().getPrompt()->getMessage().startsWith ("The new scene starts from what you hear now"));
    editor().getPrompt()->nameEditor.setText ("VER"); // already taken: asked again with the reason
    editor().getPrompt()->confirmButton.triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [this] { return editor().getPrompt() != nullptr && editor().getPrompt()->isVisible(); }, 3000));
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Add a scene");
    // The refused name stays in the field, so the user can correct it instead of typing it again.
    EXPECT_EQ (editor().getPrompt()->nameEditor.getText(), "VER");
    EXPECT_NE (editor().getPrompt()->getMessage(), "");
    editor().getPrompt()->nameEditor.setText ("CH");
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    ASSERT_TRUE (fx().sceneIsNamed (1));

    // Used across several clicks and change messages, so the test relies on the editor keeping its
    // scene buttons, unlike the rows, which are built anew.
    auto& sceneB = editor().getSceneButton (1);
    ASSERT_TRUE (sceneB.isShowing());
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (sceneB));
    ASSERT_TRUE (clickCentre (sceneB));
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return fx().getActiveScene() == 1; }, 3000));
    // The processor switches first; the button's toggle state follows once the editor has handled
    // the change.
    settle();
    EXPECT_TRUE (sceneB.getToggleState());

    ASSERT_TRUE (clickCentre (sceneB, 3));
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 10000));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a right-click opens the scene menu";
    // The right-click opened the menu without also acting as a switch.
    EXPECT_EQ (fx().getActiveScene(), 1);
    EXPECT_EQ (describeMenu (editor().buildSceneMenu (1)),
               juce::StringArray ({"# SCENE CH", "Rename...=1", "Remove scene=2"}));
    // The fourth scene has no name, so there is nothing to rename or remove and its menu is empty.
    EXPECT_TRUE (describeMenu (editor().buildSceneMenu (3)).isEmpty());

    editor().sceneMenuChosen (1, "CH", 2);
    ASSERT_TRUE (waitForPrompt());
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Remove scene CH?");
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_FALSE (fx().sceneIsNamed (1));
    // Removing the name is what hides the button: only named scenes show one.
    EXPECT_FALSE (editor().getSceneButton (1).isVisible());
}
