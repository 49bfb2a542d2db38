/*
 * Puts the processor's state on the editor's controls and runs the context menus for plugins,
 * slots and scenes. A menu is built with numbered items, shown by showMenu, and its number is then
 * handed to the matching "Chosen" method, which calls the processor or opens a prompt. Item
 * numbers are therefore the only link between a builder and its handler and must be changed in
 * both. Menus and prompts answer later, so what a question needs, such as an index or a label, is
 * captured when it is opened.
 */
#include "fx/TonvikFxEditor.h"
#include "look/PopupClick.h"

using LF = TonvikFxLookAndFeel;

// Shows the menu without blocking and passes the chosen item number to the answer. With no target
// the menu opens at the mouse.
void TonvikFxEditor::showMenu (juce::PopupMenu menu, juce::Component* target,
                               std::function<void (TonvikFxEditor&, int)> answer)
{
    menu.setLookAndFeel (&lookAndFeel);
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);
    // The host may close the editor while the menu is still open, so the callback holds a
    // SafePointer rather than this. A result of 0 means the menu was dismissed and is not passed
    // on.
    juce::Component::SafePointer<TonvikFxEditor> safeEditor (this);
    menu.showMenuAsync (options,
                        [safeEditor, answer] (int result)
                        {
                            if (safeEditor != nullptr && result != 0)
                                answer (*safeEditor, result);
                        });
}

// Copies the processor's present state to the scene, plus, reload and save buttons. The toggle
// states are set without notification, so a refresh does not act like a user's click.
void TonvikFxEditor::refreshControls()
{
    for (int i = 0; i < 4; ++i)
    {
        auto& button = sceneButtons[i];
        const auto label = processor.getSceneLabel (i);
        button.setVisible (processor.sceneIsNamed (i));
        button.setButtonText (label);
        // A hidden button is never lit, even if the active scene has no name.
        button.setToggleState (button.isVisible() && i == processor.getActiveScene(),
                               juce::dontSendNotification);
        button.setTooltip ("Scene " + label +
                           ": each plugin's settings for this part. Right-click to rename or remove it.");
    }
    // A negative index means that no unnamed scene is left to add.
    plusButton.setVisible (processor.hasLoadedRig() && processor.getFirstUnnamedScene() >= 0);
    reloadButton.setVisible (processor.isSourceUpdatedInLibrary());

    saveButton.setEnabled (processor.hasLoadedRig());
    // The lit state of SAVE marks a rig with unsaved edits.
    saveButton.setToggleState (processor.isEdited(), juce::dontSendNotification);
    const auto source = processor.getSourcePreset();
    saveButton.setTooltip (source.isNotEmpty() && processor.getLibrary().contains (source)
                               ? "Save this rig to \"" + source + "\" in your Tonvik library"
                               : juce::String ("Save this rig as a preset in your Tonvik library"));
    // The editor's size has not changed, so JUCE would not lay it out by itself after buttons
    // appear or disappear.
    resized();
    repaint();
}

// A context press returns before the base class sees it, so it does not also count as a normal
// click. Without a handler it is treated like any other press.
void TonvikFxEditor::SceneButton::mouseDown (const juce::MouseEvent& event)
{
    if (PopupClick::is (event.mods) && onRightClick != nullptr)
    {
        onRightClick();
        return;
    }
    juce::TextButton::mouseDown (event);
}

void TonvikFxEditor::PlusButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (buttonColourId), over, down);
    const auto centre = getLocalBounds().toFloat().getCentre();
    // The sign is two crossing strokes, each 11 pixels long: with the centre at x = 20 the
    // horizontal one runs from 14.5 to 25.5.
    juce::Path plus;
    plus.startNewSubPath (centre.x - 5.5f, centre.y);
    plus.lineTo (centre.x + 5.5f, centre.y);
    plus.startNewSubPath (centre.x, centre.y - 5.5f);
    plus.lineTo (centre.x, centre.y + 5.5f);
    g.setColour (findColour (textColourOffId).withMultipliedAlpha (over ? 1.0f : 0.85f));
    g.strokePath (plus,
                  juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::PopupMenu TonvikFxEditor::buildAddPluginMenu()
{
    // The list is kept in a member because the item numbers are positions in it;
    // addPluginMenuChosen looks the answer up in this same list.
    addablePlugins = processor.getAddablePlugins();
    juce::PopupMenu menu;
    if (addablePlugins.isEmpty())
    {
        // Disabled, so it can be read but not chosen.
        menu.addItem (-1, "No effects found. Scan for plugins in Tonvik (Settings > Plugins).", false);
        return menu;
    }

    // One submenu per run of equal maker names, in the list's order.
    juce::String group;
    juce::PopupMenu submenu;
    // Closes the current run. An empty submenu is skipped, which covers the first change of maker,
    // when nothing has been collected yet.
    const auto flush = [&]
    {
        if (submenu.getNumItems() > 0)
            menu.addSubMenu (group.isEmpty() ? juce::String ("Other") : group, submenu);
        submenu = {};
    };
    for (int k = 0; k < addablePlugins.size(); ++k)
    {
        const auto& description = addablePlugins.getReference (k);
        // Only neighbours are compared, so a maker whose plugins are not adjacent gets several
        // submenus. Plugins with no maker at the head of the list match the empty starting group
        // and are collected under "Other".
        if (description.manufacturerName != group)
        {
            flush();
            group = description.manufacturerName;
        }
        // Numbers start at 1 because 0 means a dismissed menu. For makers A, A, B the items are 1
        // and 2 in the first submenu and 3 in the second.
        submenu.addItem (k + 1, description.name);
    }
    // The last run has no change of maker after it to close it.
    flush();
    return menu;
}

// Turns the item number back into a list position, so 3 adds the entry at position 2. Numbers
// outside the list are ignored.
void TonvikFxEditor::addPluginMenuChosen (int result)
{
    // The processor reports the outcome in its status line.
    if (juce::isPositiveAndBelow (result - 1, addablePlugins.size()))
        processor.addPlugin (addablePlugins.getReference (result - 1), -1);
}

void TonvikFxEditor::showAddPluginMenu()
{
    showMenu (buildAddPluginMenu(), &addPluginButton,
              [] (TonvikFxEditor& editor, int result) { editor.addPluginMenuChosen (result); });
}

juce::PopupMenu TonvikFxEditor::buildSlotMenu (int index)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (processor.getSlotInfo (index).name.toUpperCase());
    // The ends of the chain have nowhere to go: with three slots, index 0 cannot move up and index
    // 2 cannot move down. slotMenuChosen relies on this and does no range check of its own.
    menu.addItem (1, "Move up", index > 0);
    menu.addItem (2, "Move down", index < processor.getNumSlots() - 1);
    menu.addSeparator();
    menu.addItem (4, "Rename...");
    menu.addItem (3, "Remove");
    return menu;
}

void TonvikFxEditor::slotMenuChosen (int index, const juce::String& name, int result)
{
    switch (result)
    {
    case 1:
        processor.moveSlot (index, index - 1);
        break;
    case 2:
        processor.moveSlot (index, index + 1);
        break;
    case 4:
        askSlotName (index);
        break;
    case 3:
        // Removal waits for a confirmation, while moves are carried out at once.
        confirm ("Remove " + name + "?", name + " and its scene settings will be removed from this rig.",
                 "REMOVE", [this, index] { processor.removeSlot (index); });
        break;
    default:
        break;
    }
}

void TonvikFxEditor::showSlotMenu (int index)
{
    const auto name = processor.getSlotInfo (index).name;
    showMenu (buildSlotMenu (index), rows[index],
              [index, name] (TonvikFxEditor& editor, int result)
              { editor.slotMenuChosen (index, name, result); });
}

void TonvikFxEditor::askSlotName (int index)
{
    auto namePrompt = std::make_unique<TonvikFxPrompt> (
        "Rename plugin",
        "Choose a name for this plugin in the chain. Leave it blank to use the plugin's original name.",
        "RENAME", "CANCEL");
    namePrompt->addNameFields (processor.getSlotInfo (index).name, {}, 0, 0);
    // A blank name is passed on unchanged, as the prompt allows it. The group is unused, since no
    // group choices were given.
    showPrompt (std::move (namePrompt), [this, index] (const juce::String& name, const juce::String&)
                { processor.renameSlot (index, name); });
}

void TonvikFxEditor::addScene()
{
    // The plus button is hidden when no scene is free, but the check is repeated here for other
    // callers. The rig stays unchanged until the name is handed to setSceneName.
    const auto scene = processor.getFirstUnnamedScene();
    if (scene < 0)
        return;
    askSceneName (
        scene, "Add a scene", "ADD", RigPreset::defaultSceneName (scene),
        processor.hasNamedScenes()
            ? "The new scene starts from what you hear now; change plugins on it and they keep those "
              "settings there. Name it with up to 3 characters."
            : "Each scene keeps its own settings for every plugin. This first scene keeps what you hear "
              "now. Name it with up to 3 characters (like VS, CH, SOL).");
}

// Serves both adding and renaming, as both end in setSceneName, which returns an empty string when
// it accepts the name.
void TonvikFxEditor::askSceneName (int scene, const juce::String& title, const juce::String& confirmText,
                                   const juce::String& initialName, const juce::String& message)
{
    auto namePrompt = std::make_unique<TonvikFxPrompt> (title, message, confirmText, "CANCEL");
    namePrompt->addNameFields (initialName, {}, 0, 3);
    showPrompt (std::move (namePrompt),
                [this, scene, title, confirmText] (const juce::String& name, const juce::String&)
                {
                    // A refused name asks again with the processor's reason, keeping what was typed.
                    if (const auto error = processor.setSceneName (scene, name); error.isNotEmpty())
                        askSceneName (scene, title, confirmText, name, error);
                });
}

juce::PopupMenu TonvikFxEditor::buildSceneMenu (int scene)
{
    juce::PopupMenu menu;
    // An unnamed scene gives an empty menu, which showSceneMenu avoids showing by making the same
    // check first.
    if (!processor.sceneIsNamed (scene))
        return menu;
    menu.addSectionHeader ("SCENE " + processor.getSceneLabel (scene));
    menu.addItem (1, "Rename...");
    menu.addItem (2, "Remove scene");
    return menu;
}

void TonvikFxEditor::sceneMenuChosen (int scene, const juce::String& label, int result)
{
    if (result == 1)
        askSceneName (scene, "Rename scene " + label, "RENAME", label,
                      "Up to 3 characters (like VS, CH, SOL).");
    else if (result == 2)
        confirm ("Remove scene " + label + "?",
                 "Every plugin's settings for " + label + " will be removed from this rig.", "REMOVE",
                 [this, scene] { processor.removeScene (scene); });
}

void TonvikFxEditor::showSceneMenu (int scene)
{
    if (!processor.sceneIsNamed (scene))
        return;
    const auto label = processor.getSceneLabel (scene);
    // The index is clamped to 0..3 to stay inside the array of four buttons.
    showMenu (buildSceneMenu (scene), &sceneButtons[juce::jlimit (0, 3, scene)],
              [scene, label] (TonvikFxEditor& editor, int result)
              { editor.sceneMenuChosen (scene, label, result); });
}
