/*
 * Draws and runs the FX's window: preset box, scene buttons, a scrolling plug-in chain, a status
 * footer and prompts laid over them all. User actions go to the processor, and its change messages
 * come back through changeListenerCallback(), while a 30 Hz timer polls levels, status and flags.
 * resized() cuts the window into bands and stores rectangles that paint() draws into, so those two
 * and preferredHeight() must agree on sizes. Keys that the controls leave unused end up in
 * UnusedKeys, which offers them to a showing prompt or to the host.
 */
#include "fx/TonvikFxEditor.h"
#include "fx/HostKeys.h"
#include "look/PopupClick.h"

#include <cmath>

using LF = TonvikFxLookAndFeel;

namespace
{
constexpr int contentInset = 16;
// The sum of the fixed bands in resized(): 151 down to the scene row, 48 for the button bar, 36
// around the chain label and 6 under the chain. Change a band there and this must change with it.
constexpr int fixedBands = 241;

// Takes a band from the top or the bottom, never more than is left.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    // With 30 left, asking for 48 gives 30 and leaves an empty area, so later bands get zero
    // height rather than a negative one.
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int height)
{
    return area.removeFromBottom (juce::jmin (height, area.getHeight()));
}

float lightOpacity (float level)
{
    // Maps -60 dB and below to 0 and -6 dB to 54, where the light reaches full strength. A level
    // of 0.01 is -40 dB, so d is 20 and the opacity about 0.48. Zero is caught first because it
    // has no logarithm, and silence still shows at 0.18.
    const auto d = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -60.0f) + 60.0f : 0.0f;
    return 0.18f + 0.82f * juce::jmin (d / 54.0f, 1.0f);
}

void paintLight (juce::Graphics& g, juce::Rectangle<int> half, const juce::String& label, float level)
{
    const auto box = half.withWidth (juce::jmin (half.getWidth(), 26));
    g.setColour (juce::Colour (LF::dimText));
    g.setFont (LF::displayFont (9.5f, true));
    g.drawText (label, box, juce::Justification::centredRight, false);

    const auto rest = (float)(half.getWidth() - box.getWidth());
    // Centres the dot in what the label leaves, then moves it 4 to the right. In a 48 wide half
    // the rest is 22, so the dot starts 10.5 after the label and ends at 19.5, with room for the
    // ring around it.
    const juce::Rectangle<float> dot ((float)box.getRight() + (rest - 9.0f) / 2.0f + 4.0f,
                                      (float)half.getCentreY() - 4.5f, 9.0f, 9.0f);
    g.setColour (juce::Colour (LF::good).withAlpha (lightOpacity (level)));
    g.fillEllipse (dot);
    // The ring marks a peak at or just under full scale, which the opacity cannot show since it
    // stops growing near -6 dB.
    if (level >= 0.99f)
    {
        g.setColour (juce::Colour (LF::error));
        g.drawEllipse (dot.expanded (1.5f), 1.2f);
    }
}

juce::Colour statusColour (TonvikFxProcessor::StatusLevel level)
{
    switch (level)
    {
    case TonvikFxProcessor::StatusLevel::error:
        return juce::Colour (LF::error);
    case TonvikFxProcessor::StatusLevel::warning:
        return juce::Colour (LF::warning);
    default:
        return juce::Colour (LF::dimText);
    }
}
} // namespace

TonvikFxEditor::TonvikFxEditor (TonvikFxProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processor (processorToEdit)
{
    setLookAndFeel (&lookAndFeel);
    presetBox.setTextWhenNothingSelected ("Choose a Tonvik preset");
    presetBox.setTextWhenNoChoicesAvailable ("No presets in your Tonvik library");
    presetBox.setTooltip (
        "Presets saved in Tonvik. The rig and its plugin settings are stored in this project. "
        "Right-click to reload from Tonvik.");
    reloadButton.setTooltip ("This preset was saved again in Tonvik. Reload it to hear those changes; until "
                             "then this project keeps its own copy.");
    plusButton.setTooltip ("Add a scene: each scene keeps its own settings for every plugin");
    addPluginButton.setTooltip ("Add an effect that Tonvik's plugin scan found");
    openButton.setTooltip ("Build and edit rigs in Tonvik; save them as presets to use them here.");

    presetBox.onChange = [this] { presetChosen(); };
    presetBox.onRightClick = [this] { showPresetMenu(); };
    reloadButton.onClick = [this] { reloadFromTonvik(); };
    for (int i = 0; i < 4; ++i)
    {
        sceneButtons[i].onClick = [this, i] { processor.switchScene (i); };
        sceneButtons[i].onRightClick = [this, i] { showSceneMenu (i); };
    }
    plusButton.onClick = [this] { addScene(); };
    addPluginButton.onClick = [this] { showAddPluginMenu(); };
    openButton.onClick = [this] { openTonvik(); };
    saveButton.onClick = [this] { save(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    addAndMakeVisible (presetBox);
    // Added without being made visible, unlike the preset box: it shows only when there is
    // something to reload.
    addChildComponent (reloadButton);
    for (int i = 0; i < 4; ++i)
    {
        sceneButtons[i].getProperties().set ("tint", (juce::int64)LF::sceneColour (i).getARGB());
        addChildComponent (sceneButtons[i]);
    }
    addChildComponent (plusButton);
    chainViewport.setScrollBarsShown (true, false);
    chainViewport.setScrollBarThickness (8);
    // False leaves ownership with the editor, since chainList is a member and must not be deleted
    // by the viewport.
    chainViewport.setViewedComponent (&chainList, false);
    addAndMakeVisible (chainViewport);
    chainList.addAndMakeVisible (addPluginButton);
    addAndMakeVisible (openButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (settingsButton);

    processor.changes.addChangeListener (this);
    refreshPresetList (true);
    // The rows must exist before setSize(), because preferredHeight() counts them. setSize() in
    // turn calls resized(), so every child is added by then.
    rebuildRows();
    refreshControls();
    setSize (editorWidth, preferredHeight());
    startTimerHz (30);
}

TonvikFxEditor::~TonvikFxEditor()
{
    stopTimer();
    processor.changes.removeChangeListener (this);
    // The window can outlive this editor and would go on calling a listener that no longer exists.
    // The pointer is null when the window went first.
    if (keyListenedWindow != nullptr)
        keyListenedWindow->removeKeyListener (&unusedKeys);
    prompt.reset();
    // Hosted plug-in windows never outlive the window they were opened from.
    processor.getEditorWindows().closeAll();
    // The look and feel is a member, so the editor lets go of it before the members are destroyed.
    setLookAndFeel (nullptr);
}

int TonvikFxEditor::footerStatusHeight() const
{
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (processor.getStatusText(), LF::uiFont (12.0f, false));
    juce::TextLayout layout;
    // Measures against the fixed editor width, not the current one, so the height is also right in
    // the constructor before the first setSize(). The font must stay the one paint() uses for the
    // status.
    layout.createLayout (text, (float)(editorWidth - 2 * contentInset));
    const auto statusHeight = juce::jlimit (16, 56, (int)std::ceil (layout.getHeight()));
    const auto latencyLine = processor.getSampleRate() > 0.0 && processor.getLatencySamples() > 0;
    // The 12 are the margins of 6 above and below that resized() trims off again. One line of
    // status with a latency line gives 16 + 16 + 12 = 44.
    return statusHeight + (latencyLine ? 16 : 0) + 12;
}

juce::String TonvikFxEditor::getEmptyChainText() const
{
    // Kept settings cannot take plugins: the area says so rather than offering to add one.
    if (processor.isKeepingProjectState())
        return "This project's saved settings are kept unchanged. Choose a preset or Empty rig to replace "
               "them.";
    return processor.hasLoadedRig() ? "This rig has no plugins: audio passes through."
                                    : "No rig loaded: audio passes through. Choose a preset or add a plugin.";
}

int TonvikFxEditor::preferredHeight() const
{
    // An empty chain gets the room of two rows, which holds the text paint() puts there.
    const auto chain = rows.isEmpty() ? 2 * rowHeight : rowHeight * rows.size();
    // The limits apply before the last row height is added, so the window can be that much taller
    // than 538. With a footer of 28 the fixed parts take 269, leaving at most 269 plus one row for
    // the chain; a longer chain scrolls.
    return juce::jlimit (358, 538, fixedBands + footerStatusHeight() + chain) + rowHeight;
}

void TonvikFxEditor::resized()
{
    const auto bounds = getLocalBounds();
    const auto contentX = bounds.getX() + contentInset;
    const auto contentWidth = juce::jmax (0, bounds.getWidth() - 2 * contentInset);
    const auto column = [&] (juce::Rectangle<int> band)
    { return band.withX (contentX).withWidth (contentWidth); };
    auto area = bounds;

    const auto header = column (takeTop (area, 48));
    // 14 above and below centre the 20 high meter in the 48 high header.
    meterBounds = {header.getRight() - juce::jmin (96, contentWidth), header.getY() + 14,
                   juce::jmin (96, contentWidth), 20};
    takeTop (area, 1);
    takeTop (area, 10);
    presetLabelBounds = column (takeTop (area, 16));
    // Taller than its 16 high label band, so it reaches 3 into the gap above and 1 into the gap
    // below.
    reloadButton.setBounds (presetLabelBounds.getRight() - 70, presetLabelBounds.getY() - 3, 70, 20);
    takeTop (area, 4);
    presetBox.setBounds (column (takeTop (area, 32)));
    takeTop (area, 10);
    auto sceneRow = column (takeTop (area, 30));
    scenesLabelBounds = sceneRow.removeFromLeft (juce::jmin (64, sceneRow.getWidth()));
    // Hidden buttons take no room, so the visible ones close up. With two scenes they start at 64
    // and 134 in the row and the plus button at 204.
    for (auto& button : sceneButtons)
        if (button.isVisible())
        {
            button.setBounds (sceneRow.removeFromLeft (juce::jmin (64, sceneRow.getWidth())));
            sceneRow.removeFromLeft (juce::jmin (6, sceneRow.getWidth()));
        }
    if (plusButton.isVisible())
    {
        plusButton.setBounds (sceneRow.removeFromLeft (juce::jmin (34, sceneRow.getWidth())));
        sceneRow.removeFromLeft (juce::jmin (10, sceneRow.getWidth()));
    }
    // Whatever the buttons leave over, which may be empty.
    sceneHintBounds = sceneRow;

    // The bottom bands come off before the chain, the button bar first so that the footer lands
    // above it. The chain then takes all that remains.
    auto bar = column (takeBottom (area, 48));
    const auto buttonY = bar.getY() + 9;
    openButton.setBounds (bar.getX(), buttonY, 136, 30);
    settingsButton.setBounds (bar.getRight() - 108, buttonY, 108, 30);
    saveButton.setBounds (settingsButton.getX() - 8 - 100, buttonY, 100, 30);
    footerBounds = column (takeBottom (area, footerStatusHeight()));
    // timerCallback() relies on this: the stored footer is 12 less than footerStatusHeight()
    // unless the window is too short.
    footerBounds = footerBounds.withTrimmedTop (juce::jmin (6, footerBounds.getHeight()));
    footerBounds = footerBounds.withTrimmedBottom (juce::jmin (6, footerBounds.getHeight()));

    takeTop (area, 10);
    chainLabelBounds = column (takeTop (area, 16));
    takeTop (area, 10);
    auto chainArea = column (area);
    // Leaves a rim of 6 in which paint() draws the panel around the viewport.
    chainArea = chainArea.withTrimmedLeft (juce::jmin (6, chainArea.getWidth()));
    chainArea = chainArea.withTrimmedRight (juce::jmin (6, chainArea.getWidth()));
    chainArea = chainArea.withTrimmedBottom (juce::jmin (6, chainArea.getHeight()));
    chainViewport.setBounds (chainArea);
    layoutChain();

    if (prompt != nullptr)
        prompt->setBounds (getLocalBounds());
}

void TonvikFxEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (LF::background));
    const auto contentX = contentInset;
    const auto contentWidth = juce::jmax (0, getWidth() - 2 * contentInset);

    const auto titleFont = LF::displayFont (20.0f, true);
    const juce::Rectangle<int> titleArea (contentX, 0, contentWidth, juce::jmin (48, getHeight()));
    g.setFont (titleFont);
    g.setColour (juce::Colour (LF::text));
    g.drawText ("TONVIK", titleArea, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (LF::accent));
    // The width of the first word with its trailing space puts the second word right after it,
    // rounded up to a whole pixel.
    g.drawText ("FX", titleArea.withTrimmedLeft ((int)std::ceil (titleFont.getStringWidthFloat ("TONVIK "))),
                juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (LF::outline));
    g.fillRect (0, 48, getWidth(), 1);

    auto lights = meterBounds;
    paintLight (g, lights.removeFromLeft (meterBounds.getWidth() / 2), "IN", shownInputLevel);
    paintLight (g, lights, "OUT", shownOutputLevel);

    const auto labelFont = LF::displayFont (10.5f, true);
    g.setFont (labelFont);
    g.setColour (juce::Colour (LF::dimText));
    g.drawText ("PRESET", presetLabelBounds, juce::Justification::bottomLeft, false);
    // One corner serves both notices, and the library update wins over the edited mark. Its text
    // stops 8 short of the reload button.
    if (reloadButton.isVisible())
    {
        g.setColour (juce::Colour (LF::warning));
        g.drawText ("UPDATED IN TONVIK", presetLabelBounds.withTrimmedRight (reloadButton.getWidth() + 8),
                    juce::Justification::bottomRight, false);
    }
    else if (processor.isEdited())
    {
        g.setColour (juce::Colour (LF::accent));
        g.drawText ("EDITED", presetLabelBounds, juce::Justification::bottomRight, false);
    }
    g.setColour (juce::Colour (LF::dimText));
    g.drawText ("SCENES", scenesLabelBounds, juce::Justification::centredLeft, false);

    const auto hasRig = processor.hasLoadedRig();
    if (!processor.hasNamedScenes())
    {
        g.setFont (LF::uiFont (11.5f, false));
        g.drawFittedText (hasRig ? "No scenes yet. Add one to give each part of a song its own settings."
                                 : "Scenes of the chosen preset appear here.",
                          sceneHintBounds, juce::Justification::centredLeft, 2);
    }

    const auto slots = processor.getNumSlots();
    g.setFont (labelFont);
    g.drawText ("SIGNAL CHAIN", chainLabelBounds, juce::Justification::bottomLeft, false);
    if (slots >= 1)
        g.drawText (juce::String (slots) + (slots == 1 ? " PLUGIN" : " PLUGINS"), chainLabelBounds,
                    juce::Justification::bottomRight, false);

    // Undoes the trims of 6 from resized(). The top was not trimmed, so there the panel rises into
    // the gap of 10 under the label.
    const auto panelArea = chainViewport.getBounds().expanded (6).toFloat();
    g.setColour (juce::Colour (LF::panel));
    g.fillRoundedRectangle (panelArea, 8.0f);
    g.setColour (juce::Colour (LF::outline));
    g.drawRoundedRectangle (panelArea.reduced (0.5f), 8.0f, 1.0f);

    if (slots == 0)
    {
        g.setColour (juce::Colour (LF::dimText));
        g.setFont (LF::uiFont (12.5f, false));
        g.drawFittedText (getEmptyChainText(), chainViewport.getBounds().withTrimmedTop (46),
                          juce::Justification::centred, 2);
    }

    auto footer = footerBounds;
    const auto rate = processor.getSampleRate();
    const auto latency = processor.getLatencySamples();
    // The same test as in footerStatusHeight(), which reserved the 16 for this line; it also keeps
    // the division away from a zero rate. 256 samples at 48000 Hz read as 5.3 ms.
    if (rate > 0.0 && latency > 0)
    {
        g.setColour (juce::Colour (LF::dimText));
        g.setFont (LF::uiFont (11.0f, false));
        g.drawText ("Latency " + juce::String (latency) + " samples (" +
                        juce::String ((double)latency * 1000.0 / rate, 1) + " ms)",
                    footer.removeFromBottom (juce::jmin (16, footer.getHeight())),
                    juce::Justification::centredLeft, false);
    }
    g.setColour (statusColour (processor.getStatusLevel()));
    g.setFont (LF::uiFont (12.0f, false));
    g.drawFittedText (processor.getStatusText(), footer, juce::Justification::topLeft, 4, 0.9f);
}

void TonvikFxEditor::timerCallback()
{
    // A louder peak shows at once, and a quieter one lets the light fall by 18 percent a tick.
    // From 1.0 it is down to about 0.14 after ten ticks, a third of a second.
    const auto input = juce::jmax (processor.takeInputPeak(), shownInputLevel * 0.82f);
    const auto output = juce::jmax (processor.takeOutputPeak(), shownOutputLevel * 0.82f);
    if (std::abs (input - shownInputLevel) > 0.001f || std::abs (output - shownOutputLevel) > 0.001f)
    {
        shownInputLevel = input;
        shownOutputLevel = output;
        // Only the lights are repainted, as this can happen 30 times a second.
        repaint (meterBounds);
    }

    if (prompt != nullptr && prompt->isVisible())
        prompt->followHostWindow();

    ++timerTicks;
    // Twice a second. Things polled here can change without a change message having to arrive
    // first.
    if (timerTicks % 15 == 0)
    {
        for (auto* row : rows)
            row->update();
        // The button's toggle state stands for the edited flag as last shown, so the controls are
        // refreshed only when the two differ.
        if (saveButton.getToggleState() != processor.isEdited())
            refreshControls();
        // The status or latency text may have changed, but it needs the same height, so nothing
        // has to move.
        if (footerStatusHeight() - 12 == footerBounds.getHeight())
            repaint (footerBounds);
        else
        {
            // At the height limits the footer can grow while the window keeps its size. setSize()
            // to an unchanged size would not call resized(), so it is called directly.
            if (getHeight() == preferredHeight())
                resized();
            else
                setSize (editorWidth, preferredHeight());
            repaint();
        }
    }
    // Every two seconds, less often than the rest, to notice presets saved in Tonvik while this
    // window is open.
    if (timerTicks % 60 == 0)
    {
        refreshPresetList (false);
        if (reloadButton.isVisible() != processor.isSourceUpdatedInLibrary())
            refreshControls();
    }
}

void TonvikFxEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildRows();
    refreshPresetList (false);
    refreshControls();
}

void TonvikFxEditor::PresetBox::mouseDown (const juce::MouseEvent& event)
{
    // Returns before the base class sees the click, so the preset list does not drop down along
    // with the menu.
    if (PopupClick::is (event.mods) && onRightClick != nullptr)
    {
        onRightClick();
        return;
    }
    juce::ComboBox::mouseDown (event);
}

juce::TextButton& TonvikFxEditor::getButton (const juce::String& text)
{
    // The cast gives the braced list a single pointer type, without which the loop would not
    // compile.
    for (auto* button : {&reloadButton, &addPluginButton, &openButton, &saveButton, &settingsButton,
                         static_cast<juce::TextButton*> (&plusButton)})
        if (button->getButtonText() == text)
            return *button;
    // Unknown text gives the plus button, so a caller cannot tell a miss from a match by the
    // result alone.
    return plusButton;
}

juce::Button& TonvikFxEditor::getSceneButton (int scene)
{
    // Out-of-range scenes are clamped: -1 gives the first button and 7 the last.
    return sceneButtons[juce::jlimit (0, 3, scene)];
}

void TonvikFxEditor::parentHierarchyChanged()
{
    // With no parent this is the editor itself, so the listener sits there until a window takes
    // the editor in. Listening at the top means the focused control and its parents below are
    // offered the key first.
    auto* window = getTopLevelComponent();
    if (window == keyListenedWindow.getComponent())
        return;
    // Leaves the old window before joining the new one, or keys typed there would still arrive
    // here. The pointer is null if that window has been deleted.
    if (keyListenedWindow != nullptr)
        keyListenedWindow->removeKeyListener (&unusedKeys);
    keyListenedWindow = window;
    window->addKeyListener (&unusedKeys);
}

bool TonvikFxEditor::UnusedKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key the host handed on while the window had lost the X focus arrives with nothing
    // focused in it: typed into a showing prompt, it belongs to the prompt all the same.
    // The prompt's own keys that it did not use go nowhere, not even to the host.
    if (auto* shown = editor.prompt.get(); shown != nullptr && shown->isVisible())
    {
        // The focused part of the prompt has already been offered this key, so passing it on again
        // would handle it twice.
        if (shown->hasKeyboardFocus (true))
            return false;
        shown->takeKeyboard();
        // Taking the focus only helps the keys after this one, so this key is passed on by hand.
        return shown->hasNameField() ? shown->nameEditor.keyPressed (key) : shown->keyPressed (key);
    }
    // Only a plug-in's window sits inside a host's; Tab stays with the framework, which moves
    // the focus between the window's controls.
    const auto wrapper = editor.processor.wrapperType;
    if (wrapper == juce::AudioProcessor::wrapperType_Undefined ||
        wrapper == juce::AudioProcessor::wrapperType_Standalone || key.isKeyCode (juce::KeyPress::tabKey))
        return false;
    auto* peer = editor.getPeer();
    // True when the key was sent, which tells the framework it was used. False leaves it unused,
    // for example when no peer exists yet.
    return peer != nullptr && HostKeys::handBack (*peer, key);
}

void TonvikFxEditor::showPrompt (std::unique_ptr<TonvikFxPrompt> newPrompt,
                                 std::function<void (const juce::String&, const juce::String&)> callback)
{
    // Deletes any prompt still showing, without running its callback. This must therefore not be
    // called straight from a prompt's own button handler; a callback may call it, since it runs
    // later.
    prompt = std::move (newPrompt);
    auto* shown = prompt.get();
    juce::Component::SafePointer<TonvikFxEditor> safeEditor (this);

    // The name and group are read here and copied along with the callback, because the prompt and
    // this very handler are gone by the time the callback runs.
    shown->confirmButton.onClick = [safeEditor, shown, callback]
    {
        const auto name = shown->enteredName();
        const auto group = shown->chosenGroup();
        shown->setVisible (false);
        // Deleted from a later turn of the loop, so the click handler never deletes its own button.
        juce::MessageManager::callAsync (
            [safeEditor, shown, callback, name, group]
            {
                // The editor may be closed between the click and this turn. The callback is then
                // dropped, so callers can capture the editor in it.
                if (safeEditor == nullptr)
                    return;
                // A newer prompt may have taken this one's place, and it must stay. The reset
                // comes before the callback so that a prompt opened by the callback is not deleted
                // here.
                if (safeEditor->prompt.get() == shown)
                    safeEditor->prompt.reset();
                if (callback != nullptr)
                    callback (name, group);
            });
    };
    // Closes the same way as confirming but never runs the callback, so cancelling leaves no
    // trace.
    shown->cancelButton.onClick = [safeEditor, shown]
    {
        shown->setVisible (false);
        juce::MessageManager::callAsync (
            [safeEditor, shown]
            {
                if (safeEditor != nullptr && safeEditor->prompt.get() == shown)
                    safeEditor->prompt.reset();
            });
    };

    // Adding a child gives the editor no ownership; the prompt member keeps it and deletes it.
    addAndMakeVisible (shown);
    shown->setBounds (getLocalBounds());
    shown->toFront (true);
    shown->takeKeyboard();
}

void TonvikFxEditor::confirm (const juce::String& title, const juce::String& message,
                              const juce::String& confirmText, std::function<void()> action)
{
    showPrompt (std::make_unique<TonvikFxPrompt> (title, message, confirmText, "CANCEL"),
                [action] (const juce::String&, const juce::String&)
                {
                    // Calling an empty std::function would throw.
                    if (action != nullptr)
                        action();
                });
}

void TonvikFxEditor::inform (const juce::String& title, const juce::String& message)
{
    // With no callback, the OK button just closes the prompt.
    showPrompt (std::make_unique<TonvikFxPrompt> (title, message, "OK", ""), nullptr);
}
