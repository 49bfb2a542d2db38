// The main window's help: the settings page's HELP & FEEDBACK and updates lines, the crash offer's
// form, and the header's UPDATE button, against a web site on 127.0.0.1.
#include "MainHarness.h"
#include "help/HelpUiTestSupport.h"
#include "help/SettingsComponent.h"
#include "help/SiteServer.h"
#include "help/WelcomeComponent.h"
#include "main/HelpWindows.h"
#include "main/UtilityWindow.h"
#include "controls_window/ShortcutManager.h"
#include "support/PointerInput.h"

using tonvik::test::pumpUntil;

namespace
{
bool click (juce::Component& component)
{
    return helptest::click (component);
}

// Unlike buttonWithText, this passes over a button that is hidden or sits in a hidden parent, so
// null means that no button with exactly this text is on show.
juce::Button* shownButton (juce::Component& parent, const juce::String& text)
{
    return findChildWhere<juce::Button> (parent, [&] (juce::Button& b)
                                         { return b.getButtonText() == text && b.isShowing(); });
}

class MainHelpTest : public MainComponentTest
{
protected:
    // Clicks the gear as a user would and gives up with null at the first step that fails. The
    // page is the content of its window, so callers fetch it again after a rebuild or after the
    // window was closed.
    SettingsComponent* openSettings()
    {
        auto* gear = showingWithId (main(), "toolSettings");
        if (gear == nullptr || !click (*gear))
            return nullptr;
        UtilityWindow* window = nullptr;
        if (!pumpUntil ([&] { return (window = shownUtilityWindow ("Settings")) != nullptr; }, 10000))
            return nullptr;
        return dynamic_cast<SettingsComponent*> (window->getContentComponent());
    }
};
} // namespace

// Goes through the page's buttons with hooks of its own: the report is written into the temporary
// home and mails are only counted, so the count shows whether a key press would have sent one.
TEST_F (MainHelpTest, TheSettingsPageOpensAboutFeedbackAndTheProblemReport)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto report = home().getChildFile ("Tonvik-diagnostic-1.txt");
    MainComponent::ShellHooks hooks;
    hooks.writeDiagnosticReport = [report]
    {
        report.replaceWithText ("report");
        return report;
    };
    int mailed = 0;
    hooks.emailReport = [&mailed] (const juce::File&) { ++mailed; };
    buildMain (hooks);
    auto* page = openSettings();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getUpdateStatus(), "UPDATES   Tonvik 1.1.2");

    ASSERT_TRUE (click (*shownButton (*page, "ABOUT TONVIK")));
    ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("About Tonvik") != nullptr; }, 10000));
    shownUtilityWindow ("About Tonvik")->closeButtonPressed();
    ASSERT_TRUE (click (*shownButton (*page, "SEND FEEDBACK")));
    ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Feedback") != nullptr; }, 10000));
    shownUtilityWindow ("Feedback")->closeButtonPressed();

    ASSERT_TRUE (click (*shownButton (*page, "REPORT A PROBLEM")));
    auto* dialog = waitForDialog (10000);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Report a Problem");
    EXPECT_EQ (page->getStatus(), "Report saved: " + report.getFileName());

    // Return begins no mail (at most it answers the focused Close); Escape answers Close.
    struct KeySeen : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            // The flag stays set once Return was seen, and returning false lets the key travel on
            // to the dialog's own handling.
            returnSeen = returnSeen || key.isKeyCode (juce::KeyPress::returnKey);
            return false;
        }
        bool returnSeen = false;
    } seen;
    // Return may close and delete the dialog, so from here on its life is judged by this pointer,
    // which turns null with it; the raw pointer is used only while this one is not null.
    juce::Component::SafePointer<juce::Component> open (dialog);
    dialog->addKeyListener (&seen);
    ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (*dialog, "Return",
                                                        [&] { return seen.returnSeen || open == nullptr; }));
    EXPECT_EQ (mailed, 0);
    if (open != nullptr)
    {
        // The listener is a local object, so a dialog that outlived Return must drop it before the
        // test ends; a deleted dialog has taken its listener list with it.
        dialog->removeKeyListener (&seen);
        ASSERT_TRUE (
            tonvik::test::pressKeyIntoWindowUntil (*dialog, "Escape", [&] { return open == nullptr; }));
    }
    EXPECT_EQ (mailed, 0);

    // Without the shell's report there is no such button.
    buildMain();
    page = openSettings();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (shownButton (*page, "REPORT A PROBLEM"), nullptr);
}

// Escape puts the Welcome aside where it was, still to be completed; START PLAYING completes it,
// leaves the mini view and has an empty rig's add button invite the first plug-in.
TEST_F (MainHelpTest, EscapeKeepsTheWelcomeForLaterAndStartPlayingInvitesTheFirstPlugin)
{
    TONVIK_REQUIRE_DISPLAY();
    // The map lives through both buildMain calls and holds the preferences between them, so what
    // the first run saved is what the second one loads.
    std::map<juce::String, bool> flags;
    MainComponent::ShellHooks hooks;
    hooks.loadFlag = [&flags] (const char* key, bool fallback)
    { return flags.count (key) > 0 ? flags[key] : fallback; };
    hooks.saveFlag = [&flags] (const char* key, bool value) { flags[key] = value; };
    manager->getKnownPluginList().addType (amp);
    buildMain (hooks);
    auto showWelcome = [this]() -> WelcomeComponent*
    {
        main().showWelcomeIfFirstRun();
        UtilityWindow* shown = nullptr;
        if (!pumpUntil ([&] { return (shown = shownUtilityWindow ("Welcome to Tonvik")) != nullptr; }, 5000))
            return nullptr;
        return dynamic_cast<WelcomeComponent*> (shown->getContentComponent());
    };
    auto* welcome = showWelcome();
    ASSERT_NE (welcome, nullptr);
    welcome->showStep (2);
    ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (
        *main().getWelcomeWindow(), "Escape",
        [] { return shownUtilityWindow ("Welcome to Tonvik") == nullptr; }));
    // Reading with [] adds a false entry when nothing was saved, so this holds both for a flag not
    // yet written and for one written as false; the second run then loads false instead of its
    // fallback.
    EXPECT_FALSE (flags["welcomeCompleted"]);
    // GETTING STARTED shows the same Welcome at its step.
    main().openWelcome();
    ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Welcome to Tonvik") != nullptr; }, 5000));
    // The same pointer shows that Escape only hid the window: its component was kept, and with it
    // step 2.
    EXPECT_EQ (shownUtilityWindow ("Welcome to Tonvik")->getContentComponent(), welcome);
    EXPECT_EQ (welcome->getStep(), 2);

    // The next start offers it again; this time it is finished over an empty rig in the mini view.
    buildMain (hooks);
    // The rig is emptied and the mini view entered before the Welcome shows, so the checks below
    // can tell that START PLAYING left the mini view.
    main().startEmptyRig();
    main().setMiniMode (true);
    welcome = showWelcome();
    ASSERT_NE (welcome, nullptr);
    welcome->showStep (3);
    auto* start = shownButton (*welcome, "START PLAYING");
    ASSERT_NE (start, nullptr);
    ASSERT_TRUE (click (*start));
    // Finishing lets go of the window itself, where Escape only hid it, so the welcome and start
    // pointers are not used after this wait.
    ASSERT_TRUE (pumpUntil ([&] { return main().getWelcomeWindow() == nullptr; }, 5000));
    EXPECT_TRUE (flags["welcomeCompleted"]);
    EXPECT_FALSE (main().isMiniMode());
    EXPECT_EQ (main().getAppMode(), MainComponent::AppMode::Play);
    auto& add = main().getGuitarChainPanel().getAddButton();
    EXPECT_TRUE (add.isShowing());
    EXPECT_TRUE (add.getButtonText().contains ("ADD YOUR FIRST PLUGIN")) << add.getButtonText();
}

// The offer is called directly with a report file made here, so no crash is needed. Since SEND
// FEEDBACK opens a window of the same title, the label inside is checked as well.
TEST_F (MainHelpTest, TheCrashOfferOpensTheCrashForm)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    const auto report = home().getChildFile ("Tonvik crash.txt");
    ASSERT_TRUE (report.replaceWithText ("report"));
    main().showCrashReportOffer (report);
    auto* dialog = waitForDialog (10000);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (click (*shownButton (*dialog, "Tell Us What Happened")));
    UtilityWindow* form = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (form = shownUtilityWindow ("Feedback")) != nullptr; }, 10000));
    EXPECT_NE (findChildWhere<juce::Label> (*form, [] (juce::Label& l)
                                            { return l.getText() == "Tell us what happened"; }),
               nullptr);
}

// The offer is answered twice, with Later from the page's check and with Skip This Version from
// the header: the first leaves the header's button on show, the second hides it.
TEST_F (MainHelpTest, CheckNowReportsOnThePageAndTheUpdateButtonFollowsTheOffer)
{
    TONVIK_REQUIRE_DISPLAY();
    UpdateChecker::installStore ({});
    // Each request gets the same answer whatever its path. The version in it has to be newer than
    // the application's own for an offer to appear.
    SiteServer server (
        [] (const SiteServer::Request&)
        {
            return SiteServer::Response{
                200, R"({"version":"1.2.0","url":"https://127.0.0.1/get","notes":"Notes."})"};
        });
    MainComponent::ShellHooks hooks;
    hooks.helpSiteRoot = server.root();
    buildMain (hooks);
    auto* page = openSettings();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (click (*shownButton (*page, "CHECK NOW")));
    auto* dialog = waitForDialog (30000);
    // On failure the message gives the page's status and the number of requests the server saw,
    // which tells a check that did not go out from an answer that brought no dialog.
    ASSERT_NE (dialog, nullptr) << page->getUpdateStatus() << " " << server.requests().size();
    EXPECT_EQ (page->getUpdateStatus(), "UPDATES   Tonvik 1.2.0 is available.");
    EXPECT_TRUE (shownButton (*page, "CHECK NOW")->isEnabled());
    ASSERT_TRUE (click (*shownButton (*dialog, "Later")));
    // While an alert is modal, JUCE blocks input to components outside it, so the header's button
    // can be clicked only once the alert is gone.
    ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 10000));

    // The header's button offers the release until it is skipped.
    auto* button = shownButton (main(), "UPDATE 1.2.0");
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (click (*button));
    dialog = waitForDialog (10000);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (click (*shownButton (*dialog, "Skip This Version")));
    ASSERT_TRUE (pumpUntil ([&] { return !button->isVisible(); }, 10000));
}

// The page as it stands in its window: its rows at their places whatever the screen, the status
// line under SEND FEEDBACK / REPORT A PROBLEM, ABOUT TONVIK under its own TONVIK heading, and the
// USER GUIDE tooltip naming the key the user bound to the guide.
TEST_F (MainHelpTest, TheSettingsPageStandsAsDrawnAndTheGuideTooltipNamesItsKey)
{
    TONVIK_REQUIRE_DISPLAY();
    MainComponent::ShellHooks hooks;
    // Without this hook the page has no REPORT A PROBLEM button, and the row at 584 would lack its
    // right half.
    hooks.writeDiagnosticReport = [this] { return home().getChildFile ("report.txt"); };
    buildMain (hooks);
    auto* page = openSettings();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getPreferredHeight(), 764);

    const auto labelled = [page] (const juce::String& text) -> juce::Component*
    { return findChildWhere<juce::Label> (*page, [&] (juce::Label& l) { return l.getText() == text; }); };
    struct Place
    {
        juce::String text;
        int y;
        bool leftHalf;
    };
    const Place places[] = {{"USER GUIDE", 544, true},      {"GETTING STARTED", 544, false},
                            {"SEND FEEDBACK", 584, true},   {"REPORT A PROBLEM", 584, false},
                            {page->getStatus(), 620, true}, {"TONVIK", 652, true},
                            {"ABOUT TONVIK", 676, true},    {"CHECK NOW", 716, false}};
    for (const auto& place : places)
    {
        // Buttons are tried first; the status line and the TONVIK heading are found by the label
        // search, which does not ask whether they show, hence the isShowing check below.
        juce::Component* shown = shownButton (*page, place.text);
        if (shown == nullptr)
            shown = labelled (place.text);
        ASSERT_NE (shown, nullptr) << place.text;
        EXPECT_TRUE (shown->isShowing()) << place.text;
        EXPECT_EQ (shown->getY(), place.y) << place.text;
        // A left-hand entry must start at x 16; a right-hand one need only start elsewhere, so
        // CHECK NOW passes at any x but 16.
        EXPECT_EQ (shown->getX() == 16, place.leftHalf) << place.text;
    }

    auto* guide = shownButton (*page, "USER GUIDE");
    const auto key = ShortcutManager::get (ShortcutManager::openUserGuide);
    ASSERT_TRUE (key.isValid());
    EXPECT_EQ (guide->getTooltip(),
               "Open the user guide in your browser (" + ShortcutManager::describe (key) + ")");
    // Bound anew while the page is hidden, the key shows the next time the page is shown.
    for (const auto& bound : {juce::KeyPress ('G', juce::ModifierKeys::commandModifier, 0), juce::KeyPress()})
    {
        ASSERT_TRUE (tonvik::test::pressKeyUntil (*page, "F5",
                                                  [] { return shownUtilityWindow ("Settings") == nullptr; }));
        ASSERT_TRUE (ShortcutManager::set (ShortcutManager::openUserGuide, bound));
        page = openSettings();
        ASSERT_NE (page, nullptr);
        // The first round binds G with the command modifier, whose description stands in brackets;
        // the second binds an empty KeyPress, which is not valid, so the tooltip ends without
        // brackets.
        EXPECT_EQ (shownButton (*page, "USER GUIDE")->getTooltip(),
                   bound.isValid()
                       ? "Open the user guide in your browser (" + ShortcutManager::describe (bound) + ")"
                       : juce::String ("Open the user guide in your browser"));
    }
}
