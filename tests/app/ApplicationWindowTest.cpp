#include "AppProcess.h"

#include <csignal>

// The real executable under the test display: it opens its window and quits cleanly when the
// system asks it to.
class ApplicationWindowTest : public TempHomeTest
{
};

TEST_F (ApplicationWindowTest, OpensTitledWindowAndQuitsOnSigterm)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (tonvik::test::tonvikExecutable().existsAsFile());

    tonvik::test::Process app;
    ASSERT_TRUE (tonvik::test::startTonvik (app)) << "no window titled Tonvik appeared";
    EXPECT_TRUE (tonvik::test::quitTonvik (app))
        << "Tonvik did not quit cleanly on SIGTERM: " << app.exitCode();
}
