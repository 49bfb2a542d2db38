// Lesson, tab and PDF links open only through the checked openers, count as practice while the
// page is open, and hostile web-loop links change nothing on disk.
#include "PracticeWindowHarness.h"

#include "platform/DesktopOpen.h"
#include "practice/PracticeWebImport.h"
#include "support/ImportLinks.h"
#include "storage/UserProfileManager.h"

#include <cstdlib>

namespace
{
bool menuOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

// An xdg-open of the test's own first on PATH: it writes each argument it is given on a line of
// its own, so the test sees exactly the links the desktop's handler would get.
class RecordingXdgOpen
{
public:
    explicit RecordingXdgOpen (const juce::File& home) : log (home.getChildFile ("xdg-open.links"))
    {
        const auto bin = home.getChildFile ("bin");
        bin.createDirectory();
        const auto standIn = bin.getChildFile ("xdg-open");
        standIn.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.getFullPathName() + "'\n",
                                 false, false, "\n");
        standIn.setExecutePermission (true);
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }
    ~RecordingXdgOpen() { setenv ("PATH", oldPath.toRawUTF8(), 1); }

    juce::StringArray links() const
    {
        return juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
    }
    bool waitForLinks (int count) const
    {
        return tonvik::test::pumpUntil ([&] { return log.existsAsFile() && links().size() >= count; }, 5000);
    }

private:
    const juce::File log;
    const juce::String oldPath{std::getenv ("PATH")};
};
} // namespace

TEST_F (PracticeWindowTest, LinksOpenThroughTheOpenersAndCountAsPractice)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Wish You Were Here";
    song.artist = "Pink Floyd";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    std::vector<juce::URL> pages, looper;
    std::vector<juce::File> documents;
    bool browserWorks = true;
    p.launchUrl = [&] (const juce::URL& url)
    {
        pages.push_back (url);
        return browserWorks;
    };
    p.launchUrlInNewWindow = [&] (const juce::URL& url)
    {
        looper.push_back (url);
        return true;
    };
    p.launchPdf = [&] (const juce::File& file)
    {
        documents.push_back (file);
        return true;
    };

    // No lesson link: the card searches YouTube and opens the web looper beside it.
    ASSERT_TRUE (p.lessonCard.isVisible());
    clickAt (p.lessonCard.getScreenBounds().getCentre());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !pages.empty(); }, 3000));
    EXPECT_EQ (pages[0].getDomain(), "www.youtube.com");
    EXPECT_EQ (pages[0].getParameterValues()[0], "Wish You Were Here Pink Floyd guitar live tab");
    ASSERT_EQ (looper.size(), 1u);
    const auto fragment = looper[0].toString (true).fromFirstOccurrenceOf ("#", false, false);
    EXPECT_TRUE (fragment.contains ("title") && fragment.contains ("Wish") && fragment.contains ("Floyd"));
    EXPECT_EQ (p.linkPracticeSongId, song.id);
    for (int i = 0; i < 1800; ++i)
        p.tickLinkPractice (1.0);
    EXPECT_TRUE (p.linkPracticeSongId.isEmpty());
    // The window's own ticks may add a moment of real time.
    EXPECT_NEAR (p.song()->practicedSeconds, 1800.0, 5.0);

    // Stored links: refused forms leave a message, start no practice and open nothing.
    const struct
    {
        const char* link;
        bool opens;
        const char* message;
    } links[] = {
        {"www.youtube.com/watch?v=abc", false, "YouTube URL must start with http:// or https://"},
        {"HTTPS://www.youtube.com/watch?v=abc", true, ""},
        {"https://www.youtube.com/watch?v=abc&t=30s", true, ""},
        {"https://www.youtube.com/watch?v=$(reboot)", false, "YouTube URL could not be opened."},
        {"https://www.youtube.com/../../etc/passwd", false, "YouTube URL could not be opened."},
        {"https://www.youtube.com/watch?v=a;rm", false, "YouTube URL could not be opened."},
    };
    for (const auto& l : links)
    {
        SCOPED_TRACE (l.link);
        pages.clear();
        p.statusLabel.setText ({}, juce::dontSendNotification);
        p.song()->youtubeUrl = l.link;
        p.openLearningLink (true);
        EXPECT_EQ (pages.size(), l.opens ? 1u : 0u);
        EXPECT_EQ (p.linkPracticeSongId.isNotEmpty(), l.opens);
        EXPECT_TRUE (p.statusLabel.getText().startsWith (l.message));
        p.stopLinkPractice();
    }
    // A browser that fails to start: the message, and no practice.
    browserWorks = false;
    p.song()->youtubeUrl = "https://www.youtube.com/watch?v=abc";
    p.openLearningLink (true);
    EXPECT_EQ (p.statusLabel.getText(), "YouTube URL could not be opened.");
    EXPECT_TRUE (p.linkPracticeSongId.isEmpty());

    // PDFs open only when they are what they claim to be.
    const auto folder = home().getChildFile ("tabs");
    folder.createDirectory();
    const auto good = folder.getChildFile ("solo.PDF");
    good.replaceWithText ("%PDF-1.7\nbody");
    const auto notPdf = folder.getChildFile ("solo.txt");
    notPdf.replaceWithText ("%PDF-1.7\nbody");
    const auto tiny = folder.getChildFile ("tiny.pdf");
    tiny.replaceWithText ("%PDF");
    const auto fake = folder.getChildFile ("fake.pdf");
    fake.replaceWithText ("<html>not a pdf</html>");
    const auto link = folder.getChildFile ("link.pdf");
    good.createSymbolicLink (link, true);
    const auto shelly = folder.getChildFile ("a;b`x`.pdf");
    shelly.replaceWithText ("%PDF-1.7\nbody");
    const auto dotted = folder.getChildFile ("Wait...").getChildFile ("Wait....pdf");
    dotted.getParentDirectory().createDirectory();
    dotted.replaceWithText ("%PDF-1.7\nbody");
    const struct
    {
        juce::String path;
        bool opens;
    } pdfs[] = {{good.getFullPathName(), true},    {notPdf.getFullPathName(), false},
                {tiny.getFullPathName(), false},   {fake.getFullPathName(), false},
                {link.getFullPathName(), false},   {"//server/share/solo.pdf", false},
                {shelly.getFullPathName(), false}, {folder.getFullPathName() + "/../tabs/solo.PDF", false},
                {dotted.getFullPathName(), true}};
    for (const auto& d : pdfs)
    {
        SCOPED_TRACE (d.path);
        documents.clear();
        p.song()->pdf = d.path;
        EXPECT_EQ (p.openPdfFile(), d.opens);
        EXPECT_EQ (documents.size(), d.opens ? 1u : 0u);
        if (!d.opens)
        {
            EXPECT_TRUE (p.statusLabel.getText().startsWith (
                "PDF could not be opened. Link it again in the Practice Manager."));
        }
    }
}

TEST_F (PracticeWindowTest, TheManagersPdfButtonTellsWhatItOpensWithAndWithoutALinkedFile)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Solo";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    p.showManager (true);
    ASSERT_TRUE (p.openPdfButton.isVisible());
    EXPECT_EQ (p.openPdfButton.getTooltip(), "Open linked tabs / sheet music");

    const auto pdf = home().getChildFile ("solo.pdf");
    pdf.replaceWithText ("%PDF-1.7\nbody");
    p.song()->pdf = pdf.getFullPathName();
    p.populate();
    EXPECT_EQ (p.openPdfButton.getTooltip(), pdf.getFullPathName());
}

TEST_F (PracticeWindowTest, HostileWebLoopLinksAreRefusedAndLeaveTheLibraryByteForByte)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Keep me";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    p.save();
    const auto file = UserProfileManager::currentDirectory().getChildFile ("practice.xml");
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    using tonvik::test::base64Url;
    const auto json = tonvik::test::practiceLoopJson();
    const juce::String links[] = {
        "tonvik://practice/save?data=" + juce::String::repeatedString ("A", 13000),
        "tonvik://practice/save?data=" + base64Url (json).replace ("A", "*"),
        "tonvik://practice/save?data=" +
            base64Url (json.replace ("\"notes\": \"\"", "\"notes\": \"\", \"run\": \"x\"")),
        "tonvik://beats/import?data=" + base64Url ("{}"),
    };
    for (const auto& link : links)
    {
        SCOPED_TRACE (juce::String (&link - links));
        p.textDropped (link, 100, 100);
        auto* box = waitForDialog();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Web loop import");
        answerDialog (0);
        p.save();
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        EXPECT_TRUE (p.song()->webLoops.empty());
    }

    // Markup in a title is only ever shown as text: the import dialog opens, and cancelling it
    // leaves the file as it was.
    p.textDropped ("tonvik://practice/save?data=" +
                       base64Url (json.replace ("Solo practice", "<script>alert(1)</script>")),
                   100, 100);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Import YouTube Loop");
    answerDialog (0);
    p.save();
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == before);
}

// A title with dots in it ("Wait...") opens its lesson search with the web looper, its tab search
// and the web looper from the song menu; the catalogue's song with "..." does the same. The links
// reach xdg-open as they are, each one whole, and the web looper is on the site given in code,
// whatever the environment says.
TEST_F (PracticeWindowTest, SongsWithDotsInTheTitleOpenTheirLessonTabAndWebLooperLinks)
{
    TONVIK_REQUIRE_DISPLAY();
    RecordingXdgOpen xdgOpen (home());
    setenv ("TONVIK_SERVICE_URL", "https://elsewhere.example", 1);
    PracticeWebImport::setServiceRoot ("http://127.0.0.1:8123/");
    struct Restore
    {
        ~Restore()
        {
            unsetenv ("TONVIK_SERVICE_URL");
            PracticeWebImport::setServiceRoot ({});
        }
    } restore;

    PracticeSong song;
    song.title = "Wait...";
    song.artist = "The Dots";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    const auto queryOf = [] (const juce::String& link) { return juce::URL (link).getParameterValues()[0]; };

    ASSERT_TRUE (p.lessonCard.isVisible());
    ASSERT_TRUE (clickAt (p.lessonCard.getScreenBounds().getCentre()));
    ASSERT_TRUE (xdgOpen.waitForLinks (2));
    ASSERT_TRUE (clickAt (p.tabCard.getScreenBounds().getCentre()));
    ASSERT_TRUE (xdgOpen.waitForLinks (3));

    // The song menu's "Web loops", then its "Open in Web Looper".
    auto* row = p.songList.getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (clickAt (row->getScreenBounds().getCentre(), 3));
    ASSERT_TRUE (tonvik::test::pumpUntil (menuOpen, 3000));
    ASSERT_TRUE (tonvik::test::chooseMenuRow ([] { return findMenuItem ("Web loops"); },
                                              [] { return findMenuItem ("Open in Web Looper") != nullptr; }));
    ASSERT_TRUE (tonvik::test::chooseMenuRow ([] { return findMenuItem ("Open in Web Looper"); },
                                              [&] { return xdgOpen.links().size() >= 4; }));
    ASSERT_TRUE (xdgOpen.waitForLinks (4));

    const auto links = xdgOpen.links();
    ASSERT_EQ (links.size(), 4) << links.joinIntoString ("\n");
    for (const auto& link : links)
        EXPECT_EQ (DesktopOpen::checkWebPage (link), "") << link;
    // The card's two pages start together, so either may reach xdg-open first.
    const int searchAt = links[0].startsWith ("https://www.youtube.com/") ? 0 : 1;
    const auto& search = links[searchAt];
    const auto& looper = links[1 - searchAt];
    EXPECT_TRUE (search.startsWith ("https://www.youtube.com/results?"));
    EXPECT_EQ (queryOf (search), "Wait... The Dots guitar live tab");
    EXPECT_TRUE (looper.startsWith ("http://127.0.0.1:8123/practice#title%3DWait...%26artist%3DThe%2520Dots"))
        << looper;
    EXPECT_TRUE (links[2].startsWith ("https://www.google.com/search?"));
    EXPECT_EQ (queryOf (links[2]), "Wait... The Dots guitar tabs");
    EXPECT_TRUE (links[3].startsWith ("http://127.0.0.1:8123/practice#title%3DWait..."));
    EXPECT_TRUE (links[3].contains ("entryId%3D" + song.id)) << links[3];
    EXPECT_EQ (p.statusLabel.getText(), "");

    // The catalogue's "Holy Wars... The Punishment Due": lesson, tab and "Open in Web Looper".
    auto& view = p.songExplorer;
    ASSERT_TRUE (clickAt (p.songExplorerButton.getScreenBounds().getCentre()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return view.isShowing(); }, 3000));
    view.searchBox.setText ("holy wars", true);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            const int index = view.laneSongIndex (2, 0);
            return index >= 0 && view.songs[(size_t)index].title == "Holy Wars... The Punishment Due";
        },
        3000));
    view.searchFor (2, 0, true);
    view.searchFor (2, 0, false);
    ASSERT_TRUE (xdgOpen.waitForLinks (6));
    view.showSongActions (2, 0, &view.list);
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return findMenuItem ("Open in Web Looper") != nullptr; }, 3000));
    ASSERT_TRUE (xdotool ({"key", "--delay", "80", "Down", "Down", "Return"}));
    ASSERT_TRUE (xdgOpen.waitForLinks (7));
    const auto all = xdgOpen.links();
    juce::StringArray searches{queryOf (all[4]), queryOf (all[5])};
    searches.sort (false);
    EXPECT_EQ (searches, juce::StringArray ({"Holy Wars... The Punishment Due Megadeth guitar live",
                                             "Holy Wars... The Punishment Due Megadeth guitar tab"}));
    EXPECT_TRUE (all[6].startsWith ("http://127.0.0.1:8123/practice#title%3DHoly%2520Wars..."));
    for (const auto& link : all)
        EXPECT_EQ (DesktopOpen::checkWebPage (link), "") << link;
    EXPECT_FALSE (view.statusLine.getText().contains ("could not")) << view.statusLine.getText();

    // A refused page says why in the catalogue's status line.
    view.openUrl = [] (const juce::URL&) { return false; };
    view.open (juce::URL ("https://example.com/a/../b"));
    EXPECT_TRUE (view.statusLine.getText().contains ("\"..\"")) << view.statusLine.getText();
}

// Ctrl with the left button is a popup click, as the right button is: on every link control it
// opens the link menu and never the link itself.
TEST_F (PracticeWindowTest, CtrlClickOnLinkControlsOpensTheLinkMenuNotTheLink)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto pdf = home().getChildFile ("tab.pdf");
    ASSERT_TRUE (pdf.replaceWithText ("%PDF-1.7\nbody"));
    auto withTrack = songWithTrack ("With track", writeTone ("track.wav", 1.0));
    PracticeSong withoutTrack;
    withoutTrack.title = "Without track";
    for (auto* s : {&withTrack, &withoutTrack})
    {
        s->youtubeUrl = "https://www.youtube.com/watch?v=abc";
        s->tabUrl = "https://tabs.example.com/song";
        s->pdf = pdf.getFullPathName();
    }
    writeLibrary ({withTrack, withoutTrack}, withTrack.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    int opened = 0;
    p.launchUrl = [&] (const juce::URL&) { return ++opened > 0; };
    p.launchUrlInNewWindow = p.launchUrl;
    p.launchPdf = [&] (const juce::File&) { return ++opened > 0; };

    const auto ctrlClickOpensTheMenu = [&] (juce::Component& control)
    {
        SCOPED_TRACE (control.getName() + " " + control.getTitle());
        ASSERT_TRUE (control.isShowing());
        ASSERT_TRUE (clickAt (control.getScreenBounds().getCentre(), 1, true));
        ASSERT_TRUE (tonvik::test::pumpUntil (menuOpen, 3000));
        ASSERT_TRUE (findMenuItem ("Remove tab / PDF file") != nullptr ||
                     findMenuItem ("Remove lesson link") != nullptr ||
                     findMenuItem ("Remove tab link") != nullptr);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (tonvik::test::pumpUntil ([] { return !menuOpen(); }, 3000));
        EXPECT_EQ (opened, 0);
    };

    // The player's lesson and tab buttons beside the title.
    ctrlClickOpensTheMenu (p.openLessonButton);
    ctrlClickOpensTheMenu (p.openTabButton);
    // The learn cards of a song without a track.
    p.selectSong (1);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.lessonCard.isShowing(); }, 3000));
    ctrlClickOpensTheMenu (p.lessonCard);
    ctrlClickOpensTheMenu (p.tabCard);
    // "Open PDF" in the Practice Manager.
    p.showManager (true);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.openPdfButton.isShowing(); }, 3000));
    ctrlClickOpensTheMenu (p.openPdfButton);
}
