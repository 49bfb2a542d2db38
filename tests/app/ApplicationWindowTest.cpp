#include "support/TestSupport.h"

#include <csignal>

// The real executable under the test display: it opens its window and quits cleanly when the
// system asks it to.
class ApplicationWindowTest : public TempHomeTest
{
};

namespace
{
bool windowNamed (const juce::String& title)
{
    juce::ChildProcess tree;
    if (! tree.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return false;
    return tree.readAllProcessOutput().contains ("\"" + title + "\"");
}
} // namespace

TEST_F (ApplicationWindowTest, OpensTitledWindowAndQuitsOnSigterm)
{
    TONVIK_REQUIRE_DISPLAY();

    const auto executable = tonvik::test::helperExecutable ("Tonvik");
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    tonvik::test::Process app;
    ASSERT_TRUE (app.start ({ executable.getFullPathName() }));

    EXPECT_TRUE (tonvik::test::pumpUntil ([] { return windowNamed ("Tonvik"); }, 15000))
        << "no window titled Tonvik appeared";

    app.signal (SIGTERM);
    ASSERT_TRUE (app.waitForExit (10000)) << "Tonvik did not quit on SIGTERM";
    EXPECT_EQ (0, app.exitCode());
}
