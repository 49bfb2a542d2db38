// The sessions sidebar's size: its scale, the corner grip that changes it, and the extra height
// that an open LOOPS tree may ask of the window.
#include "jam_window/RiffRecorderComponent.h"

#include "jam/JamUiPreferences.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/WindowScaleGrip.h"

namespace
{
constexpr float minScale = 0.85f, maxScale = 1.5f;
constexpr int loopRowHeight = 30;

// The product of the horizontal scale factors from this component up to the desktop, so that the
// grip keeps about the same size on screen whatever the window's own scale.
float totalScale (const juce::Component& component)
{
    float scale = 1.0f;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        const auto t = c->getTransform();
        scale *= juce::jmax (0.01f, std::hypot (t.mat00, t.mat10));
    }
    return scale;
}
} // namespace

int RiffRecorderComponent::sidebarWidth() const
{
    if (sidebar == nullptr)
        return 0;
    if (sidebar->isCollapsed())
        return sidebar->getSidebarWidth();
    return juce::roundToInt ((float)sidebar->getSidebarWidth() * sidebarScale);
}

juce::Rectangle<int> RiffRecorderComponent::sidebarPanelBounds() const
{
    if (sidebar == nullptr)
        return {};
    return {0, 0, sidebarWidth(), juce::jmax (getHeight(), 1)};
}

void RiffRecorderComponent::layoutSidebar()
{
    if (sidebarResizer == nullptr) // still being built
        return;
    if (sidebar == nullptr)
    {
        sidebarResizer->setBounds ({});
        sidebarResizer->setVisible (false);
        return;
    }
    // The sidebar is laid out in its own units and drawn scaled, so every control grows with it.
    const auto scale = sidebar->isCollapsed() ? 1.0f : sidebarScale;
    sidebar->setTransform ({});
    sidebar->setBounds (0, 0, sidebar->getSidebarWidth(),
                        juce::jmax (1, juce::roundToInt ((float)getHeight() / scale)));
    sidebar->setTransform (juce::AffineTransform::scale (scale));

    const auto panel = sidebarPanelBounds();
    const auto side = juce::jmax (16, juce::roundToInt (28.0f / totalScale (*this)));
    sidebarResizer->setBounds (panel.getRight() - side, panel.getBottom() - side, side, side);
    sidebarResizer->setVisible (!sidebar->isCollapsed());
    sidebarResizer->toFront (false);
}

void RiffRecorderComponent::setSidebarScale (float scale)
{
    // Never wider than the window leaves room for beside the jam's own controls.
    const auto upper =
        juce::jlimit (minScale, maxScale, (float)(juce::jmax (getWidth(), 601) - 600) / 224.0f);
    const auto next = scale < minScale ? minScale : juce::jmin (scale, upper);
    if (next == sidebarScale)
        return;
    sidebarScale = next;
    sidebarScaleChanged();
}

void RiffRecorderComponent::sidebarScaleChanged()
{
    resized();
    repaint();
    if (onPreferredSizeChanged)
        onPreferredSizeChanged();
}

//==============================================================================
int RiffRecorderComponent::loopTreeContentHeight() const
{
    return sidebar != nullptr ? sidebar->loops.tree.getNumRowsInTree() * loopRowHeight : 0;
}

int RiffRecorderComponent::extraHeightForLoops() const
{
    if (sidebar == nullptr || sidebar->isCollapsed() || !sidebar->showsLoops())
        return 0;
    return juce::jmax (0, loopTreeContentHeight() - sidebarLoopsViewportHeight (getPreferredContentHeight()));
}

bool RiffRecorderComponent::allowsVerticalWorkspaceGrow() const
{
    return extraHeightForLoops() > 0;
}

//==============================================================================
RiffRecorderComponent::SidebarResizer::SidebarResizer (RiffRecorderComponent& ownerToUse) : owner (ownerToUse)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setTitle ("Resize the sessions sidebar");
    setTooltip ("Drag to resize the sessions sidebar (double-click for the normal size)");
}

void RiffRecorderComponent::SidebarResizer::paint (juce::Graphics& g)
{
    const auto lit = hovered || dragging;
    if (dynamic_cast<CorvaleLookAndFeel*> (&getLookAndFeel()) != nullptr)
        CorvaleLookAndFeel::drawWindowScaleHandle (g, getLocalBounds().toFloat(), lit, dragging);
    else
        getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), lit, dragging);
}

void RiffRecorderComponent::SidebarResizer::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RiffRecorderComponent::SidebarResizer::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void RiffRecorderComponent::SidebarResizer::mouseDown (const juce::MouseEvent&)
{
    dragStartScale = owner.sidebarScale;
    dragging = true;
    repaint();
}

void RiffRecorderComponent::SidebarResizer::mouseDrag (const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    // The offset is measured on screen, so the grip moving with the sidebar does not feed back.
    owner.setSidebarScale (
        WindowScaleGrip::sidebarFactorAfterDrag (dragStartScale, event.getOffsetFromDragStart()));
}

void RiffRecorderComponent::SidebarResizer::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    dragging = false;
    JamUiPreferences::saveSidebarScale (owner.sidebarScale);
    repaint();
}

void RiffRecorderComponent::SidebarResizer::mouseDoubleClick (const juce::MouseEvent&)
{
    dragging = false;
    owner.sidebarScale = 1.0f;
    JamUiPreferences::saveSidebarScale (1.0f);
    owner.sidebarScaleChanged();
    repaint();
}
