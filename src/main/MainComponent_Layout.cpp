// Layout, painting and the 30 Hz timer of the main window's content.
#include "main/MainComponent.h"

#include "main/AppModes.h"

#include "core/Log.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/WindowFocus.h"
#include "look/XEventWake.h"

namespace
{
constexpr int margin = 16;
constexpr int cardGap = 12;
// With these heights the knobs and logo get the same 116 pixels in both views. Full: 218 less the
// 64 strip, 10 below it, 12 above it and 16 at the top. Mini: 148 less 16 at the top and bottom.
constexpr int fullHeaderHeight = 218;
constexpr int miniHeaderHeight = 148;
constexpr int inset = 16;
constexpr int knobSize = 77;
constexpr int meterWidth = 14;
constexpr int meterHeight = 69;
constexpr int columnWidth = 126;

// A hidden card has empty bounds, so callers can pass every card without testing what is shown.
void paintCard (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (card.isEmpty())
        return;
    g.setColour (CorvaleLookAndFeel::panel);
    g.fillRoundedRectangle (card.toFloat(), 10.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (
        card.toFloat()
            .translated (0.5f, 0.5f)
            .withSizeKeepingCentre ((float)card.getWidth() - 1.0f, (float)card.getHeight() - 1.0f),
        10.0f, 1.0f);
}

// Width and height stop at zero where a plain inset would go negative. An area 20 wide reduced by
// 16 gets width 0, though its left edge still moves in by 16.
juce::Rectangle<int> reducedNonNegative (juce::Rectangle<int> area, int by)
{
    return {area.getX() + by, area.getY() + by, juce::jmax (0, area.getWidth() - 2 * by),
            juce::jmax (0, area.getHeight() - 2 * by)};
}
} // namespace

int MainComponent::getTunerPanelHeight() const
{
    // The 32 is the inset of 16 above and below the content, as placeTool applies it in resized().
    return tunerVisible ? tunerPanel.getPreferredContentHeight() + 32 : 0;
}

int MainComponent::getRecorderPanelHeight() const
{
    return recorderVisible ? recorderPanel.getPreferredContentHeight() + 32 : 0;
}

int MainComponent::getMetronomePanelHeight() const
{
    return metronomeShown ? metronomePanel.getPreferredContentHeight() + 32 : 0;
}

// The height is 96 unless a setlist is open and expanded, then 106 plus 30 per song. Four songs
// give 226. An empty or missing setlist still gets one row, so 136.
int MainComponent::getPresetsPanelHeight() const
{
    if (!(setlistMode && setlistExpanded))
        return 96;
    const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
    const auto songs = setlist != nullptr ? setlist->songs.size() : 0;
    return 106 + 30 * juce::jmax (1, songs);
}

// Zero means that there is no practice card, and the callers then leave out its gap too.
int MainComponent::getPracticePanelHeight() const
{
    return appModes != nullptr ? appModes->expectedCompactHeight() : 0;
}

int MainComponent::getModulesPanelHeight() const
{
    const auto& panel = rigView == RigView::keys ? keysChainPanel : guitarChainPanel;
    // The 60 is what resized() puts around the panel: 16 above, a row of 30, a gap of 8 and 6
    // below. Without the keys rig the row is 26, which gives 56.
    return panel.getPreferredHeight() + (keysRigEnabled ? 60 : 56);
}

// Adds up the same stack that resized() lays out, so a change of a margin, gap or card height
// there must be made here too. If this sum is too small, the chain card does not get its full
// height.
int MainComponent::getPreferredContentHeight() const
{
    const bool expandedSetlist = setlistMode && setlistExpanded;
    int songs = 1;
    if (const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex))
        songs = juce::jmax (1, setlist->songs.size());
    // Mini view has no tool or chain card: margin 16, header 148, gap 12, preset card 96 and
    // margin 16 make 288. The expanded card starts at 106, hence 298 plus the songs.
    if (miniView)
        return expandedSetlist ? 298 + 30 * songs : 288;

    // The 376 holds both margins, the header of 218, two gaps, the preset card of 96 and 6 of the
    // chain card's 60 or 56. The other 54 or 50 are added with the panel.
    int height = expandedSetlist ? 386 + 30 * songs : 376;
    const auto& panel = rigView == RigView::keys ? keysChainPanel : guitarChainPanel;
    height += panel.getPreferredHeight() + (keysRigEnabled ? 54 : 50);
    height += getPracticePanelHeight() > 0 ? getPracticePanelHeight() + 12 : 0;
    // Each tool adds its content, 32 for the insets and a gap of 12, so 44.
    if (tunerVisible)
        height += tunerPanel.getPreferredContentHeight() + 44;
    if (recorderVisible)
        height += recorderPanel.getPreferredContentHeight() + 44;
    if (metronomeShown)
        height += metronomePanel.getPreferredContentHeight() + 44;
    return height;
}

void MainComponent::fitToChainContent()
{
    // setSize below leads into resized(), which can call this method again. The flag stops that
    // loop and also tells resized() to accept the height it is given.
    if (fitting)
        return;
    const juce::ScopedValueSetter<bool> guard (fitting, true);
    auto height = getPreferredContentHeight();
    // Limits the height by the usable screen area: 1080 pixels allow (1080 - 48) / 0.75 = 1376.
    // With a taller chain, its viewport has to scroll.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        height = juce::jmin (height, juce::roundToInt ((display->userArea.getHeight() - 48) / 0.75));
    height = juce::jmax (1, height);
    if (shell.setBaseSize)
        shell.setBaseSize (contentWidth, height);
    // JUCE does not call resized() when the size stays the same, yet the cards inside may have
    // changed, so the layout is then run directly.
    if (getWidth() == contentWidth && getHeight() == height)
        resized();
    else
        setSize (contentWidth, height);
}

void MainComponent::parentHierarchyChanged()
{
    // Without a parent the top-level component is this one itself, which is no window to register
    // as home.
    if (auto* top = getTopLevelComponent(); top != this)
        WindowFocus::setHome (top);
    fitToChainContent();
}

// Stacks the cards from top to bottom with y as a running cursor: header, tuner, metronome,
// recorder, presets, practice, then the chain. The header's inside follows, and the chain card's
// controls come last. Every step is clipped to the space left, so a very small window gives empty
// areas and no negative ones.
void MainComponent::resized()
{
    sceneTracker.pauseDirtyRefresh (10);
    const int width = getWidth();
    const int height = getHeight();
    headerBounds = {
        margin, margin, width - 2 * margin,
        juce::jmax (0, juce::jmin (height - 2 * margin, miniView ? miniHeaderHeight : fullHeaderHeight))};
    int y = headerBounds.getBottom();
    auto spaceLeft = [&] { return juce::jmax (0, height - margin - y); };
    y += juce::jmin (cardGap, spaceLeft());

    // Gives out the next card and moves the cursor past it and its gap. In a height of 600 with y
    // at 500, 84 remain above the bottom margin: a card that wants 96 gets 84, and the gap after
    // it shrinks to 0.
    auto takeCard = [&] (int preferred) -> juce::Rectangle<int>
    {
        const auto cardHeight = juce::jmin (preferred, spaceLeft());
        juce::Rectangle<int> card (margin, y, width - 2 * margin, cardHeight);
        y += cardHeight;
        y += juce::jmin (cardGap, spaceLeft());
        return card;
    };

    auto placeTool = [&] (bool shown, PanelPlace& panel, juce::Rectangle<int>& bounds)
    {
        if (shown && !miniView)
        {
            bounds = takeCard (panel.getPreferredContentHeight() + 32);
            panel.setBounds (reducedNonNegative (bounds, inset));
        }
        else
        {
            // Emptying the stored bounds also keeps paint() from drawing a card for a hidden tool.
            bounds = {};
            panel.setBounds ({});
        }
    };
    placeTool (tunerVisible, tunerPanel, tunerCardBounds);
    placeTool (metronomeShown, metronomePanel, metronomeCardBounds);
    placeTool (recorderVisible, recorderPanel, recorderCardBounds);
    presetCardBounds = takeCard (getPresetsPanelHeight());
    practiceCardBounds = {};
    if (const auto practiceHeight = getPracticePanelHeight(); practiceHeight > 0)
        practiceCardBounds = takeCard (practiceHeight);
    // Called with an empty area as well, so the practice view hears when its card has gone.
    if (appModes != nullptr)
        appModes->placeCompactPractice (practiceCardBounds);

    if (miniView)
        chainCardBounds = {};
    else
    {
        const auto preferred = getModulesPanelHeight();
        const auto available = juce::jmin (preferred, spaceLeft());
        // A chain card that is too short asks for a new height. That call runs a whole nested
        // layout with fitting set, so this outer pass must stop here or it would overwrite the
        // result with old sizes. The nested pass takes whatever space there is.
        if (available != preferred && !fitting)
        {
            fitToChainContent();
            return;
        }
        chainCardBounds = {margin, y, width - 2 * margin, available};
    }

    // Header inside.
    const auto hx = headerBounds.getX();
    const auto hy = headerBounds.getY();
    const auto hw = headerBounds.getWidth();
    const auto hh = headerBounds.getHeight();
    int areaBottom;
    if (!miniView)
    {
        modeStripBounds = {hx + 10, hy + hh - 10 - 64, hw - 20, 64};
        auto strip = modeStripBounds.reduced (4);
        const auto third = strip.getWidth() / 3;
        playModeButton.setBounds (strip.removeFromLeft (third));
        practiceModeButton.setBounds (strip.removeFromLeft (third));
        // The last button takes what remains, including the pixels lost when the width does not
        // divide by three.
        jamModeButton.setBounds (strip);
        areaBottom = modeStripBounds.getY() - 12;
    }
    else
    {
        modeStripBounds = {};
        for (auto* button : {&playModeButton, &practiceModeButton, &jamModeButton})
            button->setBounds ({});
        areaBottom = hy + hh - 16;
    }
    juce::Rectangle<int> area (hx + 16, hy + 16, hw - 32, juce::jmax (0, areaBottom - (hy + 16)));
    auto inputColumn = area.withWidth (columnWidth);
    auto outputColumn = area.withLeft (area.getRight() - columnWidth);
    auto middle = area.withLeft (inputColumn.getRight() + 8).withRight (outputColumn.getX() - 8);
    const auto band = juce::jmin (20, area.getHeight());
    // The 97 is the knob of 77 and its label of 20, centred in the space under the band.
    const auto knobY = area.getY() + band + (area.getHeight() - band - 97) / 2;

    const bool rightIn = levelMeters[1].isVisible();
    // Two meters take 14 + 3 + 14 = 31, one takes 14. The knob is centred in the rest of the
    // column, so it shifts when the second channel comes or goes.
    const auto inBlock = rightIn ? 31 : meterWidth;
    levelMeters[0].setBounds (inputColumn.getX(), knobY + 4, meterWidth, meterHeight);
    levelMeters[1].setBounds (
        rightIn ? juce::Rectangle<int> (inputColumn.getX() + 17, knobY + 4, meterWidth, meterHeight)
                : juce::Rectangle<int>());
    const auto inKnobArea = inputColumn.withTrimmedLeft (inBlock + 8);
    inputGainKnob.setBounds (inKnobArea.getCentreX() - knobSize / 2, knobY, knobSize, knobSize);
    inputLabel.setBounds (inputGainKnob.getX(), inputGainKnob.getBottom(), knobSize, 20);

    // Mirrors the input side. With a single output, its meter moves to the right edge so that no
    // hole stays where the second one was.
    const bool rightOut = levelMeters[3].isVisible();
    const auto outBlock = rightOut ? 31 : meterWidth;
    const auto meterRight = outputColumn.getRight();
    if (rightOut)
    {
        levelMeters[3].setBounds (meterRight - meterWidth, knobY + 4, meterWidth, meterHeight);
        levelMeters[2].setBounds (meterRight - meterWidth - 3 - meterWidth, knobY + 4, meterWidth,
                                  meterHeight);
    }
    else
    {
        levelMeters[3].setBounds ({});
        levelMeters[2].setBounds (meterRight - meterWidth, knobY + 4, meterWidth, meterHeight);
    }
    const auto outKnobArea = outputColumn.withTrimmedRight (outBlock + 8);
    outputGainKnob.setBounds (outKnobArea.getCentreX() - knobSize / 2, knobY, knobSize, knobSize);
    muteLabelButton.setBounds (outputGainKnob.getX(), outputGainKnob.getBottom(), knobSize, 20);
    muteLedButton.setBounds (meterRight - outBlock, outputGainKnob.getBottom(), outBlock, 20);

    // The 98 is the 66 down to the tool buttons plus their height of 32, so the buttons end level
    // with the knob labels. In a very low header the first value keeps the logo from rising out of
    // the area.
    const auto logoY =
        juce::jmax (area.getY() + juce::jmin (8, area.getHeight()), inputLabel.getBottom() - 98);
    logoLabel.setBounds (middle.getX(), logoY, middle.getWidth(), 56);
    // withTop keeps the bottom edge, so the spectrum covers the logo and 20 pixels above it.
    spectrumView->setBounds (logoLabel.getBounds().withTop (logoY - 20));
    layoutStatusButton();

    // The group of 138 is three buttons of 32, two spaces of 14 and 7 at each end.
    const auto groupX = middle.getCentreX() - 138 / 2;
    const auto toolY = logoY + 66;
    tunerButton.setBounds (groupX + 7, toolY, 32, 32);
    metronomeButton.setBounds (groupX + 53, toolY, 32, 32);
    recorderButton.setBounds (groupX + 99, toolY, 32, 32);

    const auto corner = headerBounds.reduced (8);
    settingsButton.setBounds (corner.getRight() - 26, corner.getY(), 26, 26);
    pinButton.setBounds (settingsButton.getX() - 4 - 26, corner.getY(), 26, 26);
    if (updateButton.isVisible())
    {
        const auto textWidth = CorvaleLookAndFeel::uiFont (12.0f, juce::Font::bold)
                                   .getStringWidth (updateButton.getButtonText()) +
                               12;
        const auto right = pinButton.getX() - 6;
        // The button grows leftwards from the pin but stops 80 pixels right of the header's
        // centre. A longer text is squeezed instead of running over the logo.
        const auto left = juce::jmax (right - textWidth, headerBounds.getCentreX() + 80);
        updateButton.setBounds (left, corner.getY(), juce::jmax (0, right - left), 26);
    }

    presetBar.setSetlistLayout (setlistMode, setlistExpanded);
    presetBar.setBounds (presetCardBounds);
    // setBounds alone does nothing when the card keeps its size, but the setlist layout set just
    // before may be new, so the bar is laid out explicitly.
    presetBar.resized();

    // Chain card inside.
    if (miniView || chainCardBounds.isEmpty())
    {
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &managePluginsButton, &instrumentLevelKnob, &keysMidiButton, &guitarTabButton,
                 &guitarPathButton, &keysTabButton, &keysPathButton, &chainSectionLabel, &guitarChainViewport,
                 &keysChainViewport})
            c->setBounds ({});
        return;
    }
    const auto innerLeft = chainCardBounds.getX() + 16;
    const auto innerWidth = chainCardBounds.getWidth() - 32;
    const auto top = chainCardBounds.getY() + 16;
    // The 22 is the 16 above the row and the 6 below the viewport.
    const auto usable = chainCardBounds.getHeight() - 22;
    const auto rowHeight = juce::jmin (keysRigEnabled ? 30 : 26, usable);
    const auto rowCentre = top + rowHeight / 2;
    managePluginsButton.setBounds (innerLeft + innerWidth - 26, rowCentre - 13, 26, 26);
    const bool keysView = rigView == RigView::keys;
    if (keysView)
    {
        instrumentLevelKnob.setBounds (managePluginsButton.getX() - 8 - 28, rowCentre - 14, 28, 28);
        const auto space = instrumentLevelKnob.getX() - 6 - innerLeft;
        // The 117 is half of the centred tab block of 218 plus a gap of 8. The button gets at most
        // 120 and shrinks to nothing before it reaches the tabs.
        const auto midiWidth = juce::jlimit (0, 120, space - innerWidth / 2 - 117);
        keysMidiButton.setBounds (instrumentLevelKnob.getX() - 6 - midiWidth, rowCentre - 13, midiWidth, 26);
    }
    else
    {
        instrumentLevelKnob.setBounds ({});
        keysMidiButton.setBounds ({});
    }
    if (keysRigEnabled)
    {
        // The block is the guitar tab of 112, a gap of 6 and the keys tab of 100. The path buttons
        // lie inside the right end of their tabs.
        const auto blockX = innerLeft + (innerWidth - 218) / 2;
        guitarTabButton.setBounds (blockX, top, 112, rowHeight);
        guitarPathButton.setBounds (blockX + 91, rowCentre - 9, 18, 18);
        keysTabButton.setBounds (blockX + 118, top, 100, rowHeight);
        keysPathButton.setBounds (blockX + 197, rowCentre - 9, 18, 18);
    }
    chainSectionLabel.setBounds (innerLeft, rowCentre - 9, 120, 18);
    auto& shownViewport = keysView ? keysChainViewport : guitarChainViewport;
    auto& hiddenViewport = keysView ? guitarChainViewport : keysChainViewport;
    auto& shownPanel = keysView ? keysChainPanel : guitarChainPanel;
    const auto viewTop = top + rowHeight + 8;
    const auto left = juce::jmax (0, chainCardBounds.getBottom() - 6 - viewTop);
    shownViewport.setBounds (innerLeft, viewTop, innerWidth,
                             juce::jmin (left, shownPanel.getPreferredHeight()));
    // The viewport needs its bounds first, because its visible width leaves out a scroll bar that
    // may have appeared. The panel keeps its full height and scrolls when the viewport is shorter.
    shownPanel.setSize (shownViewport.getMaximumVisibleWidth() > 0 ? shownViewport.getMaximumVisibleWidth()
                                                                   : innerWidth,
                        shownPanel.getPreferredHeight());
    hiddenViewport.setBounds ({});
}

// Starts right of the window buttons when they lie in the header and ends at the header's centre
// at the latest, with a minimum width of 8. It is separate from resized() so that a move of the
// window buttons need not lay out everything.
void MainComponent::layoutStatusButton()
{
    auto x = headerBounds.getX() + 10;
    if (windowButtonsRight > 0 && windowButtonsRight + 8 > x)
        x = windowButtonsRight + 8;
    const auto y = headerBounds.getY() + 8;
    const auto height = juce::jmin (26, headerBounds.getHeight() - 16);
    const auto textWidth =
        CorvaleLookAndFeel::uiFont (12.0f, juce::Font::bold).getStringWidth (statusButton.getButtonText()) +
        12;
    const auto width = juce::jmax (8, juce::jmin (textWidth, headerBounds.getCentreX() - x));
    statusButton.setBounds (x, y, width, juce::jmax (0, height));
}

// Uses the same top and row height as the status button, so that window buttons centred here line
// up with it.
juce::Point<int> MainComponent::getWindowButtonsLeftCentre() const
{
    return {headerBounds.getX() + 14,
            headerBounds.getY() + 8 + juce::jmin (26, juce::jmax (0, headerBounds.getHeight() - 16)) / 2};
}

void MainComponent::setWindowButtonsRight (int x)
{
    if (x == windowButtonsRight)
        return;
    windowButtonsRight = x;
    layoutStatusButton();
}

bool MainComponent::isWindowSettling() const
{
    return timerWork.isWaiting (windowSettleWait) ||
           (appModes != nullptr && appModes->getDocking().isMainWindowMovePending());
}

void MainComponent::noteWindowInteraction()
{
    timerWork.startWait (windowSettleWait, 8);
    // X11 tells no start of a move: the first report of a new place is taken for it.
    const auto place = getScreenPosition();
    // The first call only records where the window is. Place and rest place are then equal, so it
    // is not taken for a move.
    if (!windowPlaceKnown)
    {
        windowPlaceAtRest = place;
        windowPlaceKnown = true;
    }
    // The docked windows are told once, at the first change of place. The flag stays set until the
    // settling step in scheduleTimerWork clears it.
    if (!nativeInteractionActive && place != windowPlaceAtRest && appModes != nullptr)
    {
        nativeInteractionActive = true;
        appModes->setDockedWindowsNativeInteraction (true);
    }
    syncSideWindowsWithMainWindow();
}

bool MainComponent::isMouseButtonHeld()
{
    // Asks for the state of the buttons right now, as the one from the last mouse event may be out
    // of date.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::background);
    paintCard (g, headerBounds);
    if (playModeButton.isShowing() && !miniView && !modeStripBounds.isEmpty())
    {
        const auto strip = modeStripBounds.toFloat();
        g.setColour (CorvaleLookAndFeel::background);
        g.fillRoundedRectangle (strip, 12.0f);
        g.setColour (CorvaleLookAndFeel::panelOutline);
        const auto play = playModeButton.getToggleState();
        const auto practice = practiceModeButton.getToggleState();
        const auto jam = jamModeButton.getToggleState();
        // A divider is drawn only between two buttons that are both off. With jam on, the line
        // between play and practice shows and the one before jam does not.
        if (!play && !practice)
            g.fillRect ((float)playModeButton.getRight() - 0.5f, strip.getY() + 16.0f, 1.0f,
                        strip.getHeight() - 32.0f);
        if (!practice && !jam)
            g.fillRect ((float)practiceModeButton.getRight() - 0.5f, strip.getY() + 16.0f, 1.0f,
                        strip.getHeight() - 32.0f);
        g.drawRoundedRectangle (strip, 12.0f, 1.0f);
    }
    // Images are drawn with the opacity of the current colour, so it is reset before the logo.
    g.setOpacity (1.0f);
    // The logo gives way while the spectrum view is visible, since both use the same place.
    if (logoImage.isValid() && (spectrumView == nullptr || !spectrumView->isVisible()))
        CorvaleLookAndFeel::drawHeaderLogo (g, logoLabel.getBounds().toFloat(), true);
    paintCard (g, tunerCardBounds);
    paintCard (g, metronomeCardBounds);
    paintCard (g, recorderCardBounds);
    paintCard (g, practiceCardBounds);
    paintCard (g, presetCardBounds);
    if (!miniView)
        paintCard (g, chainCardBounds);
}

// The start-up message must hide the preset bar, which is a child and so paints after paint().
// Drawing here puts the banner on top of it.
void MainComponent::paintOverChildren (juce::Graphics& g)
{
    if (!startupPending || presetCardBounds.isEmpty())
        return;
    const auto banner = presetCardBounds.reduced (3);
    g.setColour (CorvaleLookAndFeel::panel);
    g.fillRoundedRectangle (banner.toFloat(), 8.0f);
    g.setColour (CorvaleLookAndFeel::textPrimary);
    g.setFont (CorvaleLookAndFeel::uiFont (14.0f));
    g.drawFittedText (statusText, banner.getX() + 12, banner.getY() + 2, banner.getWidth() - 24,
                      banner.getHeight() - 4, juce::Justification::centred, 2, 1.0f);
}

void MainComponent::setMiniMode (bool mini)
{
    if (mini == miniView)
        return;
    // The flag changes first, because the panel visibility, the height and the layout below are
    // all worked out from it.
    miniView = mini;
    saveFlag (Flags::miniMode, mini);
    CrashReporter::note (mini ? "Mini mode" : "Full view");
    for (auto* button : {&playModeButton, &practiceModeButton, &jamModeButton})
        button->setVisible (!mini);
    // Only the panels are hidden. The flags for the tools stay as they are, so leaving mini view
    // brings back the same tools.
    tunerPanel.setVisible (tunerVisible && !mini);
    syncTunerActive();
    metronomePanel.setVisible (metronomeShown && !mini);
    recorderPanel.setVisible (recorderVisible && !mini);
    updateRigViewUi();
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&managePluginsButton, &chainSectionLabel})
        c->setVisible (!mini);
    fitToChainContent();
    repaint();
    if (shell.updateMaximiseGlyph)
        shell.updateMaximiseGlyph();
}

// Returns true only when it did switch, so the caller can tell whether the full view was already
// there.
bool MainComponent::leaveMiniModeForTool()
{
    if (!miniView)
        return false;
    setMiniMode (false);
    return true;
}

void MainComponent::timerCallback()
{
    timerWork.tick();
}

// Registers the timer's work once, in an order that matters: each stopWhen guards the steps listed
// after it. Work that must go on during start-up or a save therefore stands above those
// conditions.
void MainComponent::scheduleTimerWork()
{
    auto& work = timerWork;
    // The side windows and the floating bar follow a minimise within a tick. Asking the X server
    // may read waiting events off the connection: the next step has them handled.
    work.every ("window minimisation", 1,
                [this]
                {
                    if (shell.followWindowMinimisation)
                        shell.followWindowMinimisation();
                });
    // Every window of the app shares one X connection: this tick also serves the Jam, Practice
    // and utility windows, with no timer of its own.
    work.every ("unread X events", 1, [] { XEventWake::wakeIfEventsWaiting(); });
    work.every ("release outgoing rigs", 1,
                [this]
                {
                    guitarChain().releaseFinishedOutgoing();
                    keysChain().releaseFinishedOutgoing();
                });
    work.stopWhen ("start-up pending", [this] { return startupPending; });
    work.every ("side-window docking", 1,
                [this]
                {
                    if (appModes == nullptr)
                        return;
                    // The main window's move is finished before those of the two side windows.
                    appModes->getDocking().finishMainWindowMove();
                    appModes->getDocking().finishMove (SideWindowDocking::Which::jam);
                    appModes->getDocking().finishMove (SideWindowDocking::Which::practice);
                });
    work.every ("deferred session write", 1,
                [this]
                {
                    if (presetSession.isSessionWriteDue (juce::Time::getMillisecondCounter()))
                        persistSession();
                });
    work.every ("plug-in crash notices", 1, [this] { showPluginCrashNotices(); });
    work.every ("session not saved notice", 1, [this] { showSessionNotSavedNotice(); });
    // At 30 Hz, 60 ticks are about two seconds. The every-tick step at the end calls
    // updateStatusLabel with false instead.
    work.every ("status line and interface", 60,
                [this]
                {
                    updateStatusLabel (true);
                    reopenChosenDeviceIfBack();
                });
    work.every ("meters", 1,
                [this]
                {
                    levelMeters[0].setLevel (audioEngine.getInputLevel (0));
                    levelMeters[1].setLevel (audioEngine.getInputLevel (1));
                    levelMeters[2].setLevel (audioEngine.getOutputLevel (0));
                    levelMeters[3].setLevel (audioEngine.getOutputLevel (1));
                });
    // The meters stand above this condition and the library reload and dirty check below it, so a
    // save does not freeze the levels.
    work.stopWhen ("background preset save", [this] { return presetSession.isSaving(); });
    work.every ("crash context", 60, [this] { updateCrashReportContext(); });
    work.every ("preset library reload", 30, [this] { reloadPresetLibraryIfChangedOnDisk(); });
    // Returns true even on the tick that ends the settling and flushes the pending work, so the
    // steps below see the finished chain one tick later.
    work.stopWhen ("chain edit settling",
                   [this]
                   {
                       if (!sceneTracker.isChainMutating())
                           return false;
                       if (sceneTracker.tickChainMutation())
                           flushPendingChainWork();
                       return true;
                   });
    work.waitStep (windowSettleWait,
                   [this]
                   {
                       guitarChainPanel.setHeavyUpdatesSuspended (false);
                       windowPlaceAtRest = getScreenPosition();
                       // The exchange reads and clears the flag in one go, so each reported start
                       // of a move gets one matching end, and a wait without a move reports
                       // nothing.
                       if (std::exchange (nativeInteractionActive, false) && appModes != nullptr)
                           appModes->setDockedWindowsNativeInteraction (false);
                   });
    work.every ("live scenes, channels and dirty state", 1,
                [this]
                {
                    // Slots that follow without snapshots get them before the poll for live
                    // changes looks at the scenes.
                    if (sceneTracker.anyFollowingSlotWithoutSnapshots())
                        ensureNamedSceneSnapshots();
                    sceneTracker.pollLiveSceneChanges();
                    updateStatusLabel (false);

                    const bool rightIn = audioEngine.getActiveInputChannelCount() > 1;
                    const bool rightOut = audioEngine.getActiveOutputChannelCount() > 1;
                    // resized() reads the meters' visibility to place knobs and meters, so it runs
                    // after both are set, and only on a change because this step comes round every
                    // tick.
                    if (rightIn != levelMeters[1].isVisible() || rightOut != levelMeters[3].isVisible())
                    {
                        levelMeters[1].setVisible (rightIn);
                        levelMeters[3].setVisible (rightOut);
                        resized();
                    }
                    refreshDirtyState();
                });
}
