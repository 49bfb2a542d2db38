/*
 * Scans plug-in bundles through a PluginScanner, which a KnownPluginList owns as its custom
 * scanner and which hands the loading to a child process. Requests and replies travel as the byte
 * blocks that PluginScanWorker makes and reads; the message tests call those functions directly,
 * without a child. The other tests use good bundles and ones that crash or hang on load, and check
 * that the calling process survives, that the blacklist names the right files and that
 * scanFinished() cleans up. Where no child can be started, scanning goes on in the calling
 * process, and there a pedal file records what was being loaded.
 */
#include "engine/PluginManager.h"
#include "engine/PluginScanWorker.h"
#include "engine/PluginScanner.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
juce::File worker()
{
    return tonvik::test::helperExecutable ("tonvik_scan_helper");
}

juce::File badBundle (const juce::String& name)
{
    return tonvik::test::fixturePluginFolder().getChildFile ("VST3-bad").getChildFile (name + ".vst3");
}

juce::File goodBundle()
{
    return tonvik::test::fixturePluginFolder().getChildFile ("VST3").getChildFile ("Tonvik Test Fx.vst3");
}

// A plug-in folder as a user has one: good and bad bundles side by side.
juce::File makePluginFolder (const juce::File& parent, bool withBadOnes)
{
    auto folder = parent.getChildFile ("vst3");
    folder.createDirectory();
    // EXPECT_TRUE is used because the function returns a value, which rules out ASSERT_TRUE. The
    // path in the message shows at once when the fixtures were not built.
    EXPECT_TRUE (goodBundle().isDirectory()) << goodBundle().getFullPathName();
    goodBundle().copyDirectoryTo (folder.getChildFile (goodBundle().getFileName()));
    if (withBadOnes)
        for (auto name : {"TonvikBadCrashOnLoad", "TonvikBadHangOnLoad"})
            badBundle (name).copyDirectoryTo (folder.getChildFile (juce::String (name) + ".vst3"));
    return folder;
}

// Walks the folder until scanNextFile() returns false. The pedal is handed to JUCE's scanner,
// which keeps the file being scanned in it, and the scanner's destructor tells the list that the
// scan has finished, so callers need no scanFinished() of their own.
void scanFolder (juce::KnownPluginList& list, juce::AudioPluginFormat& format, const juce::File& folder,
                 const juce::File& pedal)
{
    juce::PluginDirectoryScanner scanner (list, format, juce::FileSearchPath (folder.getFullPathName()), true,
                                          pedal);
    juce::String name;
    while (scanner.scanNextFile (true, name))
    {
    }
}

juce::StringArray names (const juce::KnownPluginList& list)
{
    juce::StringArray result;
    for (auto& type : list.getTypes())
        result.add (type.name);
    return result;
}
} // namespace

TEST (PluginScanWorkerMessages, OnlyACommandLineThatStartsWithTheMarkerMakesAWorker)
{
    // The marker counts only at the start, with leading blanks allowed. A link or a file name that
    // merely contains it, or another argument in front of it, must start the normal application.
    struct Case
    {
        const char* commandLine;
        bool isWorker;
    };
    const Case cases[] = {
        {"--TonvikPluginScanner:/tmp/tonvik-scan-x/scan", true},
        {"   --TonvikPluginScanner:p1234  ", true},
        {"tonvik://open?x=--TonvikPluginScanner:p1", false},
        {"/home/u/My --TonvikPluginScanner:song.tonvik-practice", false},
        {"--somethingElse --TonvikPluginScanner:p1", false},
        {"", false},
    };
    for (auto& c : cases)
        EXPECT_EQ (PluginScanWorker::isWorkerCommandLine (c.commandLine), c.isWorker) << c.commandLine;
}

TEST (PluginScanWorkerMessages, ReplyIsAcceptedOnlyForExactlyItsFile)
{
    juce::PluginDescription description;
    description.name = "Amp";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/plugins/Amp.vst3";
    description.uniqueId = 42;

    juce::XmlElement scan ("SCAN");
    scan.setAttribute ("file", "/plugins/Amp.vst3");
    scan.addChildElement (description.createXml().release());
    // An element that describes no plug-in is skipped and does not spoil the reply: one result is
    // expected from two children.
    scan.createNewChildElement ("NOTAPLUGIN");
    const auto text = scan.toString();
    const juce::MemoryBlock reply (text.toRawUTF8(), text.getNumBytesAsUTF8());

    juce::OwnedArray<juce::PluginDescription> results;
    // The path differs in the case of one letter, which is enough for a refusal, so a reply cannot
    // be credited to another file.
    EXPECT_FALSE (PluginScanWorker::readReply (reply, "/plugins/amp.vst3", results));
    EXPECT_FALSE (PluginScanWorker::readReply (juce::MemoryBlock ("<SCAN", 5), "/plugins/Amp.vst3", results));
    // Refused replies must leave the result list untouched.
    EXPECT_EQ (results.size(), 0);

    ASSERT_TRUE (PluginScanWorker::readReply (reply, "/plugins/Amp.vst3", results));
    ASSERT_EQ (results.size(), 1);
    EXPECT_EQ (results[0]->name, "Amp");
}

// Calls the worker inside the test process, so only bundles that load without trouble may be used
// here.
TEST (PluginScanWorkerMessages, WorkerScansOnlyWellFormedRequestsForHostedFormats)
{
    PluginScanWorker worker;

    // A file with no plug-in: an empty SCAN that still names the file, which the parent accepts.
    const auto nothing = worker.scan (PluginScanWorker::makeRequest ("VST3", "/no/such/Thing.vst3"));
    juce::OwnedArray<juce::PluginDescription> results;
    EXPECT_TRUE (PluginScanWorker::readReply (nothing, "/no/such/Thing.vst3", results));
    EXPECT_EQ (results.size(), 0);

    // A format this build does not host loads nothing.
    const auto foreign =
        worker.scan (PluginScanWorker::makeRequest ("AudioUnit", goodBundle().getFullPathName()));
    // The bundle exists and is a good one, so an empty result comes from the format and not from a
    // missing file.
    EXPECT_TRUE (PluginScanWorker::readReply (foreign, goodBundle().getFullPathName(), results));
    EXPECT_EQ (results.size(), 0);

    // Requests that are not exactly two texts are not answered.
    const juce::MemoryBlock malformed[] = {
        juce::MemoryBlock ("VST3", 4), juce::MemoryBlock ("VST3\0", 5), juce::MemoryBlock ("VST3\0\0", 6),
        juce::MemoryBlock ("VST3\0a\0b\0", 9), juce::MemoryBlock ("\0x\0", 3)};
    for (auto& request : malformed)
        EXPECT_TRUE (worker.scan (request).isEmpty());

    const auto good = worker.scan (PluginScanWorker::makeRequest ("VST3", goodBundle().getFullPathName()));
    ASSERT_TRUE (PluginScanWorker::readReply (good, goodBundle().getFullPathName(), results));
    ASSERT_EQ (results.size(), 1);
    EXPECT_EQ (results[0]->name, "Tonvik Test Fx");
}

class PluginScannerTest : public TempHomeTest
{
};

TEST_F (PluginScannerTest, CrashingAndHangingModulesAreBlacklistedAndTheScanGoesOn)
{
    const auto folder = makePluginFolder (home(), true);
    const auto pedal = home().getChildFile ("pedal.tmp");

    juce::KnownPluginList list;
    auto scanner = std::make_unique<PluginScanner> (worker(), 3000);
    // The list takes ownership below. This pointer stays valid only as long as the list keeps the
    // scanner.
    auto* scannerView = scanner.get();
    list.setCustomScanner (std::move (scanner));
    juce::VST3PluginFormat vst3;

    scanFolder (list, vst3, folder, pedal);

    // The test process survived both; the good plug-in is listed, the bad ones blacklisted.
    EXPECT_EQ (names (list), juce::StringArray ("Tonvik Test Fx"));
    const auto blacklist = list.getBlacklistedFiles();
    EXPECT_TRUE (blacklist.contains (folder.getChildFile ("TonvikBadCrashOnLoad.vst3").getFullPathName()));
    EXPECT_TRUE (blacklist.contains (folder.getChildFile ("TonvikBadHangOnLoad.vst3").getFullPathName()));
    // Exactly the two bad bundles, so the good one was not blamed for a failure next to it.
    EXPECT_EQ (blacklist.size(), 2);
    // A child that dies or hangs must not switch the scanner to loading in this process, where the
    // next bad bundle would take the tests down with it.
    EXPECT_FALSE (scannerView->isScanningInProcess());
    EXPECT_TRUE (pedal.loadFileAsString().trim().isEmpty());
}

TEST_F (PluginScannerTest, ScannerChildPipesLiveInAFolderOnlyTheUserCanOpen)
{
    const auto folder = makePluginFolder (home(), false);
    juce::KnownPluginList list;
    list.setCustomScanner (std::make_unique<PluginScanner> (worker(), 3000));
    juce::VST3PluginFormat vst3;

    // A temporary folder of this test's own, watched while the child runs.
    const auto temporary = home().getChildFile ("tmp");
    temporary.createDirectory();
    // getenv gives null for an unset variable, which juce::String turns into an empty text; the
    // restore below relies on that to choose between unsetting and resetting.
    const juce::String previous = std::getenv ("TMPDIR");
    ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
    juce::OwnedArray<juce::PluginDescription> found;
    // The file is scanned directly instead of through scanFolder(), whose scanner would end the
    // scan and remove the pipe folder before it could be looked at.
    ASSERT_TRUE (list.scanAndAddFile (folder.getChildFile (goodBundle().getFileName()).getFullPathName(),
                                      false, found, vst3));
    const auto during = temporary.findChildFiles (juce::File::findDirectories, false, "tonvik-scan-*");
    // The environment is put back before the first assertion that could leave the test, so a
    // failure here does not carry over into later tests.
    if (previous.isEmpty())
        ::unsetenv ("TMPDIR");
    else
        ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
    ASSERT_EQ (during.size(), 1);
    const auto pipeFolder = during[0];

    struct stat info
    {
    };
    ASSERT_EQ (::stat (pipeFolder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps the nine permission bits: 0700 lets the owner read, write and enter, and
    // gives group and others nothing.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, ::getuid());

    // Ending the scan has to remove the folder with the pipes.
    list.scanFinished();
    EXPECT_FALSE (pipeFolder.exists());
}

TEST_F (PluginScannerTest, WorkerThatCannotStartFallsBackToScanningInside)
{
    // No bad bundles here: the fallback loads modules into the test process, and a crash would end
    // the whole run.
    const auto folder = makePluginFolder (home(), false);
    juce::KnownPluginList list;
    auto scanner = std::make_unique<PluginScanner> (home().getChildFile ("no-such-worker"), 3000);
    auto* scannerView = scanner.get();
    list.setCustomScanner (std::move (scanner));
    juce::VST3PluginFormat vst3;

    scanFolder (list, vst3, folder, home().getChildFile ("pedal.tmp"));

    EXPECT_TRUE (scannerView->isScanningInProcess());
    EXPECT_EQ (names (list), juce::StringArray ("Tonvik Test Fx"));
    // A worker that does not start says nothing about the plug-in, so the file must not be
    // blacklisted for it.
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
}

TEST_F (PluginScannerTest, OneChildServesTheWholeScanAndLv2IdentifiersToo)
{
    juce::KnownPluginList list;
    list.setCustomScanner (std::make_unique<PluginScanner> (worker(), 10000));
    juce::LV2PluginFormat lv2;

    // Two real Debian plug-ins by their URIs.
    const juce::StringArray uris{"http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX",
                                 "http://drobilla.net/plugins/mda/Delay"};
    // These identifiers are URIs and not paths, so they have to pass through request and reply
    // unchanged. scanFinished() comes after the last one, which leaves the scan open between the
    // two.
    for (auto& uri : uris)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        list.scanAndAddFile (uri, false, found, lv2);
        EXPECT_EQ (found.size(), 1) << uri;
    }
    list.scanFinished();
    EXPECT_EQ (list.getNumTypes(), 2);
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
}

TEST_F (PluginScannerTest, CrashPedalSurvivesAKilledInProcessScan)
{
    // Only the hanging module, scanned inside a process that is then killed mid-scan.
    auto folder = home().getChildFile ("hang");
    folder.createDirectory();
    const auto hanging = folder.getChildFile ("TonvikBadHangOnLoad.vst3");
    badBundle ("TonvikBadHangOnLoad").copyDirectoryTo (hanging);
    // The helper writes its pedal here, and the PluginManager at the end reads the same file.
    const auto pedal = UserProfileManager::settingsRoot().getChildFile ("plugin_scan_crash.tmp");

    tonvik::test::Process helper;
    ASSERT_TRUE (helper.start ({worker().getFullPathName(), "scan-in-process", folder.getFullPathName()}));
    // The pedal names the module before the load that hangs: from then on a kill is a kill in the
    // middle of the scan.
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return pedal.loadFileAsString().contains ("TonvikBadHangOnLoad"); }, 30000));
    // SIGKILL cannot be caught, so no handler or destructor in the helper gets to tidy the pedal
    // first.
    helper.signal (SIGKILL);
    ASSERT_TRUE (helper.waitForExit (5000));

    juce::StringArray lines;
    pedal.readLines (lines);
    lines.removeEmptyStrings();
    EXPECT_EQ (lines, juce::StringArray (hanging.getFullPathName()));

    // The next start names it and blacklists it.
    PluginManager manager;
    // takeScanCrash() turns the line left by the killed process into a blacklist entry, without
    // loading the module again.
    EXPECT_EQ (manager.takeScanCrash(), juce::StringArray (hanging.getFullPathName()));
    EXPECT_TRUE (manager.getKnownPluginList().getBlacklistedFiles().contains (hanging.getFullPathName()));
}

TEST_F (PluginScannerTest, TheApplicationItselfServesAsTheScanWorker)
{
    // The hanging bundle is copied along but not scanned, because the two files below are named
    // one by one. One blacklist entry is therefore the right count.
    const auto folder = makePluginFolder (home(), true);
    juce::KnownPluginList list;
    list.setCustomScanner (std::make_unique<PluginScanner> (tonvik::test::helperExecutable ("Tonvik"), 3000));
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    list.scanAndAddFile (folder.getChildFile (goodBundle().getFileName()).getFullPathName(), false, found,
                         vst3);
    // The crash comes second, after the same scanner has already delivered a good result.
    list.scanAndAddFile (folder.getChildFile ("TonvikBadCrashOnLoad.vst3").getFullPathName(), false, found,
                         vst3);
    list.scanFinished();

    EXPECT_EQ (names (list), juce::StringArray ("Tonvik Test Fx"));
    EXPECT_EQ (list.getBlacklistedFiles().size(), 1);
    // A scan child opens no log of its own.
    EXPECT_FALSE (UserProfileManager::settingsRoot().getChildFile ("Logs").exists());
}
