// The main window's About, feedback and update windows: built once or replaced as they should be,
// closed through the same path as their close button, and the update dialog's three answers.
#include "help/FeedbackComponent.h"
#include "help/HelpUiTestSupport.h"
#include "help/SiteServer.h"
#include "look/DialogTextPanel.h"
#include "main/HelpWindows.h"
#include "main/UtilityWindow.h"

namespace
{
using Response = SiteServer::Response;

// The JSON is joined by hand, so neither argument may hold a quote or a backslash. The version
// also goes into the url, which lets a test tell whose page was opened: version 1.2.0 gives a url
// ending in v=1.2.0.
juce::String manifest (const juce::String& version, const juce::String& notes)
{
    return R"({"version":")" + version + R"(","url":"https://127.0.0.1/get?v=)" + version + R"(","notes":")" +
           notes + R"("})";
}

// Pumps messages for up to 30 seconds, because the dialog appears only after the check's answer
// has come back. Callers must test the result for null before they use it.
juce::AlertWindow* waitForDialog()
{
    juce::AlertWindow* found = nullptr;
    tonvik::test::pumpUntil (
        [&]
        {
            // The cast gives null both when nothing is modal and when something other than an
            // alert is, so either case just keeps the wait going.
            found = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return found != nullptr && found->isShowing();
        },
        30000);
    return found;
}

class HelpWindowsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // GTEST_SKIP returns from SetUp at once and the test body does not run, so nothing below
        // is reached without a display.
        if (!tonvik::test::displayAvailable())
            GTEST_SKIP() << "no X display";
        UpdateChecker::installStore ({});
    }

    // Each test holds the result in a local, so it is destroyed before the fixture's two window
    // slots. An empty site is for tests that run no check.
    std::unique_ptr<HelpWindows> make (const juce::String& site = {})
    {
        auto windows = std::make_unique<HelpWindows> (
            HelpWindows::Slots{about, feedback}, [] { return false; },
            [] { return juce::String ("Buffer: 64"); }, site);
        // Links land in a list and no browser starts; true reports the link as opened.
        windows->openLink = [this] (const juce::String& url)
        {
            opened.add (url);
            return true;
        };
        return windows;
    }

    // HelpWindows puts its windows here, so a test can compare addresses to see whether a window
    // was kept.
    std::unique_ptr<juce::Component> about, feedback;
    juce::StringArray opened;
};
} // namespace

TEST_F (HelpWindowsTest, AboutIsBuiltOnceAndEscapeHidesItLikeItsCloseButton)
{
    auto windows = make();
    windows->openAbout();
    auto* first = about.get();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*first));
    EXPECT_EQ (first->getName(), "About Tonvik");
    EXPECT_EQ (static_cast<UtilityWindow*> (first)->getContentComponent()->getWidth(), 520);

    int closes = 0;
    // This handler only counts, so the hiding awaited next has to come from the window itself.
    static_cast<UtilityWindow*> (first)->onClose = [&closes] { ++closes; };
    ASSERT_TRUE (
        tonvik::test::pressKeyIntoWindowUntil (*first, "Escape", [&] { return !first->isVisible(); }));
    EXPECT_EQ (closes, 1);

    windows->openAbout();
    // The same address means that closing hid the window and did not delete it.
    EXPECT_EQ (about.get(), first);
    EXPECT_TRUE (first->isVisible());
}

TEST_F (HelpWindowsTest, AnOpenFormKeepsItsTextButACrashOfferReplacesIt)
{
    auto windows = make();
    windows->openFeedback (FeedbackPrompt::Moment::userRequest);
    auto* window = static_cast<UtilityWindow*> (feedback.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Feedback");
    auto* form = dynamic_cast<FeedbackComponent*> (window->getContentComponent());
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->getHeight(), 556);
    helptest::editor (*form, "Message")->setText ("Half a thought", true);

    // The About box's FEEDBACK brings the same form forward.
    windows->openAbout();
    // The button sits in another window, so the messages are drained before looking at what the
    // click did to the form.
    ASSERT_TRUE (helptest::click (*helptest::button (*about, "FEEDBACK")));
    ASSERT_TRUE (tonvik::test::drainMessages());
    EXPECT_EQ (feedback.get(), window);
    EXPECT_EQ (helptest::editor (*form, "Message")->getText(), "Half a thought");

    // This request destroys the old window, so window and form must not be used from here on. The
    // new form is recognised by its label and its empty message, not by address, since a new
    // object could get the old one's address.
    windows->openFeedback (FeedbackPrompt::Moment::afterCrash);
    ASSERT_NE (feedback, nullptr);
    auto* crashForm = static_cast<UtilityWindow*> (feedback.get())->getContentComponent();
    EXPECT_NE (helptest::find<juce::Label> (*crashForm, [] (juce::Label& l)
                                            { return l.getText() == "Tell us what happened"; }),
               nullptr);
    EXPECT_TRUE (helptest::editor (*crashForm, "Message")->getText().isEmpty());

    // CLOSE asks, and the window goes once the click has returned.
    ASSERT_TRUE (helptest::click (*helptest::button (*crashForm, "CLOSE")));
    // The button belongs to the window that is going away; deleting the window inside the click
    // would destroy the button during its own callback.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return feedback == nullptr; }, 10000));
}

TEST_F (HelpWindowsTest, UpdateDialogDownloadsSkipsOrWaits)
{
    // The handler holds both by reference and reads them on the server's thread for each request.
    // Change them only while no check is running.
    juce::String version = "1.2.0", notes = "Faster start.";
    SiteServer server ([&] (const SiteServer::Request&) { return Response{200, manifest (version, notes)}; });
    auto windows = make (server.root());

    // Download opens the release's page.
    windows->checkForUpdatesNow();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Tonvik 1.2.0 is available");
    auto* panel = DialogTextPanel::find (*dialog);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getPlainText().trim(), "Faster start.");
    ASSERT_TRUE (helptest::click (*helptest::button (*dialog, "Download")));
    // The link is opened after the click has returned, so the list is awaited.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return opened.size() == 1; }, 10000));
    EXPECT_EQ (opened[0], "https://127.0.0.1/get?v=1.2.0");

    // Without notes there is no text panel; Escape is Later and changes nothing.
    notes = "";
    windows->checkForUpdatesNow();
    dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (DialogTextPanel::find (*dialog), nullptr);
    ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (
        *dialog, "Escape", [] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    // The offer outlives Escape, and the one link counted is still that of the first dialog.
    EXPECT_TRUE (windows->updates().offeredUpdate().has_value());
    EXPECT_EQ (opened.size(), 1);

    // Skip This Version withdraws the offer.
    windows->showUpdate (*windows->updates().offeredUpdate());
    dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (helptest::click (*helptest::button (*dialog, "Skip This Version")));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return !windows->updates().offeredUpdate().has_value(); }, 10000));
    EXPECT_EQ (opened.size(), 1);
}
