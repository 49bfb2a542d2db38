// The settings page on its own: the ENGINE LOAD read-out's texts and the KEYS RIG switch.
#include "MainHarness.h"
#include "help/SettingsComponent.h"
#include "support/TestSupport.h"

namespace
{
using SettingsComponentTest = TempHomeTest;
} // namespace

// The provider is what the page asks for its figures, and both texts are built from one answer.
// With no provider set, the value text stays "--" and the reason goes to the details.
TEST_F (SettingsComponentTest, EngineLoadReadsOutWhatTheEngineReports)
{
    SettingsComponent page;
    EXPECT_EQ (page.getLoadText(), "--");
    // Without an engine behind it, the first tick says so.
    EXPECT_TRUE (
        tonvik::test::pumpUntil ([&] { return page.getLoadDetails() == "No active audio device"; }, 3000));
    EXPECT_EQ (page.getLoadText(), "--");

    using Info = SettingsComponent::AudioPerformanceInfo;
    struct Case
    {
        Info info;
        const char* value;
        const char* details;
    };
    // In the first case a buffer of 128 frames at 48 kHz lasts 2.67 ms, a quarter of it is 0.67
    // ms, and 384 frames of latency make 8.0 ms. The others go out of range: loads of 1.4 and -0.2
    // are held to 100% and 0%, negative xruns read as unavailable, and a zero latency or sample
    // rate drops the round trip.
    const Case cases[] = {
        {{0.25, 48000.0, 128, 384, 0, 2, "system", "JACK"},
         "25%",
         "Processing time 0.67 / 2.67 ms | 10 s peak 25%\nJACK | system | 128 @ 48.0 kHz | 8.0 ms round "
         "trip\n"
         "Driver xruns 0 | callback overruns 2"},
        {{1.4, 44100.0, 256, 0, -1, 3, "", ""},
         "100%",
         "Processing time 5.80 / 5.80 ms | 10 s peak 100%\nAudio | No device | 256 @ 44.1 kHz\n"
         "Driver xruns unavailable | callback overruns 3"},
        {{-0.2, 0.0, 0, 100, 1, 0, "hw:0", "ALSA"},
         "0%",
         "Processing time 0.00 / 0.00 ms | 10 s peak 0%\nALSA | hw:0 | 0 @ 0.0 kHz\n"
         "Driver xruns 1 | callback overruns 0"},
    };
    for (const auto& c : cases)
    {
        // The texts are read with no message loop run in between, so setting a provider must
        // refresh them at once. The peak falls from 100% to 0% between the last two cases, so it
        // must start afresh too.
        page.setAudioPerformanceProvider ([info = c.info] { return info; });
        EXPECT_EQ (page.getLoadText(), c.value);
        EXPECT_EQ (page.getLoadDetails(), c.details);
    }
}

TEST_F (SettingsComponentTest, KeysRigSwitchReportsClicksButNotTheOwnersUpdates)
{
    SettingsComponent page;
    juce::Array<bool> reported;
    // Set before the owner's update below, so a report wrongly sent by setKeysRigEnabled would be
    // caught.
    page.onKeysRigChanged = [&reported] (bool on) { reported.add (on); };
    page.updateOfferedControls();
    page.setKeysRigEnabled (true);
    auto* toggle = buttonWithText (page, "KEYS RIG: ON");
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (reported.isEmpty());

    // triggerClick only posts the click, so messages must be pumped before the report can arrive.
    toggle->triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !reported.isEmpty(); }, 2000));
    EXPECT_EQ (reported, juce::Array<bool> (false));
    EXPECT_EQ (toggle->getButtonText(), "KEYS RIG: OFF");
}

TEST_F (SettingsComponentTest, ThePageIsAsTallAsItsRowsAndScrollsWhenLower)
{
    SettingsComponent page;
    const auto unsized = page.getPreferredHeight();
    page.setSize (480, 200);
    EXPECT_EQ (page.getPreferredHeight(), unsized);
    auto* backup = buttonWithText (page, "BACKUP");
    ASSERT_NE (backup, nullptr);
    // Lower than its rows: the scroll bar takes its width from the rows.
    EXPECT_LT (backup->getParentComponent()->getWidth(), 480);
    // The bottom is measured inside the scrolled parent, so a value beyond the page's 200 shows
    // the rows keep their full height instead of being squeezed.
    EXPECT_GT (backup->getBottom(), 200);
}
