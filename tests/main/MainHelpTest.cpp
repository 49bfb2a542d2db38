// The main window's help: the settings page's HELP & FEEDBACK and updates lines, the crash offer's
// form, and the header's UPDATE button, against a web site on 127.0.0.1.
#include "MainHarness.h"
#include "help/HelpUiTestSupport.h"
#include "help/SettingsComponent.h"
#include "help/SiteServer.h"
#include "main/HelpWindows.h"
#include "main/UtilityWindow.h"
#include "support/PointerInput.h"

using tonvik::test::pumpUntil;

namespace
{
bool click (juce::Component& component)
{
    return helptest::click (component);
}

juce::Button* shownButton (juce::Component& parent, const juce::String& text)
{
    return findChildWhere<juce::Button> (parent, [&] (juce::Button& b)
                                         { return b.getButtonText() == text && b.isShowing(); });
}

class MainHelpTest : public MainComponentTest
{
protected:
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
    closeDialogs();

    // Without the shell's report there is no such button.
    buildMain();
    page = openSettings();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (shownButton (*page, "REPORT A PROBLEM"), nullptr);
}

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

TEST_F (MainHelpTest, CheckNowReportsOnThePageAndTheUpdateButtonFollowsTheOffer)
{
    TONVIK_REQUIRE_DISPLAY();
    UpdateChecker::installStore ({});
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
    ASSERT_NE (dialog, nullptr) << page->getUpdateStatus() << " " << server.requests().size();
    EXPECT_EQ (page->getUpdateStatus(), "UPDATES   Tonvik 1.2.0 is available.");
    EXPECT_TRUE (shownButton (*page, "CHECK NOW")->isEnabled());
    ASSERT_TRUE (click (*shownButton (*dialog, "Later")));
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
