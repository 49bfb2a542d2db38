#include "ToolFixtures.h"
#include "support/TestSupport.h"
#include "tools/AudioFileFormats.h"

#include <cmath>

using namespace tonvik::test;

namespace
{
std::vector<float> sine (int numSamples, double frequency, double rate, float level = 0.5f)
{
    std::vector<float> samples ((size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t)i] =
            level * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    return samples;
}

class AudioFileFormatsTest : public TempHomeTest
{
protected:
    juce::File folder() const { return home().getChildFile ("fixtures"); }

    // A 440 Hz sine of the given length at 48 kHz, written by JUCE as 16-bit WAV and turned into
    // the other formats by the usual tools.
    juce::File make (const juce::String& name, int numSamples)
    {
        folder().createDirectory();
        const auto source = folder().getChildFile ("source" + juce::String (numSamples) + ".wav");
        if (!source.existsAsFile())
        {
            const auto samples = sine (numSamples, 440.0, 48000.0);
            EXPECT_TRUE (writeWav16 (source, samples.data(), numSamples, 48000.0));
        }
        const auto target = folder().getChildFile (name);
        const auto extension = target.getFileExtension();
        bool made = true;
        if (extension == ".wav")
            made = source.copyFileTo (target);
        else if (extension == ".mp3")
            made = runTool ({"lame", "--quiet", source.getFullPathName(), target.getFullPathName()});
        else if (extension == ".m4a")
            made = runTool ({"ffmpeg", "-loglevel", "error", "-y", "-i", source.getFullPathName(), "-c:a",
                             "aac", "-b:a", "192k", target.getFullPathName()});
        else
            made = runTool ({"sox", source.getFullPathName(), target.getFullPathName()});
        EXPECT_TRUE (made) << name;
        return target;
    }
};

TEST_F (AudioFileFormatsTest, RegistersTheSixFormatsInOrderWithWavAsDefault)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    ASSERT_EQ (formats.getNumKnownFormats(), 6);
    const juce::StringArray expected{"WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file", "", "MP3 file"};
    for (int i = 0; i < 6; ++i)
        if (expected[i].isNotEmpty())
        {
            EXPECT_EQ (formats.getKnownFormat (i)->getFormatName(), expected[i]);
        }
    EXPECT_EQ (formats.getDefaultFormat(), formats.getKnownFormat (0));
    EXPECT_TRUE (formats.getKnownFormat (4)->canHandleFile (juce::File ("/x/a.m4a")));
    EXPECT_FALSE (formats.getKnownFormat (4)->canHandleFile (juce::File ("/x/a.mp3")));
}

TEST_F (AudioFileFormatsTest, ReadsEachFormatWithItsLengthAndFirstSamples)
{
    struct Case
    {
        const char* name;
        int written;
        int expectedLength;
        float tolerance; // on the samples from 2000 on, against the source
    };
    const Case cases[] = {
        {"a.wav", 48000, 48000, 1.0e-4f},
        {"a.aiff", 48000, 48000, 1.0e-4f},
        {"a.flac", 48000, 48000, 1.0e-4f},
        {"a.ogg", 48000, 48000, 0.05f},
        {"a.m4a", 48000, 48000, 0.05f},
        {"a.mp3", 48000, -1, -1.0f}, // lame pads the end; only the start is checked below
    };
    const auto reference = sine (48000, 440.0, 48000.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double rate = 0.0;
        const auto read = readWithAppFormats (make (c.name, c.written), &rate);
        ASSERT_GT (read.getNumSamples(), 0);
        EXPECT_EQ (rate, 48000.0);
        if (c.expectedLength > 0)
        {
            EXPECT_EQ (read.getNumSamples(), c.expectedLength);
        }
        if (c.tolerance > 0.0f)
        {
            auto worst = 0.0f;
            for (int i = 2000; i < 3000; ++i)
                worst = juce::jmax (worst, std::abs (read.getSample (0, i) - reference[(size_t)i]));
            EXPECT_LT (worst, c.tolerance);
        }
    }
}

TEST_F (AudioFileFormatsTest, Mp3LosesItsDecoderDelay)
{
    // Every real MP3 frame holds more than the 528-sample delay, so each file is trimmed: the
    // read starts at the decoder's sample 528 and is that much shorter.
    for (const auto written : {1000, 4800})
    {
        SCOPED_TRACE (written);
        const auto file = make ("short" + juce::String (written) + ".mp3", written);
        juce::MP3AudioFormat plain;
        std::unique_ptr<juce::AudioFormatReader> untrimmed (
            plain.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (untrimmed, nullptr);
        juce::AudioBuffer<float> raw (1, (int)untrimmed->lengthInSamples);
        untrimmed->read (&raw, 0, raw.getNumSamples(), 0, true, false);

        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        ASSERT_EQ (reader->lengthInSamples, untrimmed->lengthInSamples - 528);
        juce::AudioBuffer<float> trimmed (1, (int)reader->lengthInSamples);
        reader->read (&trimmed, 0, trimmed.getNumSamples(), 0, true, false);
        for (const auto i : {0, 100, 471})
            EXPECT_EQ (trimmed.getSample (0, i), raw.getSample (0, i + 528)) << i;
    }
}

TEST_F (AudioFileFormatsTest, SystemDecoderNeverReadsMp3)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    auto* platform = formats.getKnownFormat (4);
    const auto mp3 = make ("b.mp3", 4800);

    // By extension, even when the file stream is handed over directly.
    std::unique_ptr<juce::AudioFormatReader> byExtension (
        platform->createReaderFor (new juce::FileInputStream (mp3), true));
    EXPECT_EQ (byExtension, nullptr);

    // By content, whatever the name says.
    const auto disguised = folder().getChildFile ("disguised.m4a");
    ASSERT_TRUE (mp3.copyFileTo (disguised));
    std::unique_ptr<juce::AudioFormatReader> byContent (
        platform->createReaderFor (new juce::FileInputStream (disguised), true));
    EXPECT_EQ (byContent, nullptr);

    std::unique_ptr<juce::AudioFormatReader> m4a (formats.createReaderFor (make ("b.m4a", 4800)));
    ASSERT_NE (m4a, nullptr);
    EXPECT_EQ (m4a->getFormatName(), platform->getFormatName());
}

TEST_F (AudioFileFormatsTest, SystemDecoderReadsAnywhereInTheFile)
{
    // Reading backwards makes the decoder start again; the samples must match a forward read.
    const auto file = make ("c.m4a", 48000);
    const auto whole = readWithAppFormats (file);
    ASSERT_EQ (whole.getNumSamples(), 48000);
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> part (1, 1000);
    for (const auto start : {30000, 5000, 0, 47500})
    {
        part.clear();
        reader->read (&part, 0, 1000, start, true, false);
        for (int i = 0; i < 1000 && start + i < 48000; ++i)
            ASSERT_EQ (part.getSample (0, i), whole.getSample (0, start + i)) << start + i;
        if (start == 47500)
        {
            EXPECT_EQ (part.getMagnitude (0, 500, 500), 0.0f); // past the end
        }
    }
}

TEST_F (AudioFileFormatsTest, DamagedFilesGiveNoReaderOrAReadableOne)
{
    juce::Random random (20261214);
    juce::MemoryBlock garbage (20000);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    struct Damage
    {
        juce::String source; // a good file to damage, or empty for garbage
        juce::String name;
        int keepBytes; // -1: all
    };
    const Damage cases[] = {
        {"", "empty.wav", 0},        {"", "empty.m4a", 0},        {"", "empty.mp3", 0},
        {"", "garbage.wav", -1},     {"", "garbage.aiff", -1},    {"", "garbage.flac", -1},
        {"", "garbage.ogg", -1},     {"", "garbage.m4a", -1},     {"", "garbage.mp3", -1},
        {"d.wav", "cut.wav", 30},    {"d.wav", "half.wav", 5000}, {"d.aiff", "cut.aiff", 40},
        {"d.flac", "cut.flac", 300}, {"d.ogg", "cut.ogg", 3000},  {"d.m4a", "cut.m4a", 600},
        {"d.m4a", "half.m4a", 6000}, {"d.mp3", "cut.mp3", 700},   {"d.wav", "wav.flac", -1},
        {"d.m4a", "m4a.ogg", -1},    {"d.flac", "flac.m4a", -1},  {"d.ogg", "ogg.wav", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = folder().getChildFile (c.name);
        folder().createDirectory();
        juce::MemoryBlock content = garbage;
        if (c.source.isNotEmpty())
        {
            ASSERT_TRUE (make (c.source, 24000).loadFileAsData (content));
        }
        if (c.keepBytes >= 0)
            content.setSize ((size_t)juce::jmin ((int)content.getSize(), c.keepBytes));
        ASSERT_TRUE (target.replaceWithData (content.getData(), content.getSize()));

        double rate = 0.0;
        const auto read = readWithAppFormats (target, &rate);
        if (read.getNumSamples() > 0)
        {
            EXPECT_GT (rate, 0.0);
            EXPECT_LT (read.getNumSamples(), 10 * 48000);
        }
    }
}
} // namespace
