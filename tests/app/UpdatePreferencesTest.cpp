// The update check's memory in ui_settings.xml: a skipped version stays skipped after a restart.
#include "app/UiScale.h"
#include "help/SiteServer.h"
#include "help/UpdateChecker.h"

#include "support/TestSupport.h"

TEST_F (TempHomeTest, ASkippedVersionStaysSkippedAfterARestart)
{
    UiScale::installUpdatePreferences();
    SiteServer server (
        [] (const SiteServer::Request&) {
            return SiteServer::Response{200,
                                        R"({"version":"1.2.0","url":"https://127.0.0.1/get","notes":""})"};
        });
    auto checkWith = [] (UpdateChecker& checker, bool automatic)
    {
        if (automatic)
            checker.checkIfDue (juce::Time::currentTimeMillis());
        else
            checker.checkNow ({});
        EXPECT_TRUE (checker.isChecking());
        return tonvik::test::pumpUntil ([&] { return !checker.isChecking(); }, 60000);
    };
    {
        UpdateChecker checker ({}, "1.1.2", server.root());
        ASSERT_TRUE (checkWith (checker, true));
        ASSERT_TRUE (checker.offeredUpdate().has_value());
        checker.skip (*checker.offeredUpdate());
    }
    const auto xml = juce::parseXML (UiScale::settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("skippedUpdate"), "1.2.0");
    EXPECT_GT (xml->getStringAttribute ("lastUpdateCheck").getLargeIntValue(), 0);

    // The next run, a day later: the check runs and offers nothing; CHECK NOW still finds it.
    UiScale::saveLastUpdateCheckMs (juce::Time::currentTimeMillis() - UpdateChecker::checkIntervalMs);
    UpdateChecker checker ({}, "1.1.2", server.root());
    ASSERT_TRUE (checkWith (checker, true));
    EXPECT_FALSE (checker.offeredUpdate().has_value());
    ASSERT_TRUE (checker.latestRelease().has_value());
    EXPECT_EQ (server.requests().size(), 2u);

    // Switched off, the daily check never runs.
    UpdateChecker::setAutomaticChecks (false);
    EXPECT_FALSE (UiScale::loadUpdateAutoCheck());
    UiScale::saveLastUpdateCheckMs (0);
    checker.checkIfDue (juce::Time::currentTimeMillis());
    EXPECT_FALSE (checker.isChecking());
    UpdateChecker::installStore ({});
}
