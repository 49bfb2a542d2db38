// Lesson, tab and PDF links of a practice song: the link buttons and learn cards, the searches,
// the checked openers, and the practice time counted while the user works from an opened page.
#include "practice_window/PracticeComponent.h"

#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"
#include "platform/DesktopOpen.h"
#include "practice_window/PracticeComponentParts.h"

namespace
{
const juce::String pdfFailedText{"PDF could not be opened. Link it again in the Practice Manager."};
// One stretch counts for at most 1800 seconds, or 30 minutes. tickLinkPractice then ends it, and
// opening a page again starts a new stretch from zero.
constexpr double linkPracticeLimitSeconds = 1800.0;

bool isWebLink (const juce::String& text)
{
    return text.startsWithIgnoreCase ("https://") || text.startsWithIgnoreCase ("http://");
}

juce::String searchBase (const PracticeSong& song)
{
    // The trim removes the stray space left when title or artist is empty: title "Blue Sky"
    // without an artist gives "Blue Sky", not "Blue Sky ".
    return (song.title + " " + song.artist).trim();
}

juce::URL searchUrlFor (const PracticeSong& song, bool lesson)
{
    return lesson ? juce::URL ("https://www.youtube.com/results")
                        .withParameter ("search_query", searchBase (song) + " guitar live tab")
                  : juce::URL ("https://www.google.com/search")
                        .withParameter ("q", searchBase (song) + " guitar tabs");
}
} // namespace

juce::String PracticeWindowText::openFailure (const juce::String& label, const juce::String& link)
{
    // The check is run again just to get its reason. When the link passes but the launch itself
    // failed, the reason is empty and the message ends after its first sentence.
    const auto why = DesktopOpen::checkWebPage (link.trim());
    return label + " could not be opened." + (why.isNotEmpty() ? " " + why : juce::String());
}

//==============================================================================
void PracticeComponent::LinkButton::mouseDown (const juce::MouseEvent& event)
{
    if (PopupClick::is (event.mods))
    {
        // The menu opens on the press, and the base class never sees this press, so a context
        // click cannot also trigger onClick.
        if (onContextClick)
            onContextClick();
        return;
    }
    juce::TextButton::mouseDown (event);
}

void PracticeComponent::LinkButton::mouseUp (const juce::MouseEvent& event)
{
    // Mirrors mouseDown: the base class must not get a release whose press was held back from it.
    if (!PopupClick::is (event.mods))
        juce::TextButton::mouseUp (event);
}

PracticeComponent::LearnCard::LearnCard (bool tabCard)
    : juce::Button (tabCard ? "Tab" : "Video lesson"), isTabCard (tabCard)
{
}

void PracticeComponent::LearnCard::setText (bool hasLinkNow, const juce::String& titleNow,
                                            const juce::String& subtitleNow)
{
    // updateLearnCards can pass the same texts again at no cost, since a repaint follows only a
    // real change.
    if (hasLinkNow == hasLink && titleNow == title && subtitleNow == subtitle)
        return;
    hasLink = hasLinkNow;
    title = titleNow;
    subtitle = subtitleNow;
    repaint();
}

void PracticeComponent::LearnCard::mouseDown (const juce::MouseEvent& event)
{
    if (PopupClick::is (event.mods))
    {
        if (onContextClick)
            onContextClick();
        return;
    }
    juce::Button::mouseDown (event);
}

void PracticeComponent::LearnCard::mouseUp (const juce::MouseEvent& event)
{
    if (!PopupClick::is (event.mods))
        juce::Button::mouseUp (event);
}

void PracticeComponent::LearnCard::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto box = getLocalBounds().toFloat().withTrimmedRight (0.0f);
    // The half-pixel inset centres the one-pixel outline on whole pixels: a card 200 wide is
    // outlined from 0.5 to 199.5. The jmax calls keep a zero-sized card from getting a negative
    // size.
    const auto inset = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, box.getWidth() - 1.0f),
                                               juce::jmax (0.0f, box.getHeight() - 1.0f));
    g.setColour (CorvaleLookAndFeel::panel.brighter (down ? 0.14f : over ? 0.08f : 0.03f));
    g.fillRoundedRectangle (inset, 6.0f);
    g.setColour (over ? CorvaleLookAndFeel::accent.withAlpha (0.65f) : CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (inset, 6.0f, 1.0f);

    // From 52 pixels up the card shows title and subtitle; below that, the title alone. Compact
    // cards are at most 36 high, so they use the one-line form.
    const bool high = getHeight() >= 52;
    const int margin = high ? 16 : 10, iconSize = high ? 28 : 18, gapSize = high ? 14 : 8;
    // Width is handed out in order: margins, icon, gap, then text. A tall card 220 wide has 188
    // inside its margins; icon 28 and gap 14 leave 146 for text, starting at x = 58.
    const int content = juce::jmax (0, getWidth() - 2 * margin);
    const int iconWidth = juce::jmin (content, iconSize);
    // The icon keeps its full size even when the content is narrower, and is then centred over it:
    // with 20 pixels of content in a tall card, x is 16 + (20 - 28) / 2 = 12.
    const auto icon =
        juce::Rectangle<float> ((float)(margin + (iconWidth - iconSize) / 2),
                                (float)(getHeight() - iconSize) / 2.0f, (float)iconSize, (float)iconSize);
    if (isTabCard)
    {
        g.setColour (CorvaleLookAndFeel::accent);
        ControlIcons::draw (g, ControlIcons::Kind::document, icon.expanded (1.0f));
    }
    else
        CorvaleLookAndFeel::drawLessonBadge (g, icon, CorvaleLookAndFeel::lessonRed);

    // iconWidth never exceeds content, so the gap can shrink to zero but not below it.
    const int gap = juce::jmin (content - iconWidth, gapSize);
    const int textX = margin + iconWidth + gap;
    const int textW = juce::jmax (0, content - iconWidth - gap);
    g.setColour (isEnabled() ? CorvaleLookAndFeel::textPrimary : CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (14.0f, juce::Font::bold));
    if (high)
    {
        // 38 is the title row of 20 plus the subtitle row of 18. In a card 72 high the block
        // starts at 17 and ends at 55.
        const int top = (getHeight() - 38) / 2;
        g.drawFittedText (title, textX, top, textW, 20, juce::Justification::centredLeft, 1, 1.0f);
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::uiFont (12.0f));
        g.drawText (subtitle, textX, top + 20, textW, 18, juce::Justification::centredLeft, true);
    }
    else
        g.drawFittedText (title, textX, 0, textW, getHeight(), juce::Justification::centredLeft, 1, 1.0f);
}

//==============================================================================
void PracticeComponent::configureLinkControls()
{
    // The launchers are replaceable members, and openWebUrl and openPdfFile go through them.
    // Passing true to toString keeps the query parameters, without which a search address would
    // lose its search words.
    launchUrl = [] (const juce::URL& url) { return DesktopOpen::openWebPage (url.toString (true)); };
    launchUrlInNewWindow = [] (const juce::URL& url)
    { return PracticeWebImport::launchInNewBrowserWindow (url); };
    launchPdf = [] (const juce::File& file) { return DesktopOpen::openDocument (file); };

    // Added hidden; layoutLearnCards decides when the cards become visible.
    addChildComponent (lessonCard);
    addChildComponent (tabCard);
    lessonCard.onClick = [this] { openLearningLink (true); };
    tabCard.onClick = [this] { openLearningLink (false); };
    lessonCard.onContextClick = [this] { showLinkMenu (LinkKind::lesson, &lessonCard); };
    tabCard.onContextClick = [this] { showLinkMenu (LinkKind::tab, &tabCard); };

    openLessonButton.onClick = [this]
    {
        // Comes before the manager test, so a saved loop that opens takes precedence in both
        // views.
        if (openSavedWebLoop())
            return;
        // With the manager shown, the text now in the editor is opened; otherwise the link stored
        // in the song is used, with a search as fallback.
        if (managerShown)
            openLinkField (lessonLinkEditor, "YouTube URL");
        else
            openLearningLink (true);
    };
    openTabButton.onClick = [this]
    {
        if (managerShown)
            openLinkField (tabLinkEditor, "Tab / Sheet URL");
        else
            openLearningLink (false);
    };
    openPdfButton.onClick = [this]
    {
        // Practice time starts counting after a successful open, so a failed one adds nothing to
        // the song.
        if (openPdfFile())
            startLinkPractice();
    };
    openLessonButton.onContextClick = [this] { showLinkMenu (LinkKind::lesson, &openLessonButton); };
    openTabButton.onContextClick = [this] { showLinkMenu (LinkKind::tab, &openTabButton); };
    openPdfButton.onContextClick = [this] { showLinkMenu (LinkKind::pdf, &openPdfButton); };
    searchLessonButton.onClick = [this] { searchForSong (true); };
    searchTabButton.onClick = [this] { searchForSong (false); };
}

// Opens the song's saved link, or a web search when there is none. For tabs a linked PDF also
// counts: alone it opens at once, and together with a link it brings up a menu.
void PracticeComponent::openLearningLink (bool lesson)
{
    const auto* s = song();
    if (s == nullptr)
        return;
    const auto link = (lesson ? s->youtubeUrl : s->tabUrl).trim();
    const juce::String label = lesson ? "YouTube URL" : "Tab / Sheet URL";
    if (!lesson && s->pdf.isNotEmpty())
    {
        if (link.isEmpty())
        {
            if (openPdfFile())
                startLinkPractice();
            return;
        }
        juce::PopupMenu menu;
        menu.addItem (1, "Open tab link");
        menu.addItem (2, "Open " + juce::File (s->pdf).getFileName());
        // The menu answers later, when the window may be gone or another song selected. The
        // callback therefore holds a safe pointer, the song's id and its own copy of the link, not
        // the song pointer.
        juce::Component::SafePointer<PracticeComponent> self (this);
        const auto songId = s->id;
        // The learn card can be hidden, so the menu falls back to the tab button as its anchor.
        auto* anchor = tabCard.isShowing() ? static_cast<juce::Component*> (&tabCard) : &openTabButton;
        menu.showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (anchor),
            [self, songId, link] (int result)
            {
                // Result 0 means the menu was dismissed. A changed song id drops the choice, since
                // openPdfFile would otherwise open the PDF of the newly selected song.
                if (result == 0 || self == nullptr || self->song() == nullptr || self->song()->id != songId)
                    return;
                const bool opened = result == 2 ? self->openPdfFile() : self->openWebUrl (link);
                if (opened)
                    self->startLinkPractice();
                else if (result == 1)
                    self->statusLabel.setText (PracticeWindowText::openFailure ("Tab / Sheet URL", link),
                                               juce::dontSendNotification);
            });
        return;
    }
    juce::URL url;
    if (link.isNotEmpty())
    {
        if (!isWebLink (link))
        {
            statusLabel.setText (label + " must start with http:// or https://", juce::dontSendNotification);
            return;
        }
        // The stored text itself is checked: the URL object would escape what it holds.
        if (DesktopOpen::checkWebPage (link).isNotEmpty())
        {
            statusLabel.setText (PracticeWindowText::openFailure (label, link), juce::dontSendNotification);
            return;
        }
        url = juce::URL (link);
    }
    else
        url = searchUrlFor (*s, lesson);
    // Saved links and search addresses both become text again here, so they pass through the same
    // checks in openWebUrl.
    const auto text = url.toString (true);
    if (!openWebUrl (text))
    {
        statusLabel.setText (PracticeWindowText::openFailure (label, text), juce::dontSendNotification);
        return;
    }
    // A lesson search also opens the web looper in a second window, with title and artist filled
    // in. If that fails, the status line says so, but practice still starts because the search
    // page did open.
    if (lesson && link.isEmpty() && launchUrlInNewWindow)
    {
        const auto looper = PracticeWebImport::webLooperUrl (juce::URL (PracticeWebImport::webLooperPage())
                                                                 .withParameter ("title", s->title)
                                                                 .withParameter ("artist", s->artist));
        if (!launchUrlInNewWindow (looper))
            statusLabel.setText (PracticeWindowText::openFailure ("Web Looper", looper.toString (true)),
                                 juce::dontSendNotification);
    }
    startLinkPractice();
}

// Returns false without a message; callers report the failure with their own label. The text is
// checked before a juce::URL is built from it, and an unset launcher also counts as failure.
bool PracticeComponent::openWebUrl (const juce::String& text)
{
    const auto link = text.trim();
    if (!isWebLink (link) || DesktopOpen::checkWebPage (link).isNotEmpty())
        return false;
    const juce::URL url (link);
    if (!url.isWellFormed() || url.getDomain().isEmpty())
        return false;
    return launchUrl && launchUrl (url);
}

// Returns true once the launcher accepts the file. Every failure sets the status line here, except
// a missing song, which returns silently.
bool PracticeComponent::openPdfFile()
{
    const auto* s = song();
    if (s == nullptr)
        return false;
    const auto fail = [this]
    {
        statusLabel.setText (pdfFailedText, juce::dontSendNotification);
        return false;
    };
    // The path text is judged before a juce::File is made from it: juce::File expects an absolute
    // path, and network paths starting with two slashes or backslashes are refused.
    if (s->pdf.isEmpty() || s->pdf.startsWith ("\\\\") || s->pdf.startsWith ("//") ||
        DesktopOpen::hasParentSegment (s->pdf) || !juce::File::isAbsolutePath (s->pdf))
        return fail();
    const juce::File file (s->pdf);
    // Five bytes is the length of the signature read next, so a smaller file cannot be a PDF.
    if (file.isSymbolicLink() || !file.existsAsFile() || !file.hasFileExtension ("pdf") || file.getSize() < 5)
        return fail();
    juce::FileInputStream in (file);
    char magic[5] = {};
    // The buffer has no terminating zero, so exactly five bytes are compared. A renamed file
    // without "%PDF-" at its very start is refused despite its extension.
    if (!in.openedOk() || in.read (magic, 5) != 5 || std::memcmp (magic, "%PDF-", 5) != 0)
        return fail();
    // Names that a desktop handler's command line could misread are refused with their reason.
    if (const auto why = DesktopOpen::checkDocument (file); why.isNotEmpty())
    {
        statusLabel.setText (pdfFailedText + " " + why, juce::dontSendNotification);
        return false;
    }
    if (launchPdf && launchPdf (file))
        return true;
    return fail();
}

// Searches even when a link is already saved, and does not start the practice count.
void PracticeComponent::searchForSong (bool lesson)
{
    if (const auto* s = song())
    {
        const auto link = searchUrlFor (*s, lesson).toString (true);
        if (!DesktopOpen::openWebPage (link))
            statusLabel.setText (
                PracticeWindowText::openFailure (lesson ? "Lesson search" : "Tab search", link),
                juce::dontSendNotification);
    }
}

void PracticeComponent::openLinkField (juce::TextEditor& field, const juce::String& label)
{
    const auto link = field.getText().trim();
    // An empty field fails this test too, so it gets the scheme message and no search is made.
    if (!isWebLink (link))
    {
        statusLabel.setText (label + " must start with http:// or https://", juce::dontSendNotification);
        return;
    }
    if (!openWebUrl (link))
    {
        statusLabel.setText (PracticeWindowText::openFailure (label, link), juce::dontSendNotification);
        return;
    }
    startLinkPractice();
}

//==============================================================================
void PracticeComponent::startLinkPractice()
{
    if (const auto* s = song())
    {
        // The id is kept instead of a pointer, so a later change of song can be noticed. Opening
        // another page restarts the 30 minutes.
        linkPracticeSongId = s->id;
        linkPracticeSeconds = 0.0;
    }
}

void PracticeComponent::stopLinkPractice()
{
    // An empty id means nothing is being counted, so a repeated stop returns before edited() is
    // called.
    if (linkPracticeSongId.isEmpty())
        return;
    linkPracticeSongId.clear();
    linkPracticeSeconds = 0.0;
    edited();
}

// Takes the seconds since the previous call. With calls every 0.5 seconds, the limit is reached
// after 3600 of them.
void PracticeComponent::tickLinkPractice (double seconds)
{
    if (linkPracticeSongId.isEmpty())
        return;
    auto* s = song();
    // Changing the song ends the count, and the seconds of this call go to neither song.
    if (s == nullptr || s->id != linkPracticeSongId)
    {
        stopLinkPractice();
        return;
    }
    // The limit runs on all elapsed time, including time counted by playback: 10 minutes of
    // playing the song leave 20 for the rest of the stretch.
    linkPracticeSeconds += seconds;
    // Time that playback of this song already counts is not counted twice.
    if (!(player.playing.load() && s->id == loadedSongId))
    {
        s->practicedSeconds += seconds;
        practiceTimeDirty = true;
        logSongPractice (*s, seconds);
    }
    // Tested after the time is added, so the call that reaches the limit is still credited.
    if (linkPracticeSeconds >= linkPracticeLimitSeconds)
        stopLinkPractice();
}

//==============================================================================
bool PracticeComponent::showsLearnCards() const
{
    const auto* s = song();
    // The cards stand in for the waveform, so they appear just for a song without audio and while
    // no other view covers the area.
    return !managerShown && !explorerShown && !journalShown && s != nullptr && s->audio.isEmpty();
}

void PracticeComponent::layoutLearnCards()
{
    // The cards are placed inside the waveform's bounds, so the waveform must be laid out first.
    const auto area = waveform->getBounds();
    const bool shown = showsLearnCards() && area.getHeight() > 0;
    lessonCard.setVisible (shown);
    tabCard.setVisible (shown);
    if (!shown)
    {
        lessonCard.setBounds ({});
        tabCard.setBounds ({});
        return;
    }
    const bool c = compactMode;
    // reserve is height kept free below the cards; when space runs short, the cards shrink before
    // it does. In the normal layout an area 80 high leaves 48, less than the reserve of 52, so the
    // card height becomes 0.
    const int margin = c ? 8 : 16, inset = c ? 6 : 16, largest = c ? 36 : 72, reserve = c ? 18 : 52,
              widest = c ? 220 : 280;
    const int availableW = juce::jmax (0, area.getWidth() - 2 * margin);
    const int availableH = juce::jmax (0, area.getHeight() - 2 * inset);
    const int cardH = juce::jmax (0, juce::jmin (availableH - reserve, largest));
    // Cards and reserve are centred as one block. A normal area of 800 by 200 gives cards of 280
    // by 72 and a block of 124, with left = 16 + 96 = 112 and top = 16 + 22 = 38 from the area's
    // corner.
    const int block = juce::jmin (cardH + reserve, availableH);
    const int cardW = juce::jmax (0, juce::jmin ((availableW - margin) / 2, widest));
    const int pairW = 2 * cardW + margin;
    const int left = area.getX() + margin + (availableW - pairW) / 2;
    const int top = area.getY() + inset + (availableH - block) / 2;
    lessonCard.setBounds (left, top, cardW, cardH);
    tabCard.setBounds (left + cardW + margin, top, cardW, cardH);
    // Raises the cards above the waveform they overlap; false leaves the keyboard focus where it
    // is.
    lessonCard.toFront (false);
    tabCard.toFront (false);
}

// Without a song all four flags are false, so both cards fall back to their search texts. Call it
// after the song or its links change, or the cards keep the old wording.
void PracticeComponent::updateLearnCards()
{
    const auto* s = song();
    const bool hasLesson = s != nullptr && s->youtubeUrl.isNotEmpty();
    const bool hasTab = s != nullptr && s->tabUrl.isNotEmpty();
    const bool hasPdf = s != nullptr && s->pdf.isNotEmpty();
    const bool hasLoops = s != nullptr && !s->webLoops.empty();
    const auto pdfName = hasPdf ? juce::File (s->pdf).getFileName() : juce::String();

    lessonCard.setText (hasLesson, hasLesson ? "WATCH LESSON" : "FIND A LESSON",
                        hasLesson ? "Saved YouTube link" : "Search YouTube + web looper");
    lessonCard.setTooltip (hasLoops ? "Open your saved loop in the web looper"
                           : hasLesson
                               ? "Watch the saved YouTube lesson"
                               : "Search YouTube for a lesson on this song. The web looper opens in a "
                                 "second window to loop it.");
    // The cases match what openLearningLink does: a PDF alone shows its file name, a PDF with a
    // link announces the choice, and with neither the card offers a search.
    tabCard.setText (hasTab || hasPdf, hasTab || hasPdf ? "OPEN TAB" : "FIND A TAB",
                     hasPdf && !hasTab ? pdfName
                     : hasPdf          ? "Saved link or PDF"
                     : hasTab          ? "Saved tab / sheet link"
                                       : "Search for tabs");
    tabCard.setTooltip (hasTab && hasPdf ? "Open the saved tab link or " + pdfName
                        : hasPdf         ? "Open " + pdfName
                        : hasTab         ? "Open the saved tab / sheet link"
                                 : "Search for a tab for this song, then drag the link back here (or drop "
                                   "a PDF) to save it.");
}
