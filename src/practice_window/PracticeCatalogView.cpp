// The built-in catalogue of songs to learn, shown as three paths of rising difficulty.
#include "practice_window/PracticeCatalogView.h"

#include "TonvikBinaryData.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "platform/DesktopOpen.h"
#include "practice/PracticeWebImport.h"

#include <algorithm>

namespace
{
// A lane number p of 0, 1 or 2 indexes this array, the lanes, the row buttons and the per-path
// arrays of LearningSong. The names are also the keys read under "paths" in the catalogue, so the
// order here must match the column headers and the counts in the status line.
const juce::StringArray pathNames{"riffs", "rhythm", "lead"};
// The order must follow the items of levelBox, whose ids are the index here plus 2: "Developing"
// is index 2 and id 4. The spelling must equal the catalogue's band text, since the lookup is
// case-sensitive.
const juce::StringArray bandNames{"Starter", "Beginner", "Developing", "Intermediate", "Advanced", "Expert"};

// Any value that is not a string reads as empty, so a song whose id is a number fails the check in
// parseCatalog and is dropped.
juce::String text (const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

juce::URL searchPage (const juce::String& page, const juce::String& parameter, const juce::String& query)
{
    return juce::URL (page).withParameter (parameter, query);
}
} // namespace

//==============================================================================
// One list row: per lane, the lesson, tab and song-actions buttons of the song shown there.
class LearningPathsComponent::Row : public juce::Component
{
public:
    // The click handlers capture the lane but read rowNumber when clicked. A row component that
    // the list reuses therefore acts on the song it shows now, provided refreshComponentForRow has
    // set rowNumber.
    explicit Row (LearningPathsComponent& ownerView) : owner (ownerView)
    {
        // The row itself lets clicks through to the list beneath, while its child buttons still
        // receive theirs.
        setInterceptsMouseClicks (false, true);
        for (int p = 0; p < 3; ++p)
        {
            auto& actions = actionButtons[(size_t)p];
            actions.setButtonText ("+");
            actions.setComponentID (ComponentIds::controlIncrease);
            actions.setTitle ("Song actions");
            actions.setTooltip ("Song actions: add to a setlist or open in Web Looper");
            actions.onClick = [this, p] { owner.showSongActions (p, rowNumber, &actionButtons[(size_t)p]); };

            auto& lesson = lessonButtons[(size_t)p];
            lesson.setComponentID (ComponentIds::linkLesson);
            lesson.getProperties().set (PropertyKeys::hasLink, false);
            lesson.setTitle ("Find a lesson on YouTube");
            lesson.setTooltip ("Find a lesson: search YouTube for this song");
            lesson.onClick = [this, p] { owner.searchFor (p, rowNumber, true); };

            auto& tab = tabButtons[(size_t)p];
            tab.setComponentID (ComponentIds::linkTab);
            tab.getProperties().set (PropertyKeys::hasLink, false);
            tab.setTitle ("Find a tab");
            tab.setTooltip ("Find a tab: search Google for this song's tabs");
            tab.onClick = [this, p] { owner.searchFor (p, rowNumber, false); };

            // The buttons start hidden; resized() shows them once the row is known to have a song
            // in that lane.
            for (auto* button : {&lesson, &tab, &actions})
                addChildComponent (button);
        }
    }

    void resized() override
    {
        // Must stay the same sum as in paintListBoxItem, or the buttons drift off the painted
        // cards. The 16 is two gaps of 8: a width of 916 gives lanes of 300 starting at 0, 308 and
        // 616.
        const int lane = (getWidth() - 16) / 3;
        for (int p = 0; p < 3; ++p)
        {
            const bool shown = owner.laneSongIndex (p, rowNumber) >= 0;
            // Places the buttons from right to left. In a lane of 300 the actions button spans 264
            // to 290, the tab button 232 to 258 and the lesson button 200 to 226.
            int right = lane - 10;
            for (auto* button :
                 {&actionButtons[(size_t)p], &tabButtons[(size_t)p], &lessonButtons[(size_t)p]})
            {
                // In a narrow lane the buttons shrink to zero width instead of going negative.
                // With a lane of 40 the first button spans 4 to 30 and the other two get no width.
                const int width = juce::jmax (0, juce::jmin (right, 26));
                const int left = right - width;
                button->setBounds (p * (lane + 8) + left, 33, width, 24);
                // Lanes differ in length, so on the last pages a row may have a song in one lane
                // and nothing in another.
                button->setVisible (shown);
                right = left - juce::jmin (juce::jmax (left, 0), 6);
            }
        }
    }

    int rowNumber = -1;

private:
    LearningPathsComponent& owner;
    std::array<juce::TextButton, 3> actionButtons, lessonButtons, tabButtons;
};

//==============================================================================
LearningPathsComponent::LearningPathsComponent() : songs (loadCatalog())
{
    // Passing true keeps the query parameters in the text; without them the search page would open
    // with no search.
    openUrl = [] (const juce::URL& url) { return DesktopOpen::openWebPage (url.toString (true)); };

    // paintListBoxItem and Row::resized() use fixed offsets that rely on this height: the card
    // spans 3 to 63, the title 8 to 28, and the artist and buttons 33 to 57.
    list.setRowHeight (66);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness (0);
    addAndMakeVisible (list);

    titleLabel.setText ("Zede Dizozora", juce::dontSendNotification);
    titleLabel.setFont (BarlowFonts::font ("SemiBold", 29.095f));
    titleLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    // Counts the whole catalogue, so it stays the same while the search and level narrow the
    // lanes. The bullets are UTF-8 bytes and need fromUTF8 to be decoded.
    subtitleLabel.setText (
        juce::String ((int)songs.size()) +
            juce::String::fromUTF8 (" songs \xe2\x80\xa2 Riffs, rhythm, and lead \xe2\x80\xa2 "
                                    "Easiest first"),
        juce::dontSendNotification);
    for (auto* label : {&subtitleLabel, &statusLine, &pageLabel})
    {
        label->setFont (CorvaleLookAndFeel::uiFont (12.0f));
        label->setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    }
    pageLabel.setJustificationType (juce::Justification::centred);
    // Same order as pathNames, because both are indexed by lane.
    const char* headers[] = {"RIFFS", "RHYTHM", "LEAD"};
    for (int p = 0; p < 3; ++p)
    {
        auto& header = laneHeaders[(size_t)p];
        header.setText (headers[p], juce::dontSendNotification);
        header.setFont (CorvaleLookAndFeel::displayFont (12.0f, juce::Font::bold));
        header.setColour (juce::Label::textColourId, CorvaleLookAndFeel::accent);
        header.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (header);
    }
    for (auto* child : std::initializer_list<juce::Component*>{&titleLabel, &subtitleLabel, &statusLine,
                                                               &pageLabel, &backButton, &previousButton,
                                                               &nextButton, &searchBox, &levelBox})
        addAndMakeVisible (child);

    searchBox.setTextToShowWhenEmpty ("Search the song catalog", CorvaleLookAndFeel::textDim);
    searchBox.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    searchBox.setIndents (12, searchBox.getTopIndent());
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setTitle ("Search the song catalog");
    searchBox.onTextChange = [this]
    {
        // A new filter starts at its first page; refresh() by itself would keep the current page
        // as long as it still exists.
        page = 0;
        refresh();
    };

    // Ids start at 1, so "All Levels" is 1 and the bands are 2 to 7. refresh() turns an id back
    // into a bandNames index by subtracting 2.
    levelBox.addItemList (
        {"All Levels", "Starter", "Beginner", "Developing", "Intermediate", "Advanced", "Expert"}, 1);
    levelBox.setSelectedId (1, juce::dontSendNotification);
    levelBox.getProperties().set (PropertyKeys::nameDropdown, true);
    levelBox.setTitle ("Level");
    levelBox.onChange = [this]
    {
        page = 0;
        refresh();
    };

    backButton.onClick = [this]
    {
        if (onBack)
            onBack();
    };
    previousButton.onClick = [this]
    {
        // Turning a page leaves the lanes as they are, so updatePage() is enough and no filtering
        // or sorting is repeated.
        if (page > 0)
        {
            --page;
            updatePage();
        }
    };
    nextButton.onClick = [this]
    {
        if (page + 1 < pageCount())
        {
            ++page;
            updatePage();
        }
    };
    // Comes last because it reads the loaded songs, the search text and the selected level, then
    // fills the lanes, status line and page buttons for the first time.
    refresh();
}

LearningPathsComponent::~LearningPathsComponent() = default;

juce::String LearningPathsComponent::catalogText()
{
    int size = 0;
    const auto* data = TonvikBinaryData::getNamedResource (
        "tonvik_progressive_guitar_song_library_v3_electric_progressive_json", size);
    // A missing resource gives empty text, which parses to no songs, so the view shows "Page 1 of
    // 1" with no rows.
    return data != nullptr && size > 0 ? juce::String::fromUTF8 (data, size) : juce::String();
}

std::vector<LearningSong> LearningPathsComponent::loadCatalog()
{
    return parseCatalog (catalogText());
}

// Works in two passes: first it collects the songs, then it walks the three paths and writes each
// entry's place into the song with the same id. Text that is not valid JSON, or lacks these
// arrays, gives an empty list or songs without a place, not an error.
std::vector<LearningSong> LearningPathsComponent::parseCatalog (const juce::String& jsonText)
{
    std::vector<LearningSong> result;
    const auto root = juce::JSON::parse (jsonText);
    if (const auto* list = root["songs"].getArray())
        for (const auto& entry : *list)
        {
            LearningSong song;
            song.id = text (entry["id"]);
            song.title = text (entry["title"]);
            song.artist = text (entry["artist"]);
            song.youtubePerformanceQuery = text (entry["searchHints"]["youtubePerformanceQuery"]);
            song.tabQuery = text (entry["searchHints"]["tabQuery"]);
            // Id, title and artist are required. The two search hints may be empty, since
            // lessonSearch and tabSearch build their own query then.
            if (song.id.isNotEmpty() && song.title.isNotEmpty() && song.artist.isNotEmpty())
                result.push_back (song);
        }
    for (int p = 0; p < 3; ++p)
        if (const auto* entries = root["paths"][juce::Identifier (pathNames[p])].getArray())
            for (const auto& entry : *entries)
            {
                const auto id = text (entry["songId"]);
                // Takes the first song with the id. If two songs share one, the later gets no
                // place and so appears in no lane; if a path lists a song twice, the last entry's
                // values stay.
                const auto found = std::find_if (result.begin(), result.end(),
                                                 [&id] (const LearningSong& s) { return s.id == id; });
                // A path entry that names an unknown or dropped song is skipped.
                if (found == result.end())
                    continue;
                const auto relative = entry["relativeDifficulty"];
                // Accepts numbers alone and cuts off fractions, so 3.7 becomes 3. Anything else
                // becomes 0, which refresh() treats as not being on this path.
                found->relativeDifficulty[(size_t)p] =
                    relative.isDouble() || relative.isInt() || relative.isInt64() ? (int)(double)relative : 0;
                // A missing rank reads as 0 and sorts ahead of the positive ranks.
                found->rank[(size_t)p] = (int)entry["rank"];
                found->difficultyBand[(size_t)p] = text (entry["difficultyBand"]);
            }
    return result;
}

juce::URL LearningPathsComponent::lessonSearch (const LearningSong& song)
{
    // The catalogue's own hint wins; otherwise the query is the title, the artist and a few fixed
    // words.
    const auto query = song.youtubePerformanceQuery.isNotEmpty()
                           ? song.youtubePerformanceQuery
                           : song.title + " " + song.artist + " guitar live tab";
    return searchPage ("https://www.youtube.com/results", "search_query", query);
}

juce::URL LearningPathsComponent::tabSearch (const LearningSong& song)
{
    const auto query =
        song.tabQuery.isNotEmpty() ? song.tabQuery : song.title + " " + song.artist + " guitar tabs";
    return searchPage ("https://www.google.com/search", "q", query);
}

// Rebuilds the three lanes from the search text and level, sorts them, brings the page back into
// range and then redraws through updatePage().
void LearningPathsComponent::refresh()
{
    const int level = levelBox.getSelectedId();
    const auto query = searchBox.getText().trim();
    for (auto& lane : lanes)
        lane.clear();
    // The lanes hold indexes into songs, not copies, so changing the order or size of songs
    // requires another refresh().
    for (int i = 0; i < (int)songs.size(); ++i)
    {
        const auto& song = songs[(size_t)i];
        // Matches one unbroken piece of "title artist", ignoring case. A title followed by its
        // artist is found, but the artist typed before the title is not.
        if (query.isNotEmpty() && !(song.title + " " + song.artist).containsIgnoreCase (query))
            continue;
        // A song can enter several lanes, and its band is checked separately for each. With level
        // id 4 the band must be at index 2, "Developing". A band not in bandNames gives -1, which
        // equals no level, so such a song shows under "All Levels" alone.
        for (size_t p = 0; p < 3; ++p)
            if (song.relativeDifficulty[p] >= 1 &&
                (level < 2 || bandNames.indexOf (song.difficultyBand[p]) == level - 2))
                lanes[p].push_back (i);
    }
    // Orders by rank, then relative difficulty, then artist and title without regard to case. The
    // stable sort keeps songs that tie on all of these in catalogue order.
    for (size_t p = 0; p < 3; ++p)
        std::stable_sort (lanes[p].begin(), lanes[p].end(),
                          [this, p] (int a, int b)
                          {
                              const auto &x = songs[(size_t)a], &y = songs[(size_t)b];
                              if (x.rank[p] != y.rank[p])
                                  return x.rank[p] < y.rank[p];
                              if (x.relativeDifficulty[p] != y.relativeDifficulty[p])
                                  return x.relativeDifficulty[p] < y.relativeDifficulty[p];
                              return (x.artist + x.title).compareIgnoreCase (y.artist + y.title) < 0;
                          });
    // The lanes may have become shorter: on page index 3, a longest lane of 25 songs leaves two
    // pages, so the index becomes 1. pageCount() is at least 1, which keeps the upper limit from
    // going below 0.
    page = juce::jlimit (0, pageCount() - 1, page);
    const auto dot = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");
    // Counts the filtered songs over all pages, and replaces any message that open() left here.
    statusLine.setText (juce::String ((int)lanes[0].size()) + " riffs" + dot +
                            juce::String ((int)lanes[1].size()) + " rhythm" + dot +
                            juce::String ((int)lanes[2].size()) + " lead",
                        juce::dontSendNotification);
    updatePage();
}

void LearningPathsComponent::updatePage()
{
    // A selected row number would point at different songs after the page or filter changes.
    list.deselectAllRows();
    // Makes the list ask again for its row count and row components, so the buttons follow the new
    // page; the repaint after it redraws the cards even when the row count is unchanged.
    list.updateContent();
    list.repaint();
    pageLabel.setText ("Page " + juce::String (page + 1) + " of " + juce::String (pageCount()),
                       juce::dontSendNotification);
    previousButton.setEnabled (page > 0);
    nextButton.setEnabled (page + 1 < pageCount());
}

int LearningPathsComponent::pageCount() const
{
    size_t longest = 0;
    for (const auto& lane : lanes)
        longest = std::max (longest, lane.size());
    // Rounds up: 41 songs in the longest lane give (41 + 19) / 20 = 3 pages. Empty lanes still
    // count as one page, which the page label and the clamp in refresh() rely on.
    return juce::jmax (1, (int)((longest + rowsPerPage - 1) / rowsPerPage));
}

// The one place that turns a visible row into a song. Painting, button visibility and clicks all
// go through it, so they agree on the page. Page index 2 and row 5 give position 45; a lane that
// ends before that gives -1.
int LearningPathsComponent::laneSongIndex (int path, int row) const
{
    if (path < 0 || path > 2 || row < 0)
        return -1;
    const auto position = (size_t)(row + page * rowsPerPage);
    const auto& lane = lanes[(size_t)path];
    return position < lane.size() ? lane[position] : -1;
}

int LearningPathsComponent::getNumRows()
{
    size_t longest = 0;
    for (const auto& lane : lanes)
        longest = std::max (longest, lane.size());
    // The longest lane decides: with 45 songs, the first two pages have 20 rows and the third has
    // 5. A page past the end gives 0 rather than a negative count.
    return juce::jlimit (0, rowsPerPage, (int)longest - page * rowsPerPage);
}

void LearningPathsComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const int lane = (width - 16) / 3;
    for (int p = 0; p < 3; ++p)
    {
        const int index = laneSongIndex (p, row);
        if (index < 0)
            continue;
        const auto& song = songs[(size_t)index];
        const int x = p * (lane + 8);
        g.setColour (CorvaleLookAndFeel::field.brighter (0.06f));
        g.fillRoundedRectangle (juce::Rectangle<int> (x, 3, lane, height - 6).toFloat(), 6.0f);
        // The badge shows the song's rank on this path, not its relative difficulty.
        CorvaleLookAndFeel::drawDifficultyBadge (g, {(float)x + 4.0f, 8.0f, 28.0f, 20.0f},
                                                 song.rank[(size_t)p]);
        g.setColour (CorvaleLookAndFeel::textPrimary);
        g.setFont (BarlowFonts::font ("SemiBold", 18.515f));
        g.drawText (song.title, x + 44, 8, juce::jmax (0, lane - 54), 20, juce::Justification::centredLeft,
                    true);
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::uiFont (11.0f));
        // The text ends at lane - 104, just left of the lesson button, which Row::resized() starts
        // at lane - 100. Changing the button sizes means changing the 148 too.
        g.drawText (song.artist, x + 44, 33, juce::jmax (0, lane - 148), 24, juce::Justification::centredLeft,
                    true);
    }
}

// The list hands over its earlier component for the row and takes ownership of the one returned,
// so a component that is not reused must be deleted here.
juce::Component* LearningPathsComponent::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* rowComponent = dynamic_cast<Row*> (existing);
    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new Row (*this);
    }
    rowComponent->rowNumber = row;
    // Called directly because a reused row often keeps its size, and then nothing else would
    // update which buttons are visible after a page change.
    rowComponent->resized();
    return rowComponent;
}

void LearningPathsComponent::searchFor (int path, int row, bool lesson)
{
    const int index = laneSongIndex (path, row);
    // Does nothing when the lane has no song in this row or no opener is set.
    if (index < 0 || !openUrl)
        return;
    const auto& song = songs[(size_t)index];
    open (lesson ? lessonSearch (song) : tabSearch (song));
}

void LearningPathsComponent::open (const juce::URL& url)
{
    if (!openUrl || openUrl (url))
        return;
    // A refused link says why; one that passed its check failed in the browser.
    const auto why = DesktopOpen::checkWebPage (url.toString (true));
    // Stays in place of the song counts until the next refresh(); turning a page does not clear
    // it.
    statusLine.setText ("The page could not be opened. " +
                            (why.isNotEmpty() ? why : juce::String ("The web browser could not be started.")),
                        juce::dontSendNotification);
}

void LearningPathsComponent::showSongActions (int path, int row, juce::Component* target)
{
    const int index = laneSongIndex (path, row);
    if (index < 0)
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Add to a setlist");
    menu.addItem (2, "Open in Web Looper");
    // The menu answers later, when this view may already be gone; the pointer then reads as null
    // and the callback stops.
    juce::Component::SafePointer<LearningPathsComponent> self (this);
    // A copy, so the chosen action applies to the song that was clicked whatever happens to the
    // lanes or the page while the menu is open.
    const auto song = songs[(size_t)index];
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (target),
        [self, song] (int result)
        {
            if (self == nullptr)
                return;
            // The results are the item ids given above. Dismissing the menu gives 0, which matches
            // neither branch.
            if (result == 1 && self->onAddToSetlist)
                self->onAddToSetlist (song);
            else if (result == 2)
                self->open (PracticeWebImport::webLooperUrl (juce::URL (PracticeWebImport::webLooperPage())
                                                                 .withParameter ("title", song.title)
                                                                 .withParameter ("artist", song.artist)
                                                                 .withParameter ("catalogId", song.id)));
        });
}

void LearningPathsComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (CorvaleLookAndFeel::panel);
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    // The outline is drawn centred on its path, so the rectangle is one pixel smaller to keep the
    // whole stroke inside the component.
    g.drawRoundedRectangle (bounds.withSizeKeepingCentre (juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                                          juce::jmax (0.0f, bounds.getHeight() - 1.0f)),
                            10.0f, 1.0f);
}

void LearningPathsComponent::resized()
{
    const int W = juce::jmax (getWidth() - 32, 0);
    auto inner = juce::Rectangle<int> (16, 16, W, juce::jmax (getHeight() - 32, 0));
    // Cuts a strip off the top, limited to the height left. In a very short window the later
    // strips become empty instead of overlapping.
    auto take = [&inner] (int height)
    { return inner.removeFromTop (juce::jmin (inner.getHeight(), height)); };

    auto header = take (34);
    backButton.setBounds (header.removeFromRight (juce::jmin (W, 96)));
    titleLabel.setBounds (header);
    subtitleLabel.setBounds (take (28));
    take (12);
    searchBox.setBounds (take (30));
    take (10);
    levelBox.setBounds (take (30));
    take (10);

    // The footer is taken from the bottom before the headers and list, so those two give up height
    // first.
    auto footer = inner.removeFromBottom (juce::jmin (inner.getHeight(), 30));
    // Leaves 280 for the pager: 94 + 92 + 94. A width of 800 gives the text 520. Below 440 the
    // text keeps 160 while it can and the pager shrinks from the right: at 300, NEXT gets no
    // width.
    statusLine.setBounds (footer.removeFromLeft (juce::jmin (W, juce::jmax (W, 440) - 280)));
    previousButton.setBounds (footer.removeFromLeft (juce::jmin (footer.getWidth(), 94)));
    pageLabel.setBounds (footer.removeFromLeft (juce::jmin (footer.getWidth(), 92)));
    nextButton.setBounds (footer);
    inner.removeFromBottom (juce::jmin (inner.getHeight(), 6));

    auto headers = inner.removeFromTop (juce::jmin (inner.getHeight(), 24));
    // Same lane sum as in the rows, so the headers stand above their columns.
    const int headerWidth = (inner.getWidth() - 16) / 3;
    for (int p = 0; p < 3; ++p)
        laneHeaders[(size_t)p].setBounds (headers.getX() + p * (headerWidth + 8), headers.getY(),
                                          juce::jmax (0, headerWidth), headers.getHeight());
    list.setBounds (inner);
}
