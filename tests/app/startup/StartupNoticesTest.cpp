// The real Tonvik executable with the test's own HOME at start-up: the status line, a missing
// interface, crashes in a fixture plug-in, an interrupted restore, damaged data, a scan crash and
// a plug-in that outputs NaN. The JACK cases run on the test JACK server with a recording client.
#include "../AppProcess.h"
#include "app/UiScale.h"
#include "engine/JackTestClient.h"
#include "engine/RigFixturePlugins.h"
#include "engine/rig/RigPreset.h"
#include "storage/PresetManager.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

using namespace tonvik::test;

namespace
{
class StartupNoticesTest : public TempHomeTest
{
protected:
    juce::File root() const { return settingsRoot(); }
    juce::File profile() const { return root().getChildFile ("Profiles/Default"); }

    // A last session of one test-effect slot with the behaviour, as a quit writes it.
    void writeSession (rigtest::FxBehaviour behaviour)
    {
        RigPreset rig;
        RigPreset::Slot slot;
        // The fixture from a folder in HOME, so reports show the home folder masked.
        const auto bundle = rigtest::testFx ("VST3").fileOrIdentifier;
        const auto copy = home().getChildFile (".vst3").getChildFile (juce::File (bundle).getFileName());
        ASSERT_TRUE (copy.exists() || juce::File (bundle).copyDirectoryTo (copy));
        slot.description = rigtest::find ("VST3", copy.getFullPathName());
        slot.state = rigtest::fxState (1.0f, behaviour, "VST3");
        slot.scenesEnabled = true;
        rig.slots.add (slot);
        PresetManager store (profile());
        ASSERT_TRUE (store.saveLastSession (rig, false, {}));
    }

    // The test client as the chosen interface, or a device of that name that does not exist.
    void chooseJackDevice (const juce::String& name)
    {
        profile().createDirectory();
        ASSERT_TRUE (profile()
                         .getChildFile ("audio_settings.xml")
                         .replaceWithText (
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" "
                             "audioOutputDeviceName=\"" +
                             name + "\" audioInputDeviceName=\"" + name + "\"/>\n"));
    }

    // The client as the chosen interface and a session of the test effect with the behaviour.
    void playThrough (const JackTestClient& client, rigtest::FxBehaviour behaviour)
    {
        ASSERT_TRUE (client.isOpen());
        chooseJackDevice (client.getName());
        writeSession (behaviour);
    }

    bool showsWindow (Process& app, const juce::String& title, int timeoutMs = 15000)
    {
        return pumpUntil ([&] { return processShowsWindow (app.pid(), title); }, timeoutMs);
    }

    bool logSays (const juce::String& text, int timeoutMs = 15000)
    {
        return pumpUntil ([&] { return appLog().contains (text); }, timeoutMs);
    }

    // Whether the process's window of this title stacks above its main window (xwininfo lists the
    // windows from the top down); other tests' windows on the display are left out.
    static bool inFrontOfMain (Process& app, const juce::String& title)
    {
        juce::StringArray lines;
        lines.addLines (outputOf ({"xwininfo", "-root", "-tree"}));
        const auto window = windowOf (app.pid(), title), main = windowOf (app.pid(), "Tonvik");
        int windowLine = -1, mainLine = -1;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto id = lines[i].trim().upToFirstOccurrenceOf (" ", false, false);
            windowLine = id == window ? i : windowLine;
            mainLine = id == main ? i : mainLine;
        }
        return windowLine >= 0 && mainLine >= 0 && windowLine < mainLine;
    }

    // Starts Tonvik and waits for it to die of a signal; false when it did not.
    bool startAndCrash (Process& app, int timeoutMs)
    {
        if (!app.start ({tonvikExecutable().getFullPathName()}))
            return false;
        return app.waitForExit (timeoutMs) && app.exitCode() > 128;
    }
};

// Runs the test with JACK_DEFAULT_SERVER pointing at a server that does not exist.
struct NoJackServer
{
    NoJackServer() : saved (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}))
    {
        ::setenv ("JACK_DEFAULT_SERVER", "tonvik-no-such-server", 1);
    }
    ~NoJackServer() { ::setenv ("JACK_DEFAULT_SERVER", saved.toRawUTF8(), 1); }
    juce::String saved;
};
} // namespace

TEST_F (StartupNoticesTest, WithoutAnyAudioDeviceTheStatusLineSaysSo)
{
    TONVIK_REQUIRE_DISPLAY();
    const NoJackServer noJack;
    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (logSays ("Status line: NO AUDIO DEVICE")) << appLog();
    ASSERT_TRUE (quitTonvik (app));
}

TEST_F (StartupNoticesTest, AMissingInterfaceMutesTheFallbackUntilTheUserUnmutes)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient client (440.0f, 0.25f, 2);
    ASSERT_TRUE (client.isOpen());
    chooseJackDevice ("tvkGone");
    // A returning user: a first start's Welcome would take the key meant for the main window.
    UiScale::saveOnboardingCompleted (true);

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (
        logSays ("Audio interface missing at startup (tvkGone): output muted on the fallback device"))
        << appLog();
    EXPECT_TRUE (logSays ("Status line: INTERFACE MISSING")) << appLog();

    ASSERT_TRUE (pumpUntil ([&] { return client.connectWith ("Tonvik") > 0; }, 5000));
    ASSERT_TRUE (client.record (500));
    EXPECT_LT (client.recordedPeak(), 1.0e-4f);

    // The user's own mute choice ends the automatic mute: the dry signal is heard.
    const auto window = windowOf (app.pid(), "Tonvik");
    ASSERT_TRUE (xdotool ({"windowactivate", "--sync", window}));
    ASSERT_TRUE (xdotool ({"key", "--window", window, "m"}));
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            client.record (200);
            return client.recordedPeak() > 0.05f;
        },
        8000))
        << appLog();
    ASSERT_TRUE (quitTonvik (app));
}

TEST_F (StartupNoticesTest, AnInterfaceThatComesBackIsReopenedOnceAndHeardAgain)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    const auto name = "tvkBack" + juce::String ((int)::getpid() % 100000);
    chooseJackDevice (name);

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (logSays ("Status line: INTERFACE MISSING")) << appLog();

    JackTestClient client (440.0f, 0.25f, 2, name);
    ASSERT_TRUE (client.isOpen());
    EXPECT_TRUE (logSays ("Audio interface listed again: reopening " + name)) << appLog();
    EXPECT_TRUE (logSays ("Audio interface back: output mute restored")) << appLog();
    EXPECT_TRUE (logSays ("Status line cleared")) << appLog();
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            client.record (200);
            return client.recordedPeak() > 0.05f;
        },
        8000));
    ASSERT_TRUE (quitTonvik (app));
    EXPECT_EQ (appLog().indexOf ("Audio interface listed again"),
               appLog().lastIndexOf ("Audio interface listed again"));
}

TEST_F (StartupNoticesTest, APlugInThatCrashedTheRestoreIsDisabledAtTheNextStart)
{
    TONVIK_REQUIRE_DISPLAY();
    writeSession (rigtest::crashesOnRestore);

    Process crashing;
    ASSERT_TRUE (startAndCrash (crashing, 45000));
    EXPECT_TRUE (root().getChildFile ("crash_report.txt").loadFileAsString().contains ("Tonvik Test Fx"));
    EXPECT_TRUE (root().getChildFile ("session_restore.pending").existsAsFile());

    // The crash names a plug-in of the session: that one is disabled and the restore runs again,
    // although the marker of the crashed restore is still there.
    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (showsWindow (app, "Plugin disabled after a crash"));
    EXPECT_TRUE (appLog().contains ("Disabled after a crash: Tonvik Test Fx")) << appLog();
    EXPECT_TRUE (appLog().contains ("Restoring last session"));
    EXPECT_FALSE (profile().getChildFile ("last_session_before_crash.xml").exists());
    EXPECT_FALSE (root().getChildFile ("session_restore.pending").exists());
    ASSERT_TRUE (quitTonvik (app));
    EXPECT_TRUE (profile().getChildFile ("plugin_prefs.xml").loadFileAsString().contains ("Tonvik Test Fx"));
}

TEST_F (StartupNoticesTest, ACrashWhilePlayingLeavesAReportWithTheRigAndTheNextStartDisablesThePlugIn)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient client;
    playThrough (client, rigtest::crashesWhilePlaying);

    Process crashing;
    ASSERT_TRUE (startAndCrash (crashing, 60000));
    const auto reports = root().getChildFile ("Crash Reports");
    const auto report =
        reports.getChildFile (reports.getChildFile ("pending.txt").loadFileAsString() + ".txt");
    const auto text = report.loadFileAsString();
    ASSERT_TRUE (text.isNotEmpty()) << report.getFullPathName();
    for (auto heading : {"== SESSION ==", "== AUDIO ==", "== PLUGINS =="})
        EXPECT_TRUE (text.contains (heading)) << heading << "\n" << text;
    EXPECT_TRUE (text.contains ("Guitar chain (1)")) << text;
    EXPECT_TRUE (text.contains ("Driver: JACK")) << text;
    EXPECT_TRUE (text.contains ("~/.vst3/Tonvik Test Fx.vst3")) << text;
    EXPECT_FALSE (text.contains (home().getFullPathName())) << text;

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (showsWindow (app, "Plugin disabled after a crash"));
    EXPECT_TRUE (appLog().contains ("Disabled after a crash: Tonvik Test Fx")) << appLog();
    ASSERT_TRUE (quitTonvik (app));
}

TEST_F (StartupNoticesTest, AnInterruptedRestoreStartsEmptyAndKeepsTheSessionAside)
{
    TONVIK_REQUIRE_DISPLAY();
    writeSession (rigtest::plainGain);
    const auto session = profile().getChildFile ("last_session.xml");
    const auto original = session.loadFileAsString();
    root().getChildFile ("session_restore.pending").replaceWithText ("Last-session restore in progress.");

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (showsWindow (app, "Started with an empty rig"));
    EXPECT_EQ (original, profile().getChildFile ("last_session_before_crash.xml").loadFileAsString());
    EXPECT_FALSE (appLog().contains ("Loaded Tonvik Test Fx")) << appLog();
    EXPECT_FALSE (root().getChildFile ("session_restore.pending").exists());
    ASSERT_TRUE (quitTonvik (app));
}

// A crash after the rig was restored (the application's own, not a plug-in's) says nothing about
// the session: the next start restores the rig and offers the report, above the main window.
TEST_F (StartupNoticesTest, ACrashAfterTheRestoreKeepsTheRigAndOffersTheReportOnTop)
{
    TONVIK_REQUIRE_DISPLAY();
    JackTestClient client;
    playThrough (client, rigtest::plainGain);
    Process crashing;
    ASSERT_TRUE (startTonvik (crashing));
    ASSERT_TRUE (logSays ("Startup ready"));
    EXPECT_FALSE (root().getChildFile ("session_restore.pending").exists());
    crashing.signal (SIGABRT);
    ASSERT_TRUE (crashing.waitForExit (15000));

    Process app;
    ASSERT_TRUE (startTonvik (app));
    ASSERT_TRUE (showsWindow (app, "Crash Report"));
    EXPECT_TRUE (logSays ("Loaded Tonvik Test Fx")) << appLog();
    EXPECT_FALSE (processShowsWindow (app.pid(), "Started with an empty rig"));
    EXPECT_FALSE (profile().getChildFile ("last_session_before_crash.xml").exists());
    EXPECT_TRUE (pumpUntil ([&] { return inFrontOfMain (app, "Crash Report"); }, 5000))
        << outputOf ({"xwininfo", "-root", "-tree"});
    ASSERT_TRUE (quitTonvik (app));
}

// A crash during the restore leaves two notices for the next start: they come one at a time, each
// in front of the main window, so the one shown can always be answered.
TEST_F (StartupNoticesTest, StartUpNoticesComeOneAtATimeInFrontOfTheMainWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    writeSession (rigtest::plainGain);
    Process crashing;
    ASSERT_TRUE (startTonvik (crashing));
    root().getChildFile ("session_restore.pending").replaceWithText ("Last-session restore in progress.");
    crashing.signal (SIGABRT);
    ASSERT_TRUE (crashing.waitForExit (15000));

    Process app;
    ASSERT_TRUE (startTonvik (app));
    ASSERT_TRUE (showsWindow (app, "Started with an empty rig"));
    EXPECT_TRUE (pumpUntil ([&] { return inFrontOfMain (app, "Started with an empty rig"); }, 5000))
        << outputOf ({"xwininfo", "-root", "-tree"});
    EXPECT_FALSE (processShowsWindow (app.pid(), "Crash Report"));

    const auto notice = windowOf (app.pid(), "Started with an empty rig");
    ASSERT_TRUE (pressKeyUntil (
        notice, "Return", [&] { return !processShowsWindow (app.pid(), "Started with an empty rig"); }));
    ASSERT_TRUE (showsWindow (app, "Crash Report"));
    EXPECT_TRUE (pumpUntil ([&] { return inFrontOfMain (app, "Crash Report"); }, 5000))
        << outputOf ({"xwininfo", "-root", "-tree"});
    ASSERT_TRUE (quitTonvik (app));
}

TEST_F (StartupNoticesTest, DamagedLibrariesAreOfferedForReviewAndLeftByteForByte)
{
    TONVIK_REQUIRE_DISPLAY();
    // One start with every file damaged: one warning names them all, in the library order.
    const struct
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"presets.xml", "<?xml version=\"1.0\"?>\n<PRESETS version=\"2\"><PRESET name=\"cut off"},
        {"riffs.xml", "<?xml version=\"1.0\"?>\n<RIFFS version=\"7\"/>\n"},
        {"jams.xml", "\xef\xbb\xbf<JAMS><JAM name=\"half"},
    };
    profile().createDirectory();
    for (const auto& c : cases)
        ASSERT_TRUE (profile().getChildFile (c.file).replaceWithData (c.text, std::strlen (c.text)));

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (showsWindow (app, "Some saved data could not be read"));
    EXPECT_TRUE (appLog().contains ("Saved data could not be read: presets.xml, riffs.xml, jams.xml"))
        << appLog();
    ASSERT_TRUE (quitTonvik (app));
    for (const auto& c : cases)
    {
        juce::MemoryBlock after;
        ASSERT_TRUE (profile().getChildFile (c.file).loadFileAsData (after));
        EXPECT_TRUE (after.matches (c.text, std::strlen (c.text))) << c.file << ": " << after.toString();
    }
}

TEST_F (StartupNoticesTest, AScanCrashNamesThePlugInInItsOffer)
{
    TONVIK_REQUIRE_DISPLAY();
    root().createDirectory();
    ASSERT_TRUE (
        root().getChildFile ("plugin_scan_crash.tmp").replaceWithText ("/opt/plugins/Broken Amp.vst3\n"));

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (showsWindow (app, "Plugin Scan"));
    EXPECT_TRUE (appLog().contains ("Plugin scan stopped by a crash; now skipped: Broken Amp")) << appLog();
    ASSERT_TRUE (quitTonvik (app));
}

TEST_F (StartupNoticesTest, APlugInThatOutputsNaNIsSkippedWithANotice)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient client;
    playThrough (client, rigtest::writesNaN);

    Process app;
    ASSERT_TRUE (startTonvik (app));
    EXPECT_TRUE (showsWindow (app, "Plugin output muted"));
    EXPECT_TRUE (
        appLog().contains ("Plugin produced invalid audio (NaN/Inf) and is being skipped: Tonvik Test Fx"))
        << appLog();
    ASSERT_TRUE (quitTonvik (app));
}
