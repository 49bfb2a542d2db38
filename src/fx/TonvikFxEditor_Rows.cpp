/*
 * Builds the draggable list of plug-in rows and turns clicks and drags on it into processor calls.
 * rebuildRows makes one SlotRow per slot and layoutChain stacks them in steps of rowHeight. A row
 * copies its slot's state in update() and paints from those copies, so a change in the processor
 * shows after the next update(). A drag runs from the row's mouse handlers into rowDragged, which
 * moves the component and the drop marker without touching the processor. The order changes in
 * rowDropped, through moveSlot.
 */
#include "fx/TonvikFxEditor.h"

#include "look/ControlIcons.h"
#include "look/PopupClick.h"

using LF = TonvikFxLookAndFeel;

namespace
{
constexpr int rowHeight = TonvikFxEditor::rowHeight;
constexpr int dragThreshold = 5;

// The look and feel paints the box, and a centred 18 px icon takes the place of a TextButton's
// text. When disabled, the icon goes to dimText and no longer reacts to the pointer.
class EditPedalButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        getLookAndFeel().drawButtonBackground (g, *this, findColour (buttonColourId), over, down);
        const auto colour = isEnabled() ? juce::Colour (LF::text).withAlpha (over ? 1.0f : 0.85f)
                                        : juce::Colour (LF::dimText);
        g.setColour (colour);
        ControlIcons::draw (g, ControlIcons::Kind::editPlugin,
                            getLocalBounds().toFloat().withSizeKeepingCentre (18.0f, 18.0f));
    }
};

// Text without a box, coloured by scene index and not by label. The active scene is drawn at full
// strength, a hovered one at 0.7 and the rest at 0.4. Labels of two or more characters get a
// slightly smaller font.
class SceneLetter : public juce::Button
{
public:
    explicit SceneLetter (int scene) : juce::Button ("Scene"), sceneIndex (scene) {}

    void paintButton (juce::Graphics& g, bool over, bool) override
    {
        const auto text = getButtonText();
        g.setFont (LF::uiFont (text.length() < 2 ? 11.0f : 10.0f, true));
        g.setColour (LF::sceneColour (sceneIndex).withAlpha (getToggleState() ? 1.0f : over ? 0.7f : 0.4f));
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    }

    const int sceneIndex;
};

// The row slot whose band holds the middle of a row whose top is at top.
int targetSlot (int top, int rows)
{
    // Adding half a row rounds to the nearest slot: if rowHeight were 40, a top of 59 would give
    // 79 / 40 = 1 and a top of 60 would give 2. The inner jmax keeps the upper limit from falling
    // below the lower one when there are no rows.
    return juce::jlimit (0, juce::jmax (0, rows - 1), (top + rowHeight / 2) / rowHeight);
}
} // namespace

void TonvikFxEditor::rebuildRows()
{
    // A row gets its slot index in its constructor, so the list is emptied and numbered again from
    // 0.
    rows.clear();
    for (int j = 0; j < processor.getNumSlots(); ++j)
        chainList.addAndMakeVisible (rows.add (new SlotRow (*this, j)));
    // The width is 0 until the editor is first given a size, and no resize is made before then.
    if (getWidth() > 0 && getHeight() != preferredHeight())
        setSize (editorWidth, preferredHeight());
    // Needed even after the resize above, which is skipped when the height already fits; new rows
    // have no bounds until this runs.
    layoutChain();
    repaint();
}

void TonvikFxEditor::layoutChain()
{
    // The extra rowHeight makes room for the add button, which starts 4 px below the last row. It
    // keeps the button inside the scrolled area.
    chainList.setSize (chainViewport.getMaximumVisibleWidth(), rows.size() * rowHeight + rowHeight);
    const auto width = chainList.getWidth();
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, i * rowHeight, width, rowHeight);
    addPluginButton.setBounds (0, rows.size() * rowHeight + 4, width, 32);
}

void TonvikFxEditor::rowDragged (int index, int deltaY)
{
    auto* row = rows[index];
    if (row == nullptr)
        return;
    const auto n = rows.size();
    // deltaY is the whole distance since the press, so the position is worked out from the stored
    // start each time and no error builds up between events.
    auto top = dragStartY + deltaY;
    // Keeps the row between the first and last slot positions. With 4 rows, the largest top is 3 *
    // rowHeight.
    top = top < 0 ? 0 : juce::jmin (top, (n - 1) * rowHeight);
    row->setTopLeftPosition (0, top);

    const auto t = targetSlot (top, n);
    // A row moved down lands below row t, so the marker goes to that row's bottom edge; moved up,
    // it goes to the top edge. For index 1, t = 3 gives 4 * rowHeight and t = 0 gives 0. Its own
    // slot gives -1, which hides the marker.
    const auto line = t == index ? -1 : t > index ? (t + 1) * rowHeight : t * rowHeight;
    if (line != chainList.dropIndicatorY)
    {
        chainList.dropIndicatorY = line;
        chainList.repaint();
    }
}

void TonvikFxEditor::rowDropped (int index)
{
    auto* row = rows[index];
    if (row == nullptr)
        return;
    chainList.dropIndicatorY = -1;
    chainList.repaint();
    // Uses the position left by the last rowDragged call, so the drop agrees with the marker that
    // was showing.
    const auto t = targetSlot (row->getY(), rows.size());
    // In an unchanged slot the row may still sit off the grid, and layoutChain snaps it back
    // without calling the processor.
    if (t == index)
        layoutChain();
    else
        processor.moveSlot (index, t);
}

void TonvikFxEditor::ChainList::paintOverChildren (juce::Graphics& g)
{
    if (dropIndicatorY < 0)
        return;
    // Centres the 22 px pill on the line, then keeps it inside the list: a line at 0 would start
    // it at -11, so it is drawn at 0.
    const auto y = juce::jlimit (0, juce::jmax (0, getHeight() - 22), dropIndicatorY - 11);
    const juce::Rectangle<float> pill ((float)getWidth() / 2.0f - 84.0f, (float)y, 168.0f, 22.0f);
    g.setColour (juce::Colour (LF::accent));
    g.fillRoundedRectangle (pill, 6.0f);
    g.setColour (juce::Colour (LF::text));
    g.setFont (LF::uiFont (11.0f, true));
    g.drawText ("MOVE PLUGIN HERE", pill.toNearestInt(), juce::Justification::centred, false);
}

TonvikFxEditor::PowerButton::PowerButton() : juce::Button ("Power")
{
    // The toggle state mirrors the slot and is set in SlotRow::update(). A click asks the
    // processor for the change and must not flip the button by itself.
    setClickingTogglesState (false);
}

void TonvikFxEditor::PowerButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    const auto fill = down   ? juce::Colour (LF::field).brighter (0.06f)
                      : over ? juce::Colour (LF::field).brighter (0.03f)
                             : juce::Colour (LF::field);
    g.setColour (fill);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colour (LF::outline));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    const auto on = getToggleState();
    auto colour = on ? juce::Colour (LF::accent) : juce::Colour (LF::dimText);
    // The disabled colour is tested first, so it wins over the on, hover and pressed colours.
    if (!isEnabled())
        colour = juce::Colour (LF::dimText).withAlpha (0.5f);
    else if (down)
        colour = on ? juce::Colour (LF::accent).brighter (0.12f) : juce::Colour (LF::text).withAlpha (0.7f);
    else if (over && !on)
        colour = juce::Colour (LF::text).withAlpha (0.7f);

    const auto box = r.reduced (6.0f);
    // Every measure scales with the shorter side. The 30 x 26 button set in SlotRow::resized()
    // leaves a 17 x 13 box, so size is 13 and radius 4.68; the stroke would be 1.17 and is raised
    // to 1.2.
    const auto size = juce::jmin (box.getWidth(), box.getHeight());
    const auto cx = box.getCentreX();
    const auto cy = box.getCentreY() + size * 0.03f;
    const auto radius = size * 0.36f;
    const auto stroke = juce::jmax (size * 0.09f, 1.2f);
    juce::Path symbol;
    // JUCE measures arc angles clockwise from the top, so 28 to 332 degrees leaves a 56 degree gap
    // there for the stem.
    symbol.addCentredArc (cx, cy, radius, radius, 0.0f, juce::degreesToRadians (28.0f),
                          juce::degreesToRadians (332.0f), true);
    symbol.startNewSubPath (cx, cy - radius - 0.55f * stroke);
    symbol.lineTo (cx, cy);
    g.setColour (colour);
    g.strokePath (symbol,
                  juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

TonvikFxEditor::SlotRow::SlotRow (TonvikFxEditor& owner, int slotIndex)
    : editor (owner), processor (owner.processor), index (slotIndex), editButton (new EditPedalButton())
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (*editButton);
    // The letters are added hidden, and update() decides which ones show.
    for (int i = 0; i < 4; ++i)
    {
        auto* letter = sceneLetters.add (new SceneLetter (i));
        addChildComponent (letter);
        letter->onClick = [this, i] { processor.switchScene (i); };
    }
    // Reads bypassed at the time of the click, so the request is the opposite of what the row
    // currently shows.
    powerButton.onClick = [this] { processor.setSlotBypassed (index, !bypassed); };
    // A failure shows in the processor's status line.
    editButton->onClick = [this] { processor.showSlotEditor (index); };
    // Must come last, because update() uses the four letters and both buttons.
    update();
}

TonvikFxEditor::SlotRow::~SlotRow() = default;

void TonvikFxEditor::SlotRow::update()
{
    const auto info = processor.getSlotInfo (index);
    name = info.name;
    pluginName = info.pluginName;
    badge = info.badge;
    detail = info.detail;
    bypassed = info.bypassed;
    loaded = info.loaded;

    // On means not bypassed. dontSendNotification keeps this refresh from being reported as a
    // user's change.
    powerButton.setToggleState (!bypassed, juce::dontSendNotification);
    powerButton.setEnabled (badge.isEmpty());
    powerButton.setTooltip ("Switch " + name + (bypassed ? " on" : " off"));
    editButton->setEnabled (loaded);
    editButton->setTooltip (loaded ? "Edit: open " + pluginName + "'s own window" : detail);
    setTooltip (detail.isNotEmpty() ? detail : juce::String ("Drag to change the order"));

    const auto show = processor.slotShowsSceneLetters (index);
    bool visibilityChanged = false;
    for (int i = 0; i < 4; ++i)
    {
        auto* letter = sceneLetters[i];
        const auto visible = show && processor.sceneIsNamed (i);
        // Compared before setVisible, which would otherwise hide the difference.
        visibilityChanged = visibilityChanged || letter->isVisible() != visible;
        letter->setVisible (visible);
        const auto label = processor.getSceneLabel (i);
        letter->setButtonText (label);
        letter->setToggleState (i == processor.getActiveScene(), juce::dontSendNotification);
        letter->setTooltip ("Scene " + label + ": this plugin has its own settings here");
    }
    // resized() gives space to visible letters alone, so the text area changes whenever one
    // appears or goes.
    if (visibilityChanged)
        resized();
    repaint();
}

void TonvikFxEditor::SlotRow::resized()
{
    // Space is taken from both ends and the text gets the rest. In a row 400 px wide with two
    // letters showing, 392 remain after the margins, 368 after the grip, 294 after the buttons and
    // 234 for the text.
    auto area = getLocalBounds().reduced (4, 2);
    gripArea = area.removeFromLeft (14);
    area.removeFromLeft (10);
    editButton->setBounds (area.removeFromRight (30).withSizeKeepingCentre (30, 26));
    area.removeFromRight (6);
    powerButton.setBounds (area.removeFromRight (30).withSizeKeepingCentre (30, 26));
    area.removeFromRight (8);
    // Runs backwards because space is cut from the right, which leaves the letters in scene order
    // from left to right.
    for (int i = 3; i >= 0; --i)
        if (sceneLetters[i]->isVisible())
            sceneLetters[i]->setBounds (area.removeFromRight (30));
    textArea = area;
}

void TonvikFxEditor::SlotRow::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (0.0f, 2.0f);
    g.setColour (dragging ? juce::Colour (LF::field).brighter (0.06f) : juce::Colour (LF::field));
    g.fillRoundedRectangle (card, 6.0f);
    // Dragging takes priority over a badge for the outline colour.
    g.setColour (dragging             ? juce::Colour (LF::accent)
                 : badge.isNotEmpty() ? juce::Colour (LF::warning).withAlpha (0.45f)
                                      : juce::Colour (LF::outline));
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);

    g.setColour (juce::Colour (LF::dimText));
    const auto centre = gripArea.getCentre().toFloat();
    for (const auto dx : {-2.5f, 2.5f})
        for (const auto dy : {-5.0f, 0.0f, 5.0f})
            g.fillEllipse (centre.x + dx - 1.5f, centre.y + dy - 1.5f, 3.0f, 3.0f);

    juce::String badgeLine;
    if (badge.isNotEmpty())
    {
        badgeLine = badge.toUpperCase();
        // The badge is compared by its exact text, before upper-casing. The plug-in name is added
        // when it differs from the row's name.
        if (badge == "Missing Plugin" && pluginName != name)
            badgeLine << "  " << pluginName;
    }

    g.setColour (juce::Colour (LF::text).withAlpha (bypassed || badge.isNotEmpty() ? 0.55f : 1.0f));
    g.setFont (LF::uiFont (13.5f, true));
    if (badgeLine.isEmpty())
    {
        g.drawFittedText (name, textArea, juce::Justification::centredLeft, 1);
        return;
    }
    auto text = textArea;
    // The height comes from textArea because removeFromTop shrinks text. At a height of 40, the
    // name gets 22 px and the badge the remaining 18, each aligned towards the line between them.
    g.drawFittedText (name, text.removeFromTop (juce::roundToInt (textArea.getHeight() * 0.55f)),
                      juce::Justification::bottomLeft, 1);
    g.setColour (juce::Colour (LF::warning));
    g.setFont (LF::displayFont (9.5f, true));
    g.drawFittedText (badgeLine, text, juce::Justification::topLeft, 1);
}

void TonvikFxEditor::SlotRow::mouseDown (const juce::MouseEvent& event)
{
    if (PopupClick::is (event.mods))
        editor.showSlotMenu (index);
}

void TonvikFxEditor::SlotRow::mouseDrag (const juce::MouseEvent& event)
{
    if (PopupClick::is (event.mods))
        return;
    // The threshold applies until the drag starts; after that the row follows the pointer even
    // back to its start.
    if (!dragging)
    {
        if (event.getDistanceFromDragStart() < dragThreshold)
            return;
        dragging = true;
        // Stored before the first rowDragged call, which measures from it. toFront then lifts the
        // row above its neighbours without taking keyboard focus.
        editor.dragStartY = getY();
        toFront (false);
    }
    editor.rowDragged (index, event.getDistanceFromDragStartY());
}

void TonvikFxEditor::SlotRow::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    // Cleared before the drop, so no member of the row is used after the order may have changed.
    dragging = false;
    editor.rowDropped (index);
}
