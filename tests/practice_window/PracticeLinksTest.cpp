// Lesson, tab and PDF links open only through the checked openers, count as practice while the
// page is open, and hostile web-loop links change nothing on disk.
#include "PracticeWindowHarness.h"

#include "support/ImportLinks.h"
#include "storage/UserProfileManager.h"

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
    const struct
    {
        juce::String path;
        bool opens;
    } pdfs[] = {{good.getFullPathName(), true},    {notPdf.getFullPathName(), false},
                {tiny.getFullPathName(), false},   {fake.getFullPathName(), false},
                {link.getFullPathName(), false},   {"//server/share/solo.pdf", false},
                {shelly.getFullPathName(), false}, {folder.getFullPathName() + "/../tabs/solo.PDF", false}};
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
