/*
 * Lets plug-ins be reordered by dragging: a row's handle starts a drag that carries its slot
 * number, and the chain component, as the drop target, turns the pointer's y into a gap between
 * rows. dragInsertIndex holds that gap, or -1 for none, and the marker is painted from it. A drop
 * turns the gap into a final slot and hands it to movePlugin, which changes the chain, calls the
 * listener and rebuilds the rows.
 */
#include "chain/PluginChainComponent.h"

#include "engine/rig/PluginChain.h"
#include "look/CorvaleLookAndFeel.h"

using LF = CorvaleLookAndFeel;

void PluginChainComponent::DragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || e.getDistanceFromDragStart() < 4)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // The picture leaves out the buttons and letters, which do not move with the name, and a
    // margin before them.
    const auto trailing = row.trailingWidth() + 86;
    // jmin keeps the width from going negative: a 400 wide row with 186 trailing leaves 214, a 150
    // wide one leaves 0.
    const auto width = row.getWidth() - juce::jmin (row.getWidth(), trailing);
    auto snapshot = row.createComponentSnapshot (row.getLocalBounds().withWidth (width), true, 1.0f);
    const auto grab = e.getEventRelativeTo (&row).getPosition();
    container->startDragging (slot, &row, juce::ScaledImage (snapshot, 1.0), false, &grab, &e.source);
}

bool PluginChainComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // The handle sends its slot as an int and itemDropped casts it back, so other kinds of
    // description are refused.
    return details.description.isInt();
}

void PluginChainComponent::itemDragEnter (const SourceDetails& details)
{
    updateDragInsertFromY (details.localPosition.y);
}

void PluginChainComponent::itemDragMove (const SourceDetails& details)
{
    updateDragInsertFromY (details.localPosition.y);
}

void PluginChainComponent::itemDragExit (const SourceDetails&)
{
    setDragInsertIndex (-1);
}

void PluginChainComponent::itemDropped (const SourceDetails& details)
{
    auto target = insertIndexAtY (details.localPosition.y);
    // Over a row's undecided middle the result is -2, so the gap last marked is used. It has to be
    // read before finishDrop clears it.
    if (target < 0)
        target = dragInsertIndex;
    finishDrop ((int)details.description, target);
}

void PluginChainComponent::setDragInsertIndex (int index)
{
    if (rows.size() < 2)
        index = -1;
    if (index == dragInsertIndex)
        return;
    dragInsertIndex = index;
    repaint();
}

// Returns a gap from 0 to n, -1 with fewer than two rows, or -2 to keep the current marker. For a
// row at top 100 with height 60, edge is 20: y up to 120 gives i, and 140 down to the next row's
// top gives i + 1. In between the marker stays put, or the midpoint 130 decides if there is none
// yet.
int PluginChainComponent::insertIndexAtY (int y) const
{
    const auto n = (int)rows.size();
    if (n < 2)
        return -1;
    if (y < rows.front()->getY())
        return 0;
    for (int i = 0; i < n; ++i)
    {
        const auto top = rows[(size_t)i]->getY();
        const auto h = rows[(size_t)i]->getHeight();
        const auto edge = juce::jmax (1, h / 3);
        const auto nextTop = i + 1 < n ? rows[(size_t)i + 1]->getY() : addButton.getY();
        if (y <= top + edge)
            return i;
        if (y >= top + h - edge && y <= nextTop)
            return i + 1;
        if (y < top + h - edge)
        {
            if (dragInsertIndex < 0)
                return y < (2 * top + h) / 2 ? i : i + 1;
            return -2;
        }
    }
    return n;
}

void PluginChainComponent::updateDragInsertFromY (int y)
{
    const auto index = insertIndexAtY (y);
    if (index != -2)
        setDragInsertIndex (index);
}

void PluginChainComponent::finishDrop (int from, int insertIndex)
{
    setDragInsertIndex (-1);
    if (insertIndex < 0)
        return;
    // The gap was counted with the dragged row still in place: from 1 to gap 3 means slot 2, from
    // 3 to gap 1 means slot 1.
    movePlugin (from, from < insertIndex ? insertIndex - 1 : insertIndex);
}

void PluginChainComponent::movePlugin (int from, int to)
{
    if (to == from || !juce::isPositiveAndBelow (from, chain.getNumPlugins()))
        return;
    // The instrument stays first.
    if (chain.isInstrumentChain() && (from == 0 || to == 0))
        return;
    chain.movePlugin (from, to);
    if (onPluginMoved)
        onPluginMoved (from, to);
    rebuildRows();
    chainChanged();
}

void PluginChainComponent::paintOverChildren (juce::Graphics& g)
{
    const auto n = (int)rows.size();
    if (n < 2 || dragInsertIndex < 0)
        return;

    int y;
    if (dragInsertIndex == 0)
        y = juce::jmax (0, rows.front()->getY()) / 2;
    else if (dragInsertIndex < n)
        y = (rows[(size_t)dragInsertIndex - 1]->getBottom() + rows[(size_t)dragInsertIndex]->getY()) / 2;
    else
        y = (rows.back()->getBottom() + addButton.getY()) / 2;

    juce::Rectangle<int> pill (getWidth() / 2 - 84, y - 11, 168, 22);
    // Keeps the pill inside the component: at height 300, y = 295 would start it at 284, so it
    // moves up to 278.
    pill.setY (juce::jmax (0, juce::jmin (pill.getY(), getHeight() - pill.getHeight())));
    g.setColour (LF::accent);
    g.fillRoundedRectangle (pill.toFloat(), 6.0f);
    g.setColour (LF::textPrimary);
    g.setFont (LF::uiFont (11.0f, juce::Font::bold));
    g.drawText ("MOVE PLUGIN HERE", pill, juce::Justification::centred, false);
}
