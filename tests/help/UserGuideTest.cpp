// The guide's Markdown becomes one escaped, styled page: a table of Markdown cases, the real
// guide (its contents links and the names it puts in bold), and the page written and opened.
#include "help/SettingsComponent.h"
#include "help/UserGuide.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// Cuts out what lies between the main tags, so the cases need not repeat the page's head and
// styles. If the opening tag and its newline are not found the result is empty, and a case with
// any body fails.
juce::String bodyOf (const juce::String& markdown)
{
    return UserGuide::toHtml (markdown)
        .fromFirstOccurrenceOf ("<main>\n", false, false)
        .upToLastOccurrenceOf ("</main>", false, false);
}

struct Case
{
    // Printed when the case fails.
    const char* name;
    const char* markdown;
    const char* body;
};

// Seven hashes are capped at level 6, and a heading needs no blank after its hashes. An anchor is
// the heading in lower case, without its dot and with hyphens for blanks: "1. Before you start"
// becomes "1-before-you-start". A link whose target holds a blank stays plain text, as do lone
// asterisks. A numbered item's own number is not kept, so "22." simply adds the next item. In the
// table a lone bar still makes a row, an empty one.
const Case cases[] = {
    {"escaped text", "a <b> & \"q\" <script>alert(1)</script>",
     "<p>a &lt;b&gt; &amp; \"q\" &lt;script&gt;alert(1)&lt;/script&gt;</p>\n"},
    {"paragraph lines joined", "one\ntwo\n\nthree", "<p>one two</p>\n<p>three</p>\n"},
    {"heading levels", "####### x\n#y", "<h6 id=\"x\">x</h6>\n<h1 id=\"y\">y</h1>\n"},
    {"heading anchor", "## 1. Before you start", "<h2 id=\"1-before-you-start\">1. Before you start</h2>\n"},
    {"inline markup", "`a*b*` **bold** *it* [go](#1-x) [no](a b) * no*",
     "<p><code>a<em>b</em></code> <strong>bold</strong> <em>it</em> <a href=\"#1-x\">go</a> [no](a b) * "
     "no*</p>\n"},
    {"link target escaped", "[q](https://x/?a=1&b=2)", "<p><a href=\"https://x/?a=1&amp;b=2\">q</a></p>\n"},
    {"bullets across a blank line", "- a\n\n- b", "<ul>\n<li>a</li>\n<li>b</li></ul>\n"},
    {"list closed by a paragraph", "- a\n\nb", "<ul>\n<li>a</li></ul>\n<p>b</p>\n"},
    {"continuation line", "- a\n  more", "<ul>\n<li>a more</li></ul>\n"},
    {"nested list", "- a\n  - b\n- c", "<ul>\n<li>a<ul>\n<li>b</li></ul>\n</li>\n<li>c</li></ul>\n"},
    {"bullets then numbers", "- a\n1. b\n22. c",
     "<ul>\n<li>a</li></ul>\n<ol>\n<li>b</li>\n<li>c</li></ol>\n"},
    {"not list items", "* a\n1) b\n-c", "<p>* a 1) b -c</p>\n"},
    {"table", "| h | i |\n|---|---|\n| <x> | **y** |\n|",
     "<table>\n<tr><th>h</th><th>i</th></tr>\n<tr><td>&lt;x&gt;</td><td><strong>y</strong></td></tr>\n<tr></"
     "tr>\n"
     "</table>\n"},
    {"quote and rule", "> a\n> b <c>\n---", "<blockquote><p>a b &lt;c&gt;</p></blockquote>\n<hr>\n"},
};
} // namespace

TEST (UserGuideConverter, TurnsEachMarkdownCaseIntoItsHtml)
{
    for (auto& c : cases)
        EXPECT_EQ (bodyOf (c.markdown), juce::String (c.body)) << c.name;
}

TEST (UserGuideConverter, PageCarriesTheTitleEscapedAndTheSameForBothLineEndings)
{
    // The title comes from the first heading, with its special characters escaped there as well.
    const auto page = UserGuide::toHtml ("# A <b> & c\r\n\r\ntext\r\n");
    EXPECT_TRUE (page.startsWith ("<!doctype html>\n<html lang=\"en\">"));
    EXPECT_TRUE (page.contains ("<title>A &lt;b&gt; &amp; c</title>"));
    EXPECT_TRUE (page.contains ("prefers-color-scheme:dark"));
    EXPECT_EQ (page, UserGuide::toHtml ("# A <b> & c\n\ntext\n"));
    // Without a heading the page falls back to a fixed title.
    EXPECT_TRUE (UserGuide::toHtml ("text").contains ("<title>Tonvik User Guide</title>"));
}

TEST (UserGuideText, ContentsLinksLeadToHeadingsAndTheNamesItGivesAreTheAppsOwn)
{
    const auto markdown = UserGuide::markdown();
    ASSERT_TRUE (markdown.startsWith ("# Tonvik User Guide\n"));
    const auto page = UserGuide::toHtml (markdown);

    // The regex iterators point into this string, so it has to be a named variable that outlives
    // the loop.
    const auto html = page.toStdString();
    const std::regex anchorLink ("href=\"#([^\"]+)\"");
    int links = 0;
    for (std::sregex_iterator it (html.begin(), html.end(), anchorLink), end; it != end; ++it)
    {
        ++links;
        // Group 1 is the link's target without its "#", which must be the id of some element on
        // the page.
        EXPECT_TRUE (page.contains ("id=\"" + juce::String ((*it)[1].str()) + "\"")) << (*it)[1].str();
    }
    // Without a lower bound, a guide that had lost its links would pass the loop above.
    EXPECT_GE (links, 13);
    EXPECT_FALSE (page.contains ("**")) << "bold left unconverted";

    // Every name in bold after the contents, and every text it quotes, is a text the application
    // shows: Tonvik FX's own texts (its SAVE button) do not count.
    const auto sourcesIn = [] (const juce::String& folder, const juce::String& pattern)
    {
        juce::String sources;
        // The true makes the search go down into subfolders.
        for (const auto& entry : juce::RangedDirectoryIterator (
                 juce::File (TONVIK_SOURCE_DIR).getChildFile ("src").getChildFile (folder), true, pattern))
            if (!entry.getFile().getFullPathName().contains ("/src/fx/"))
                sources << entry.getFile().loadFileAsString();
        return sources;
    };
    const auto sources = sourcesIn ({}, "*.cpp;*.h");
    // The contents end at the first rule, so bold text above it is not checked. If the rule were
    // missing the text would be empty and the count below would fail.
    const auto text = markdown.fromFirstOccurrenceOf ("\n---\n", false, false).toStdString();
    int names = 0;
    // The first pattern finds names in bold, the second quoted texts; group 1 is the name in both.
    for (const auto* pattern : {"\\*\\*([^*]+)\\*\\*", "\"([^\"]+)\""})
    {
        const std::regex shown (pattern);
        for (std::sregex_iterator it (text.begin(), text.end(), shown), end; it != end; ++it)
        {
            ++names;
            const auto name = juce::String ((*it)[1].str());
            // Searched for with its quotes, so it has to be a whole string literal: SAVE is not
            // found in "SAVE AS".
            EXPECT_TRUE (sources.contains ("\"" + name + "\"")) << "the app never shows " << name;
        }
    }
    EXPECT_GT (names, 20);

    // What the guide says is found in Settings is on the settings page.
    const auto settingsPage = sourcesIn ("help", "SettingsComponent*.cpp;SettingsComponent*.h");
    // The name may stand before or after the words. "**X** in Settings" fills group 1 and "in
    // Settings under **X**" fills group 2, so just one of them is matched each time.
    const std::regex inSettings (
        "\\*\\*([^*]+)\\*\\* in Settings|in Settings (?:under|with) \\*\\*([^*]+)\\*\\*");
    int places = 0;
    for (std::sregex_iterator it (text.begin(), text.end(), inSettings), end; it != end; ++it)
    {
        ++places;
        const auto name = juce::String ((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        EXPECT_TRUE (settingsPage.contains ("\"" + name + "\"")) << name << " is not on the settings page";
    }
    EXPECT_GE (places, 5);
}

class UserGuidePage : public TempHomeTest
{
protected:
    void TearDown() override
    {
        // The launcher is static and holds references to a test's locals, so it must not stay set
        // for a later test.
        UserGuide::launcher = nullptr;
        TempHomeTest::TearDown();
    }
};

TEST_F (UserGuidePage, IsWrittenToTheSettingsRootAndRewrittenAtEveryOpen)
{
    juce::Array<juce::File> opened;
    // Takes the place of the real launcher: it notes the page and reports success.
    UserGuide::launcher = [&] (const juce::File& page)
    {
        opened.add (page);
        return true;
    };
    const auto page = UserGuide::pageFile();
    EXPECT_EQ (page, UserProfileManager::settingsRoot().getChildFile ("Tonvik User Guide.html"));
    ASSERT_TRUE (UserGuide::open());
    ASSERT_EQ (opened, juce::Array<juce::File> (page));
    EXPECT_EQ (page.loadFileAsString(), UserGuide::toHtml (UserGuide::markdown()));

    // Spoils the file on disk, so the second open can pass only by writing the page again.
    ASSERT_TRUE (page.replaceWithText ("stale"));
    ASSERT_TRUE (UserGuide::open());
    EXPECT_EQ (opened.size(), 2);
    EXPECT_TRUE (page.loadFileAsString().startsWith ("<!doctype html>"));
}

TEST_F (UserGuidePage, ThatCannotBeWrittenIsNotOpened)
{
    bool launched = false;
    // Yields true, so a false from open() cannot come from the launcher.
    UserGuide::launcher = [&] (const juce::File&) { return launched = true; };
    // A folder where the page should be: the page cannot be moved into place.
    ASSERT_TRUE (UserGuide::pageFile().createDirectory());
    // A file inside keeps the folder from being empty, so it cannot simply be replaced by the
    // page.
    ASSERT_TRUE (UserGuide::pageFile().getChildFile ("inside").replaceWithText ("x"));
    EXPECT_FALSE (UserGuide::open());
    EXPECT_FALSE (launched);
}

// The settings page offers USER GUIDE only when it can open the guide, and says so when that fails.
TEST_F (UserGuidePage, TheSettingsPageButtonSaysWhenTheGuideCannotOpen)
{
    SettingsComponent page;
    // Searches the page depth first and returns null when there is no such button. Hidden buttons
    // are found too, which the visibility checks below rely on.
    auto guideButton = [&]() -> juce::Button*
    {
        // A std::function, because the lambda has to call itself by name.
        std::function<juce::Button*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Button*
        {
            if (auto* b = dynamic_cast<juce::Button*> (&c);
                b != nullptr && b->getButtonText() == "USER GUIDE")
                return b;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (page);
    };
    // True when some label on the page has exactly this text, wherever it sits among the nested
    // components.
    auto statusShows = [&] (const juce::String& text)
    {
        std::function<bool (juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText() == text)
                return true;
            for (auto* child : c.getChildren())
                if (find (*child))
                    return true;
            return false;
        };
        return find (page);
    };
    ASSERT_NE (guideButton(), nullptr);
    // The button exists from the start but stays hidden while no callback is set.
    EXPECT_FALSE (guideButton()->isVisible());

    int opens = 0;
    // Reports failure, as when the guide cannot be opened.
    page.onOpenUserGuide = [&]
    {
        ++opens;
        return false;
    };
    // Called after the callback is set, since the button's visibility depends on it.
    page.updateOfferedControls();
    ASSERT_TRUE (guideButton()->isVisible());
    // triggerClick only posts the click, so the callback runs during the pump that follows.
    guideButton()->triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return opens == 1; }, 2000));
    EXPECT_TRUE (statusShows ("Could not open the user guide."));
}
