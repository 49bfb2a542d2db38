// Audio files of every readable format put on the loop parts through "Add audio..." and by
// dropping them, damaged files refused with the part kept, and beat files imported into My Beats
// and played by the drum machine.
#include "JamPartFiles.h"
#include "JamWindowFixture.h"
#include "jam/MyBeats.h"
#include "jam/RiffManager.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/LyingAudioFiles.h"
#include "support/Waits.h"

#include <cmath>
#include <deque>

using R = RiffRecorder;
using jam_parts::pointOn;
using tonvik::test::pumpUntil;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A half-second sine of the given frequency and rate, written by the framework's own writers or,
// for MP3, by lame from such a WAV.
juce::File writeSine (const juce::File& file, double rate, double frequency)
{
    const int n = (int)(rate / 2);
    juce::AudioBuffer<float> audio (2, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.5f * (float)std::sin (twoPi * frequency * i / rate));
    const auto ext = file.getFileExtension().toLowerCase();
    const auto wavFile = ext == ".mp3" ? file.withFileExtension (".source.wav") : file;
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 24;
    if (ext == ".aiff" || ext == ".aif")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (ext == ".ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
    {
        format = std::make_unique<juce::WavAudioFormat>();
        bits = ext == ".wav" ? 32 : 16;
    }
    {
        wavFile.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (wavFile);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), rate, 2, ext == ".ogg" ? 16 : bits, {}, ext == ".ogg" ? 8 : 0));
        if (writer == nullptr)
            return {};
        stream.release();
        if (!writer->writeFromAudioSampleBuffer (audio, 0, n))
            return {};
    }
    if (ext == ".mp3")
    {
        juce::ChildProcess lame;
        if (!lame.start (juce::StringArray{"lame", "--quiet", "-b", "192", wavFile.getFullPathName(),
                                           file.getFullPathName()}) ||
            !lame.waitForProcessToFinish (30000) || lame.getExitCode() != 0)
            return {};
    }
    return file;
}

juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

struct PartAudio
{
    int samples = 0;
    std::vector<float> left;
};

PartAudio partAudio (RiffRecorder& looper, R::Section section)
{
    juce::HeapBlock<float> left, right;
    int samples = 0, bars = 0;
    PartAudio out;
    if (looper.copySectionContent (section, left, right, samples, bars))
        out.left.assign (left.get(), left.get() + samples);
    out.samples = samples;
    return out;
}

// The file dialog: records what was asked and answers from a queue (none: cancelled).
struct Dialogs
{
    std::vector<RiffRecorderComponent::FileRequest> asked;
    std::deque<juce::File> answers;

    void install (RiffRecorderComponent& w)
    {
        w.chooseFile = [this] (const RiffRecorderComponent::FileRequest& request,
                               std::function<void (juce::File)> answer)
        {
            asked.push_back (request);
            auto file = answers.empty() ? juce::File() : answers.front();
            if (!answers.empty())
                answers.pop_front();
            answer (file);
        };
    }
};

juce::AlertWindow* openDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000);
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                                             : nullptr;
}

void answer (juce::AlertWindow& dialog, int result, const juce::String& text = {})
{
    if (text.isNotEmpty())
        dialog.getTextEditor ("name")->setText (text);
    dialog.exitModalState (result);
    tonvik::test::drainMessages();
}

juce::String lanes (bool everyBeat)
{
    juce::StringArray rows;
    for (int r = 0; r < 9; ++r)
    {
        juce::StringArray steps;
        for (int s = 0; s < 16; ++s)
            steps.add (r == 0 && (s == 0 || (everyBeat && s % 4 == 0)) ? "120" : "0");
        rows.add ("[" + steps.joinIntoString (",") + "]");
    }
    return "[" + rows.joinIntoString (",") + "]";
}

// A beat whose only hit is a kick on the first step of the bar; a field may be replaced.
juce::String beatJson (const juce::String& title, const juce::String& key = {},
                       const juce::String& value = {})
{
    juce::StringPairArray fields;
    fields.set ("schemaVersion", "1");
    fields.set ("stepsPerBar", "16");
    fields.set ("id", "\"one-kick\"");
    fields.set ("title", juce::JSON::toString (title));
    for (auto k : {"genre", "author", "createdAt", "modifiedAt"})
        fields.set (k, "\"x\"");
    fields.set ("timeSignature", "[4,4]");
    fields.set ("bpm", "120");
    fields.set ("swing", "0");
    fields.set ("fillEvery", "4");
    fields.set ("patterns", "{\"groove\":" + lanes (false) + ",\"fill\":" + lanes (false) + "}");
    if (key.isNotEmpty())
        fields.set (key, value);
    juce::StringArray parts;
    for (const auto& k : fields.getAllKeys())
        parts.add ("\"" + k + "\": " + fields[k]);
    return "{" + parts.joinIntoString (",\n") + "}";
}

// The energy of the rendered drums in the last three quarters of a 2 s bar.
double drumEnergyAfterFirstBeat (RiffRecorder& looper, const juce::File& mix)
{
    if (!looper.writeMixToFile (mix, 120.0, 4, 4))
        return -1.0;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (mix));
    if (reader == nullptr)
        return -1.0;
    juce::AudioBuffer<float> audio (2, 96000);
    audio.clear();
    reader->read (&audio, 0, (int)juce::jmin ((juce::int64)96000, reader->lengthInSamples), 0, true, true);
    double energy = 0.0;
    for (int i = 36000; i < 96000; ++i)
        energy += audio.getSample (0, i) * audio.getSample (0, i);
    return energy;
}
} // namespace

TEST_F (JamWindowTest, FilesOfEveryReadableFormatAreAddedAndDroppedOntoPartsAtTheEngineRate)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        const char* name;
        double rate;
        bool lossy;
    };
    const Case cases[] = {{"take.wav", 48000.0, false},  {"take.aiff", 44100.0, false},
                          {"take.flac", 96000.0, false}, {"take.ogg", 44100.0, true},
                          {"take.mp3", 44100.0, true},   {"TAKE.WAV", 22050.0, false}};
    auto& w = open();
    w.setFormHasSectionB (true);
    Dialogs dialogs;
    dialogs.install (w);
    const auto folder = home().getChildFile ("takes");
    folder.createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeSine (folder.getChildFile (c.name), c.rate, 441.0);
        ASSERT_TRUE (file.existsAsFile());
        w.clearLoops();

        // "Add audio..." on A: the dialog starts in the loops folder or the music folder.
        dialogs.answers.push_back (file);
        w.chooseFileForPart (R::sectionA);
        EXPECT_EQ (dialogs.asked.back().title, "Add audio to the Verse");
        EXPECT_EQ (dialogs.asked.back().patterns, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
        EXPECT_EQ (w.getStatusText(), "Imported  " + file.getFileNameWithoutExtension() + "  \u2192  Verse");
        EXPECT_EQ (looper.getPlayMode(), R::onlyA);

        // Dropped on B, behind a file that is not audio: B takes it, and A then B play.
        const auto p = pointOn (w, 1);
        w.filesDropped ({folder.getChildFile ("notes.txt").getFullPathName(), file.getFullPathName()}, p.x,
                        p.y);
        EXPECT_TRUE (w.getStatusText().startsWith ("Imported  " + file.getFileNameWithoutExtension() +
                                                   "  \u2192  Chorus  ("))
            << w.getStatusText();
        EXPECT_EQ (looper.getPlayMode(), R::aThenB);
        EXPECT_TRUE (looper.unsavedMask.load() == 3) << "imported audio counts as not saved";

        for (auto section : {R::sectionA, R::sectionB})
        {
            const auto audio = partAudio (looper, section);
            // Half a second at the engine's 48 kHz, whatever the file's rate.
            EXPECT_NEAR (audio.samples, 24000, c.lossy ? 2400 : 2);
            if (c.lossy)
            {
                double sum = 0.0;
                for (int i = 2000; i < 20000; ++i)
                    sum += audio.left[(size_t)i] * audio.left[(size_t)i];
                EXPECT_NEAR (std::sqrt (sum / 18000.0), 0.5 / std::sqrt (2.0), 0.05);
                continue;
            }
            // The samples are the file's at 48 kHz; the resampler may delay them by a few samples.
            double best = 1.0;
            for (int lag = 0; lag <= 8; ++lag)
            {
                double worst = 0.0;
                for (int i = 100; i < 23000; ++i)
                    worst = juce::jmax (worst, std::abs (audio.left[(size_t)(i + lag)] -
                                                         0.5 * std::sin (twoPi * 441.0 * i / 48000.0)));
                best = juce::jmin (best, worst);
            }
            EXPECT_LT (best, 0.02);
        }
    }
}

TEST_F (JamWindowTest, DamagedOrForeignFilesAreRefusedAndThePartKeepsItsTake)
{
    TONVIK_REQUIRE_DISPLAY();
    namespace lying = tonvik::test::lying;
    const auto folder = home().getChildFile ("bad");
    folder.createDirectory();
    juce::MemoryBlock noise (20000);
    juce::Random random (7);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        {"song.m4a", readAll (writeSine (folder.getChildFile ("src.wav"), 48000.0, 441.0))},
        {"empty.wav", {}},
        {"noise.wav", noise},
        {"noise.mp3", noise},
        {"rate.wav", lying::wav (50'000'000, 2)},  // a rate past the readers' cap
        {"channels.wav", lying::wav (48000, 200)}, // more channels than any reader takes
        {"rate.aiff", lying::aiff (1.0e9, 4800)},
    };

    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    putTake (R::sectionA, 0.25, 0.3f);
    const auto before = partAudio (looper, R::sectionA);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk()
                                       : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        ASSERT_TRUE (file.existsAsFile());
        const auto statusBefore = w.getStatusText();
        const auto foreign = file.hasFileExtension ("m4a");
        dialogs.answers.push_back (file);
        w.chooseFileForPart (R::sectionA);
        EXPECT_EQ (w.getStatusText(), foreign ? statusBefore : "Import failed");
        EXPECT_EQ (w.importFileToSection (file, R::sectionA), false);
        const auto p = pointOn (w, 0);
        w.filesDropped ({file.getFullPathName()}, p.x, p.y);
        EXPECT_EQ (w.getStatusText(), foreign ? statusBefore : "Import failed");
        const auto after = partAudio (looper, R::sectionA);
        EXPECT_EQ (after.samples, before.samples);
        EXPECT_EQ (after.left, before.left);
    }

    // B cannot take audio while the song has one loop, and a drop beside the parts explains where.
    const auto file = folder.getChildFile ("src.wav");
    EXPECT_FALSE (w.importFileToSection (file, R::sectionB));
    w.filesDropped ({file.getFullPathName()}, 1, 1);
    EXPECT_EQ (w.getStatusText(), "Drop onto the Verse or the Chorus");
    w.setLoopMode (true);
    w.filesDropped ({file.getFullPathName()}, 1, 1);
    EXPECT_EQ (w.getStatusText(), "Drop onto loop A or B");
    EXPECT_FALSE (looper.hasSection (R::sectionB));
}

TEST_F (JamWindowTest, ABeatFileGoesIntoMyBeatsAndTheDrumMachinePlaysIt)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    const auto beatFile = home().getChildFile ("one-kick.tonvik.json");
    ASSERT_TRUE (beatFile.replaceWithText (beatJson ("One Kick")));
    const MyBeats store (UserProfileManager::currentDirectory());

    dialogs.answers.push_back (beatFile);
    w.chooseBeatForPart (R::sectionA);
    EXPECT_EQ (dialogs.asked.back().title, "Import beat to My Beats");
    EXPECT_EQ (dialogs.asked.back().patterns, "*.tonvik.json;*.json");
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Save to My Beats");
    // A second import while the question shows is ignored.
    dialogs.answers.push_back (beatFile);
    w.chooseBeatForPart (R::sectionB);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    answer (*question, 1);
    EXPECT_EQ (w.getStatusText(), "Saved to My Beats - choose it from a part's drum picker");
    ASSERT_EQ (store.list().size(), 1u);
    EXPECT_EQ (store.list()[0].title, "One Kick");

    // Importing it again asks for a new name; a name taken in other letter case is refused.
    dialogs.answers.push_back (beatFile);
    w.chooseBeatForPart (R::sectionA);
    auto* rename = openDialog();
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->getName(), "Rename imported beat");
    answer (*rename, 1, "one KICK");
    EXPECT_EQ (w.getStatusText(), "Choose a different, non-empty beat name (up to 160 characters).");
    rename = openDialog();
    ASSERT_NE (rename, nullptr);
    answer (*rename, 1, "Two Kick");
    EXPECT_EQ (store.list().size(), 2u);

    // Picked from My Beats for part A: the drums switch on with a sampled kit and play only the
    // beat's one kick, where the built-in groove plays on every beat.
    const auto mix = home().getChildFile ("drums.wav");
    looper.setDrumKit (0);
    looper.setDrumsEnabled (R::sectionA, true);
    const auto grooveEnergy = drumEnergyAfterFirstBeat (looper, mix);
    w.applyLibraryBeat (R::sectionA, store.list()[0], false);
    EXPECT_EQ (w.getStatusText(), "Using " + store.list()[0].title + " - save the Jam to keep its own copy");
    EXPECT_EQ (looper.getCustomBeatTitle (R::sectionA), store.list()[0].title);
    EXPECT_EQ (looper.getDrumKit(), 2);
    const auto beatEnergy = drumEnergyAfterFirstBeat (looper, mix);
    EXPECT_GT (grooveEnergy, 0.0);
    EXPECT_LT (beatEnergy, grooveEnergy * 0.2) << "groove " << grooveEnergy << " beat " << beatEnergy;

    // In 6/8 the beat is refused with the reason.
    transport.setTimeSignature (6, 8);
    w.applyLibraryBeat (R::sectionB, store.list()[0], false);
    EXPECT_EQ (w.getStatusText(), "Choose SONG mode and 4/4 before using this beat.");
    EXPECT_TRUE (looper.getCustomBeatTitle (R::sectionB).isEmpty());
}

TEST_F (JamWindowTest, HostileBeatFilesAreRefusedWithTheirReason)
{
    TONVIK_REQUIRE_DISPLAY();
    auto padded = [] (int bytes)
    {
        auto text = beatJson ("Padded");
        return text + juce::String::repeatedString (" ", bytes - (int)text.getNumBytesAsUTF8());
    };
    const auto invalid = BeatProject::invalidMessage();
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String status; // empty: accepted, the save question opens
    };
    const Case cases[] = {
        {"exactly 64 KB", padded (65536), {}},
        {"one byte more", padded (65537), "Beat file exceeds 64 KB."},
        {"deep JSON", juce::String::repeatedString ("[", 5000) + juce::String::repeatedString ("]", 5000),
         invalid},
        {"not JSON", "kick kick snare", invalid},
        {"tempo as text", beatJson ("Bad", "bpm", "\"fast\""), invalid},
        {"3/4", beatJson ("Bad", "timeSignature", "[3,4]"), invalid},
        {"pattern rows missing", beatJson ("Bad", "patterns", "{\"groove\":[[0]],\"fill\":[]}"), invalid},
        {"title too long", beatJson (juce::String::repeatedString ("t", 161)), invalid},
    };
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    const auto file = home().getChildFile ("beat.json");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        ASSERT_EQ (file.getSize(), (juce::int64)c.text.getNumBytesAsUTF8());
        dialogs.answers.push_back (file);
        w.chooseBeatForPart (R::sectionA);
        auto& modal = *juce::ModalComponentManager::getInstance();
        if (c.status.isEmpty())
        {
            auto* question = openDialog();
            ASSERT_NE (question, nullptr) << w.getStatusText();
            answer (*question, 0);
            continue;
        }
        EXPECT_EQ (w.getStatusText(), c.status);
        EXPECT_EQ (modal.getNumModalComponents(), 0);
    }
    EXPECT_TRUE (MyBeats (UserProfileManager::currentDirectory()).list().empty());
}

TEST_F (JamWindowTest, AddAudioOpensItsDialogInTheFolderTheLoopsTreeShows)
{
    TONVIK_REQUIRE_DISPLAY();
    UserProfileManager::ensureInitialised();
    RiffManager library;
    auto& w = open();
    w.attachLibrary (library);
    Dialogs dialogs;
    dialogs.install (w);
    const auto chosen = home().getChildFile ("My Loops");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (UserMediaPaths::root().createDirectory());

    struct Case
    {
        const char* what;
        juce::String saved;
        juce::File start;
    };
    const Case cases[] = {
        {"the chosen loop folder", chosen.getFullPathName(), chosen},
        {"no choice: the media root", {}, UserMediaPaths::root()},
        {"a chosen folder that is gone: the media root", home().getChildFile ("Gone").getFullPathName(),
         UserMediaPaths::root()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        JamUiPreferences::saveLoopFolder (c.saved);
        w.refreshSidebar();
        w.chooseFileForPart (R::sectionA);
        ASSERT_FALSE (dialogs.asked.empty());
        EXPECT_EQ (dialogs.asked.back().start, c.start);
        EXPECT_EQ (dialogs.asked.back().start, w.getSidebar()->loops.getLoopRoot());
    }
}
