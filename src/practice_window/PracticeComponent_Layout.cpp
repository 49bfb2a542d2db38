/*
 * Places and paints the Practice window, either as a compact strip or as a full window that shows
 * the player or the song manager. resized picks the layout, and controls a layout does not use are
 * mostly given empty bounds. paint then reads the bounds to put captions and frames beside what is
 * shown, so it depends on the layout having run and repeats some of its arithmetic. NoSongCover
 * lies over the manager while no song is selected and leaves openings through which a few controls
 * can still be seen and clicked.
 */
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "practice_window/PracticeComponentParts.h"

#include <algorithm>
#include <cmath>

// The width on screen. Open, it is 224 logical pixels times sidebarScale, so a scale of 1.25 gives
// 280; collapsed, it is 48 and ignores the scale.
int PracticeComponent::sidebarWidth() const
{
    return sidebarCollapsed ? 48 : juce::roundToInt (sidebarScale * 224.0f);
}

// Both cases put the content 44 pixels past the sidebar width. As the sidebar itself starts at 16,
// the gap between the two panels is 28: at scale 1 the sidebar ends at 240 and the content begins
// at 268.
int PracticeComponent::contentX() const
{
    return sidebarCollapsed ? 92 : sidebarWidth() + 44;
}

// Leaves 32 pixels at the right: a 1000 pixel window with an open sidebar at scale 1 gives 1000 -
// 268 - 32 = 700. The 33 keeps the result at 1 or more in a very narrow window.
int PracticeComponent::contentW() const
{
    return juce::jmax (getWidth() - contentX(), 33) - 32;
}

// Lines the controls up at the right edge of area, each under its label, and returns the strip
// left over on the left. In the full player the widths 112, 100 and 128 with two gaps of 10 take
// 360 pixels. When there is less room, controls late in the list shrink first, down to nothing.
juce::Rectangle<int> PracticeComponent::layoutPlaybackControls (
    juce::Rectangle<int> area, int captionHeight, int controlHeight, int gap,
    std::initializer_list<std::tuple<juce::Label*, juce::Component*, int>> controls)
{
    int total = gap * ((int)controls.size() - 1);
    for (const auto& c : controls)
        total += std::get<2> (c);
    auto block = area.removeFromRight (juce::jmin (area.getWidth(), total));
    for (const auto& [label, control, width] : controls)
    {
        auto column = block.removeFromLeft (juce::jmin (block.getWidth(), width));
        const int caption = juce::jmin (area.getHeight(), captionHeight);
        label->setBounds (column.getX(), column.getY(), column.getWidth(), caption);
        const int controlH = juce::jmin (column.getHeight() - caption, controlHeight);
        // The label hangs from the top and the control stands on the bottom, so spare height ends
        // up between them: 52 high with 14 and 36 leaves 2.
        control->setBounds (column.getX(), column.getBottom() - controlH, column.getWidth(), controlH);
        block.removeFromLeft (juce::jmin (block.getWidth(), gap));
    }
    return area;
}

// The subtitle takes the width of its text plus 12, and the status line gets the rest,
// right-aligned. Callers must set the subtitle's justification first, because the status line
// copies its vertical part.
void PracticeComponent::placeSubtitleAndStatus (juce::Rectangle<int> row)
{
    const auto text = subtitleLabel.getText();
    const int wanted = (int)std::ceil (subtitleLabel.getFont().getStringWidthFloat (text)) + 12;
    subtitleLabel.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), wanted)));
    row.removeFromLeft (juce::jmin (row.getWidth(), 12));
    statusLabel.setBounds (row);
    statusLabel.setJustificationType (subtitleLabel.getJustificationType().getOnlyVerticalFlags() |
                                      juce::Justification::right);
}

namespace
{
// Takes the components off the screen without touching isVisible, which the layouts read to see
// whether some buttons apply at all. paint uses the zero width to leave out captions.
void hide (std::initializer_list<juce::Component*> components)
{
    for (auto* c : components)
        c->setBounds ({});
}
} // namespace

void PracticeComponent::resized()
{
    waveform->syncViewNavigation();
    if (compactMode)
        layoutCompact();
    else
        layoutFull();
    layoutLearnCards();
    // The cover belongs to the full-size manager with no song selected. Its openings are worked
    // out from button bounds, so this has to come after the layout has placed them.
    const auto noSong = managerShown && !compactMode && song() == nullptr && !journalShown && !explorerShown;
    noSongCover.setVisible (noSong);
    if (noSong)
    {
        noSongCover.setOpenings (noSongOpenings());
        noSongCover.toFront (false);
    }
    if (journalShown)
        journalPage.toFront (false);
}

void PracticeComponent::layoutCompact()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (juce::jmin (area.getHeight(), 26));
    // Buttons are cut from the right, so the first visible one in the list ends up outermost. A
    // hidden button takes neither width nor gap.
    for (auto* button : std::initializer_list<juce::TextButton*>{
             &managerButton, &windowToggleButton, &openPdfButton, &openTabButton, &openLessonButton})
    {
        if (!button->isVisible())
        {
            button->setBounds ({});
            continue;
        }
        button->setBounds (top.removeFromRight (juce::jmin (top.getWidth(), 26)));
        top.removeFromRight (juce::jmin (top.getWidth(), 6));
    }
    auto titleRow = area.removeFromTop (juce::jmin (area.getHeight(), 20));
    titleLabel.setFont (BarlowFonts::font ("SemiBold", 19.8375f));
    titleLabel.setJustificationType (juce::Justification::topLeft);
    // The title gets its text width plus 12 but no more than two thirds of the row, so a long
    // title leaves room for subtitle and status: in a row of 300 it stops at 200.
    const int titleWanted =
        (int)std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText())) + 12;
    titleLabel.setBounds (titleRow.removeFromLeft (
        juce::jmin (titleRow.getWidth(), juce::jmin (2 * titleRow.getWidth() / 3, titleWanted))));
    subtitleLabel.setJustificationType (juce::Justification::topLeft);
    placeSubtitleAndStatus (titleRow.withHeight (juce::jmax (titleRow.getHeight() - 1, 0)));
    area.removeFromTop (juce::jmin (area.getHeight(), 4));

    hide ({&sidebarPanel, &doneButton, &chooseAudioButton, &searchLessonButton, &searchTabButton,
           &removeLessonLinkButton, &removeTabLinkButton, &removePdfButton});
    const auto transport = {&playButton, &stopButton,      &loopStartButton, &loopEndButton,
                            &loopButton, &clearLoopButton, &addMarkerButton};
    if (hasBackingTrack() && !managerShown)
    {
        auto controls = area.removeFromBottom (juce::jmin (area.getHeight(), 46));
        area.removeFromBottom (juce::jmin (area.getHeight(), 4));
        waveform->setBounds (area);
        layoutPlaybackControls (
            controls, 12, 32, 6,
            {{&tempoLabel, &tempoSlider, 84}, {&keyLabel, &keySlider, 80}, {&levelLabel, &levelSlider, 64}});
        auto row = controls.removeFromBottom (juce::jmin (controls.getHeight(), 32));
        for (auto* button : transport)
        {
            if (!button->isVisible())
            {
                button->setBounds ({});
                continue;
            }
            button->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), 32)));
            row.removeFromLeft (juce::jmin (row.getWidth(), 4));
        }
        // Placed from the waveform's new bounds, 6 pixels in from the right and 14 up from the
        // bottom, then brought forward because it lies on top of the waveform.
        fitButton.setBounds (waveform->getRight() - 34, waveform->getBottom() - 42, 28, 28);
        fitButton.toFront (false);
    }
    else
    {
        for (auto* button : transport)
            button->setBounds ({});
        hide ({&fitButton, &tempoSlider, &keySlider, &levelSlider, &tempoLabel, &keyLabel, &levelLabel});
        waveform->setBounds (area);
    }
}

void PracticeComponent::layoutSidebar()
{
    const int logicalW = sidebarCollapsed ? 48 : 224;
    // Works in the panel's own unscaled pixels; layoutFull enlarges the whole panel with a
    // transform, so sidebarScale must not enter here.
    const auto local = sidebarPanel.getLocalBounds();
    const int x = local.getX() + (sidebarCollapsed ? 8 : 12);
    const int f = juce::jmax (local.getWidth() - (sidebarCollapsed ? 16 : 24), 0);
    juce::ignoreUnused (logicalW);
    int y = local.getY() + 12;
    if (sidebarCollapsed)
    {
        const auto place = [&] (juce::Component& c, int h, int gapAfter)
        {
            c.setBounds (x, y, f, h);
            y += h + gapAfter;
        };
        place (sidebarToggle, 32, 8);
        place (practiceHeading, 24, 8);
        place (addSongButton, 32, 8);
        songExplorerButton.setComponentID (ComponentIds::practiceExplorer);
        place (songExplorerButton, 32, 8);
        journalButton.setComponentID (ComponentIds::practiceJournal);
        place (journalButton, 32, 8);
        place (managerButton, 32, 0);
        hide ({&songSearch, &songFilter, &songList});
    }
    else
    {
        juce::Rectangle<int> row (x, y, f, 32);
        sidebarToggle.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), 32)));
        addSongButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 32)));
        practiceHeading.setBounds (row.reduced (4, 0));
        managerButton.setBounds ({});
        y += 32;
        const auto place = [&] (juce::Component& c, int gapBefore, int h)
        {
            y += gapBefore;
            c.setBounds (x, y, f, h);
            y += h;
        };
        songExplorerButton.setComponentID ({});
        place (songExplorerButton, 8, 28);
        journalButton.setComponentID ({});
        place (journalButton, 8, 28);
        place (songSearch, 10, 28);
        place (songFilter, 10, 28);
        y += 12;
        // The list takes what remains down to 12 pixels above the panel's end. The rows and gaps
        // before it add up to a start at 204, and a panel too short for that gives the list no
        // height.
        songList.setBounds (x, y, f, juce::jmax (local.getBottom() - 12 - y, 0));
    }
    songExplorerButton.setButtonText ("ZEDE DIZOZORA");
    songExplorerButton.setTooltip ("Zede Dizozora");
    journalButton.setTitle ("Journal");
}

void PracticeComponent::layoutFull()
{
    const auto bounds = getLocalBounds();
    const int i = dockedTopInset;
    // The panel ends 16 pixels above the window's bottom: with a height of 800 and an inset of 60
    // it is 768 - 60 + 16 = 724 high and ends at 784. paint repeats this sum for the backgrounds,
    // so the two must change together.
    const int panelH = juce::jmax (bounds.getY() + juce::jmax (bounds.getHeight() - 32, 0) - i + 16, 0);
    const int sidebarW = juce::jmin (juce::jmax (bounds.getWidth() - 32, 0), sidebarWidth());
    const float scale = sidebarCollapsed ? 1.0f : sidebarScale;
    sidebarPanel.setTransform ({});
    // Bounds are in unscaled pixels, so the height is divided by the scale first: 700 on screen at
    // 1.25 is 560 here, which the transform brings back to 700. The transform pivots on the
    // panel's top left corner and so leaves that corner in place.
    sidebarPanel.setBounds (bounds.getX() + 16, i, sidebarCollapsed ? 48 : 224,
                            juce::roundToInt ((float)panelH / scale));
    sidebarPanel.setTransform (
        juce::AffineTransform::scale (scale, scale, (float)(bounds.getX() + 16), (float)i));
    sidebarResizer->setBounds (bounds.getX() + sidebarW - 12, i + panelH - 28, 28, 28);
    sidebarResizer->toFront (false);
    layoutSidebar();

    const int cx = contentX(), cw = contentW();
    const juce::Rectangle<int> content (cx, i, cw, panelH);
    songExplorer.setBounds (content);
    journalPage.setBounds (content);

    const int v = cx + 16, t = i + 16, u = juce::jmax (cw - 32, 0);
    const int available = juce::jmax (panelH, 32) - 32;
    juce::Rectangle<int> inner (v, t, u, available);
    auto titleRow = inner.removeFromTop (juce::jmin (inner.getHeight(), 32));
    titleLabel.setFont (BarlowFonts::font ("SemiBold", 29.095f));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    subtitleLabel.setJustificationType (juce::Justification::centredLeft);
    placeSubtitleAndStatus (inner.removeFromTop (juce::jmin (inner.getHeight(), 24)));
    inner.removeFromTop (juce::jmin (inner.getHeight(), 8));

    // The order matters: index 2 and 6 below open a wider gap before the loop buttons and before
    // the marker button, and paint spans its captions from the first to the last button of each
    // group.
    const auto transport = {&playButton, &stopButton,      &loopStartButton, &loopEndButton,
                            &loopButton, &clearLoopButton, &addMarkerButton};
    if (!managerShown)
    {
        windowToggleButton.setBounds (titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), 32)));
        for (auto* button : {&openTabButton, &openLessonButton})
            if (button->isVisible())
            {
                titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), 8));
                button->setBounds (titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), 32)));
            }
            else
                button->setBounds ({});
        titleLabel.setBounds (titleRow);
        hide ({&chooseAudioButton, &openPdfButton, &searchLessonButton, &searchTabButton,
               &removeLessonLinkButton, &removeTabLinkButton, &removePdfButton, &doneButton});
        resourcesBox = {};
        if (hasBackingTrack())
        {
            auto controls = inner.removeFromBottom (juce::jmin (inner.getHeight(), 52));
            waveform->setBounds (inner.withTrimmedBottom (juce::jmin (inner.getHeight(), 8)));
            fitButton.setBounds (waveform->getRight() - 34, waveform->getBottom() - 42, 28, 28);
            fitButton.toFront (false);
            auto left = layoutPlaybackControls (controls, 14, 36, 10,
                                                {{&tempoLabel, &tempoSlider, 112},
                                                 {&keyLabel, &keySlider, 100},
                                                 {&levelLabel, &levelSlider, 128}});
            left.removeFromRight (juce::jmin (left.getWidth(), 12));
            auto row = left.removeFromBottom (juce::jmin (left.getHeight(), 36));
            int index = 0;
            for (auto* button : transport)
            {
                if (index == 2 || index == 6)
                    row.removeFromLeft (juce::jmin (row.getWidth(), 16));
                else if (index > 0)
                    row.removeFromLeft (juce::jmin (row.getWidth(), 8));
                button->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), 36)));
                ++index;
            }
        }
        else
        {
            waveform->setBounds (inner);
            for (auto* button : transport)
                button->setBounds ({});
            hide ({&fitButton, &tempoSlider, &keySlider, &levelSlider, &tempoLabel, &keyLabel, &levelLabel});
        }
        return;
    }

    doneButton.setBounds (titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), 96)));
    titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), 8));
    removeSongButton.setBounds (titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), 30)));
    // Narrow titles are cut to 80 and wider ones lose 8 pixels, so 88 gives 80 and 89 gives 81
    // without a jump; below 80 the row is used as it is.
    titleLabel.setBounds (titleRow.getWidth() < 89 ? titleRow.withWidth (juce::jmin (titleRow.getWidth(), 80))
                                                   : titleRow.withTrimmedRight (8));
    windowToggleButton.setBounds ({});
    // Must be set before resized asks noSongOpenings, which converts the openings to the cover's
    // position.
    noSongCover.setBounds (inner);
    layoutManager (inner);
}

// Collects the places where the cover lets controls through, first in window coordinates and
// finally in the cover's own, as its paint and hitTest need. Controls with empty bounds add
// nothing, and parts outside the cover are clipped away.
juce::RectangleList<int> PracticeComponent::noSongOpenings() const
{
    juce::RectangleList<int> open;
    // The backing track row with its caption: a track chosen with no song becomes a new song.
    if (!chooseAudioButton.getBounds().isEmpty())
        open.add (chooseAudioButton.getBounds()
                      .getUnion (trackLabel.getBounds())
                      .withTop (trackLabel.getY() - 18)
                      .expanded (2));
    // Without the shared setlists the setlist button lists their songs, and picking one selects it.
    if (setlistManager == nullptr && !setlistButton.getBounds().isEmpty())
        open.add (setlistButton.getBounds().expanded (2));
    open.offsetAll (-noSongCover.getPosition());
    open.clipTo (noSongCover.getLocalBounds());
    return open;
}

void PracticeComponent::layoutManager (juce::Rectangle<int> form)
{
    const int u = form.getWidth();
    // Two columns with 14 pixels between: a form of 600 gives f = 293, with the right column
    // starting at 307. In a very narrow form f turns negative, hence the limits to 0 further down.
    const int f = (u - 14) / 2;
    // Room for the caption that paint draws 18 pixels above the first field; the gaps of 26
    // between later rows serve the same end.
    form.removeFromTop (juce::jmin (form.getHeight(), 18));
    // Each call cuts the next row off the form, so rows must be requested from top to bottom.
    auto rowOf = [&] (int gapBefore)
    {
        form.removeFromTop (juce::jmin (form.getHeight(), gapBefore));
        return form.removeFromTop (juce::jmin (form.getHeight(), 30));
    };
    auto row = rowOf (0);
    titleEditor.setBounds (row.withWidth (juce::jmax (f, 0)));
    auto right = row.withTrimmedLeft (juce::jmin (row.getWidth(), f + 14));
    moveDownButton.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 30)));
    right.removeFromRight (juce::jmin (right.getWidth(), 6));
    moveUpButton.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 30)));
    right.removeFromRight (juce::jmin (right.getWidth(), 6));
    // With shared setlists the button alone fills the rest of the column. Without them it takes
    // 124 pixels at the right and the remainder is a text field.
    if (setlistManager != nullptr)
    {
        setlistButton.setBounds (right);
        setlistEditor.setBounds ({});
    }
    else
    {
        setlistButton.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 124)));
        right.removeFromRight (juce::jmin (right.getWidth(), 6));
        setlistEditor.setBounds (right);
    }
    row = rowOf (26);
    artistEditor.setBounds (row.withWidth (juce::jmax (f, 0)));
    tuningEditor.setBounds (row.withTrimmedLeft (juce::jmin (row.getWidth(), f + 14)));
    row = rowOf (26);
    presetBox.setBounds (row.withWidth (juce::jmax (f, 0)));
    progressStars->setBounds (row.getX() + f + 14, row.getY(), 170, 30);
    // Leaves 38 pixels in which paint draws the dividing line, 30 above the box, and the heading,
    // 27 above it.
    form.removeFromTop (juce::jmin (form.getHeight(), 12 + 26));
    resourcesBox = form.withWidth (juce::jmax (f, 0));
    notesEditor.setBounds (form.getX() + f + 14, form.getY(), juce::jmax (u - f - 14, 0), form.getHeight());

    auto box = resourcesBox.reduced (10, 0);
    // The four rows spread with the height up to 60 pixels apart: a box of 240 gives (240 - 16) /
    // 4 = 56, and from 256 up it stays at 60.
    const int pitch =
        resourcesBox.getHeight() < 192 ? 48 : juce::jmin ((resourcesBox.getHeight() - 16) / 4, 60);
    struct LinkRow
    {
        juce::Component* field;
        juce::Component* remove;
        juce::Component* open;
        juce::Component* rightButton;
    };
    // The order must match the captions in paint. remove and open are either both set or both
    // null, as the loop tests open alone before using the two.
    const LinkRow rows[] = {
        {&lessonLinkEditor, &removeLessonLinkButton, &openLessonButton, &searchLessonButton},
        {&tabLinkEditor, &removeTabLinkButton, &openTabButton, &searchTabButton},
        {&pdfLabel, &removePdfButton, &openPdfButton, &choosePdfButton},
        {&trackLabel, nullptr, nullptr, &chooseAudioButton}};
    int y = box.getY() + 8;
    for (const auto& link : rows)
    {
        // The 24 pixels above the line hold the caption. Cutting from the right, a line of 400
        // loses 56, 6, 56, 6, 28 and 6, which leaves 242 for the field.
        juce::Rectangle<int> line (box.getX(), y + 24, box.getWidth(), 28);
        link.rightButton->setBounds (line.removeFromRight (juce::jmin (line.getWidth(), 56)));
        if (link.open != nullptr)
        {
            line.removeFromRight (juce::jmin (line.getWidth(), 6));
            link.open->setBounds (line.removeFromRight (juce::jmin (line.getWidth(), 56)));
            line.removeFromRight (juce::jmin (line.getWidth(), 6));
            link.remove->setBounds (line.removeFromRight (juce::jmin (line.getWidth(), 28)));
        }
        line.removeFromRight (juce::jmin (line.getWidth(), 6));
        link.field->setBounds (line);
        y += pitch;
    }
}

void PracticeComponent::paint (juce::Graphics& g)
{
    if (compactMode)
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::displayFont (12.0f, 1));
        g.drawText ("PRACTICE", 5, 0, 120, 26, juce::Justification::centredLeft);
        return;
    }
    g.fillAll (CorvaleLookAndFeel::background);
    const int i = dockedTopInset;
    const int panelH = juce::jmax (juce::jmax (getHeight() - 32, 0) - i + 16, 0);
    const int sidebarW = juce::jmin (juce::jmax (getWidth() - 32, 0), sidebarWidth());
    for (const auto& panel : {juce::Rectangle<int> (16, i, sidebarW, panelH),
                              juce::Rectangle<int> (contentX(), i, contentW(), panelH)})
    {
        g.setColour (CorvaleLookAndFeel::panel);
        g.fillRoundedRectangle (panel.toFloat(), 10.0f);
        g.setColour (CorvaleLookAndFeel::panelOutline);
        g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), 10.0f, 1.0f);
    }

    if (!managerShown && hasBackingTrack() && !journalShown && !explorerShown)
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::displayFont (9.5f, 1));
        const auto caption = [&] (const juce::String& text, juce::Rectangle<int> over)
        {
            // The text is 12 high and ends 15 pixels above the buttons; a control with no width
            // gets no caption.
            if (over.getWidth() > 0)
                g.drawText (text, over.getX(), over.getY() - 15 - 12, over.getWidth(), 12,
                            juce::Justification::centred);
        };
        if (playButton.getWidth() > 0 && stopButton.getWidth() > 0)
            caption ("TRANSPORT", playButton.getBounds().getUnion (stopButton.getBounds()));
        if (loopStartButton.getWidth() > 0 && clearLoopButton.getWidth() > 0)
            caption ("A/B LOOP", loopStartButton.getBounds().getUnion (clearLoopButton.getBounds()));
        // The area is widened by 10 on each side of the single button, from 36 to 56 pixels, to
        // give the word room.
        if (addMarkerButton.getWidth() > 0)
            caption ("MARKERS", addMarkerButton.getBounds().expanded (10, 0));
    }

    if (managerShown && !journalShown && !explorerShown)
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::displayFont (10.5f, 1));
        const auto above = [&] (const juce::String& text, const juce::Component& field)
        {
            if (field.getWidth() > 0)
                g.drawText (text, field.getX(), field.getY() - 18, field.getWidth(), 16,
                            juce::Justification::centredLeft);
        };
        above ("SONG", titleEditor);
        above ("ARTIST", artistEditor);
        // The caption goes over whichever control starts this part of the column; the cast gives
        // both choices one type.
        above ("SETLIST", setlistManager != nullptr ? (const juce::Component&)setlistButton : setlistEditor);
        above ("TUNING", tuningEditor);
        above ("PROGRESS", *progressStars);
        above ("LINKED PRESET", presetBox);
        above ("NOTES", notesEditor);
        if (!resourcesBox.isEmpty())
        {
            g.setColour (CorvaleLookAndFeel::panelOutline);
            g.drawHorizontalLine (resourcesBox.getY() - 30, (float)(contentX() + 16),
                                  (float)(contentX() + contentW() - 16));
            g.drawRoundedRectangle (resourcesBox.toFloat().reduced (0.5f), 7.0f, 1.0f);
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::displayFont (12.0f, 1));
            const int headingY = resourcesBox.getY() - 27;
            const auto heading = juce::String ("PRACTICE RESOURCES");
            g.drawText (heading, resourcesBox.getX(), headingY, 200, 16, juce::Justification::centredLeft);
            const int headingW =
                (int)CorvaleLookAndFeel::displayFont (12.0f, 1).getStringWidthFloat (heading);
            g.setFont (CorvaleLookAndFeel::uiFont (11.5f));
            g.drawText ("Links and files for this song", resourcesBox.getX() + headingW + 16, headingY, 240,
                        16, juce::Justification::centredLeft);
            g.setFont (CorvaleLookAndFeel::displayFont (10.5f, 1));
            const std::pair<const char*, juce::Component*> captions[] = {{"YOUTUBE URL", &lessonLinkEditor},
                                                                         {"TAB / SHEET URL", &tabLinkEditor},
                                                                         {"LOCAL TAB / PDF", &pdfLabel},
                                                                         {"BACKING TRACK", &trackLabel}};
            // Picks the icon by position: 0 the lesson badge, 1 and 2 the note glyph, 3 the
            // document.
            int index = 0;
            for (const auto& [text, field] : captions)
            {
                const juce::Rectangle<float> icon ((float)field->getX(), (float)field->getY() - 18.0f, 14.0f,
                                                   14.0f);
                if (index == 0)
                    CorvaleLookAndFeel::drawLessonBadge (g, icon, CorvaleLookAndFeel::lessonRed);
                else if (index < 3)
                    CorvaleLookAndFeel::drawGlyphIcon (g, (wchar_t)0x266B, "Segoe UI Symbol", icon,
                                                       CorvaleLookAndFeel::accent);
                else
                {
                    g.setColour (CorvaleLookAndFeel::accent);
                    ControlIcons::draw (g, ControlIcons::Kind::document, icon);
                }
                g.setColour (CorvaleLookAndFeel::textDim);
                g.setFont (CorvaleLookAndFeel::displayFont (10.5f, 1));
                g.drawText (text, field->getX() + 20, field->getY() - 18,
                            juce::jmax (field->getWidth() - 20, 0), 16, juce::Justification::centredLeft);
                ++index;
            }
        }
    }

    if (library.songs.empty() && !sidebarCollapsed)
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::uiFont (14.0f));
        g.drawFittedText ("Your song library\n\nAdd songs in the manager\nor drag in audio or PDF.", 28, 205,
                          sidebarWidth() - 24, 160, juce::Justification::centred, 6);
    }
}

void PracticeComponent::componentEnablementChanged (juce::Component& control)
{
    // The badge stands out of the button, whose own repaint leaves the rest of it on the screen.
    if (shortcuts.keyHintArea)
        repaint (shortcuts.keyHintArea (*this, control));
}

void PracticeComponent::paintOverChildren (juce::Graphics& g)
{
    if (!journalShown && shortcuts.paintKeyHints)
        shortcuts.paintKeyHints (g, *this);
    if (!dragOver)
        return;
    const auto area =
        managerShown ? juce::Rectangle<int> (contentX(), 76, juce::jmax (contentW(), 1), getHeight() - 108)
                     : waveform->getBounds();
    g.setColour (CorvaleLookAndFeel::accent.withAlpha (0.13f));
    g.fillRoundedRectangle (area.toFloat(), 6.0f);
    g.setColour (CorvaleLookAndFeel::accent);
    g.drawRoundedRectangle (area.toFloat().reduced (1.0f), 6.0f, 2.0f);
    // The words are left out for a selected song without a track in the player view, where only
    // the tinted frame is drawn.
    if (managerShown || hasBackingTrack() || song() == nullptr)
    {
        g.setFont (18.0f);
        g.drawText ("Drop audio, PDF, or URL", area, juce::Justification::centred);
    }
}

PracticeComponent::NoSongCover::NoSongCover()
{
    setWantsKeyboardFocus (true);
}

void PracticeComponent::NoSongCover::setOpenings (const juce::RectangleList<int>& areas)
{
    if (std::equal (areas.begin(), areas.end(), openings.begin(), openings.end()))
        return;
    openings = areas;
    repaint();
}

void PracticeComponent::NoSongCover::paint (juce::Graphics& g)
{
    // Cutting the areas out before filling leaves the controls beneath visible; the text is
    // clipped by them as well.
    for (const auto& area : openings)
        g.excludeClipRegion (area);
    g.fillAll (CorvaleLookAndFeel::panel);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (15.0f));
    g.drawFittedText ("Choose or add a song",
                      getLocalBounds().reduced (16).withHeight (juce::jmin (getHeight(), 120)),
                      juce::Justification::centred, 2);
}

// Inside an opening the cover does not count as hit, so the click goes to the control beneath.
// Using the same areas as paint keeps what is seen and what can be clicked alike.
bool PracticeComponent::NoSongCover::hitTest (int x, int y)
{
    return !openings.containsPoint ({x, y});
}

void PracticeComponent::NoSongCover::mouseDown (const juce::MouseEvent&)
{
    // Takes the focus away from a field that had it, so that typing arrives in keyPressed.
    grabKeyboardFocus();
}

bool PracticeComponent::NoSongCover::keyPressed (const juce::KeyPress& key)
{
    // Plain typing meant for a field goes nowhere; keys with a modifier still reach the shortcuts.
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isCommandDown() || modifiers.isAltDown())
        return false;
    // Returning true swallows the key: letters and space stop here, while Return, Escape and the
    // arrow keys, whose character is below a space, are passed on.
    return key.getTextCharacter() >= ' ' && key.getTextCharacter() != 127;
}
