// The Jam window's sizes, layout and painting.
#include "jam_window/RiffRecorderComponent.h"

#include "audio_bus/Transport.h"
#include "jam_window/JamShortcuts.h"
#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"
#include "tools/Metronome.h"

#include <cmath>

namespace
{
using LF = CorvaleLookAndFeel;
using R = RiffRecorder;
const juce::Colour recordRed (0xffe25555);
const juce::Colour waveTop (0xff29d3fb), waveBottom (0xff02b2fb);

// Takes a gap of at most g from the left of the area, less when the area runs short.
void gap (juce::Rectangle<int>& area, int g)
{
    area.removeFromLeft (juce::jmin (g, area.getWidth()));
}

// A control of fixed size centred in a box of n px taken from the left of the row.
void placeCentred (juce::Component& c, juce::Rectangle<int>& row, int box, int width, int height)
{
    const auto cell = row.removeFromLeft (juce::jmin (box, row.getWidth()));
    // Centres on the width really taken, even when the row is too short. For a 70 px control with
    // 50 px left, x becomes the cell's left edge minus 10, so the control overhangs equally on
    // both sides.
    const auto x = cell.getX() + (box - width) / 2 - (box - cell.getWidth()) / 2;
    c.setBounds (x, cell.getCentreY() - height / 2, width, height);
}

// Rounded up, so that a fractional width does not cost the text its last pixel.
int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int)std::ceil (font.getStringWidthFloat (text));
}
} // namespace

//==============================================================================
int RiffRecorderComponent::getPreferredContentHeight() const
{
    if (managerShowing)
        return 640;
    return hostScenesAvailable ? 672 : 644;
}

int RiffRecorderComponent::getPixelsPerBar() const
{
    // Each enabled part counts as at least one bar, which also keeps the division below away from
    // zero.
    const auto n = juce::jmax (looper.getBars (R::sectionA), 1) +
                   (looper.isSectionBEnabled() ? juce::jmax (looper.getBars (R::sectionB), 1) : 0);
    // The lanes share the screen with the sessions sidebar, so a bigger sidebar narrows the bars.
    int available = 564;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        available = juce::jmax (564, display->userArea.getWidth() - 112 - sidebarWidth());
    // Bars are 168 px wide until they no longer fit the screen, then shrink down to 72. With 1328
    // px available, 4 + 4 bars would need 1344, so each gets 1328 / 8 = 166.
    if (n * 168 <= available)
        return 168;
    return juce::jmax (72, available / n);
}

int RiffRecorderComponent::sectionPixelWidth (Section section) const
{
    if (section == R::sectionB && !looper.isSectionBEnabled())
        return 0;
    // Free loops have no bar grid to follow here, so each lane asks for the width of four bars
    // whatever its length.
    if (looper.freeMode.load())
        return 4 * getPixelsPerBar();
    return juce::jmax (looper.getBars (section), 1) * getPixelsPerBar();
}

int RiffRecorderComponent::getPreferredContentWidth() const
{
    // The 64 px are the two 32 px margins that resized() leaves beside the body. In song mode 2 +
    // 2 bars at 168 need 672 px, which is below the 1288 floor, so the result is 1352 plus the
    // sidebar.
    const auto allowance = 64 + sidebarWidth();
    if (managerShowing)
        return 584 + sidebarWidth();
    const auto lanes = sectionPixelWidth (R::sectionA) + sectionPixelWidth (R::sectionB);
    return allowance + juce::jmax (lanes, looper.freeMode.load() ? 564 : 1288);
}

int RiffRecorderComponent::getMinimumContentWidth() const
{
    if (managerShowing)
        return getPreferredContentWidth();
    const auto lanes = sectionPixelWidth (R::sectionA) + sectionPixelWidth (R::sectionB);
    const auto floor = !looper.freeMode.load() ? 1288 : looper.isSectionBEnabled() ? 564 : 509;
    // The sidebar takes its width from the lanes first, so the window opens no wider with it.
    return 64 + juce::jmax (juce::jmax (floor, (lanes + 1) / 2), sidebarWidth() + 1052);
}

// No inset means the default of 4. Both resized() and paint() place the panel from this value, so
// a change needs both, and an unchanged value returns before any work.
void RiffRecorderComponent::setDockedPanelTopInset (std::optional<int> inset)
{
    const auto value = inset.value_or (4);
    if (value == dockedTopInset)
        return;
    dockedTopInset = value;
    resized();
    repaint();
}

// Keeps the box between 104 and 132 px: a 70 px text gives 114, and the steps meet at 60 and 88.
// In a short row the result can drop below that, even below zero, so the callers hide a box of 63
// px or less.
int RiffRecorderComponent::sceneBoxWidthFor (const juce::ComboBox& box, int available) const
{
    const auto text = textWidth (BarlowFonts::font ("SemiBold", 18.515f), box.getText());
    const auto width = text < 60 ? 104 : text < 88 ? text + 44 : 132;
    return juce::jmin (width, available - 8);
}

// Computes the rectangles that paint() later draws from, besides placing the controls. Song, free
// and manager views fill different ones, so they are all cleared first; paint() skips empty ones,
// and nothing from the previous view stays on screen.
void RiffRecorderComponent::resized()
{
    for (auto& r : laneColumn)
        r = {};
    for (auto& r : waveBox)
        r = {};
    for (auto& r : formStrip)
        r = {};
    for (auto& r : controlRow)
        r = {};
    for (auto& r : transportSeparators)
        r = {};
    lanePanel = statusArea = headerDivider = nameDivider = {};

    layoutSidebar();
    const auto side = sidebarWidth();
    const auto width = getWidth() - side;
    const auto bodyX = 32 + side;
    const auto bodyW = width > 64 ? width - 64 : 0;
    const auto bodyY = dockedTopInset + 4;
    // The window height is capped at the preferred height, so extra space stays below the panel.
    // The inset is taken off and added back, so it moves the body down without shortening it: a
    // 672 px window with an inset of 4 gives 664 + 4 - 24 = 644.
    const auto bodyH = juce::jmax (
        0, juce::jmax (juce::jmin (getHeight(), getPreferredContentHeight()) - dockedTopInset - 4, 0) +
               dockedTopInset - 24);
    juce::Rectangle<int> body (bodyX, bodyY, bodyW, bodyH);

    // The manager takes the whole body. The Done button lies over its top right corner and is
    // therefore brought to the front, without taking focus. The early return leaves the lane
    // rectangles empty.
    if (managerShowing)
    {
        if (jamManager != nullptr)
            jamManager->setBounds (body);
        doneButton.setBounds (body.getRight() - 96, body.getY(), 96, 32);
        doneButton.toFront (false);
        return;
    }

    const auto rowH = juce::jmin (bodyH, 26);
    auto header = body.removeFromTop (rowH);
    // Controls are 28 px high in a 26 px header, so they start 1 px above it and stay centred on
    // the same line.
    const auto controlY = header.getY() - (28 - rowH) / 2;
    auto row = juce::Rectangle<int> (header.getX(), controlY, header.getWidth(), 28);
    if (!(drumsPanelOpen && !looper.freeMode.load()) && drumsPopover == nullptr)
        kitButton.setBounds ({});
    // Taken from the right before the name is measured, so the room computed below already
    // excludes it.
    if (closeModeButton.isVisible())
    {
        closeModeButton.setBounds (row.removeFromRight (juce::jmin (104, row.getWidth())));
        row.removeFromRight (juce::jmin (8, row.getWidth()));
    }
    {
        // The name goes only when the header leaves it too little room; a short name is no reason.
        const auto room = row.getWidth() - 518;
        // The 518 px held back are 25 for the gap and divider after the name, 341 for the tabs,
        // loop count and buttons with their gaps, and 152 for the status text. The name gets its
        // text width up to 276, plus 4, but no more than the room left.
        const auto nameWidth = juce::jmin (
            juce::jmin (textWidth (jamNameLabel.getFont(), jamNameLabel.getText()), 276) + 4, room);
        if (room < 60)
            jamNameLabel.setBounds ({});
        else
        {
            // The name's descenders hang below the row; the label takes no clicks.
            jamNameLabel.setBounds (row.getX(), header.getY(), nameWidth, rowH + 8);
            nameDivider = {row.getX() + nameWidth + 12, header.getY() + (rowH - 22) / 2, 1, 22};
            // The 25 px are the 12 px before the divider, the line itself and 12 px after it.
            row.removeFromLeft (juce::jmin (nameWidth + 25, row.getWidth()));
        }
        placeCentred (songTabButton, row, 70, 70, 28);
        gap (row, 4);
        placeCentred (looperTabButton, row, 94, 94, 28);
        gap (row, 12);
        headerDivider = {row.getX(), header.getY() + (rowH - 22) / 2, 1, 22};
        gap (row, 1);
        gap (row, 12);
        placeCentred (loopCountLabel, row, 44, 44, 28);
        gap (row, 6);
        placeCentred (oneLoopButton, row, 42, 42, 28);
        gap (row, 4);
        placeCentred (twoLoopsButton, row, 42, 42, 28);
        gap (row, 10);
        // The status text takes whatever is left of the row, so it is the part that shrinks when
        // the header is tight.
        statusArea = {row.getX(), header.getY(), row.getWidth(), rowH};
        layoutStatusLabel();
    }

    body.removeFromTop (juce::jmin (8, body.getHeight()));
    const auto free = looper.freeMode.load();
    const auto two = looper.isSectionBEnabled();
    // Song lanes share the width by their bar counts, free lanes equally. With 4 and 2 bars in
    // 1000 px, B gets 2000 / 6 = 333 and A the other 667, so the rounding remainder goes to A and
    // the sum stays exact.
    const auto weightA = free ? 1 : juce::jmax (looper.getBars (R::sectionA), 1);
    const auto weightB = two ? (free ? 1 : juce::jmax (looper.getBars (R::sectionB), 1)) : 0;
    const auto widthB = weightB * body.getWidth() / (weightA + weightB);
    const auto widthA = body.getWidth() - widthB;
    if (free)
        layoutFreeBody (body, widthA, widthB);
    else
        layoutJamBody (body, widthA, widthB);
}

// Space is taken from the bottom up: the 64 px transport bar, the control rows, then the lane
// panel with what remains. A low window therefore squeezes the waveforms before the controls.
void RiffRecorderComponent::layoutJamBody (juce::Rectangle<int> body, int widthA, int widthB)
{
    const auto x = body.getX(), W = body.getWidth();
    auto bar = body.removeFromBottom (juce::jmin (body.getHeight(), 64));
    layoutLooperBar (bar, true);
    body.removeFromBottom (juce::jmin (10, body.getHeight()));

    const auto two = looper.isSectionBEnabled();
    const auto innerW = juce::jmax (W - 20, 0);
    const auto left = x + 10, right = left + innerW;
    auto split = right;
    bool narrow = false;
    if (two)
    {
        // Scales the split from the full width to the panel's inside, which is 20 px narrower.
        // With W 1000 and widthA 667, the split lies 654 px into the inner area.
        split = left + juce::roundToInt ((double)widthA * innerW / juce::jmax (1, widthA + widthB));
        // The two terms are the widths the B and A control panels would get at this split. If the
        // smaller is under 330 px, play and record are stacked instead of placed side by side.
        narrow = juce::jmin (W - (split - left) - 15, split - left + 5) < 330;
    }
    // 122 px is the exact sum of two 10 px margins, two 28 px boxes, a 34 px button row and two 6
    // px gaps. Stacking adds another button and gap, 40 px more, so a change to the rows below
    // must be repeated here.
    const auto rowsH = narrow ? 162 : 122;
    auto rows = body.removeFromBottom (juce::jmin (rowsH, body.getHeight()));
    body.removeFromBottom (juce::jmin (10, body.getHeight()));
    lanePanel = body;

    auto inner = lanePanel.reduced (10);
    const auto headerH = juce::jmin (inner.getHeight(), 24);
    auto headers = inner.removeFromTop (headerH);
    inner.removeFromTop (juce::jmin (6, inner.getHeight()));
    auto strips = inner.removeFromBottom (juce::jmin (inner.getHeight(), 36));
    inner.removeFromBottom (juce::jmin (6, inner.getHeight()));
    for (int s = 0; s < (two ? 2 : 1); ++s)
    {
        const auto from = s == 0 ? left : split, to = s == 0 ? split : right;
        // The wave boxes meet at the split with no gap, because paint() fills them as one field.
        // The form strips each give up 3 px there, which leaves 6 px between them.
        waveBox[s] = {from, inner.getY(), to - from, inner.getHeight()};
        formStrip[s] = {from + (s == 1 ? 3 : 0), strips.getY(), to - from - (two ? 3 : 0),
                        strips.getHeight()};
        laneColumn[s] = {from, headers.getY(), to - from, strips.getBottom() - headers.getY()};

        auto head = juce::Rectangle<int> (from + (s == 1 ? 10 : 0), headers.getY(),
                                          to - from - (s == 1 ? 10 : 0), headerH);
        auto& nameButton = s == 0 ? partNameButtonA : partNameButtonB;
        // The name takes at most half of the header, so the scene box and the state text keep some
        // room.
        const auto nameWidth =
            juce::jmin (textWidth (LF::displayFont (15.0f, 1), nameButton.getButtonText()) + 28,
                        head.getWidth() / 2, head.getWidth());
        nameButton.setBounds (head.removeFromLeft (nameWidth));
        gap (head, 6);
        auto& scene = s == 0 ? sceneBoxA : sceneBoxB;
        const auto sceneWidth = sceneBoxWidthFor (scene, head.getWidth());
        if (sceneWidth > 63 && hostScenesAvailable)
            scene.setBounds (head.removeFromLeft (sceneWidth));
        else
            scene.setBounds ({});
    }

    // The control panels normally divide where the lanes do. In a narrow layout the division moves
    // towards the middle until each panel has 185 px, as far as the width allows, while the lanes
    // above keep their own split.
    auto v = split;
    // Before the first layout the width is 0, and the upper bound would fall below the lower.
    if (narrow)
        v = juce::jlimit (x + 190, juce::jmax (x + 190, x + W - 190), split);
    controlRow[0] = two ? juce::Rectangle<int> (x, rows.getY(), v - 5 - x, rows.getHeight()) : rows;
    if (two)
        controlRow[1] = {v + 5, rows.getY(), rows.getRight() - v - 5, rows.getHeight()};
    for (int s = 0; s < (two ? 2 : 1); ++s)
    {
        auto area = controlRow[s].reduced (10);
        (s == 0 ? barsBoxA : barsBoxB).setBounds (area.removeFromTop (28));
        area.removeFromTop (6);
        (s == 0 ? patternBoxA : patternBoxB).setBounds (area.removeFromTop (28));
        area.removeFromTop (6);
        auto& play = s == 0 ? freePlayButtonA : freePlayButtonB;
        auto& rec = s == 0 ? freeRecButtonA : freeRecButtonB;
        if (narrow)
        {
            play.setBounds (area.removeFromTop (34));
            area.removeFromTop (6);
            rec.setBounds (area.removeFromTop (34));
        }
        else
        {
            auto buttons = area.removeFromTop (34);
            // Play gets half of the row less the 6 px gap, rounded down; record takes the rest,
            // with any odd pixel.
            play.setBounds (buttons.removeFromLeft ((buttons.getWidth() - 6) / 2));
            buttons.removeFromLeft (6);
            rec.setBounds (buttons);
        }
    }
}

void RiffRecorderComponent::layoutFreeBody (juce::Rectangle<int> body, int widthA, int widthB)
{
    juce::ignoreUnused (widthB);
    auto bar = body.removeFromBottom (juce::jmin (body.getHeight(), 64));
    layoutLooperBar (bar, false);
    body.removeFromBottom (juce::jmin (10, body.getHeight()));
    const auto two = looper.isSectionBEnabled();
    // Each lane gives up 5 px at the division. B runs to the right edge of the body, which is why
    // its own width is not needed.
    laneColumn[0] = two ? body.withWidth (widthA - 5) : body;
    if (two)
        laneColumn[1] = body.withLeft (body.getX() + widthA + 5);
    // Runs over both lanes even when B is off: its column was cleared in resized(), so its
    // controls get empty bounds here and do not keep their old place.
    for (int s = 0; s < 2; ++s)
    {
        auto& rec = s == 0 ? freeRecButtonA : freeRecButtonB;
        auto& play = s == 0 ? freePlayButtonA : freePlayButtonB;
        auto& scene = s == 0 ? sceneBoxA : sceneBoxB;
        if (laneColumn[s].getWidth() <= 20)
        {
            rec.setBounds ({});
            play.setBounds ({});
            scene.setBounds ({});
            continue;
        }
        auto area = laneColumn[s].reduced (10);
        auto top = area.removeFromTop (24);
        // The width of "LOOP A" serves both lanes, so the scene boxes start at the same offset.
        // The font must match the one paintLoopLane uses for the title, or the box would overlap
        // it.
        top.removeFromLeft (textWidth (LF::displayFont (13.0f, 1), "LOOP A") + 12);
        const auto sceneWidth = juce::jmin (sceneBoxWidthFor (scene, top.getWidth()), top.getWidth() / 2);
        scene.setBounds (sceneWidth > 63 && hostScenesAvailable ? top.removeFromLeft (sceneWidth)
                                                                : juce::Rectangle<int>());
        area.removeFromTop (6);
        auto buttons = area.removeFromBottom (34);
        area.removeFromBottom (8);
        waveBox[s] = area;
        // The 28 px are the two 10 px margins and the 8 px gap, so both buttons come out equally
        // wide.
        play.setBounds (buttons.removeFromLeft ((laneColumn[s].getWidth() - 28) / 2));
        buttons.removeFromLeft (8);
        rec.setBounds (buttons);
    }
}

void RiffRecorderComponent::layoutLooperBar (juce::Rectangle<int> bar, bool songVariant)
{
    // Positions count from the bottom, so the buttons keep their place when the bar is low and the
    // captions give way. In a 64 px bar the captions start 3 px down and are 12 high, and the
    // buttons start at 20. At 49 px or less the caption height reaches 0.
    const auto buttonY = bar.getY() + bar.getHeight() - 44;
    const auto captionH = juce::jmax (0, juce::jmin (bar.getHeight() - 46, 15) - 3);
    const auto captionY = bar.getY() + bar.getHeight() - 46 - juce::jmin (bar.getHeight() - 46, 15);
    const auto sepY = bar.getY() + bar.getHeight() - 46 + 8;
    auto x = bar.getX();
    // Puts a control at x, centred on the 42 px button line, and moves x past it. The captions
    // below rely on this, as they read x before and after a control to get their span.
    auto place = [&] (juce::Component& c, int w, int h = 42)
    {
        c.setBounds (x, buttonY + (42 - h) / 2, w, h);
        x += w;
    };
    auto caption = [&] (juce::Label& label, int from, int to)
    { label.setBounds (from, captionY, to - from, captionH); };

    place (playButton, 50);
    x += 6;
    place (stopButton, 50);
    x += 6;
    place (undoButton, 50);
    x += 6;
    if (songVariant)
    {
        place (songRecButton, 150);
        x += 6;
        const auto countInX = x;
        place (countInButton, 80);
        caption (transportLabel, bar.getX(), countInX - 6);
        caption (countInLabel, countInX, x);
        x += 12;
        transportSeparators[0] = {x, sepY, 1, 30};
        x += 13;
        const auto loopX = x;
        place (loopButton, 42);
        x += 6;
        // The dial is centred in a 48 px slot. Button 42, gap 6 and slot 48 make the 96 px that x
        // advances by next.
        loopLevelSlider.setBounds (x + (48 - 34) / 2, buttonY + 4, 34, 34);
        x = loopX + 96;
        caption (loopLevelLabel, loopX, x);
        x += 12;
        transportSeparators[1] = {x, sepY, 1, 30};
        x += 13;
        // The file button is pinned to the right edge. What lies between it and x is the space
        // that the drums and tempo group has to fit into.
        const auto fileX = bar.getRight() - 42;
        fileMenuButton.setBounds (fileX, buttonY, 42, 42);
        caption (fileLabel, fileX, fileX + 42);
        transportSeparators[2] = {fileX - 1 - 12, sepY, 1, 30};
        const auto q = fileX - 12 - x;
        // Room for the group after a reserve, which is 40 px larger while key hints are shown.
        const auto s = q - (keyHintsShown ? 145 : 105);
        // Beside the sessions sidebar the row can run short: the drums button gives way first.
        const auto drumsWidth = juce::jlimit (120, 208, q - 12 - 12 - 282 - 12);
        // 514 px is the whole group: 12 + 208 for the drums, 12, and 282 for stepper, tap and
        // meter with their gaps. Half of any excess goes to the left, so with s at 614 the group
        // moves 50 px to the right.
        if (s > 514)
            x += juce::jmin (q, (s - 514) / 2);
        x += 12;
        const auto drumsX = x;
        place (drumsButton, drumsWidth);
        caption (drumsLabel, drumsX, x);
        x += 12;
        const auto tempoX = x;
        place (tempoStepper, 126);
        x += 6;
        place (tapButton, 60);
        x += 6;
        place (meterBox, 84);
        caption (tempoLabel, tempoX, juce::jmin (x, tempoX + 282));
    }
    else
    {
        place (loopButton, 42);
        caption (transportLabel, bar.getX(), x);
        x += 12;
        loopLevelSlider.setBounds (x + 3, buttonY + 4, 34, 34);
        caption (loopLevelLabel, x, x + 40);
        // These controls belong to the song bar. Empty bounds remove them from the free bar, where
        // they would otherwise stay at their last song position.
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &songRecButton, &countInButton, &countInLabel, &drumsLabel, &tempoStepper, &tapButton,
                 &meterBox, &tempoLabel, &drumsButton})
            c->setBounds ({});
        const auto fileX = bar.getRight() - 42;
        fileMenuButton.setBounds (fileX, buttonY, 42, 42);
        caption (fileLabel, fileX, fileX + 42);
    }
}

//==============================================================================
juce::Colour RiffRecorderComponent::laneStateColour (int p) const
{
    const auto free = looper.freeMode.load();
    const auto mode = looper.getMode();
    // Range tests like this one depend on the order of the looper's mode values. A mode added
    // between countingIn and recording would count as recording here and in the paint methods.
    const auto recording = mode >= R::countingIn && mode <= R::recording;
    // The count-in to an overdub also names a recording section, so it is excluded here and
    // coloured as an overdub below.
    const auto recHere = !looper.isOverdubCountIn() && recording && (int)looper.getRecordingSection() == p;
    const auto dubHere = (looper.isOverdubbing() && (int)looper.getActiveSection() == p) ||
                         (looper.isOverdubCountIn() && (int)looper.getRecordingSection() == p);
    // On the song page an empty part lights up when playback reaches it. A free loop needs audio
    // for that.
    const auto playHere = !recHere && !dubHere && (looper.isPlaying() || looper.isRecordLeadIn()) &&
                          (int)looper.getPlayingSection() == p && (looper.hasSection ((Section)p) || !free);
    if (recHere)
        return recordRed;
    if (dubHere)
        return LF::dub;
    if (playHere)
    {
        // The part's scene colour is used for scenes 0 to 3 when the host offers scenes; otherwise
        // the accent stands in.
        const auto scene = p == 0 ? partSceneA : partSceneB;
        if (free)
            return LF::statusOk;
        return hostScenesAvailable && scene >= 0 && scene <= 3 ? LF::sceneColour (scene) : LF::accent;
    }
    // Transparent means no state. Callers test the alpha and then fall back on their neutral
    // colours.
    return juce::Colours::transparentBlack;
}

// Close to laneStateColour, with two differences. During a lead-in the part to be recorded is not
// red yet, and in A then B playback both parts are outlined and not just the one being heard.
juce::Colour RiffRecorderComponent::partOutlineColour (int p) const
{
    const auto mode = looper.getMode();
    if (!looper.isOverdubCountIn() && mode >= R::countingIn && mode <= R::recording &&
        (int)looper.getRecordingSection() == p && !looper.isRecordLeadIn())
        return recordRed;
    if ((looper.isOverdubbing() && (int)looper.getActiveSection() == p) ||
        (looper.isOverdubCountIn() && (int)looper.getRecordingSection() == p))
        return LF::dub;
    if (!looper.isPlaying() && !looper.isRecordLeadIn())
        return juce::Colours::transparentBlack;
    if ((int)looper.getPlayingSection() != p &&
        !(looper.isSectionBEnabled() && looper.getPlayMode() == R::aThenB))
        return juce::Colours::transparentBlack;
    const auto scene = p == 0 ? partSceneA : partSceneB;
    return hostScenesAvailable && scene >= 0 && scene <= 3 ? LF::sceneColour (scene) : LF::accent;
}

// Draws peaks as rounded bars mirrored around the centre line. The reference is the peak that
// counts as full height, so two calls with the same reference draw to the same scale; a missing or
// tiny one is replaced by the highest peak of the data.
void RiffRecorderComponent::paintWavePeaksInBounds (juce::Graphics& g, juce::Rectangle<float> area,
                                                    const float* peaks, int count, juce::Colour top,
                                                    float reference, std::optional<juce::Colour> bottom)
{
    if (peaks == nullptr || count == 0 || area.getWidth() <= 1.0f)
        return;
    if (reference <= 0.0001f)
        reference = wavePeakOf (peaks, count);
    // Silent data leaves the reference near zero, and a scale of 1 avoids the division.
    const auto scale = reference > 0.0001f ? 1.0f / reference : 1.0f;
    // One bar for every 9 px, but no more bars than peaks: 900 px gives 100 bars, and 1300 px
    // stops at 128 when there are 128 peaks.
    const auto bars = juce::jlimit (1, count, (int)std::floor (area.getWidth() / 9.0f));
    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom.value_or (top.darker (0.15f)),
                                             0.0f, area.getBottom(), false));
    const auto slot = area.getWidth() / (float)bars;
    // Five ninths of the slot, so 5 px of bar and 4 px of gap at the nominal 9 px.
    const auto barWidth = slot * 0.5555556f;
    const auto corner = barWidth * 0.5f;
    const auto centre = area.getCentreY();
    juce::Path path;
    for (int i = 0; i < bars; ++i)
    {
        // Rounding outwards keeps each peak in at least one bar, at the price of some being used
        // twice. For 128 peaks in 100 bars, bar 1 covers 1.28 to 2.56 and so reads peaks 1 and 2.
        const auto from = (int)std::floor ((double)count * i / bars);
        const auto to = juce::jmin (count, (int)std::ceil ((double)count * (i + 1) / bars));
        const auto v = wavePeakOf (peaks + from, to - from);
        if (v <= 0.0f)
            continue;
        const auto level = juce::jmin (v * scale, 1.0f);
        // The level is squared, which makes quiet passages much lower: half level in a 100 px area
        // gives 50 x 0.25 x 0.92 = 11.5 px each way. The corner radius is the minimum, so faint
        // sound still shows as a dot, while exact silence was skipped above.
        const auto half = juce::jmax (area.getHeight() / 2.0f * level * level * 0.92f, corner);
        path.addRoundedRectangle (area.getX() + slot * (i + 0.5f) - corner, centre - half, barWidth,
                                  2.0f * half, corner);
    }
    g.fillPath (path);
}

// Draws a part as numbered bars of beat cells. Progress is counted in bars, fractions included,
// and multiplied by the beats per bar to find the cell. The rounding flags let two neighbouring
// meters look like one strip with round outer ends.
void RiffRecorderComponent::paintFormMeter (juce::Graphics& g, juce::Rectangle<int> area, int bars,
                                            int beatsPerBar, bool active, bool roundLeft, bool roundRight,
                                            float progress)
{
    if (area.getWidth() < 8)
        return;
    // At most twelve bars are drawn, and progress is clamped to that number below, so a longer
    // part shows a full meter from the end of bar twelve on.
    const auto n = juce::jlimit (1, 12, bars);
    const auto b = juce::jmax (beatsPerBar, 1);
    juce::Path background;
    background.addRoundedRectangle ((float)area.getX(), (float)area.getY(), (float)area.getWidth(),
                                    (float)area.getHeight(), 2.0f, 2.0f, roundLeft, roundRight, roundLeft,
                                    roundRight);
    g.setColour (LF::field);
    g.fillPath (background);
    g.setColour (LF::panelOutline.withAlpha (0.85f));
    g.strokePath (background, juce::PathStrokeType (1.0f));

    progress = juce::jlimit (0.0f, (float)n, progress);
    // The small tolerance absorbs float error at the end. A full meter has no current beat, so the
    // highlight goes out and all cells are filled.
    const auto full = progress >= (float)n - 0.001f;
    int currentBeat = -1;
    // With 4 beats per bar, progress 1.6 gives beat 6 counted from zero, which is the third beat
    // of the second bar.
    if (active && !full)
        currentBeat = juce::jlimit (0, n * b - 1, (int)std::floor (progress * b));
    // Swings between 0.64 and 1.0, about once every 0.4 seconds, and is tied to the clock and not
    // to the tempo.
    const auto pulse =
        active ? 0.82f + 0.18f * std::sin ((float)juce::Time::getMillisecondCounter() * 0.016f) : 1.0f;
    const auto inner = area.reduced (3).toFloat();
    const auto slot = (inner.getWidth() - (n - 1) * 4.0f) / n;
    const auto numberH = juce::jmin (inner.getHeight(), 11.0f);
    // Below 2 px a cell would vanish, so that is the minimum width.
    const auto cellW = juce::jmax ((slot - (b - 1) * 1.5f) / b, 2.0f);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (int i = 0; i < n; ++i)
    {
        const auto sx = inner.getX() + i * (slot + 4.0f);
        const auto isCurrent = currentBeat >= 0 && currentBeat / b == i;
        const auto passed = full || progress > i + 0.001f;
        g.setColour (isCurrent ? LF::accent : LF::textPrimary.withAlpha (active && passed ? 0.75f : 0.45f));
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (sx, inner.getY(), slot, numberH),
                    juce::Justification::centred);
        for (int k = 0; k < b; ++k)
        {
            const auto j = i * b + k;
            juce::Rectangle<float> cell (sx + k * (cellW + 1.5f), inner.getY() + numberH, cellW,
                                         inner.getHeight() - numberH);
            if (j == currentBeat)
            {
                const auto glow = LF::accent.withMultipliedBrightness (pulse);
                g.setColour (glow.withAlpha (0.35f));
                g.fillRoundedRectangle (cell.expanded (1.2f), 2.0f);
                g.setColour (glow);
                g.fillRoundedRectangle (cell, 1.5f);
                g.setColour (LF::textPrimary);
                g.drawRoundedRectangle (cell, 1.5f, 1.4f);
            }
            else if (full || progress * b > j + 0.001f)
            {
                g.setColour (LF::accent.withAlpha (active ? (k == 0 ? 0.75f : 0.55f) : 0.4f));
                g.fillRoundedRectangle (cell, 1.5f);
            }
            else
            {
                g.setColour (
                    LF::textPrimary.withAlpha (active ? (k == 0 ? 0.28f : 0.18f) : (k == 0 ? 0.22f : 0.14f)));
                g.fillRoundedRectangle (cell, 1.5f);
                g.setColour (LF::textPrimary.withAlpha (k == 0 ? 0.55f : 0.35f));
                g.drawRoundedRectangle (cell, 1.5f, 1.0f);
            }
        }
    }
}

// Draws one lane in layers: header and chip, waveform or hint, drop marker, wait message,
// playhead. Song and free pages share it; the free page also draws its own panel and title, while
// on the song page paint() draws the common panels beforehand.
void RiffRecorderComponent::paintLoopLane (juce::Graphics& g, int p, juce::Rectangle<int> column,
                                           juce::Rectangle<int> wave, bool songPage)
{
    if (column.isEmpty())
        return;
    const auto section = (Section)p;
    const auto mode = looper.getMode();
    const auto recording = mode >= R::countingIn && mode <= R::recording;
    const auto mine = (int)looper.getRecordingSection() == p;
    const auto countInHere = songPage && (looper.isCountingIn() || looper.isWaitingForInput()) && mine;
    const auto leadInHere = songPage && recording && looper.isRecordLeadIn() && mine;
    const auto recHere = !looper.isOverdubCountIn() && recording && mine;
    const auto dubHere = (looper.isOverdubbing() && (int)looper.getActiveSection() == p) ||
                         (looper.isOverdubCountIn() && mine);
    const auto hasAudio = looper.hasSection (section);
    const auto playHere = !recHere && !dubHere && (looper.isPlaying() || looper.isRecordLeadIn()) &&
                          (int)looper.getPlayingSection() == p && (hasAudio || songPage);
    const auto state = laneStateColour (p);
    const auto hasState = state.getAlpha() > 0;
    // The free page highlights the selected loop even when it is silent, using the play mode as
    // the part index. The song page highlights whichever part is active.
    const auto highlighted = songPage ? recHere || dubHere || playHere : (int)looper.getPlayMode() == p;

    juce::Rectangle<int> textArea;
    if (!songPage)
    {
        const auto panel = column.toFloat().reduced (0.75f);
        g.setColour (LF::field.withAlpha (0.45f));
        g.fillRoundedRectangle (panel, 10.0f);
        g.setColour (hasState ? state : LF::panelOutline);
        g.drawRoundedRectangle (panel, 10.0f, hasState ? 1.5f : 1.0f);
        const auto title = juce::String ("LOOP ") + (p == 0 ? "A" : "B");
        const auto font = LF::displayFont (13.0f, 1);
        g.setFont (font);
        g.setColour (highlighted ? LF::accent : LF::textPrimary);
        const auto inner = column.reduced (10);
        const auto titleW = juce::jmin (inner.getWidth(), textWidth (font, title) + 4);
        g.drawText (title, column.getX() + 10, column.getY() + 10, titleW, juce::jmin (inner.getHeight(), 24),
                    juce::Justification::centredLeft);
        const auto& scene = p == 0 ? sceneBoxA : sceneBoxB;
        // The state text starts after the scene box when there is one, and after the title
        // otherwise, so it follows what resized() has placed.
        const auto from = scene.isVisible() && !scene.getBounds().isEmpty() ? scene.getRight() + 8
                                                                            : column.getX() + 10 + titleW + 8;
        textArea = {from, column.getY() + 10, inner.getRight() - from, 24};
    }
    else
    {
        const auto& scene = p == 0 ? sceneBoxA : sceneBoxB;
        const auto& name = p == 0 ? partNameButtonA : partNameButtonB;
        const auto from =
            (scene.isVisible() && !scene.getBounds().isEmpty() ? scene.getRight() : name.getRight()) + 4;
        textArea = {from, column.getY(), column.getRight() - 8 - from, juce::jmin (column.getHeight(), 24)};
    }

    juce::String chip;
    // The order matters: during a count-in or lead-in recHere is usually true as well, so the more
    // specific states have to be tested first.
    if (countInHere)
        chip = looper.isWaitingForInput() ? "WAITING" : "COUNT-IN";
    else if (leadInHere)
        chip = "REC NEXT";
    else if (recHere)
        chip = "RECORDING";
    else if (dubHere)
        chip = "OVERDUB";
    else if (playHere)
        chip = "PLAYING";
    else if (hasAudio)
        chip = "STOPPED";
    else
        chip = "NO AUDIO YET";
    const auto chipColour = hasState ? state : LF::textDim;
    const auto chipFont = LF::displayFont (10.5f, 1);
    const auto chipW = textWidth (chipFont, chip) + 16;
    // If the song header is too short for the chip, it moves into the wave's top left corner. It
    // is then drawn at the very end, so that the waveform does not cover it.
    const auto chipInWave = songPage && textArea.getWidth() < chipW;
    juce::Rectangle<int> chipBounds;
    if (chipInWave)
        chipBounds = {wave.getX() + 6, wave.getY() + 4, juce::jmin (chipW, wave.getWidth() - 12),
                      juce::jmin (18, wave.getHeight() - 8)};
    else
    {
        chipBounds = {textArea.getRight() - chipW, textArea.getCentreY() - 9, chipW, 18};
        // The text area gives up the chip's width, so the length in seconds, drawn right-aligned
        // below, ends to the left of it.
        textArea.setWidth (juce::jmax (0, textArea.getWidth() - chipW));
    }
    auto drawChip = [&]
    {
        g.setColour (chipColour.withAlpha (0.2f));
        g.fillRoundedRectangle (chipBounds.toFloat(), 4.0f);
        g.setColour (chipColour);
        g.setFont (chipFont);
        g.drawText (chip, chipBounds, juce::Justification::centred);
    };
    if (!chipInWave)
        drawChip();
    if (!songPage && hasAudio && !recHere)
    {
        g.setColour (LF::textDim);
        g.setFont (LF::uiFont (13.0f));
        g.drawText (juce::String (looper.getContentSeconds (p), 1) + " s", textArea.withTrimmedRight (10),
                    juce::Justification::centredRight);
    }

    if (wave.isEmpty())
        return;
    const auto m = songPage ? 1 : 6;
    if (!songPage)
    {
        g.setColour (LF::background.withAlpha (0.55f));
        g.fillRoundedRectangle (wave.toFloat(), 6.0f);
    }
    // The drawing area leaves 8 px above and below for the playhead to stick out. The song page
    // uses a 1 px side margin, so its waves nearly meet at the split.
    juce::Rectangle<float> drawing ((float)(wave.getX() + m), (float)(wave.getY() + 8),
                                    (float)juce::jmax (wave.getWidth() - 2 * m, 0),
                                    (float)juce::jmax (wave.getHeight() - 16, 0));
    if (recHere || hasAudio)
    {
        g.setColour (LF::textDim.withAlpha (0.1f));
        g.fillRect (drawing.getX(), drawing.getCentreY(), drawing.getWidth(), 1.0f);
    }
    std::optional<float> playhead;
    // While the song page still counts in or plays the lead-in there is no take to show, so those
    // states fall through and the part's existing audio stays visible.
    if (recHere && !countInHere && !leadInHere)
    {
        if (hasRecordingPeaks[p])
            paintWavePeaksInBounds (g, drawing, recordingPeaks[p].data(), 128, recordRed.withAlpha (0.85f),
                                    waveScale[p].takeScale, std::nullopt);
        playhead = looper.getRecordingPlayhead (section);
    }
    else if (hasContentPeaks[p])
    {
        // Audio shorter than its lane is drawn narrower, with at least 5 percent of the width. The
        // playhead further down uses the narrowed area too, so it runs along the visible wave and
        // not across the whole lane.
        const auto ratio = looper.getContentWidthRatio (section);
        if (ratio < 0.999f)
            drawing.setWidth (drawing.getWidth() * juce::jlimit (0.05f, 1.0f, ratio));
        const auto alpha = dubHere || playHere ? 1.0f : 0.9f;
        const auto reference = contentWaveReference (p);
        paintWavePeaksInBounds (g, drawing, contentPeaks[p].data(), 128, waveTop.withAlpha (alpha), reference,
                                waveBottom.withAlpha (alpha));
        // The overdub is laid over the loop with the loop's own reference, so the two heights can
        // be compared.
        if (dubHere && hasRecordingPeaks[p])
            paintWavePeaksInBounds (g, drawing, recordingPeaks[p].data(), 128, LF::dub.withAlpha (0.9f),
                                    reference, std::nullopt);
        if (dubHere || playHere)
            playhead = looper.getContentPlayhead (section);
    }
    else if (!recHere && dropTargetPart != p)
    {
        // The empty lane names the key only if one is assigned. For part B on the song page it
        // adds that A plays first when the lead-in is on and A has audio, the same setting that
        // pressPartRec looks at for its lead-in.
        auto line = juce::String ("Press REC");
        const auto key = JamShortcuts::get (p == 0 ? JamShortcuts::loopARec : JamShortcuts::loopBRec);
        if (key.isValid())
            line += " (" + JamShortcuts::describe (key) + ")";
        if (!songPage)
            line += juce::String (" to record loop ") + (p == 0 ? "A" : "B");
        else
        {
            line += " to record the " + partName (section);
            if (p == 1 && leadIn && looper.hasSection (R::sectionA))
                line += " (the " + partName (R::sectionA) + " plays first)";
        }
        // Two lines of 22 px, placed so that the pair is centred in the wave box.
        const auto y = wave.getY() + (wave.getHeight() - 22) / 2 - 11;
        g.setColour (LF::textDim);
        g.setFont (LF::uiFont (14.5f));
        g.drawText (line, wave.getX(), y, wave.getWidth(), 22, juce::Justification::centred);
        g.setColour (LF::textDim.withAlpha (0.7f));
        g.setFont (LF::uiFont (13.0f));
        g.drawText ("or drop an audio file or loop here", wave.getX(), y + 22, wave.getWidth(), 22,
                    juce::Justification::centred);
    }
    if (dropTargetPart == p)
    {
        g.setColour (LF::accent.withAlpha (0.18f));
        g.fillRoundedRectangle (wave.toFloat(), 6.0f);
        g.setColour (LF::accent);
        g.setFont (LF::displayFont (10.5f, 1));
        g.drawText ((looper.hasSection (section) ? "DROP TO REPLACE " : "DROP TO USE AS ") +
                        (songPage ? "THE " + partName (section).toUpperCase()
                                  : juce::String ("LOOP ") + (p == 0 ? "A" : "B")),
                    wave, juce::Justification::centred);
    }
    if (countInHere && looper.isWaitingForInput())
    {
        g.setColour (LF::textPrimary.withAlpha (0.92f));
        g.setFont (LF::uiFont (14.5f, 1));
        g.drawText (looper.isOverdubCountIn() ? "Overdub starts when you play"
                                              : "Recording starts when you play",
                    wave, juce::Justification::centred);
    }
    if (playhead)
    {
        g.setColour (hasState ? state : LF::textPrimary);
        // The position is held at the right edge once the value passes 1. The line reaches 4 px
        // beyond the drawing area at both ends.
        g.fillRect (drawing.getX() + drawing.getWidth() * juce::jmin (*playhead, 1.0f),
                    (float)wave.getY() + 4.0f, 1.5f, drawing.getHeight() + 8.0f);
    }
    if (chipInWave)
        drawChip();
}

// Paints from the rectangles that resized() left behind, from the back forwards: body panel,
// separators, shared song panels, lanes, outlines, count-in number, form meters and the status
// dot.
void RiffRecorderComponent::paint (juce::Graphics& g)
{
    g.fillAll (LF::background);
    // Follows the arithmetic in resized(), so panel and controls move together with the inset. A
    // 672 px window gives a 664 px panel whether the inset is 4 or 20; only its top moves.
    const auto height = juce::jmax (
        dockedTopInset +
            juce::jmax (juce::jmin (getHeight(), getPreferredContentHeight()) - dockedTopInset, 0) - 8,
        0);
    const auto side = sidebarWidth();
    const juce::Rectangle<float> bodyPanel (16.0f + (float)side, (float)dockedTopInset,
                                            (float)juce::jmax (getWidth() - side - 32, 0), (float)height);
    g.setColour (LF::panel);
    g.fillRoundedRectangle (bodyPanel, 10.0f);
    if (!managerShowing && !headerDivider.isEmpty())
    {
        g.setColour (LF::panelOutline.brighter (0.2f));
        g.fillRect (headerDivider);
        g.fillRect (nameDivider);
    }
    g.setColour (LF::panelOutline);
    g.drawRoundedRectangle (bodyPanel.reduced (0.5f), 10.0f, 1.0f);
    if (managerShowing)
        return;

    g.setColour (LF::panelOutline.withAlpha (0.65f));
    for (const auto& separator : transportSeparators)
        if (!separator.isEmpty())
            g.fillRect (separator);

    const auto songPage = !looper.freeMode.load();
    const auto two = looper.isSectionBEnabled();
    if (songPage)
    {
        for (const auto& r : {lanePanel, controlRow[0], controlRow[1]})
            if (!r.isEmpty())
            {
                const auto box = r.toFloat().reduced (0.75f);
                g.setColour (LF::field.withAlpha (0.45f));
                g.fillRoundedRectangle (box, 10.0f);
                g.setColour (LF::panelOutline);
                g.drawRoundedRectangle (box, 10.0f, 1.0f);
            }
        g.setColour (LF::background.withAlpha (0.55f));
        // Filled as one shape, so no seam shows between the parts. With B off its box is empty,
        // and JUCE leaves an empty rectangle out of the union.
        g.fillRoundedRectangle (waveBox[0].getUnion (waveBox[1]).toFloat(), 6.0f);
    }
    paintLoopLane (g, 0, laneColumn[0], waveBox[0], songPage);
    if (two)
        paintLoopLane (g, 1, laneColumn[1], waveBox[1], songPage);

    if (songPage)
    {
        if (two && !waveBox[1].isEmpty())
        {
            g.setColour (LF::panelOutline.brighter (0.2f));
            g.fillRect (waveBox[1].getX(), laneColumn[0].getY(), 1, laneColumn[0].getHeight());
        }
        for (int p = 0; p < (two ? 2 : 1); ++p)
        {
            const auto colour = partOutlineColour (p);
            if (colour.getAlpha() == 0)
                continue;
            auto lane = lanePanel;
            // With two parts the common lane panel is cut where wave B begins. Each outline then
            // joins its half with that part's control panel, so lane and controls read as one
            // unit.
            if (two && p == 0)
                lane.setRight (waveBox[1].getX());
            if (p == 1)
                lane.setLeft (waveBox[1].getX());
            g.setColour (colour);
            g.drawRoundedRectangle (lane.getUnion (controlRow[p]).toFloat().reduced (1.5f), 9.0f, 2.0f);
        }
    }

    if (looper.getMode() == R::countingIn)
    {
        // The number appears in the part that will be recorded.
        const auto& box = waveBox[looper.getRecordingSection() == R::sectionB ? 1 : 0];
        const auto b = juce::jmax (transport.getBeatsPerBar(), 1);
        const auto total = juce::jmax (looper.getCountInBars(), 1) * b;
        const auto elapsedBeats = total - looper.getCountInBeatsLeft();
        // Counts beats within the bar, from 1. In two bars of four beats, 3 beats left means 5
        // elapsed, and (5 - 1) % 4 + 1 shows 1 again. Before the first beat it already shows 1,
        // and with none left it shows 4.
        const auto number = elapsedBeats < 1 ? 1 : ((juce::jmin (elapsedBeats, total) - 1) % b) + 1;
        g.setColour (recordRed);
        g.setFont (juce::Font (juce::jlimit (48.0f, 120.0f, box.getHeight() * 0.6f), juce::Font::bold));
        g.drawFittedText (juce::String (number), box.reduced (4), juce::Justification::centred, 1);
    }

    if (songPage)
    {
        const auto mode = looper.getMode();
        const auto running = mode >= R::countingIn && mode <= R::overdubbing;
        // During a lead-in the meter follows the part being heard, and moves to the recording part
        // only when its take begins.
        const auto activePart = mode >= R::countingIn && mode <= R::recording && !looper.isRecordLeadIn()
                                    ? (int)looper.getRecordingSection()
                                    : (int)looper.getPlayingSection();
        const auto b = transport.getBeatsPerBar();
        // Progress is read only while the looper runs; stopped or paused meters are drawn empty.
        // The right end stays square when B's meter follows.
        paintFormMeter (g, formStrip[0], looper.getBars (R::sectionA), b, running && activePart == 0, true,
                        !two, running ? looper.getSectionBarProgress (R::sectionA) : 0.0f);
        if (two)
            paintFormMeter (g, formStrip[1], looper.getBars (R::sectionB), b, running && activePart == 1,
                            false, true, running ? looper.getSectionBarProgress (R::sectionB) : 0.0f);
    }

    // The status dot left of the status text.
    const auto label = statusLabel.getBounds().toFloat();
    const auto cy = label.getCentreY(), x = label.getX();
    // Runs between 0.1 and 1.0 and repeats about every 0.63 seconds. The playing and idle dots
    // below do not use it.
    const auto pulse = 0.55f + 0.45f * std::sin ((float)juce::Time::getMillisecondCounter() * 0.01f);
    switch (looper.getMode())
    {
    case R::overdubbing:
        g.setColour (recordRed.withAlpha (0.55f * pulse));
        g.fillEllipse (x + 5.0f, cy - 3.5f, 7.0f, 7.0f);
        g.setColour (recordRed.withAlpha (pulse));
        g.fillEllipse (x + 6.5f, cy - 3.0f, 6.0f, 6.0f);
        break;
    case R::waitingForInput:
        g.setColour (recordRed.withAlpha (0.35f * pulse));
        g.drawEllipse (x + 5.5f, cy - 3.5f, 7.0f, 7.0f, 1.4f);
        g.setColour (recordRed.withAlpha (pulse));
        g.fillEllipse (x + 7.5f, cy - 1.5f, 3.0f, 3.0f);
        break;
    case R::countingIn:
    case R::recording:
        g.setColour (recordRed.withAlpha (pulse));
        g.fillEllipse (x + 6.0f, cy - 2.5f, 5.0f, 5.0f);
        break;
    case R::playing:
        g.setColour (LF::accent);
        g.fillEllipse (x + 5.5f, cy - 3.0f, 6.0f, 6.0f);
        break;
    default:
        // Stopped and paused share this case. The dot keeps the accent colour while a loop is
        // unsaved, and is dimmed otherwise.
        g.setColour (looper.hasUnsavedLoop() ? LF::accent : LF::textDim.withAlpha (0.7f));
        g.fillEllipse (x + 5.5f, cy - 3.0f, 6.0f, 6.0f);
        break;
    }
}
