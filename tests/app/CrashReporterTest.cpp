/*
 * Exercises the record of recent actions and the log file behind CrashReporter. A note gets a time
 * stamp and goes into a ring in memory; between install and shutdown it is also written to the
 * log, with the home folder masked. JUCE's logger feeds the same path while the reporter is
 * installed, and the current activity is held apart from the ring. The tests compare what the ring
 * returns with what the file holds.
 */
#include "app/CrashRecovery.h"
#include "app/CrashReporter.h"

#include "support/TestSupport.h"

#include <cstring>
#include <regex>

// Each test runs in its own process, so every test starts with an uninstalled reporter and an
// empty ring.
class CrashReporterTest : public TempHomeTest
{
protected:
    juce::File logFile() const { return home().getChildFile (".config/Tonvik/Logs/tonvik.log"); }
    juce::File previousLogFile() const
    {
        return home().getChildFile (".config/Tonvik/Logs/tonvik-previous.log");
    }
    juce::String homePath() const { return home().getFullPathName(); }

    // Runs before the base teardown because the log lies in the home that the base provides. It
    // also follows tests that never installed the reporter or have already shut it down, so
    // shutdown has to accept both.
    void TearDown() override
    {
        CrashReporter::shutdown();
        TempHomeTest::TearDown();
    }

    // The ring entry without its "HH:MM:SS " stamp, after checking the stamp's form.
    static juce::String lastEntryText()
    {
        const auto entry = CrashReporter::lastActions().strings.getLast();
        EXPECT_TRUE (std::regex_search (entry.toStdString(), std::regex ("^\\d\\d:\\d\\d:\\d\\d "))) << entry;
        // Nine characters: eight for the time and one for the space after it.
        return entry.substring (9);
    }
};

TEST_F (CrashReporterTest, HomeFolderIsMaskedInTheRingAndTheLog)
{
    CrashReporter::install ("Tonvik", "0.1.0");

    // The home folder is matched without regard to case and at every occurrence, so the upper-case
    // path and the line naming it twice are masked in full. Paths outside it stay as they are.
    const struct
    {
        juce::String text, expected;
    } cases[] = {
        {"Loaded " + homePath() + "/Music/take.wav", "Loaded ~/Music/take.wav"},
        {"Saved " + homePath().toUpperCase() + "/presets.xml", "Saved ~/presets.xml"},
        {homePath() + " and " + homePath() + "/x", "~ and ~/x"},
        {"Scanned /usr/lib/lv2", "Scanned /usr/lib/lv2"},
    };
    for (const auto& c : cases)
    {
        CrashReporter::note (c.text);
        EXPECT_EQ (c.expected, lastEntryText());
        EXPECT_EQ (c.expected, CrashReporter::redactPaths (c.text));
    }

    const auto log = logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("Loaded ~/Music/take.wav"));
    // Case is ignored here because the second case wrote the home folder in capitals.
    EXPECT_FALSE (log.containsIgnoreCase (homePath())) << log;
}

TEST_F (CrashReporterTest, BeforeInstallNotesReachOnlyTheRingUnmasked)
{
    const auto text = homePath() + "/early.txt";
    // Masking begins with install; until then the text comes back unchanged.
    EXPECT_EQ (text, CrashReporter::redactPaths (text));

    CrashReporter::note (text);
    EXPECT_EQ (text, lastEntryText());
    EXPECT_FALSE (logFile().exists());
}

TEST_F (CrashReporterTest, RingEntriesAreCutTo239BytesOfWholeCharactersWhileTheLogKeepsThemWhole)
{
    CrashReporter::install ("Tonvik", "0.1.0");

    const char* const characters[] = {"a", "\xc3\xa9" /* 2 bytes */, "\xe2\x82\xac" /* 3 */,
                                      "\xf0\x9d\x84\x9e" /* 4 */};
    for (const auto* character : characters)
    {
        juce::String text;
        for (int i = 0; i < 300; ++i)
            text += juce::String::fromUTF8 (character);
        CrashReporter::note (text);

        // The limit covers the 9-byte stamp too, which leaves 230 bytes for the text. One-byte
        // characters fill it exactly (239); of the three-byte ones 76 fit, giving 9 + 228 = 237,
        // since a 77th would make 240.
        const auto entry = CrashReporter::lastActions().strings.getLast();
        const auto bytes = entry.getNumBytesAsUTF8();
        EXPECT_LE (bytes, 239u) << character;
        // The lower bound shows that no further whole character would have fitted.
        EXPECT_GT (bytes, 239u - std::strlen (character)) << character;
        // Lengths here are in characters, not bytes, so a character cut in half would show up as a
        // mismatch.
        EXPECT_TRUE (entry.substring (9) == text.substring (0, entry.length() - 9)) << character;
        EXPECT_TRUE (logFile().loadFileAsString().contains (text)) << character;
    }
}

TEST_F (CrashReporterTest, RingKeepsTheLast40NotesOldestFirst)
{
    for (int i = 1; i <= 45; ++i)
        CrashReporter::note ("note " + juce::String (i));

    const auto actions = CrashReporter::lastActions();
    ASSERT_EQ (40, actions.size());
    // Notes 1 to 5 have been pushed out by the 45th, so index 0 holds note 6 and index 39 holds
    // note 45.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE (actions[i].endsWith (" note " + juce::String (i + 6))) << actions[i];
}

TEST_F (CrashReporterTest, LogHoldsTheBannerThenDatedLinesEndingInCrLf)
{
    CrashReporter::install ("Tonvik", "0.1.0");
    CrashReporter::note ("Audio device started");

    const auto log = logFile().loadFileAsString().toStdString();
    EXPECT_NE (std::string::npos, log.find ("Tonvik 0.1.0 log\r\n"));
    const std::regex started ("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Started Tonvik 0\\.1\\.0\r\n");
    // The final anchor requires the note to be the last thing in the file, line ending included.
    const std::regex line ("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Audio device started\r\n$");
    EXPECT_TRUE (std::regex_search (log, started)) << log;
    EXPECT_TRUE (std::regex_search (log, line)) << log;
}

TEST_F (CrashReporterTest, PreviousRunsLogIsKeptBesideThisOne)
{
    CrashReporter::install ("Tonvik", "0.1.0");
    CrashReporter::note ("first run");
    // Shutdown writes "Closed normally" as part of the first run's log, and the next install moves
    // that log aside.
    CrashReporter::shutdown();

    CrashReporter::install ("Tonvik", "0.1.0");
    CrashReporter::note ("second run");
    const auto previous = previousLogFile().loadFileAsString();
    EXPECT_TRUE (previous.contains ("first run"));
    EXPECT_TRUE (previous.contains ("Closed normally"));
    EXPECT_FALSE (logFile().loadFileAsString().contains ("first run"));
    EXPECT_TRUE (logFile().loadFileAsString().contains ("Started Tonvik 0.1.0"));
    CrashReporter::shutdown();

    // Only one earlier log is kept: the third install replaces the first run's log with the
    // second's.
    CrashReporter::install ("Tonvik", "0.1.0");
    EXPECT_TRUE (previousLogFile().loadFileAsString().contains ("second run"));
    EXPECT_FALSE (previousLogFile().loadFileAsString().contains ("first run"));
}

TEST_F (CrashReporterTest, FrameworkLoggerLinesReachTheLogUntilShutdown)
{
    CrashReporter::install ("Tonvik", "0.1.0");
    juce::Logger::writeToLog ("Could not record the Tonvik location for Tonvik FX.");
    EXPECT_EQ (juce::String ("Could not record the Tonvik location for Tonvik FX."), lastEntryText());
    EXPECT_TRUE (logFile().loadFileAsString().contains ("Could not record the Tonvik location"));

    CrashReporter::shutdown();
    // The reporter has to detach itself, or JUCE would go on sending lines to a logger that has
    // shut down.
    EXPECT_EQ (nullptr, juce::Logger::getCurrentLogger());
    CrashReporter::note ("after the end");
    EXPECT_EQ (juce::String ("after the end"), lastEntryText());
    EXPECT_FALSE (logFile().loadFileAsString().contains ("after the end"));
}

TEST_F (CrashReporterTest, ActivityIsMaskedCutAndClearedByAnEmptyText)
{
    CrashReporter::install ("Tonvik", "0.1.0");

    CrashReporter::setActivity ("Loading " + homePath() + "/.vst3/Amp.vst3");
    EXPECT_EQ (juce::String ("Loading ~/.vst3/Amp.vst3"), CrashReporter::currentActivity());

    // The activity has its own limit, 511 bytes, well above that of a ring entry.
    CrashReporter::setActivity (juce::String::repeatedString ("b", 600));
    EXPECT_EQ (juce::String::repeatedString ("b", 511), CrashReporter::currentActivity());

    CrashReporter::setActivity ({});
    EXPECT_EQ (juce::String (""), CrashReporter::currentActivity());

    CrashReporter::uiThreadWaiting(); // no watchdog runs: nothing to do, nothing to break
}

TEST_F (CrashReporterTest, LaunchSucceededRemovesTheLaunchMarker)
{
    const auto marker = home().getChildFile (".config/Tonvik/launch.pending");
    marker.create();
    CrashRecovery::launchSucceeded();
    EXPECT_FALSE (marker.exists());
    CrashRecovery::launchSucceeded(); // a missing marker is no error
}
