// The Jam Manager's audio slots in the real Jam window: a file opened or dropped onto a part
// becomes the jam's A.wav or B.wav, CLEAR forgets it, one loop closes part B, and a file the
// looper cannot read, or a dialog answer for a jam no longer shown, changes nothing.
#include "JamPartFiles.h"
#include "JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "platform/Trash.h"
#include "storage/UserProfileManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <deque>

using R = RiffRecorder;

namespace
{
// The bytes of a file, empty when it cannot be read.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

using jam_parts::writeWav;

// Every file the LOOPS tree lists, its folders opened.
void collectFiles (juce::TreeViewItem& item, juce::Array<juce::File>& files)
{
    item.setOpen (true);
    for (int i = 0; i < item.getNumSubItems(); ++i)
    {
        files.add (juce::File (item.getSubItem (i)->getUniqueName()));
        collectFiles (*item.getSubItem (i), files);
    }
}

class JamManagerPartAudioTest : public JamWindowTest
{
protected:
    void SetUp() override
    {
        JamWindowTest::SetUp();
        UserProfileManager::ensureInitialised();
        library = std::make_unique<RiffManager>();
        index = library->addJam ("Garage Song", {});
        ASSERT_GE (index, 0);
        other = library->addJam ("Other Song", {});
        ASSERT_GE (other, 0);
        folder = home().getChildFile ("takes");
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        window.reset();
        library.reset();
        JamWindowTest::TearDown();
    }

    // The window with the jam shown in its Jam Manager, its file dialog answered from `answers`.
    RiffEditorComponent& openManager()
    {
        auto& w = open();
        jam_ = &w;
        w.attachLibrary (*library);
        w.chooseFile = [this] (const RiffRecorderComponent::FileRequest& request,
                               std::function<void (juce::File)> answer)
        {
            asked.push_back (request);
            if (holdAnswer)
            {
                held = std::move (answer);
                return;
            }
            auto file = answers.empty() ? juce::File() : answers.front();
            if (!answers.empty())
                answers.pop_front();
            answer (file);
        };
        auto& m = *w.getJamManager();
        m.editLibraryEntry (true, index);
        w.showManager (true);
        return m;
    }

    const RiffManager::Jam& entry() const { return *library->getJam (index); }
    juce::File partFile (R::Section section) const
    {
        return library->getJamSectionFile ("Garage Song", section);
    }

    juce::Array<juce::File> loopsTreeFiles()
    {
        juce::Array<juce::File> files;
        if (auto* root = jam_->getSidebar()->loops.tree.getRootItem())
            collectFiles (*root, files);
        return files;
    }

    struct PartAudio
    {
        int samples = 0;
        std::vector<float> left;
    };
    PartAudio partAudio (R::Section section)
    {
        juce::HeapBlock<float> l, r;
        int samples = 0, bars = 0;
        PartAudio out;
        if (looper.copySectionContent (section, l, r, samples, bars))
            out = {samples, std::vector<float> (l.get(), l.get() + samples)};
        return out;
    }

    RiffRecorderComponent* jam_ = nullptr;
    std::unique_ptr<RiffManager> library;
    int index = -1, other = -1;
    juce::File folder;
    std::vector<RiffRecorderComponent::FileRequest> asked;
    std::deque<juce::File> answers;
    bool holdAnswer = false;
    std::function<void (juce::File)> held;
};
} // namespace

TEST_F (JamManagerPartAudioTest, OpenedAndDroppedFilesBecomeTheJamsPartsAndClearForgetsThem)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& m = openManager();
    const auto take = writeWav (folder.getChildFile ("Riff Take.WAV"), 96000, 0.3f);
    const auto chorus = writeWav (folder.getChildFile ("Chorus.wav"), 48000, 0.2f);
    ASSERT_TRUE (take.existsAsFile() && chorus.existsAsFile());
    EXPECT_TRUE (m.openAudioButtonA.isVisible());
    EXPECT_FALSE (m.clearAudioButtonA.isVisible());
    jam_->getSidebar()->showSidebarTab (true);
    EXPECT_FALSE (loopsTreeFiles().contains (partFile (R::sectionA)));

    // The folder button on A opens the dialog; the chosen file is written as the jam's A.wav.
    answers.push_back (take);
    m.openAudioButtonA.onClick();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked.back().title, "Assign WAV to loop A");
    EXPECT_EQ (asked.back().patterns, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    EXPECT_FALSE (asked.back().save);
    EXPECT_TRUE (partFile (R::sectionA).existsAsFile());
    EXPECT_TRUE (entry().hasA);
    EXPECT_EQ (entry().audioNameA, "Riff Take");
    EXPECT_EQ (m.audioNameLabelA.getText(), "Riff Take");
    EXPECT_TRUE (m.clearAudioButtonA.isVisible());
    EXPECT_FALSE (m.openAudioButtonA.isVisible());
    EXPECT_TRUE (loopsTreeFiles().contains (partFile (R::sectionA)))
        << "the sessions sidebar lists it at once";

    // Dropped onto B behind a file that is not audio: the audio file becomes B.wav.
    const auto onB = m.getDropArea (R::sectionB).getCentre();
    m.fileDragMove ({chorus.getFullPathName()}, onB.x, onB.y);
    EXPECT_EQ (m.getDragOverSection(), 1);
    m.filesDropped ({folder.getChildFile ("notes.txt").getFullPathName(), chorus.getFullPathName()}, onB.x,
                    onB.y);
    EXPECT_EQ (m.getDragOverSection(), -1);
    EXPECT_TRUE (partFile (R::sectionB).existsAsFile());
    EXPECT_TRUE (entry().hasB);
    EXPECT_EQ (m.audioNameLabelB.getText(), "Chorus");

    // One loop closes part B: no drop area, no controls, and B is no longer played or armed.
    m.oneLoopButton.onClick();
    EXPECT_FALSE (entry().twoParts);
    EXPECT_EQ (entry().playMode, 0);
    EXPECT_FALSE (entry().armB);
    EXPECT_TRUE (m.getDropArea (R::sectionB).isEmpty());
    EXPECT_FALSE (m.clearAudioButtonB.isVisible());
    m.twoLoopsButton.onClick();
    EXPECT_TRUE (entry().twoParts);
    EXPECT_TRUE (m.clearAudioButtonB.isVisible());

    // CLEAR on A moves A.wav to the Trash and forgets the name, on disk too; the looper, which
    // holds no jam, never had the file.
    const auto clearedBytes = contentOf (partFile (R::sectionA));
    m.clearAudioButtonA.onClick();
    EXPECT_FALSE (partFile (R::sectionA).exists());
    const auto trashed = jam_parts::trashedCopyOf (partFile (R::sectionA));
    ASSERT_TRUE (trashed.existsAsFile());
    EXPECT_TRUE (contentOf (trashed) == clearedBytes);
    EXPECT_FALSE (entry().hasA);
    EXPECT_TRUE (m.openAudioButtonA.isVisible());
    EXPECT_FALSE (looper.hasSection (R::sectionA));
    EXPECT_FALSE (loopsTreeFiles().contains (partFile (R::sectionA)));
    RiffManager reread;
    const auto* stored = reread.getJam (reread.findJamIndex ("Garage Song"));
    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasA);
    EXPECT_TRUE (stored->hasB);
    EXPECT_EQ (stored->audioNameB, "Chorus");

    // A tempo out of range shows the stored tempo again.
    const auto bpm = entry().bpm;
    m.tempoLabel.setText ("35", juce::sendNotificationSync);
    EXPECT_EQ (m.tempoLabel.getText(), juce::String (juce::roundToInt (bpm)));
    EXPECT_DOUBLE_EQ (entry().bpm, bpm);
}

TEST_F (JamManagerPartAudioTest, AnUnreadableFileOrALateDialogAnswerLeavesThePartAsItWas)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& m = openManager();
    m.loadLibraryEntry (true, index);
    const auto take = writeWav (folder.getChildFile ("Riff Take.wav"), 96000, 0.3f);
    answers.push_back (take);
    m.openAudioButtonA.onClick();
    ASSERT_TRUE (entry().hasA);
    const auto bytes = [this]
    {
        juce::MemoryBlock block;
        partFile (R::sectionA).loadFileAsData (block);
        return block;
    };
    const auto storedBytes = bytes();
    const auto before = partAudio (R::sectionA);
    ASSERT_GT (before.samples, 0);

    const auto garbage = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (garbage.replaceWithText ("RIFF\x10\x00\x00\x00WAVEnot really audio"));
    const auto truncated = folder.getChildFile ("cut.wav");
    ASSERT_TRUE (truncated.replaceWithText ("RIFF"));
    const auto foreign = writeWav (folder.getChildFile ("song.m4a"), 48000, 0.5f);
    const auto later = writeWav (folder.getChildFile ("Later.wav"), 48000, 0.5f);
    for (const auto& file : {garbage, truncated, foreign, folder.getChildFile ("missing.wav")})
    {
        answers.push_back (file);
        m.openAudioButtonA.onClick();
        const auto onA = m.getDropArea (R::sectionA).getCentre();
        m.filesDropped ({file.getFullPathName()}, onA.x, onA.y);
        EXPECT_EQ (entry().audioNameA, "Riff Take") << file.getFileName();
        EXPECT_TRUE (bytes() == storedBytes) << file.getFileName();
        const auto after = partAudio (R::sectionA);
        EXPECT_EQ (after.samples, before.samples) << file.getFileName();
        EXPECT_EQ (after.left, before.left) << file.getFileName();
    }

    // The dialog answers after another jam was chosen: neither jam takes the file.
    holdAnswer = true;
    m.openAudioButtonB.onClick();
    ASSERT_TRUE (held != nullptr);
    m.editLibraryEntry (true, other);
    held (later);
    EXPECT_FALSE (entry().hasB);
    EXPECT_FALSE (library->getJam (other)->hasB);
    EXPECT_FALSE (partFile (R::sectionB).exists());
    EXPECT_FALSE (looper.hasSection (R::sectionB));
}

TEST_F (JamManagerPartAudioTest, AfterTheNextAutomaticSaveTheLoadedJamsEntryAndFolderAgree)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& m = openManager();
    m.loadLibraryEntry (true, index);
    ASSERT_EQ (m.findLoadedJam(), index);
    putTake (R::sectionA, 1.0, 0.4f);
    ASSERT_TRUE (jam_->pollJamAutoSave (1000, true));
    ASSERT_TRUE (entry().hasA && partFile (R::sectionA).existsAsFile());

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"A.wav deleted behind the app's back",
         [this] { ASSERT_TRUE (partFile (R::sectionA).deleteFile()); }},
        {"A.wav replaced behind the app's back while the looper marks A unsaved",
         [this]
         {
             ASSERT_TRUE (partFile (R::sectionA).replaceWithText ("not the take"));
             looper.unsavedMask.fetch_or (1);
         }},
    };
    juce::uint32 now = 10000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        ASSERT_TRUE (looper.hasSection (R::sectionA));

        // Any later change saves the jam: its take goes back into A.wav with the entry.
        transport.setBpm (transport.getBpm() + 1.0);
        ASSERT_TRUE (jam_->pollJamAutoSave (now, false));
        ASSERT_TRUE (jam_->pollJamAutoSave (now + 500, false));
        now += 10000;
        EXPECT_EQ (looper.unsavedMask.load() & 1, 0);
        RiffManager reread;
        const auto* stored = reread.getJam (reread.findJamIndex ("Garage Song"));
        ASSERT_NE (stored, nullptr);
        EXPECT_DOUBLE_EQ (stored->bpm, transport.getBpm()) << "the save ran";
        EXPECT_TRUE (stored->hasA);
        ASSERT_TRUE (partFile (R::sectionA).existsAsFile());

        // The jam loads again with its take, as after a restart.
        RiffRecorder restarted;
        restarted.prepare (48000.0, 512, 2);
        EXPECT_TRUE (restarted.loadSectionsFromFiles (partFile (R::sectionA), partFile (R::sectionB),
                                                      stored->hasA, stored->hasB, stored->bpm,
                                                      stored->numerator, stored->denominator));
        EXPECT_EQ (restarted.getContentSamples (R::sectionA), looper.getContentSamples (R::sectionA));
    }
}

TEST_F (JamManagerPartAudioTest, TheAutomaticSaveKeepsTheNameOfAFileAssignedToAPart)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& m = openManager();
    m.loadLibraryEntry (true, index);
    jam_->showManager (true);
    m.editLibraryEntry (true, index);
    answers.push_back (writeWav (folder.getChildFile ("Riff Take.wav"), 96000, 0.3f));
    m.openAudioButtonA.onClick();
    ASSERT_EQ (entry().audioNameA, "Riff Take");
    jam_->showManager (false);

    transport.setBpm (transport.getBpm() + 1.0);
    ASSERT_TRUE (jam_->pollJamAutoSave (1000, false));
    ASSERT_TRUE (jam_->pollJamAutoSave (1500, false));
    ASSERT_DOUBLE_EQ (entry().bpm, transport.getBpm()) << "the save ran";
    EXPECT_EQ (entry().audioNameA, "Riff Take");
    EXPECT_EQ (m.audioNameLabelA.getText(), "Riff Take");
    {
        RiffManager reread;
        EXPECT_EQ (reread.getJam (reread.findJamIndex ("Garage Song"))->audioNameA, "Riff Take");
    }

    // A part the window empties loses its name with its audio.
    jam_->clearPart (R::sectionA);
    ASSERT_TRUE (jam_->pollJamAutoSave (3000, true));
    EXPECT_FALSE (entry().hasA);
    EXPECT_EQ (entry().audioNameA, "");
}

TEST_F (JamManagerPartAudioTest, AFileGivenToAJamThatIsNotLoadedGoesIntoThatJamAloneAndItsOldFileToTheTrash)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& m = openManager();
    m.loadLibraryEntry (true, index);
    ASSERT_EQ (m.findLoadedJam(), index);
    putTake (R::sectionA, 1.0, 0.4f);
    ASSERT_TRUE (jam_->pollJamAutoSave (1000, true));
    const auto loadedA = partFile (R::sectionA);
    ASSERT_TRUE (loadedA.existsAsFile());
    const auto loadedBytes = contentOf (loadedA);
    const auto looperA = partAudio (R::sectionA);
    const auto loadedEntry = entry();

    // The gear of the other jam's row: its form in the Manager, a file dropped onto its part A.
    const auto riff = writeWav (folder.getChildFile ("Other Riff.wav"), 96000, 0.3f);
    jam_->showManager (true);
    m.editLibraryEntry (true, other);
    const auto onA = m.getDropArea (R::sectionA).getCentre();
    m.filesDropped ({riff.getFullPathName()}, onA.x, onA.y);
    const auto otherA = library->getJamSectionFile ("Other Song", R::sectionA);
    ASSERT_TRUE (otherA.existsAsFile());
    EXPECT_EQ (m.audioNameLabelA.getText(), "Other Riff");

    // Two automatic saves later the loaded jam, its file and the looper are as they were.
    EXPECT_TRUE (jam_->pollJamAutoSave (5000, false));
    EXPECT_TRUE (jam_->pollJamAutoSave (5600, false));
    EXPECT_TRUE (contentOf (loadedA) == loadedBytes);
    const auto after = partAudio (R::sectionA);
    EXPECT_EQ (after.samples, looperA.samples);
    EXPECT_TRUE (after.left == looperA.left);
    EXPECT_EQ (m.findLoadedJam(), index);
    {
        RiffManager reread;
        const auto* loaded = reread.getJam (reread.findJamIndex ("Garage Song"));
        const auto* given = reread.getJam (reread.findJamIndex ("Other Song"));
        ASSERT_TRUE (loaded != nullptr && given != nullptr);
        EXPECT_TRUE (loaded->hasA);
        EXPECT_EQ (loaded->audioNameA, loadedEntry.audioNameA);
        EXPECT_TRUE (given->hasA);
        EXPECT_EQ (given->audioNameA, "Other Riff");
        EXPECT_EQ (given->barsA, 1) << "two seconds at the jam's 120 BPM";
    }

    // A second file for the same part replaces the first, which goes to the Trash.
    const auto firstBytes = contentOf (otherA);
    const auto lead = writeWav (folder.getChildFile ("Other Lead.wav"), 48000, 0.2f);
    m.filesDropped ({lead.getFullPathName()}, onA.x, onA.y);
    EXPECT_EQ (m.audioNameLabelA.getText(), "Other Lead");
    const auto trashed = jam_parts::trashedCopyOf (otherA);
    ASSERT_TRUE (trashed.existsAsFile());
    EXPECT_TRUE (contentOf (trashed) == firstBytes);
    EXPECT_TRUE (contentOf (loadedA) == loadedBytes);

    // DONE on the other jam loads it with its file.
    jam_->doneButton.onClick();
    EXPECT_EQ (m.findLoadedJam(), other);
    EXPECT_EQ (looper.getContentSamples (R::sectionA), 48000);
    EXPECT_TRUE (contentOf (loadedA) == loadedBytes);
}

// CLEAR on the loaded jam's part in the Jam Manager empties the part in the looper too, as the
// Jam window's own Clear does: nothing writes the take back when the jam is left, and the
// window's Undo brings it back.
TEST_F (JamManagerPartAudioTest, ClearOnTheLoadedJamEmptiesItsPartForGoodAndUndoBringsTheTakeBack)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        const char* what;
        bool formOpen; // the Manager still shows the jam's form when the jam is left
        std::function<void (RiffRecorderComponent&)> leave;
    };
    const Case cases[] = {
        {"DONE on the jam's own form", true, [] (RiffRecorderComponent& w) { w.doneButton.onClick(); }},
        {"a click on another jam's row", false,
         [this] (RiffRecorderComponent& w) { w.loadSidebarEntry (true, other); }},
        {"quitting, which stops the loop and saves the jam as the app closes", false,
         [] (RiffRecorderComponent& w)
         {
             w.handleStop();
             w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true);
         }},
    };
    int take = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& m = openManager();
        m.loadLibraryEntry (true, index);
        ASSERT_EQ (m.findLoadedJam(), index);
        jam_->showManager (true);
        m.editLibraryEntry (true, index);
        // A WAV assigned to the loaded jam's A, then CLEAR on A.
        m.assignFileToSection (
            writeWav (folder.getChildFile ("Take " + juce::String (++take) + ".wav"), 96000), R::sectionA);
        ASSERT_TRUE (partFile (R::sectionA).existsAsFile());
        ASSERT_TRUE (looper.hasSection (R::sectionA));
        // The looper wrote that file itself: the next save replaces it outright, with no copy in the
        // Trash or aside and no word of one.
        ASSERT_TRUE (Trash::homeTrash().deleteRecursively());
        ASSERT_TRUE (jam_->pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
        EXPECT_FALSE (jam_parts::trashedCopyOf (partFile (R::sectionA)).existsAsFile());
        EXPECT_EQ (partFile (R::sectionA)
                       .getParentDirectory()
                       .getNumberOfChildFiles (juce::File::findFiles, "A (kept*"),
                   0);
        EXPECT_FALSE (jam_->getStatusText().startsWith ("No trash could take")) << jam_->getStatusText();
        m.clearAudioButtonA.onClick();
        EXPECT_FALSE (looper.hasSection (R::sectionA));
        EXPECT_FALSE (partFile (R::sectionA).exists());
        EXPECT_FALSE (entry().hasA);
        EXPECT_EQ (m.audioDisplayName (R::sectionA), "A");
        EXPECT_TRUE (m.openAudioButtonA.isVisible()) << "the form shows the slot empty";
        EXPECT_EQ (jam_->getStatusText(), "Cleared Verse");
        EXPECT_FALSE (loopsTreeFiles().contains (partFile (R::sectionA)));
        if (!c.formOpen)
            jam_->showManager (false);

        c.leave (*jam_);

        // Read as the next start reads it: the part stays empty.
        window.reset();
        RiffManager reread;
        const auto* stored = reread.getJam (reread.findJamIndex ("Garage Song"));
        ASSERT_NE (stored, nullptr);
        EXPECT_FALSE (stored->hasA);
        EXPECT_EQ (stored->audioNameA, "");
        EXPECT_FALSE (partFile (R::sectionA).exists());
        RiffRecorder restarted;
        restarted.prepare (48000.0, 512, 2);
        ASSERT_TRUE (restarted.loadSectionsFromFiles (partFile (R::sectionA), partFile (R::sectionB),
                                                      stored->hasA, stored->hasB, stored->bpm,
                                                      stored->numerator, stored->denominator));
        EXPECT_FALSE (restarted.hasSection (R::sectionA));
    }

    // The window's Undo brings the cleared take back with its name, whether the Manager was closed
    // with the gear or with DONE (which loads the jam again), and the jam's next save writes it.
    const std::pair<const char*, std::function<void (RiffRecorderComponent&)>> closings[] = {
        {"the gear", [] (RiffRecorderComponent& w) { w.showManager (false); }},
        {"DONE", [] (RiffRecorderComponent& w) { w.doneButton.onClick(); }},
    };
    for (const auto& [closing, close] : closings)
    {
        SCOPED_TRACE (closing);
        auto& m = openManager();
        m.loadLibraryEntry (true, index);
        jam_->showManager (true);
        m.editLibraryEntry (true, index);
        m.assignFileToSection (writeWav (folder.getChildFile ("Undone.wav"), 96000), R::sectionA);
        const auto assigned = partAudio (R::sectionA);
        ASSERT_GT (assigned.samples, 0);
        m.clearAudioButtonA.onClick();
        ASSERT_FALSE (looper.hasSection (R::sectionA));
        close (*jam_);
        ASSERT_TRUE (jam_->undoLastJamEdit());
        EXPECT_EQ (jam_->getStatusText(), "Undid Verse");
        EXPECT_TRUE (partAudio (R::sectionA).left == assigned.left);
        ASSERT_TRUE (jam_->pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
        RiffManager reread;
        const auto* stored = reread.getJam (reread.findJamIndex ("Garage Song"));
        ASSERT_NE (stored, nullptr);
        EXPECT_TRUE (stored->hasA);
        EXPECT_EQ (stored->audioNameA, "Undone");
        RiffRecorder restarted;
        restarted.prepare (48000.0, 512, 2);
        ASSERT_TRUE (restarted.loadSectionsFromFiles (partFile (R::sectionA), partFile (R::sectionB),
                                                      stored->hasA, stored->hasB, stored->bpm,
                                                      stored->numerator, stored->denominator));
        EXPECT_EQ (restarted.getContentSamples (R::sectionA), assigned.samples);
        window.reset();
    }
}
