// The drum pattern chooser: stepping with the arrows, its beat menu, favourites and tooltip.
#include "jam_window/DrumPatternBox.h"
#include "jam/JamUiPreferences.h"
#include "jam/MyBeats.h"
#include "jam/RiffRecorder.h"
#include "look/CorvaleLookAndFeel.h"
#include "support/TestSupport.h"

namespace
{
using R = RiffRecorder;
// The styles plus the one "No drums" item that populateStyles (1000) adds. After populateStyles
// (0) the box holds numStyles items, as the catalogue test checks.
constexpr int numStylesWithNoDrums = RiffRecorder::numStyles + 1;
// Turns a place in the menu into the box's item id. Menu order and style number are separate
// things, so the index goes through styleAtMenuIndex first. The id is the style plus 1 because a
// ComboBox uses id 0 for "nothing selected": style 0 has id 1, style 8 has id 9.
int idAt (int menuIndex)
{
    return R::styleAtMenuIndex (menuIndex) + 1;
}

// A valid one-bar beat file's text with the given title.
juce::String beatJson (const juce::String& id, const juce::String& title)
{
    // Nine lanes of 16 steps, to agree with stepsPerBar below. Each lane has a hit on steps 0, 4,
    // 8 and 12, and the same lanes serve as groove and fill.
    juce::StringArray rows;
    for (int r = 0; r < 9; ++r)
        rows.add ("[100,0,0,0,100,0,0,0,100,0,0,0,100,0,0,0]");
    const auto lanes = "[" + rows.joinIntoString (",") + "]";
    // JSON::toString adds the quotes and escapes the text, so an empty title still gives a valid
    // "" field.
    return "{\"schemaVersion\":1,\"stepsPerBar\":16,\"id\":" + juce::JSON::toString (id) +
           ",\"title\":" + juce::JSON::toString (title) +
           ",\"genre\":\"Rock\",\"author\":\"me\",\"createdAt\":\"2026-01-01\",\"modifiedAt\":\"2026-01-01\","
           "\"timeSignature\":[4,4],\"bpm\":120,\"swing\":0,\"fillEvery\":4,\"patterns\":{\"groove\":" +
           lanes + ",\"fill\":" + lanes + "}}";
}

// Holds copies of the strings, so it stays valid after the menu it was read from is gone. That
// lets tests pass a temporary menu to readMenu.
struct MenuText
{
    juce::StringArray texts;    // every item, sub-menus included, in order
    juce::StringArray disabled; // items that cannot be chosen
    juce::StringArray topLevel; // the main menu's own items
};

MenuText readMenu (const juce::PopupMenu& menu)
{
    MenuText out;
    // This pass keeps separators, whose text is empty. They show up as empty entries in topLevel,
    // and an index into it counts them.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        out.topLevel.add (it.getItem().text);
    // The recursive pass visits a sub-menu's own row and then the rows inside it, so group names
    // are in texts too.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader)
            continue;
        out.texts.add (item.text);
        if (!item.isEnabled)
            out.disabled.add (item.text);
    }
    return out;
}

// Gives each test a box filled with the styles and "No drums" under id 1000, and an empty profile
// folder inside the temporary home.
class DrumPatternBoxTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Favourites are kept in JamUiPreferences and not in the box, so a new box alone would not
        // give a test a known starting list.
        JamUiPreferences::resetToMemory();
        box.populateStyles (1000);
        box.setSize (260, 28);
        // The lambda reads the member when it is called, so it may be set before profile gets its
        // value on the next line.
        box.profileFolder = [this] { return profile; };
        profile = home().getChildFile ("profile");
        profile.createDirectory();
        box.setLookAndFeel (&look);
    }
    void TearDown() override
    {
        // setLookAndFeel does not take ownership, so the box lets go of look before the fixture's
        // members are destroyed.
        box.setLookAndFeel (nullptr);
        TempHomeTest::TearDown();
    }

    // Declared before box, so it is destroyed after it.
    CorvaleLookAndFeel look;
    DrumPatternBox box;
    juce::File profile;
};
} // namespace

TEST_F (DrumPatternBoxTest, ArrowsStepThroughTheStylesInMenuOrderAndWrapAround)
{
    struct Case
    {
        int selected, direction, expected;
    };
    // Menu index 180 is the last style. Ids 1000 ("No drums") and 0 (nothing selected) have no
    // place in the style order: a step forward from them enters at index 0, a step back at index
    // 180. Wrapping from either end also passes over "No drums".
    for (const auto& c : {Case{idAt (180), 1, idAt (0)}, Case{idAt (0), -1, idAt (180)},
                          Case{idAt (7), 1, idAt (8)}, Case{idAt (7), -1, idAt (6)}, Case{1000, 1, idAt (0)},
                          Case{1000, -1, idAt (180)}, Case{0, 1, idAt (0)}, Case{0, -1, idAt (180)}})
    {
        box.setSelectedId (c.selected, juce::dontSendNotification);
        int changes = 0;
        box.onChange = [&] { ++changes; };
        box.cycle (c.direction);
        EXPECT_EQ (box.getSelectedId(), c.expected) << c.selected << " " << c.direction;
        // The count is read right after cycle with no message loop in between, so cycle has to
        // notify synchronously, and once per step.
        EXPECT_EQ (changes, 1);
    }
    box.setEnabled (false);
    box.setSelectedId (idAt (3), juce::dontSendNotification);
    box.cycle (1);
    EXPECT_EQ (box.getSelectedId(), idAt (3)) << "a disabled box does not step";
}

TEST_F (DrumPatternBoxTest, OwnItemsAreTheCatalogueGroupedByGenreWithVerseAndChorusColumns)
{
    // The Jam window's boxes: "No drums" first, then one sub-menu per group.
    const auto own = readMenu (*box.getRootMenu());
    // The empty entry after "No drums" is the separator.
    EXPECT_EQ (own.topLevel.joinIntoString (","),
               "No drums,,Common Beats,Rock,Hard Rock,Metal,Punk,Pop,Electronic,Funk,Blues,Practice");
    // The box counts the items inside the sub-menus, but not the group rows or the separator.
    EXPECT_EQ (box.getNumItems(), numStylesWithNoDrums);
    EXPECT_EQ (box.getItemId (0), 1000);

    // Points into the menu the box owns, so it must not be used after populateStyles rebuilds that
    // menu below.
    const juce::PopupMenu* rock = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().text == "Rock")
            rock = it.getItem().subMenu.get();
    ASSERT_NE (nullptr, rock);
    juce::StringArray rows;
    // Writes the layout into the text: a section header gets brackets, and the row that ends a
    // column gets a bar. Row 0 is the verse header, rows 1 to 10 the verses, row 11 the chorus
    // header and rows 12 to 21 the choruses.
    for (juce::PopupMenu::MenuItemIterator it (*rock); it.next();)
        rows.add (it.getItem().isSectionHeader    ? "[" + it.getItem().text + "]"
                  : it.getItem().shouldBreakAfter ? it.getItem().text + "|"
                                                  : it.getItem().text);
    EXPECT_EQ (rows[0], "[Verse]");
    EXPECT_EQ (rows[1], "Rock 1 Verse");
    EXPECT_EQ (rows[10], "Rock 10 Verse|") << "the chorus column starts after the tenth verse";
    EXPECT_EQ (rows[11], "[Chorus]");
    EXPECT_EQ (rows[21], "Rock 10 Chorus");

    // Items inside the sub-menus are selected by id like any other.
    for (const auto& [id, text] : {std::pair{86, "Blues 10 Chorus"}, std::pair{9, "Metronome"},
                                   std::pair{1, "Rock 1 Verse"}, std::pair{1000, "No drums"}})
    {
        box.setSelectedId (id, juce::dontSendNotification);
        EXPECT_EQ (box.getText(), text);
    }

    box.populateStyles (0);
    EXPECT_EQ (readMenu (*box.getRootMenu()).topLevel[0], "Common Beats");
    EXPECT_EQ (box.getNumItems(), RiffRecorder::numStyles);
}

TEST_F (DrumPatternBoxTest, AClickOnAnArrowStepsAndAPopupClickOpensTheMenu)
{
    TONVIK_REQUIRE_DISPLAY();
    // The parent does not own the box. It is destroyed at the end of the test, while the box lives
    // on in the fixture.
    juce::Component parent;
    parent.setSize (300, 60);
    parent.addAndMakeVisible (box);
    parent.addToDesktop (0);
    parent.setVisible (true);
    box.setSelectedId (idAt (10), juce::dontSendNotification);
    // The look and feel supplies the arrow's place, so the click follows the layout if it changes.
    const auto right = CorvaleLookAndFeel::comboCycleButtonBounds (box, 1).getCentre();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto press = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        box.mouseDown (juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, now, at,
                                         now, 1, false));
    };
    press (right, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (box.getSelectedId(), idAt (11));
    EXPECT_FALSE (box.menuOpen);

    // The press is on the same spot as before, so only the modifier decides between stepping and
    // opening the menu.
    press (right,
           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (box.getSelectedId(), idAt (11)) << "Ctrl with the left button is a popup click";
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return box.menuOpen; }, 2000));
    box.showPopup(); // a second opening while one shows does nothing
    EXPECT_TRUE (box.menuOpen);
    // Dismissal reaches the box through the message loop, so menuOpen turns false only after
    // pumping.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return !box.menuOpen; }, 2000));
    EXPECT_EQ (box.getSelectedId(), idAt (11)) << "a dismissed menu changes nothing";
}

TEST_F (DrumPatternBoxTest, MenuSectionsFollowTheCallbacksTheFavouritesAndMyBeats)
{
    // Without callbacks: "No drums", the style groups, nothing else.
    auto menu = readMenu (box.createBeatMenu());
    EXPECT_EQ (menu.topLevel[0], "No drums");
    EXPECT_FALSE (menu.topLevel.contains ("Import beat..."));
    EXPECT_FALSE (menu.topLevel.contains ("My Beats"));
    EXPECT_FALSE (menu.topLevel.contains ("Favorites"));
    EXPECT_TRUE (menu.topLevel.contains (R::getStyleGroup (R::styleAtMenuIndex (0))));

    // A favourite style is listed twice: in Favorites and in its group.
    DrumPatternBox::toggleFavorite (R::styleAtMenuIndex (3));
    DrumPatternBox::toggleFavorite (500); // not a style: ignored
    EXPECT_EQ (JamUiPreferences::loadDrumFavorites(), juce::Array<int> (R::styleAtMenuIndex (3)));
    // Nothing is chosen in this test, so the bodies stay empty. That the callbacks are set is
    // enough to change the menu.
    box.onImportBeat = [] {};
    box.onCustomBeatChosen = [] (BeatProject) {};
    menu = readMenu (box.createBeatMenu());
    EXPECT_EQ (menu.topLevel[0], "Import beat...");
    EXPECT_TRUE (menu.topLevel.contains ("Favorites"));
    // The escaped bytes are an em dash in UTF-8. They need fromUTF8 because a plain char literal
    // is expected to be ASCII.
    const auto favouriteText = R::getStyleName (R::styleAtMenuIndex (3)) +
                               juce::String::fromUTF8 (" \xe2\x80\x94 ") +
                               R::getStyleDescription (R::styleAtMenuIndex (3));
    int listed = 0;
    for (const auto& text : menu.texts)
        listed += text == favouriteText ? 1 : 0;
    EXPECT_EQ (listed, 2);
    EXPECT_TRUE (menu.disabled.contains ("Import a beat to get started")) << "empty My Beats";

    // A beat with an empty title is "Untitled beat" in My Beats, its favourite row uses the title.
    const MyBeats beats (profile);
    BeatProject beat;
    ASSERT_TRUE (BeatProject::parse (beatJson ("b1", ""), beat).wasOk());
    ASSERT_TRUE (beats.save (beat, true).wasOk());
    ASSERT_TRUE (beats.setFavorite (beats.list().front(), true).wasOk());
    menu = readMenu (box.createBeatMenu());
    EXPECT_TRUE (menu.texts.contains ("Untitled beat"));
    // The favourite row is the title followed by " (My Beats)", so an empty title leaves just the
    // suffix with its leading space.
    EXPECT_TRUE (menu.texts.contains (" (My Beats)"));
    EXPECT_FALSE (menu.texts.contains ("Import a beat to get started"));

    DrumPatternBox::toggleFavorite (R::styleAtMenuIndex (3));
    // The beat saved above is still a favourite, but MyBeats keeps that mark, so this list of
    // styles is empty.
    EXPECT_TRUE (JamUiPreferences::loadDrumFavorites().isEmpty());
}

TEST_F (DrumPatternBoxTest, ImportedBeatItemAndTooltipShowTheImportedTitle)
{
    box.onUseImportedBeat = [] {};
    box.setSelectedId (1000, juce::dontSendNotification);
    EXPECT_TRUE (box.getTooltip().startsWith ("No drums\n"));
    EXPECT_TRUE (box.getTooltip().contains ("Hover arrows"));

    box.getProperties().set ("importedBeatTitle", "Shuffle");
    // The iterator keeps a reference: each menu lives in a variable of its own.
    const auto withImport = box.createBeatMenu();
    juce::PopupMenu::MenuItemIterator it (withImport);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Shuffle (imported)");
    EXPECT_FALSE (it.getItem().isTicked) << "ticked only while nothing is selected";

    box.setSelectedId (0, juce::dontSendNotification);
    // The text is set after the id because selecting id 0 clears it. "Shuffle" is no item's text,
    // so the selection stays at 0.
    box.setText ("Shuffle", juce::dontSendNotification);
    EXPECT_TRUE (box.getTooltip().startsWith ("Shuffle"));
    EXPECT_TRUE (box.getTooltip().endsWith ("imported beat. Choose a built-in beat to replace it."));
    const auto withImportChosen = box.createBeatMenu();
    juce::PopupMenu::MenuItemIterator ticked (withImportChosen);
    ASSERT_TRUE (ticked.next());
    EXPECT_TRUE (ticked.getItem().isTicked);

    // Results that are not items of the box change nothing.
    for (int result : {0, 9999, -3})
    {
        box.applyPopupResult (result);
        EXPECT_EQ (box.getSelectedId(), 0);
    }
    box.applyPopupResult (idAt (2));
    EXPECT_EQ (box.getSelectedId(), idAt (2));
}

TEST_F (DrumPatternBoxTest, AStarPressTogglesTheFavouriteAndKeepsTheRowFromChoosing)
{
    int stars = 0;
    // The callback only counts, so the change of row.favorite checked below is made by the row
    // itself.
    BeatMenuRow row (R::styleAtMenuIndex (0), false, false, [&] (int) { ++stars; });
    row.setSize (370, 30);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Near the left edge and halfway down the 30 pixel high row, where the star takes the press.
    const juce::Point<float> star (20.0f, 15.0f);
    // The star acts on the press, before any release. The release further down only has to clear
    // starPressed.
    row.mouseDown (juce::MouseEvent (source, star, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &row, &row, now, star, now, 1, false));
    EXPECT_EQ (stars, 1);
    EXPECT_TRUE (row.favorite);
    EXPECT_TRUE (row.starPressed);
    row.mouseUp (juce::MouseEvent (source, star, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, now, star, now,
                                   1, false));
    EXPECT_FALSE (row.starPressed);
    int w = 0, h = 0;
    row.getIdealSize (w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (370, 30));
}
