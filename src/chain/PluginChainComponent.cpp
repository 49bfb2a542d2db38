/*
 * Builds and lays out the rows of the chain panel and keeps them in step with the live chain. A
 * row knows its plug-in only by slot index, so a bypass toggle changes the chain first and then
 * has rebuildRows discard the old rows and make new ones. Between rebuilds a timer re-reads
 * missing reasons, bypass state and scene letters and updates the existing rows in place. Row
 * geometry is worked out by hand, so a change in the number of visible letters must be followed by
 * a new layout.
 */
#include "chain/PluginChainComponent.h"

#include "engine/rig/PluginChain.h"
#include "engine/PluginManager.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/SlotIcons.h"
#include "look/PopupClick.h"

using LF = CorvaleLookAndFeel;

namespace
{
constexpr int rowHeight = 56;
constexpr int rowGap = 16;
constexpr int addButtonHeight = 34;
// Compared with the text chain.getMissingReason gives for a slot that is still loading, so the two
// must stay identical; otherwise such a slot would no longer count as loading here.
constexpr const char* loadingReason = "Loading...";
} // namespace

//==============================================================================
PluginChainComponent::PluginChainComponent (PluginChain& pluginChain, PluginManager& pluginManager)
    : chain (pluginChain), manager (pluginManager)
{
    addButton.setColour (juce::TextButton::buttonColourId, LF::field);
    addButton.setColour (juce::TextButton::textColourOffId, LF::textDim);
    addButton.getProperties().set (PropertyKeys::glow, false);
    addButton.onClick = [this] { showAddPluginMenu(); };
    addAndMakeVisible (addButton);
    updateAddButtonText();
    // The owner's callbacks are still empty while this constructor runs, so the first rows show no
    // scene letters; a later refreshSceneUi brings them in.
    rebuildRows();
}

void PluginChainComponent::followWhileShown (bool shown)
{
    if (!shown)
    {
        stopTimer();
        return;
    }
    timerCallback();
    startTimerHz (4);
}

PluginChainComponent::~PluginChainComponent()
{
    stopTimer();
    quarantineCrashedEditors();
    editorWindows.clear();
    undoStack.clear();
    rows.clear();
}

void PluginChainComponent::setAddButtonText (const juce::String& baseText)
{
    addButtonBaseText = baseText;
    updateAddButtonText();
}

// Runs on each timer tick as well as after a rebuild, so a finished scan shows up by itself. The
// comparisons at the end keep an unchanged button from being updated four times a second.
void PluginChainComponent::updateAddButtonText()
{
    const auto scanned = manager.getKnownPluginList().getNumTypes();
    bool prompt = false;
    if (firstPluginPrompt)
    {
        // The prompt needs an empty chain and at least one scanned plug-in. The first slot clears
        // the flag, and nothing here sets it again, so emptying the chain later does not bring the
        // prompt back.
        if (chain.getNumPlugins() == 0)
            prompt = scanned > 0;
        else
            firstPluginPrompt = false;
    }

    juce::String text = addButtonBaseText;
    if (scanned == 0)
        text += "   (NO PLUGINS SCANNED YET)";
    else if (prompt)
        text = text.replace ("ADD PLUGIN", "ADD YOUR FIRST PLUGIN")
                   .replace ("ADD INSTRUMENT", "ADD YOUR FIRST INSTRUMENT");

    if ((bool)addButton.getProperties()[PropertyKeys::glow] != prompt)
    {
        addButton.getProperties().set (PropertyKeys::glow, prompt);
        addButton.repaint();
    }
    if (addButton.getButtonText() != text)
        addButton.setButtonText (text);
}

int PluginChainComponent::getPreferredHeight() const
{
    // An empty chain needs just the button. Each slot adds a row and the gap under it: two slots
    // give 2 * (56 + 16) + 34 = 178, which resized uses up exactly.
    const auto slots = chain.getNumPlugins();
    return slots == 0 ? addButtonHeight : (rowHeight + rowGap) * slots + addButtonHeight;
}

void PluginChainComponent::setHeavyUpdatesSuspended (bool suspended)
{
    heavyUpdatesSuspended = suspended;
}

void PluginChainComponent::refresh()
{
    // Undo entries hold raw instance pointers and slot indexes, which may no longer fit a chain
    // that was changed elsewhere.
    undoStack.clear();
    rebuildRows();
}

void PluginChainComponent::setSceneLettersVisible (bool visible)
{
    if (sceneLettersVisible == visible)
        return;
    sceneLettersVisible = visible;
    refreshSceneUi();
}

void PluginChainComponent::refreshSceneUi()
{
    bool changed = false;
    for (auto& row : rows)
        if (row->updateSceneUi())
        {
            // The row's own bounds have not changed, so setBounds in the panel's resized would not
            // lay it out again; it has to be called directly.
            row->resized();
            changed = true;
        }
    if (changed)
        resized();
}

void PluginChainComponent::toggleBypass (int slot)
{
    if (slot < 0 || slot >= chain.getNumPlugins())
        return;
    // The chain changes first, so onBypassToggled sees the new state, though still with the old
    // rows. chainChanged comes last, when the rows match the chain again.
    chain.setBypassed (slot, !chain.isBypassed (slot));
    if (onBypassToggled)
        onBypassToggled (slot);
    rebuildRows();
    chainChanged();
}

PluginChainComponent::Row* PluginChainComponent::getRow (int slot) const
{
    // Gives null for a slot out of range. The pointer lives only until the next rebuildRows; a
    // changed getRowsGeneration tells that one has happened.
    return juce::isPositiveAndBelow (slot, (int)rows.size()) ? rows[(size_t)slot].get() : nullptr;
}

void PluginChainComponent::rebuildRows()
{
    ++rowsGeneration;
    rows.clear();
    for (int slot = 0; slot < chain.getNumPlugins(); ++slot)
    {
        rows.push_back (std::make_unique<Row> (*this, slot));
        addAndMakeVisible (*rows.back());
    }
    updateAddButtonText();
    // New rows have no bounds yet, so the layout must follow even when the panel keeps its size.
    resized();
    repaint();
}

void PluginChainComponent::chainChanged()
{
    if (onChainChanged)
        onChainChanged();
}

void PluginChainComponent::resized()
{
    auto area = getLocalBounds();
    // The button takes its height before the rows do, so a panel that is too short squeezes the
    // lower rows, down to height zero, and keeps the button.
    addButton.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), addButtonHeight)));
    area.removeFromBottom (juce::jmin (area.getHeight(), rowGap));
    for (auto& row : rows)
    {
        row->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));
        area.removeFromTop (juce::jmin (area.getHeight(), rowGap));
    }
}

void PluginChainComponent::timerCallback()
{
    updateAddButtonText();
    // The add button text above stays current even while suspended; only the walk over the rows is
    // skipped.
    if (heavyUpdatesSuspended)
        return;
    for (auto& row : rows)
        row->updatePresetName();
    refreshSceneUi();
}

//==============================================================================
PluginChainComponent::DragHandle::DragHandle (Row& owningRow, int slotIndex)
    : row (owningRow), slot (slotIndex)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTooltip ("Drag to move this plugin in the chain");
}

void PluginChainComponent::DragHandle::paint (juce::Graphics& g)
{
    g.setColour (LF::textDim);
    // With a handle at least 18 wide and 28 high, the dot grid is centred at x = 9 and at half the
    // height. Dots sit 5 apart, so the columns are at x = 6.5 and 11.5. In smaller handles the
    // centre never goes below 2 across and 14 down.
    const auto cx = 2.0f + (float)juce::jmax (juce::jmin (getWidth(), 18) - 4, 0) / 2.0f;
    const auto cy = 14.0f + (float)juce::jmax (getHeight() - 28, 0) / 2.0f;
    for (int column = 0; column < 2; ++column)
        for (int line = 0; line < 3; ++line)
        {
            const auto x = cx + ((float)column - 0.5f) * 5.0f;
            const auto y = cy + (float)(line - 1) * 5.0f;
            g.fillEllipse (x - 1.5f, y - 1.5f, 3.0f, 3.0f);
        }
}

//==============================================================================
PluginChainComponent::Row::Row (PluginChainComponent& panel, int slotIndex)
    : handle (*this, slotIndex), owner (panel), slot (slotIndex)
{
    auto& chain = owner.chain;
    addAndMakeVisible (handle);

    nameLabel.setText (chain.getPluginName (slot), juce::dontSendNotification);
    nameLabel.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    nameLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    nameLabel.setBorderSize ({});
    nameLabel.setMinimumHorizontalScale (1.0f);
    // The handle lies under the labels, so they let clicks through; otherwise the row could not be
    // dragged by its name.
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    reasonLabel.setFont (LF::uiFont (12.0f));
    reasonLabel.setColour (juce::Label::textColourId, LF::textDim);
    reasonLabel.setBorderSize ({});
    reasonLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (reasonLabel);

    static const char* letterTexts[] = {"A", "B", "C", "D"};
    for (int scene = 0; scene < 4; ++scene)
    {
        auto& letter = letters[scene];
        letter.setButtonText (letterTexts[scene]);
        letter.setComponentID (ComponentIds::sceneLetter);
        letter.setWantsKeyboardFocus (false);
        letter.getProperties().set (PropertyKeys::sceneIndex, scene);
        letter.getProperties().set (PropertyKeys::sceneEnabled, true);
        letter.getProperties().set (PropertyKeys::sceneBar, false);
        letter.getProperties().set (PropertyKeys::glow, false);
        letter.onClick = [this, scene]
        {
            if (owner.onSceneLetterClicked)
                owner.onSceneLetterClicked (slot, scene);
        };
        addChildComponent (letter);
        // Mouse events go to the child under the pointer, so the row listens on each letter,
        // button and the handle; that way a popup click on one of them also reaches
        // Row::mouseDown.
        letter.addMouseListener (this, false);
    }

    powerButton.setComponentID (ComponentIds::pluginPower);
    powerButton.setColour (juce::TextButton::buttonColourId, LF::field);
    // The lit state comes from the chain through updateBypassUi, not from the click.
    powerButton.setClickingTogglesState (false);
    powerButton.onClick = [this]
    {
        // The rebuild that follows destroys this button, so the slot is read first.
        const auto index = slot;
        owner.toggleBypass (index);
    };
    addAndMakeVisible (powerButton);
    powerButton.addMouseListener (this, false);

    editButton.setComponentID (ComponentIds::pluginEdit);
    editButton.setColour (juce::TextButton::buttonColourId, LF::field);
    editButton.setTooltip ("Open plugin editor");
    editButton.onClick = [this] { owner.showEditor (slot); };
    addAndMakeVisible (editButton);
    editButton.addMouseListener (this, false);

    handle.addMouseListener (this, false);

    updatePresetName();
    // The result can be ignored here: the row has no size yet, and rebuildRows lays it out
    // afterwards.
    updateSceneUi();
}

PluginChainComponent::Row::~Row()
{
    for (auto& letter : letters)
        letter.removeMouseListener (this);
    powerButton.removeMouseListener (this);
    editButton.removeMouseListener (this);
    handle.removeMouseListener (this);
}

int PluginChainComponent::Row::getNumVisibleLetters() const
{
    int count = 0;
    for (auto& letter : letters)
        count += letter.isVisible() ? 1 : 0;
    return count;
}

int PluginChainComponent::Row::trailingWidth() const
{
    const auto n = getNumVisibleLetters();
    // Must match resized. Without letters it is two 30 px buttons and the 6 between them, 66. With
    // n letters add 8 before the buttons, 32 per letter and 3 between neighbours: 74 + 32n + 3(n -
    // 1) = 71 + 35n, so two letters take 141.
    return n == 0 ? 66 : 71 + 35 * n;
}

void PluginChainComponent::Row::resized()
{
    const auto n = getNumVisibleLetters();
    auto area = getLocalBounds().reduced (10);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    const auto trailingTotal = juce::jmin (trailingWidth(), area.getWidth());
    auto trailing = area.removeFromRight (trailingTotal);
    const auto buttonY = area.getY() + (area.getHeight() - 30) / 2;

    auto placeFromRight = [&trailing, buttonY] (juce::Component& c)
    {
        auto column = trailing.removeFromRight (juce::jmin (30, trailing.getWidth()));
        c.setBounds (column.getX(), buttonY, column.getWidth(), 30);
    };
    placeFromRight (editButton);
    trailing.removeFromRight (juce::jmin (6, trailing.getWidth()));
    placeFromRight (powerButton);
    if (n > 0)
        trailing.removeFromRight (juce::jmin (8, trailing.getWidth()));

    int shown = 0;
    for (auto& letter : letters)
    {
        if (!letter.isVisible())
        {
            letter.setBounds ({});
            continue;
        }
        ++shown;
        auto column = trailing.removeFromLeft (juce::jmin (32, trailing.getWidth()));
        // When a narrow row cuts the column short, the letter keeps its width of 32 and is centred
        // on what is left of the column.
        letter.setBounds (column.getX() - (32 - column.getWidth()) / 2, buttonY + 4, 32, 22);
        if (shown < n)
            trailing.removeFromLeft (juce::jmin (3, trailing.getWidth()));
    }

    auto left = area.withWidth (juce::jmax (0, area.getWidth() - juce::jmin (8, area.getWidth())));
    // The handle spans all the space left of the trailing group, with the icon and labels laid out
    // over it; the 26 px taken off next keep its dots uncovered.
    handle.setBounds (left);

    left.removeFromLeft (juce::jmin (26, left.getWidth()));
    // Stays empty for an unknown icon; paint then draws none, and the labels move left into the
    // space.
    iconArea = {};
    if (SlotIcons::isKnown (owner.chain.getPluginIcon (slot)))
    {
        auto column = left.removeFromLeft (juce::jmin (52, left.getWidth()));
        const auto iconHeight = (float)(juce::jmin (getHeight(), 52) - 12);
        iconArea = juce::Rectangle<float> (52.0f, iconHeight)
                       .withCentre ({(float)column.getCentreX(), (float)area.getCentreY()});
        left.removeFromLeft (juce::jmin (10, left.getWidth()));
    }

    const auto labelY = area.getY() + (area.getHeight() - 18) / 2;
    // The measured text rounded up plus 2, capped at the space left, so the reason follows right
    // behind the name: a text width of 100.3 gives 103.
    const auto nameWidth = juce::jmin (
        left.getWidth(), (int)std::ceil (nameLabel.getFont().getStringWidthFloat (nameLabel.getText())) + 2);
    nameLabel.setBounds (left.getX(), labelY, nameWidth, 18);
    left.removeFromLeft (nameWidth);
    left.removeFromLeft (juce::jmin (6, left.getWidth()));
    reasonLabel.setBounds (left.getX(), labelY, left.getWidth(), 18);
}

void PluginChainComponent::Row::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (LF::field);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (LF::panelOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
    if (!iconArea.isEmpty())
        SlotIcons::draw (g, owner.chain.getPluginIcon (slot), iconArea,
                         LF::textPrimary.withMultipliedAlpha (nameLabel.getAlpha()));
}

void PluginChainComponent::Row::mouseDown (const juce::MouseEvent& e)
{
    if (PopupClick::is (e.mods))
        owner.showPluginMenu (slot);
}

void PluginChainComponent::Row::updatePresetName()
{
    auto& chain = owner.chain;
    const auto reason = chain.getMissingReason (slot);
    if (reason == loadingReason)
    {
        reasonLabel.setText ({}, juce::dontSendNotification);
    }
    else if (chain.isMissing (slot))
    {
        reasonLabel.setColour (juce::Label::textColourId, LF::statusWarn);
        reasonLabel.setText ("- " + reason, juce::dontSendNotification);
        reasonLabel.setVisible (true);
    }
    else
    {
        reasonLabel.setText ({}, juce::dontSendNotification);
        reasonLabel.setVisible (false);
    }
}

void PluginChainComponent::Row::updateBypassUi()
{
    auto& chain = owner.chain;
    const auto bypassed = chain.isBypassed (slot);
    // Toggle state, alpha, enablement and visibility each repaint by themselves when they change.
    powerButton.setToggleState (!bypassed, juce::dontSendNotification);
    powerButton.setTooltip (bypassed ? "Bypassed" : "On");

    // A loading slot keeps its buttons in view but disabled, and its name is dimmed only if
    // bypassed. A missing one loses both buttons and has its name dimmed to 0.4, while the reason
    // stays at full strength.
    const auto loading = chain.getMissingReason (slot) == loadingReason;
    const auto placeholder = chain.isMissing (slot) && !loading;
    const auto alpha = (bypassed || placeholder) ? 0.4f : 1.0f;
    // The icon is painted with the name's alpha.
    if ((nameLabel.getAlpha() < 1.0f) != (alpha < 1.0f))
        repaint (iconArea.expanded (1.0f).getSmallestIntegerContainer());
    nameLabel.setAlpha (alpha);
    reasonLabel.setAlpha (placeholder ? 1.0f : alpha);

    const auto usable = !loading && !placeholder;
    powerButton.setEnabled (usable);
    editButton.setEnabled (usable);
    powerButton.setVisible (!placeholder);
    editButton.setVisible (!placeholder);
}

bool PluginChainComponent::Row::updateSceneUi()
{
    auto& chain = owner.chain;
    const auto active = owner.getActiveScene ? owner.getActiveScene() : 0;
    // Letters need at least two slots in the chain, the panel's switch on, and an owner that has
    // set hasDistinctScenes and isSceneShown. sceneDiffersForSlot only narrows the choice further;
    // when it is not set, it holds no letter back.
    const auto slotScenes = owner.sceneLettersVisible && chain.getNumPlugins() >= 2 &&
                            owner.hasDistinctScenes && owner.hasDistinctScenes (slot);
    static const char* defaults[] = {"A", "B", "C", "D"};

    bool changed = false;
    for (int scene = 0; scene < 4; ++scene)
    {
        auto& letter = letters[scene];
        const auto visible = owner.isSceneShown && slotScenes && owner.isSceneShown (scene) &&
                             (!owner.sceneDiffersForSlot || owner.sceneDiffersForSlot (slot, scene));
        // Only visibility counts as a change: letters have a fixed width, so a new text or active
        // flag needs no layout.
        if (letter.isVisible() != visible)
        {
            letter.setVisible (visible);
            changed = true;
        }
        // The button repaints itself for a new text; the look reads the active flag when it paints.
        if (letter.getProperties().set (PropertyKeys::sceneActive, scene == active))
            letter.repaint();
        if (owner.sceneNameFor)
        {
            auto text = owner.sceneNameFor (scene).trim();
            if (text.isEmpty())
                text = defaults[scene];
            letter.setButtonText (text);
            letter.setTooltip (text + " has its own settings for this plugin, different from the first scene "
                                      "(click to switch to it)");
        }
    }
    // Runs on each call, so the timer also follows bypass and loading state through this method.
    updateBypassUi();
    return changed;
}
