// Loading a saved jam into the Jam window from its sessions row: a jam whose audio cannot be
// loaded changes nothing, not even after the automatic save, and the status line says why; a
// part file that is gone empties that part while the jam's entry keeps it for the file's return.
#include "JamPartFiles.h"
#include "JamWindowFixture.h"
#include "../storage/helpers/MediaDrive.h"
#include "core/Log.h"
#include "jam/PartBars.h"
#include "jam/RiffManager.h"
#include "storage/MediaFolderChoice.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/Waits.h"

#include <map>
#include <optional>

using R = RiffRecorder;

namespace
{
using jam_parts::writeWav;

class JamLoadTest : public JamWindowTest
{
protected:
    void SetUp() override
    {
        JamWindowTest::SetUp();
        UserProfileManager::ensureInitialised();
        drive = home().getChildFile ("Drive");
        ASSERT_TRUE (drive.createDirectory().wasOk());
        ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
        library = std::make_unique<RiffManager>();

        // The jam in the window: a take on A, B empty at 12 bars, its own patterns, kit and form.
        addJam ("Yard Jam", 96000, 0,
                [] (RiffManager::Jam& j)
                { j.styleA = 6, j.styleB = 7, j.barsB = 12, j.drumKit = 2, j.playMode = 2, j.bpm = 100.0; });
        // The jams clicked next: one with audio on both parts, one with no audio at all.
        addJam ("Xray Jam", 48000, 48000,
                [] (RiffManager::Jam& j)
                { j.styleA = 0, j.styleB = 1, j.barsB = 4, j.drumKit = 1, j.playMode = 0, j.bpm = 90.0; });
        addJam ("Zero Jam", 0, 0, [] (RiffManager::Jam& j) { j.styleA = 3, j.drumKit = 5, j.bpm = 80.0; });
    }

    void TearDown() override
    {
        window.reset();
        library.reset();
        JamWindowTest::TearDown();
    }

    // A jam with a full setup and, for each length above 0, that part's file in its folder.
    void addJam (const juce::String& name, int samplesA, int samplesB,
                 const std::function<void (RiffManager::Jam&)>& setUp)
    {
        const auto index = library->addJam (name, {});
        ASSERT_GE (index, 0);
        auto jam = *library->getJam (index);
        jam.fullSetup = true;
        jam.twoParts = true;
        setUp (jam);
        for (auto [section, samples] : {std::pair (R::sectionA, samplesA), std::pair (R::sectionB, samplesB)})
            if (samples > 0)
            {
                ASSERT_TRUE (writeWav (partFile (name, section), samples).existsAsFile());
                (section == R::sectionB ? jam.hasB : jam.hasA) = true;
                (section == R::sectionB ? jam.audioNameB : jam.audioNameA) = name + " take";
            }
        ASSERT_TRUE (library->updateJam (index, jam));
    }

    juce::File partFile (const juce::String& jam, R::Section section) const
    {
        return library->getJamSectionFile (jam, section);
    }

    // The jam's entry exactly as jams.xml holds it, as the next start reads it.
    juce::String storedEntry (const juce::String& name) const
    {
        const auto text = library->getJamIndexFile().loadFileAsString();
        const auto start = text.indexOf ("<JAM name=\"" + name + "\"");
        if (start < 0)
            return {};
        auto end = text.indexOf (start + 1, "<JAM ");
        return text.substring (start, end < 0 ? text.indexOf (start, "</JAMS>") : end);
    }

    // With the drive away, a click on an older jam and the automatic saves after it make no folder
    // and change no entry; once the drive is back, its jams are where they were, with their audio.
    void clickAnOlderJamWhileTheDriveIsAwayThenPlugItBack (RiffRecorderComponent& w,
                                                           const juce::StringArray& names,
                                                           const juce::StringArray& entries,
                                                           const juce::File& unplugged)
    {
        w.loadSidebarEntry (true, library->findJamIndex ("Xray Jam"));
        EXPECT_TRUE (w.pollJamAutoSave (10000, false));
        EXPECT_TRUE (w.pollJamAutoSave (11000, false));
        EXPECT_FALSE (drive.exists());
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ (storedEntry (names[i]), entries[i]) << names[i];

        ASSERT_TRUE (unplugged.moveFileTo (drive));
        for (const auto* name : {"Yard Jam", "Xray Jam"})
            EXPECT_TRUE (partFile (name, R::sectionA).existsAsFile()) << name;
        EXPECT_TRUE (partFile ("Xray Jam", R::sectionB).existsAsFile());
    }

    // What the looper holds of the loaded jam that a wrong load would change.
    struct LooperView
    {
        int styleA, styleB, barsA, barsB, kit, playMode, samplesA, samplesB;
        bool operator== (const LooperView& o) const
        {
            return std::tie (styleA, styleB, barsA, barsB, kit, playMode, samplesA, samplesB) ==
                   std::tie (o.styleA, o.styleB, o.barsA, o.barsB, o.kit, o.playMode, o.samplesA, o.samplesB);
        }
    };
    LooperView looperView() const
    {
        return {looper.getStyle (R::sectionA),
                looper.getStyle (R::sectionB),
                looper.getBars (R::sectionA),
                looper.getBars (R::sectionB),
                looper.getDrumKit(),
                (int)looper.getPlayMode(),
                looper.getContentSamples (R::sectionA),
                looper.getContentSamples (R::sectionB)};
    }

    // The window with "Yard Jam" loaded from its row, its automatic save settled.
    RiffRecorderComponent& openOnYard()
    {
        auto& w = open();
        yard = loadFromLibrary (w, *library, "Yard Jam");
        EXPECT_GE (yard, 0);
        EXPECT_EQ (w.getJamManager()->findLoadedJam(), yard);
        EXPECT_TRUE (w.pollJamAutoSave (1000, false));
        EXPECT_TRUE (w.pollJamAutoSave (2000, false));
        return w;
    }

    juce::File drive;
    std::unique_ptr<RiffManager> library;
    int yard = -1;
};
} // namespace

TEST_F (JamLoadTest, AJamThatCannotBeLoadedChangesNothingEvenAfterTheSaveAndSaysWhy)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    const auto yardEntry = storedEntry ("Yard Jam"), xrayEntry = storedEntry ("Xray Jam");
    ASSERT_TRUE (yardEntry.contains ("styleA=\"6\"")) << yardEntry;
    const auto before = looperView();
    ASSERT_EQ (before.styleA, 6);
    ASSERT_EQ (before.barsB, 12);
    ASSERT_GT (before.samplesA, 0);
    const auto bpm = transport.getBpm();
    ASSERT_DOUBLE_EQ (bpm, 100.0);

    const auto xrayA = partFile ("Xray Jam", R::sectionA);
    juce::MemoryBlock goodA;
    ASSERT_TRUE (xrayA.loadFileAsData (goodA));
    auto replaceA = [&] (const void* data, size_t size)
    {
        ASSERT_TRUE (xrayA.deleteRecursively());
        ASSERT_TRUE (xrayA.replaceWithData (data, size));
    };
    std::optional<R::SectionBufferAccess> audioThreadInside;
    const auto unplugged = home().getChildFile ("Unplugged");

    const juce::String unreadableA =
        "Could not load \"Xray Jam\": its loop A could not be read. Nothing changed.";
    struct Case
    {
        const char* what;
        const char* jam;
        std::function<void()> arrange, restore;
        juce::String status;
    };
    const Case cases[] = {
        {"A.wav is not audio",
         "Xray Jam",
         [&]
         {
             juce::MemoryBlock noise (1024);
             juce::Random random (64);
             for (size_t i = 0; i < noise.getSize(); ++i)
                 noise[i] = (char)random.nextInt (256);
             replaceA (noise.getData(), noise.getSize());
         },
         {},
         unreadableA},
        {"A.wav is cut off inside its header",
         "Xray Jam",
         [&] { replaceA (goodA.getData(), 30); },
         {},
         unreadableA},
        {"A.wav is empty",
         "Xray Jam",
         [&]
         {
             ASSERT_TRUE (xrayA.deleteFile());
             ASSERT_TRUE (xrayA.create().wasOk());
             ASSERT_EQ (xrayA.getSize(), 0);
         },
         {},
         unreadableA},
        {"A.wav is a folder",
         "Xray Jam",
         [&]
         {
             ASSERT_TRUE (xrayA.deleteFile());
             ASSERT_TRUE (xrayA.createDirectory().wasOk());
         },
         {},
         unreadableA},
        {"the media drive is unplugged", "Xray Jam", [&] { ASSERT_TRUE (drive.moveFileTo (unplugged)); },
         [&] { ASSERT_TRUE (unplugged.moveFileTo (drive)); },
         "Could not load \"Xray Jam\": " + drive.getFullPathName() + " isn't available. Nothing changed."},
        {"the looper refuses to clear its take", "Zero Jam", [&] { audioThreadInside.emplace (looper); },
         [&] { audioThreadInside.reset(); },
         "Could not load \"Zero Jam\": the looper was busy; try again. Nothing changed."},
        {"a take is counting in", "Xray Jam",
         [&]
         {
             looper.setCountInBars (1);
             looper.beginOverdub();
             ASSERT_TRUE (w.isCapturingAny());
         },
         [&] { looper.stop(); }, "Finish the take before loading another jam."},
    };
    juce::uint32 now = 10000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (xrayA.deleteRecursively());
        ASSERT_TRUE (xrayA.replaceWithData (goodA.getData(), goodA.getSize()));
        c.arrange();
        const auto brokenSize = xrayA.getSize();
        const auto zeroEntry = storedEntry ("Zero Jam");
        w.loadSidebarEntry (true, library->findJamIndex (c.jam));
        EXPECT_EQ (w.getStatusText(), c.status);

        // The automatic save that follows finds nothing to write.
        EXPECT_TRUE (w.pollJamAutoSave (now, false));
        EXPECT_TRUE (w.pollJamAutoSave (now += 1000, false));
        now += 10000;
        EXPECT_EQ (storedEntry ("Yard Jam"), yardEntry);
        EXPECT_EQ (storedEntry ("Xray Jam"), xrayEntry);
        EXPECT_EQ (storedEntry ("Zero Jam"), zeroEntry);
        EXPECT_EQ (xrayA.getSize(), brokenSize) << "the file is kept";
        EXPECT_TRUE (looperView() == before);
        EXPECT_DOUBLE_EQ (transport.getBpm(), bpm);
        EXPECT_EQ (w.jamNameLabel.getText(), "Yard Jam");
        EXPECT_EQ (w.getJamManager()->findLoadedJam(), yard);
        if (c.restore)
            c.restore();
    }

    // Intact again, the jam loads.
    ASSERT_TRUE (xrayA.deleteRecursively());
    ASSERT_TRUE (xrayA.replaceWithData (goodA.getData(), goodA.getSize()));
    w.loadSidebarEntry (true, library->findJamIndex ("Xray Jam"));
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), library->findJamIndex ("Xray Jam"));
    EXPECT_EQ (looper.getStyle (R::sectionB), 1);
    EXPECT_EQ (looper.getContentSamples (R::sectionB), 48000);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 90.0);
    EXPECT_EQ (w.jamNameLabel.getText(), "Xray Jam");
}

// With the media drive unplugged, the loaded jam's files are out of reach but not gone: a change
// of its settings is saved in its entry, which keeps claiming the audio the drive holds.
TEST_F (JamLoadTest, WhileTheMediaDriveIsUnpluggedTheLoadedJamsSettingsAreStillSaved)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    const auto unplugged = home().getChildFile ("Unplugged");
    ASSERT_TRUE (drive.moveFileTo (unplugged));
    transport.setBpm (110.0);
    EXPECT_TRUE (w.pollJamAutoSave (3000, false));
    EXPECT_TRUE (w.pollJamAutoSave (4000, false));
    const auto entry = storedEntry ("Yard Jam");
    EXPECT_TRUE (entry.contains ("bpm=\"110")) << entry;
    EXPECT_TRUE (entry.contains ("hasA=\"1\"")) << entry;
    ASSERT_TRUE (unplugged.moveFileTo (drive));
    EXPECT_TRUE (partFile ("Yard Jam", R::sectionA).existsAsFile());
}

// An unplugged media drive is not made again on the local disk: a new jam or a file assigned to a
// part refuses and says why, and nothing is written to the jams the drive holds.
TEST_F (JamLoadTest, WhileTheMediaDriveIsUnpluggedNoJamFolderIsMadeAndTheJamsStayAsTheyWere)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    const juce::StringArray names{"Yard Jam", "Xray Jam", "Zero Jam"};
    juce::StringArray entries;
    for (const auto& name : names)
        entries.add (storedEntry (name));
    const auto unplugged = home().getChildFile ("Unplugged");
    ASSERT_TRUE (drive.moveFileTo (unplugged));
    const auto missing =
        drive.getFullPathName() + " isn't available. Reconnect it or change the folder in Settings.";

    // "+" in the sessions sidebar: no name is asked for a jam that cannot be made (a name dialog
    // that comes is answered, as a user would).
    w.getSidebar()->onAddJam();
    tonvik::test::drainMessages();
    auto& modal = *juce::ModalComponentManager::getInstance();
    if (auto* prompt = modal.getNumModalComponents() > 0
                           ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                           : nullptr)
    {
        ADD_FAILURE() << "a name was asked";
        prompt->getTextEditor ("name")->setText ("Drive Jam");
        prompt->exitModalState (1);
        tonvik::test::drainMessages();
    }
    EXPECT_EQ (w.getStatusText(), "Could not add jam: " + missing);
    EXPECT_FALSE (drive.exists()) << "the chosen folder is not made on the local disk";
    EXPECT_LT (library->findJamIndex ("Drive Jam"), 0);
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), yard);

    // A file assigned to a part in the Jam Manager.
    const auto wav = writeWav (home().getChildFile ("Riff.wav"), 48000);
    auto& m = *w.getJamManager();
    m.editLibraryEntry (true, library->findJamIndex ("Xray Jam"));
    m.assignFileToSection (wav, R::sectionA);
    EXPECT_EQ (m.getStatusText(), "Could not assign Riff.wav: " + missing);
    EXPECT_FALSE (drive.exists());

    clickAnOlderJamWhileTheDriveIsAwayThenPlugItBack (w, names, entries, unplugged);
    EXPECT_FALSE (drive.getChildFile ("Jams").getChildFile ("Sessions").getChildFile ("Sessions").exists());
}

// The exports write onto the media drive too: while it is unplugged they are refused as "+" is,
// make no folder on the local disk, and leave the jams on the drive as they were.
TEST_F (JamLoadTest, WhileTheMediaDriveIsUnpluggedTheExportsMakeNoFolderAndChangeNothing)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    std::vector<RiffRecorderComponent::FileRequest> asked;
    std::function<void()> whileAsked; // what happens while the file dialog is open
    w.chooseFile =
        [&] (const RiffRecorderComponent::FileRequest& request, std::function<void (juce::File)> answer)
    {
        asked.push_back (request);
        if (whileAsked)
            whileAsked();
        answer (request.start);
    };
    int sent = 0;
    w.onSendMixToPractice = [&sent] (const juce::File&, const juce::String&, const juce::String&)
    { return ++sent > 0; };
    const juce::StringArray names{"Yard Jam", "Xray Jam", "Zero Jam"};
    juce::StringArray entries;
    for (const auto& name : names)
        entries.add (storedEntry (name));
    const auto unplugged = home().getChildFile ("Unplugged");
    const auto missing =
        drive.getFullPathName() + " isn't available. Reconnect it or change the folder in Settings.";
    auto& modal = *juce::ModalComponentManager::getInstance();

    struct Case
    {
        const char* what;
        std::function<void()> run;
        juce::String status;
    };
    const Case cases[] = {
        {"Export loops", [&] { w.saveLoop(); }, "Could not export loops: " + missing},
        {"Export mix", [&] { w.saveMix(); }, "Could not export mix: " + missing},
        {"Send mix to Practice", [&] { w.sendMixToPractice(); },
         "Could not send mix to Practice: " + missing},
    };
    ASSERT_TRUE (drive.moveFileTo (unplugged));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.run();
        tonvik::test::drainMessages();
        EXPECT_EQ (modal.getNumModalComponents(), 0);
        EXPECT_TRUE (asked.empty());
        EXPECT_EQ (w.getStatusText(), c.status);
        EXPECT_FALSE (drive.exists()) << "the chosen folder is not made on the local disk";
    }
    EXPECT_EQ (sent, 0);

    // The drive pulled while an export's file dialog is open: the chosen file is not written.
    ASSERT_TRUE (unplugged.moveFileTo (drive));
    whileAsked = [&] { ASSERT_TRUE (drive.moveFileTo (unplugged)); };
    for (const auto& c : {cases[0], cases[1]})
    {
        SCOPED_TRACE (juce::String (c.what) + ", the drive pulled during its dialog");
        c.run();
        tonvik::test::drainMessages();
        ASSERT_FALSE (asked.empty());
        asked.clear();
        EXPECT_EQ (w.getStatusText(), c.status);
        EXPECT_FALSE (drive.exists());
        ASSERT_TRUE (unplugged.moveFileTo (drive));
        EXPECT_TRUE (
            drive.getChildFile ("Jams/Exports").findChildFiles (juce::File::findFiles, true).isEmpty());
    }
    whileAsked = {};
    ASSERT_TRUE (drive.moveFileTo (unplugged));

    clickAnOlderJamWhileTheDriveIsAwayThenPlugItBack (w, names, entries, unplugged);
}

// A drive unmounted from its mount point leaves an empty folder where the media folder was: it is
// as missing as a folder moved away, so a click on an older jam, a take and an export change
// nothing and write nothing in its place; mounted again, every file is as it was and the take
// kept in the window is saved.
TEST_F (JamLoadTest, AnEmptyFolderWhereTheDriveWasIsAMissingMediaFolder)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    w.chooseFile = [] (const RiffRecorderComponent::FileRequest&, std::function<void (juce::File)> answer)
    {
        ADD_FAILURE() << "a file was asked";
        answer ({});
    };
    const juce::StringArray names{"Yard Jam", "Xray Jam", "Zero Jam"};
    const auto away =
        drive.getFullPathName() + " isn't available. Reconnect it or change the folder in Settings";
    auto driveFiles = [this]
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& f : drive.findChildFiles (juce::File::findFiles, true))
            f.loadFileAsData (files[f.getRelativePathFrom (drive)]);
        return files;
    };
    juce::uint32 now = 10000;
    const auto ways = {MediaDrive::Away::emptyFolderLeft, MediaDrive::Away::unmounted,
                       MediaDrive::Away::movedAway};
    const auto cannot = MediaDrive::forEachWay (
        drive, ways,
        [&] (MediaDrive& media)
        {
            juce::StringArray entries;
            for (const auto& name : names)
                entries.add (storedEntry (name));
            const auto files = driveFiles();
            ASSERT_TRUE (media.takeAway());

            w.loadSidebarEntry (true, library->findJamIndex ("Xray Jam"));
            EXPECT_EQ (w.getStatusText(), "Could not load \"Xray Jam\": " + drive.getFullPathName() +
                                              " isn't available. Nothing changed.");
            putTake (R::sectionA, 0.5, 0.3f);
            EXPECT_TRUE (w.pollJamAutoSave (now += 10000, false));
            EXPECT_FALSE (w.pollJamAutoSave (now += 1000, false));
            EXPECT_EQ (w.getStatusText(), "Not saved: " + away + "; your take is still here.");
            EXPECT_TRUE (looper.hasUnsavedLoop());
            w.saveLoop();
            EXPECT_EQ (w.getStatusText(), "Could not export loops: " + away + ".");
            for (int i = 0; i < names.size(); ++i)
                EXPECT_EQ (storedEntry (names[i]), entries[i]) << names[i];
            EXPECT_TRUE (media.placeUntouched()) << "nothing is written where the drive was";

            ASSERT_TRUE (media.putBack());
            EXPECT_TRUE (driveFiles() == files) << "every file on the drive as it was";
            EXPECT_TRUE (w.pollJamAutoSave (now += 10000, false));
            EXPECT_FALSE (looper.hasUnsavedLoop()) << w.getStatusText();
            EXPECT_EQ (w.getJamManager()->findLoadedJam(), yard);
            EXPECT_NE (storedEntry ("Yard Jam"), "");
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// A part whose file is missing loads empty and says so, while the jam's entry keeps the part (its
// audio flag and name) through the automatic saves, so that the jam plays it again once the file is
// back.
TEST_F (JamLoadTest, APartWhoseFileIsMissingLoadsEmptyAndItsEntryKeepsItUntilTheFileIsBack)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    const auto xray = library->findJamIndex ("Xray Jam");
    // Both parts cropped to 0.75 s of their 1 s takes: the entry keeps that length for the file's return.
    auto intact = *library->getJam (xray);
    intact.keptA = intact.keptB = 0.75;
    intact.barsA = intact.barsB = PartBars::barsFor (0.75, intact.bpm, 4);
    ASSERT_TRUE (RiffManager::keptAgrees (intact, R::sectionA));
    const auto fileA = partFile ("Xray Jam", R::sectionA), fileB = partFile ("Xray Jam", R::sectionB);
    struct Case
    {
        bool goneA, goneB;
        juce::String status;
    };
    const Case cases[] = {
        {true, false, "Loop A of \"Xray Jam\" was missing; it is now empty."},
        {false, true, "Loop B of \"Xray Jam\" was missing; it is now empty."},
        {true, true, "Loops A and B of \"Xray Jam\" were missing; they are now empty."},
    };
    juce::uint32 now = 10000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        w.loadSidebarEntry (true, yard);
        ASSERT_EQ (w.getJamManager()->findLoadedJam(), yard);
        ASSERT_TRUE (writeWav (fileA, 48000).existsAsFile() && writeWav (fileB, 48000).existsAsFile());
        ASSERT_TRUE (library->updateJam (xray, intact));
        const auto entry = storedEntry ("Xray Jam");
        const auto asideA = home().getChildFile ("A away.wav"), asideB = home().getChildFile ("B away.wav");
        ASSERT_TRUE (!c.goneA || fileA.moveFileTo (asideA));
        ASSERT_TRUE (!c.goneB || fileB.moveFileTo (asideB));

        w.loadSidebarEntry (true, xray);
        EXPECT_EQ (w.getStatusText(), c.status);
        const auto notes = CrashReporter::lastActions();
        ASSERT_FALSE (notes.isEmpty());
        EXPECT_TRUE (notes[notes.size() - 1].contains ("Jam \"Xray Jam\" loaded with"))
            << notes[notes.size() - 1];
        EXPECT_EQ (w.getJamManager()->findLoadedJam(), xray);
        EXPECT_EQ (w.jamNameLabel.getText(), "Xray Jam");
        EXPECT_DOUBLE_EQ (transport.getBpm(), 90.0);
        EXPECT_EQ (looper.getStyle (R::sectionB), 1);
        EXPECT_EQ (looper.getContentSamples (R::sectionA), c.goneA ? 0 : 48000);
        EXPECT_EQ (looper.getContentSamples (R::sectionB), c.goneB ? 0 : 48000);
        if (c.goneB)
        {
            EXPECT_EQ (looper.getBars (R::sectionB), intact.barsB)
                << "the emptied part takes the entry's bars";
        }
        EXPECT_FALSE (looper.hasUnsavedLoop());

        // The entry, read as the next start reads it, still names both parts after the automatic
        // saves, also once a setup change saved the jam; no file is made or taken away.
        EXPECT_TRUE (w.pollJamAutoSave (now, false));
        EXPECT_TRUE (w.pollJamAutoSave (now += 1000, false));
        EXPECT_EQ (storedEntry ("Xray Jam"), entry);
        transport.setBpm (transport.getBpm() + 2.0);
        EXPECT_TRUE (w.pollJamAutoSave (now += 1000, false));
        EXPECT_TRUE (w.pollJamAutoSave (now += 1000, false));
        EXPECT_TRUE (w.pollJamAutoSave (now += 1000, true));
        now += 10000;
        RiffManager reread;
        const auto* stored = reread.getJam (reread.findJamIndex ("Xray Jam"));
        ASSERT_NE (stored, nullptr);
        EXPECT_DOUBLE_EQ (stored->bpm, 92.0) << "the save ran";
        EXPECT_TRUE (stored->hasA && stored->hasB);
        EXPECT_EQ (stored->audioNameA, intact.audioNameA);
        EXPECT_EQ (stored->audioNameB, intact.audioNameB);
        EXPECT_DOUBLE_EQ (stored->keptA, 0.75);
        EXPECT_DOUBLE_EQ (stored->keptB, 0.75);
        EXPECT_TRUE (RiffManager::keptAgrees (*stored, R::sectionA) &&
                     RiffManager::keptAgrees (*stored, R::sectionB));
        EXPECT_EQ (fileA.existsAsFile(), !c.goneA);
        EXPECT_EQ (fileB.existsAsFile(), !c.goneB);

        // The file back, the jam plays its audio again.
        ASSERT_TRUE (!c.goneA || asideA.moveFileTo (fileA));
        ASSERT_TRUE (!c.goneB || asideB.moveFileTo (fileB));
        w.loadSidebarEntry (true, yard);
        w.loadSidebarEntry (true, xray);
        EXPECT_EQ (looper.getContentSamples (R::sectionA), 48000);
        EXPECT_EQ (looper.getContentSamples (R::sectionB), 48000);
        for (auto section : {R::sectionA, R::sectionB})
        {
            EXPECT_TRUE (tonvik::test::pumpUntil (
                [&] { return std::abs (looper.getKeptSeconds (section) - 0.75) < 0.001; }, 2000))
                << looper.getKeptSeconds (section);
            EXPECT_EQ (looper.getBars (section), PartBars::barsFor (0.75, 92.0, 4));
        }
    }
}

// The user followed the advice and chose another media folder while the drive was away, however it
// went: the jams load with their parts empty, and their entries keep the parts for the drive's
// return, when they play again.
TEST_F (JamLoadTest, AJamLoadedFromAnotherMediaFolderWhileTheDriveIsAwayKeepsItsParts)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    const auto xray = library->findJamIndex ("Xray Jam");
    const auto other = home().getChildFile ("Other media");
    ASSERT_TRUE (other.createDirectory().wasOk());
    juce::uint32 now = 10000;
    const auto ways = {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft,
                       MediaDrive::Away::unmounted};
    const auto cannot = MediaDrive::forEachWay (
        drive, ways,
        [&] (MediaDrive& media)
        {
            const auto entry = storedEntry ("Xray Jam");
            ASSERT_TRUE (media.takeAway());
            ASSERT_TRUE (UserMediaPaths::setChosenRoot (other));
            w.loadSidebarEntry (true, xray);
            EXPECT_EQ (w.getStatusText(), "Loops A and B of \"Xray Jam\" were missing; they are now empty.");
            EXPECT_TRUE (w.pollJamAutoSave (now += 10000, true));
            EXPECT_TRUE (w.pollJamAutoSave (now += 1000, true));
            EXPECT_EQ (storedEntry ("Xray Jam"), entry);

            ASSERT_TRUE (media.putBack());
            ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
            w.loadSidebarEntry (true, xray);
            EXPECT_EQ (looper.getContentSamples (R::sectionA), 48000);
            EXPECT_EQ (looper.getContentSamples (R::sectionB), 48000);
            w.loadSidebarEntry (true, yard);
            EXPECT_TRUE (w.pollJamAutoSave (now += 10000, true));
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// CLEAR in the Jam Manager on the loaded jam's part is the window's own Clear of that part: refused
// during a take, asking first while the take is not saved; on any other jam it leaves the take.
TEST_F (JamLoadTest, ClearInTheManagerOnTheLoadedJamIsRefusedAndAsksAsTheWindowsClear)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    auto& m = *w.getJamManager();
    const auto yardA = partFile ("Yard Jam", R::sectionA);
    ASSERT_TRUE (looper.hasSection (R::sectionA));
    ASSERT_FALSE (looper.hasUnsavedLoop());
    auto& modal = *juce::ModalComponentManager::getInstance();

    // CLEAR on a jam the looper does not hold leaves the take as saved.
    w.showManager (true);
    m.editLibraryEntry (true, library->findJamIndex ("Xray Jam"));
    m.clearAudioButtonA.onClick();
    ASSERT_FALSE (library->getJam (library->findJamIndex ("Xray Jam"))->hasA);
    EXPECT_TRUE (looper.hasSection (R::sectionA));
    EXPECT_FALSE (looper.hasUnsavedLoop());

    // During a take nothing is cleared, neither the looper's part nor the jam's file.
    m.editLibraryEntry (true, yard);
    const auto entry = storedEntry ("Yard Jam");
    looper.play();
    ASSERT_TRUE (runLooper (4096, [&] { return looper.isPlaying(); }));
    looper.setCountInBars (1);
    looper.beginOverdub();
    ASSERT_TRUE (w.isCapturingAny());
    m.clearAudioButtonA.onClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_TRUE (looper.hasSection (R::sectionA));
    EXPECT_TRUE (yardA.existsAsFile());
    EXPECT_EQ (storedEntry ("Yard Jam"), entry);
    looper.stop();
    ASSERT_FALSE (w.isCapturingAny());

    // A take not yet saved: CLEAR asks first; Cancel keeps the take, the file and the entry.
    std::vector<float> newTake (96000, 0.25f);
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, newTake.data(), newTake.data(), 96000, 1));
    ASSERT_TRUE (looper.hasUnsavedLoop());
    m.clearAudioButtonA.onClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000));
    EXPECT_EQ (modal.getModalComponent (0)->getName(), "Clear Verse");
    modal.getModalComponent (0)->exitModalState (0);
    tonvik::test::drainMessages();
    EXPECT_TRUE (looper.hasSection (R::sectionA));
    EXPECT_TRUE (yardA.existsAsFile());
    EXPECT_EQ (storedEntry ("Yard Jam"), entry);

    // Confirmed: the part, its file and its flag go together.
    m.clearAudioButtonA.onClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000));
    modal.getModalComponent (0)->exitModalState (1);
    tonvik::test::drainMessages();
    EXPECT_FALSE (looper.hasSection (R::sectionA));
    EXPECT_FALSE (yardA.exists());
    EXPECT_TRUE (storedEntry ("Yard Jam").contains ("hasA=\"0\"")) << storedEntry ("Yard Jam");
    EXPECT_FALSE (looper.hasUnsavedLoop());
}

// A part with audio keeps the bars it was saved with: a take of four bars at 120 BPM is a hair
// longer than four bars at 121, and the tempo nudge must not give it a fifth bar at the next load.
TEST_F (JamLoadTest, ATempoNudgeKeepsAPartsBarsThroughAReload)
{
    TONVIK_REQUIRE_DISPLAY();
    addJam ("Nudge Jam", 4 * 96000, 0,
            [] (RiffManager::Jam& j) { j.barsA = 4, j.bpm = 120.0, j.playMode = 0; });
    auto& w = open();
    const auto nudge = loadFromLibrary (w, *library, "Nudge Jam");
    ASSERT_EQ (w.getJamManager()->findLoadedJam(), nudge);
    ASSERT_EQ (looper.getBars (R::sectionA), 4);

    transport.setBpm (121.0);
    juce::uint32 now = 1000;
    for (int poll = 0; poll < 4; ++poll)
        EXPECT_TRUE (w.pollJamAutoSave (now += 1000, false));
    const auto saved = storedEntry ("Nudge Jam");
    ASSERT_TRUE (saved.contains ("bpm=\"121")) << saved;
    ASSERT_TRUE (saved.contains ("barsA=\"4\"")) << saved;

    w.loadSidebarEntry (true, library->findJamIndex ("Xray Jam"));
    w.loadSidebarEntry (true, nudge);
    ASSERT_EQ (w.getJamManager()->findLoadedJam(), nudge);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 121.0);
    EXPECT_EQ (looper.getBars (R::sectionA), 4);
    for (int poll = 0; poll < 2; ++poll)
        EXPECT_TRUE (w.pollJamAutoSave (now += 10000, false));
    RiffManager reread;
    EXPECT_EQ (reread.getJam (reread.findJamIndex ("Nudge Jam"))->barsA, 4);
}

// A tempo taken from a free loop has a fraction the Manager's field does not show: an edit of
// something else keeps it, so the loop still fills its one bar after DONE; a typed tempo is stored.
TEST_F (JamLoadTest, TheManagerKeepsAFractionalTempoTheUserDidNotEdit)
{
    TONVIK_REQUIRE_DISPLAY();
    // One bar of 122624 samples at 48 kHz: the tempo a 2.55 s free loop gives.
    const auto freeBpm = 240.0 * 48000.0 / 122624.0;
    addJam ("Free Jam", 122624, 0,
            [freeBpm] (RiffManager::Jam& j) { j.barsA = 1, j.bpm = freeBpm, j.playMode = 0, j.drumKit = 1; });
    auto& w = open();
    const auto index = loadFromLibrary (w, *library, "Free Jam");
    ASSERT_EQ (looper.getBars (R::sectionA), 1);
    auto& m = *w.getJamManager();
    w.showManager (true);
    m.editLibraryEntry (true, index);
    EXPECT_EQ (m.tempoLabel.getText(), "94");

    m.kitBox.setSelectedId (4, juce::sendNotificationSync);
    w.doneButton.onClick();
    RiffManager reread;
    const auto* stored = reread.getJam (reread.findJamIndex ("Free Jam"));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->drumKit, 3);
    EXPECT_DOUBLE_EQ (stored->bpm, freeBpm);
    EXPECT_EQ (stored->barsA, 1);
    EXPECT_DOUBLE_EQ (transport.getBpm(), freeBpm);
    EXPECT_EQ (looper.getBars (R::sectionA), 1);
    EXPECT_LE (looper.getContentSamples (R::sectionA), looper.samplesForBars (1)) << "the loop fills its bar";

    // A tempo the user types is stored.
    w.showManager (true);
    m.editLibraryEntry (true, index);
    m.tempoLabel.setText ("100", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (library->getJam (index)->bpm, 100.0);
}

// A load that changes nothing says why where the user looks, also while the loop plays or a take
// runs: the message stands over the state text for its time, whole, the loop keeps playing and the
// list shows the loaded jam again.
TEST_F (JamLoadTest, ARefusedLoadIsReadInFullWhileTheLoopPlaysAndTheListStaysOnTheLoadedJam)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openOnYard();
    const auto xray = library->findJamIndex ("Xray Jam");
    const auto xrayA = partFile ("Xray Jam", R::sectionA);
    juce::MemoryBlock goodA;
    ASSERT_TRUE (xrayA.loadFileAsData (goodA));
    std::optional<R::SectionBufferAccess> audioThreadInside;
    struct Case
    {
        const char* what;
        std::function<void()> arrange, restore;
        juce::String status;
        bool capturing;
    };
    const Case cases[] = {
        {"A.wav damaged, the loop playing",
         [&]
         {
             juce::MemoryBlock noise (1024);
             juce::Random random (70);
             for (size_t i = 0; i < noise.getSize(); ++i)
                 noise[i] = (char)random.nextInt (256);
             ASSERT_TRUE (xrayA.replaceWithData (noise.getData(), noise.getSize()));
         },
         [&] { ASSERT_TRUE (xrayA.replaceWithData (goodA.getData(), goodA.getSize())); },
         "Could not load \"Xray Jam\": its loop A could not be read. Nothing changed.", false},
        {"the audio thread holds the parts, the loop playing", [&] { audioThreadInside.emplace (looper); },
         [&] { audioThreadInside.reset(); },
         "Could not load \"Xray Jam\": the looper was busy; try again. Nothing changed.", false},
        {"a take counting in",
         [&]
         {
             looper.setCountInBars (1);
             looper.beginOverdub();
             ASSERT_TRUE (w.isCapturingAny());
         },
         [&] { looper.stop(); }, "Finish the take before loading another jam.", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        looper.play();
        ASSERT_TRUE (runLooper (4096, [&] { return looper.isPlaying(); }));
        ASSERT_TRUE (looper.isPlaying());
        c.arrange();
        w.loadSidebarEntry (true, xray);
        if (audioThreadInside)
            audioThreadInside.reset();
        for (int tick = 0; tick < 10; ++tick)
        {
            runLooper (512);
            w.tick();
        }
        EXPECT_EQ (w.getStatusText(), c.status);
        // Whole in the label: no part of it is left to a tooltip.
        EXPECT_FALSE (w.statusLabel.getTooltip().contains (c.status)) << w.statusLabel.getBounds().toString();
        EXPECT_TRUE (w.getLocalBounds().contains (w.statusLabel.getBounds()));
        EXPECT_TRUE (c.capturing ? w.isCapturingAny() : looper.isPlaying()) << "the loop keeps going";
        EXPECT_EQ (w.getJamManager()->findLoadedJam(), yard);
        EXPECT_EQ (library->getSelectedJamIndex(), yard);
        auto* sidebar = w.getSidebar();
        EXPECT_EQ (sidebar->jamForRow (sidebar->sessionList.getSelectedRow()), yard);
        if (!c.capturing)
        {
            const auto notes = CrashReporter::lastActions();
            ASSERT_FALSE (notes.isEmpty());
            EXPECT_TRUE (notes[notes.size() - 1].contains ("Jam \"Xray Jam\" not loaded"))
                << notes[notes.size() - 1];
        }
        c.restore();
        looper.stop();
        runLooper (1024);
    }
}
