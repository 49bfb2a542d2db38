/*
 * Checks the application's audio format list by writing real, mislabelled, lying and damaged files
 * and reading them back. The fixture's make() writes a sine as WAV and converts it with lame,
 * ffmpeg or sox, so these tools must be installed. Tests then go through readWithAppFormats() or
 * register the formats in a manager of their own and ask it for a reader. Several tests address a
 * format by its index, which relies on the order the first test pins down. Hostile headers must
 * give no reader, while damaged files may give none or one that yields plausible audio.
 */
#include "ToolFixtures.h"
#include "support/TestSupport.h"
#include "tools/AudioFileFormats.h"

#include "support/LyingAudioFiles.h"

#include <cmath>

using namespace tonvik::test;

namespace
{
// The phase is worked out from the index in double precision, so no error builds up over a long
// signal. The read test calls this with the same arguments as make() and gets the very samples
// that were encoded.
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
        // The length is part of the name, so all targets of one length share a source: the six
        // 48000-sample cases reuse source48000.wav, while a 4800-sample file gets its own.
        const auto source = folder().getChildFile ("source" + juce::String (numSamples) + ".wav");
        if (!source.existsAsFile())
        {
            const auto samples = sine (numSamples, 440.0, 48000.0);
            EXPECT_TRUE (writeWav16 (source, samples.data(), numSamples, 48000.0));
        }
        const auto target = folder().getChildFile (name);
        // The extension alone picks the tool. Whatever is not .wav, .mp3 or .m4a goes to sox,
        // which takes the output format from the target's name.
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
        // The method returns a value, so the fatal ASSERT macros cannot be used here. A failed
        // conversion is reported and the caller still gets the path.
        EXPECT_TRUE (made) << name;
        return target;
    }
};

TEST_F (AudioFileFormatsTest, RegistersTheSixFormatsInOrderWithWavAsDefault)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    ASSERT_EQ (formats.getNumKnownFormats(), 6);
    // The empty entry marks index 4, whose name is not pinned. That format is checked by what it
    // accepts instead: .m4a yes, .mp3 no.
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
        // A value of -1 skips the length check, as a negative tolerance skips the sample check.
        int expectedLength;
        float tolerance; // on the samples from 2000 on, against the source
    };
    // The lossless tolerance leaves room for 16-bit rounding, whose step is 1/32768 or about
    // 3.1e-5. The lossy formats get 0.05 for coding noise.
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
        // Samples are compared at equal indices, so a codec delay left in the read shows up as an
        // error. The sine moves by up to 0.5 * 2 pi * 440 / 48000 = 0.029 a sample, so a shift of
        // two samples gives about 0.058 and already breaks the lossy limit of 0.05.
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
        // The framework's own decoder serves as the untrimmed reference. The flag true makes it
        // delete the stream if no reader can be made.
        juce::MP3AudioFormat plain;
        std::unique_ptr<juce::AudioFormatReader> untrimmed (
            plain.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (untrimmed, nullptr);
        // One channel is enough, as the source is mono; the read calls below ask for the left
        // channel only.
        juce::AudioBuffer<float> raw (1, (int)untrimmed->lengthInSamples);
        untrimmed->read (&raw, 0, raw.getNumSamples(), 0, true, false);

        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        ASSERT_EQ (reader->lengthInSamples, untrimmed->lengthInSamples - 528);
        juce::AudioBuffer<float> trimmed (1, (int)reader->lengthInSamples);
        // The last index compared, 471, matches raw sample 471 + 528 = 999, so the comparison
        // stays inside the first 1000 decoded samples even for the shorter file.
        reader->read (&trimmed, 0, trimmed.getNumSamples(), 0, true, false);
        // FFmpeg's decoder gives the framework's samples, to rounding.
        for (const auto i : {0, 100, 471})
            EXPECT_NEAR (trimmed.getSample (0, i), raw.getSample (0, i + 528), 1.0e-5f) << i;
    }
}

TEST_F (AudioFileFormatsTest, SystemDecoderNeverReadsMp3)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    // Index 4 is the platform decoder's place in the registration order. It is asked directly,
    // because the manager could pass an MP3 to the MP3 format and hide a wrong answer here.
    auto* platform = formats.getKnownFormat (4);
    const auto mp3 = make ("b.mp3", 4800);

    // By extension, even when the file stream is handed over directly.
    std::unique_ptr<juce::AudioFormatReader> byExtension (
        platform->createReaderFor (new juce::FileInputStream (mp3), true));
    EXPECT_EQ (byExtension, nullptr);

    // By content, whatever the name says.
    const auto disguised = folder().getChildFile ("disguised.m4a");
    // The bytes stay those of the MP3 and only the name changes, so a check of the extension alone
    // would let this file through.
    ASSERT_TRUE (mp3.copyFileTo (disguised));
    std::unique_ptr<juce::AudioFormatReader> byContent (
        platform->createReaderFor (new juce::FileInputStream (disguised), true));
    EXPECT_EQ (byContent, nullptr);

    // The counterpart: a real M4A must open, and through this same format. Otherwise a decoder
    // that refuses everything would pass the two checks above.
    std::unique_ptr<juce::AudioFormatReader> m4a (formats.createReaderFor (make ("b.m4a", 4800)));
    ASSERT_NE (m4a, nullptr);
    EXPECT_EQ (m4a->getFormatName(), platform->getFormatName());
}

TEST_F (AudioFileFormatsTest, SystemDecoderReadsAnywhereInTheFile)
{
    // Reading backwards makes the decoder start again; the samples must match a forward read.
    const auto file = make ("c.m4a", 48000);
    // One forward read of the whole file is the reference. The partial reads must equal it
    // exactly, with no tolerance, since the same decoder produces both.
    const auto whole = readWithAppFormats (file);
    ASSERT_EQ (whole.getNumSamples(), 48000);
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> part (1, 1000);
    // The starts jump forward, back twice, the second time to the very beginning, and then close
    // to the end, where only 500 of the 1000 requested samples exist.
    for (const auto start : {30000, 5000, 0, 47500})
    {
        // Clearing removes the previous part, so samples left over from it cannot be taken for a
        // result.
        part.clear();
        reader->read (&part, 0, 1000, start, true, false);
        for (int i = 0; i < 1000 && start + i < 48000; ++i)
            ASSERT_EQ (part.getSample (0, i), whole.getSample (0, start + i)) << start + i;
        // 47500 + 500 = 48000 is the file's end, so the second half of this buffer must be
        // silence.
        if (start == 47500)
        {
            EXPECT_EQ (part.getMagnitude (0, 500, 500), 0.0f); // past the end
        }
    }
}

TEST_F (AudioFileFormatsTest, HeadersBeyondTheLimitsGiveNoReader)
{
    // Each file overstates one thing: the sample rate, the channel count, the size of a metadata
    // chunk, the bit depth or the length. The name says which, and its extension leads the manager
    // to the format under test.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"rate.wav", lying::wav (4000000000u, 2)},
        {"channels.wav", lying::wav (48000, 64)},
        {"bext.wav", lying::wavWithChunk ("bext", 0x40000000u)},
        {"cue.wav", lying::wavWithChunk ("cue ", 0xfffffff0u)},
        {"rate.aiff", lying::aiff (1.0e9, 4800)},
        {"length.aiff", lying::aiff (8000.0, 0xffffffffu)},
        {"bits.aiff", lying::aiff (48000.0, 4800, 56329)},
        {"rate.flac", lying::flac (655350, 1ull << 32)},
        {"length.flac", lying::flac (48000, 0xffffffffull)},
        {"rate.ogg", lying::ogg (2000000)},
    };
    juce::AudioFormatManager formats;
    // The whole registered list is used, so the limits must hold in whichever format takes the
    // file.
    registerAudioFileFormats (formats);
    folder().createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // No reader at all is the pass condition. If one is made, the message prints the rate,
        // channels and length it reports.
        EXPECT_EQ (reader, nullptr) << (reader != nullptr
                                            ? juce::String (reader->sampleRate) + " Hz, " +
                                                  juce::String (reader->numChannels) + " channels, " +
                                                  juce::String (reader->lengthInSamples) + " samples"
                                            : juce::String());
    }
}

// An MP3's VBR tag may claim any number of frames; the length comes from the frames themselves.
TEST_F (AudioFileFormatsTest, AnMp3TagClaimingFramesItHasNotIsNotBelieved)
{
    // The honest file is kept beside the altered copy, since its length is the expected result.
    const auto honest = make ("tagged.mp3", 4800);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (honest.loadFileAsData (bytes));
    // LAME marks the tag "Info" in constant bit rate files and "Xing" in variable ones, so both
    // are looked for.
    auto tag = lying::find (bytes, "Info");
    if (tag == std::string::npos)
        tag = lying::find (bytes, "Xing");
    ASSERT_NE (tag, std::string::npos);
    // Four flag bytes, big-endian, follow the four-letter tag, so tag + 7 is the lowest of them.
    // Its bit 0 says that a frame count comes next, at tag + 8.
    ASSERT_NE (bytes[tag + 7] & 1, 0) << "the tag holds a frame count";
    // Claims 2147483647 frames. Only these four bytes change, so the audio frames are still the
    // honest ones.
    lying::putBig (bytes, tag + 8, 0x7fffffffu, 4);
    const auto lying = folder().getChildFile ("lying.mp3");
    ASSERT_TRUE (lying.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> expected (formats.createReaderFor (honest));
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (lying));
    ASSERT_NE (expected, nullptr);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, expected->lengthInSamples);
    // Bounds the result independently of the honest file: 4800 samples plus the encoder's padding
    // stay far below 48000, while the claimed count would mean trillions.
    EXPECT_LT (reader->lengthInSamples, 48000);
}

// An ADTS stream whose channel count changes between frames: the resampler made for the first
// frame must not be used on the next.
TEST_F (AudioFileFormatsTest, AStreamThatChangesItsChannelLayoutIsReadSafely)
{
    folder().createDirectory();
    const auto stereo = folder().getChildFile ("stereo.aac"), mono = folder().getChildFile ("mono.aac");
    for (const auto& [file, channels] : {std::pair{stereo, "2"}, std::pair{mono, "1"}})
        ASSERT_TRUE (runTool ({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=0.2", "-ac", channels, "-c:a",
                               "aac", "-f", "adts", file.getFullPathName()}));
    // Each ADTS frame carries its own header, so files joined end to end still form one readable
    // stream.
    juce::MemoryBlock joined, part;
    // This order changes the layout both ways, from two channels to one and back to two.
    for (const auto& file : {stereo, mono, stereo})
    {
        ASSERT_TRUE (file.loadFileAsData (part));
        joined.append (part.getData(), part.getSize());
    }
    const auto file = folder().getChildFile ("changing.aac");
    ASSERT_TRUE (file.replaceWithData (joined.getData(), joined.getSize()));

    double rate = 0.0;
    const auto read = readWithAppFormats (file, &rate);
    // Each part holds 0.2 s, or 9600 samples, before padding. More than that shows that reading
    // went on after the first change of layout.
    ASSERT_GT (read.getNumSamples(), 9600);
    EXPECT_EQ (rate, 48000.0);
    // The first frame's two channels hold for the whole read. The check below looks at channel 1
    // from sample 12000 to 16799, inside the mono part.
    EXPECT_EQ (read.getNumChannels(), 2);
    EXPECT_GT (read.getMagnitude (1, 12000, 4800), 0.05f) << "the mono part is read into both channels";
}

// The framework's MP3 decoder reads past its buffers on damaged intensity-stereo frames, so MP3 is
// decoded by FFmpeg. The fixture is a real joint-stereo MP3 with intensity stereo switched on in
// every frame header, so each frame's side information is read under rules it was not written
// for (the framework's decoder then indexes past its 576-sample rows).
TEST_F (AudioFileFormatsTest, DamagedIntensityStereoMp3IsReadWithinItsBuffers)
{
    folder().createDirectory();
    // The channels carry different frequencies and levels, so the joint-stereo encoder has a real
    // difference between them to code.
    juce::AudioBuffer<float> source (2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        source.setSample (0, i, 0.5f * (float)std::sin (i * 0.05));
        source.setSample (1, i, 0.3f * (float)std::sin (i * 0.031));
    }
    const auto wav = folder().getChildFile ("stereo.wav"), mp3 = folder().getChildFile ("stereo.mp3");
    ASSERT_TRUE (writeWavFloat (wav, source, 48000.0));
    // A constant 128 kbit/s keeps the frame size predictable, which the header walk below depends
    // on.
    ASSERT_TRUE (runTool (
        {"lame", "--quiet", "-m", "j", "-b", "128", "--cbr", wav.getFullPathName(), mp3.getFullPathName()}));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp3.loadFileAsData (bytes));
    auto* b = static_cast<unsigned char*> (bytes.getData());
    int frames = 0;
    // The step is made in the body: a whole frame after a header, one byte otherwise. The
    // condition keeps the four header bytes inside the data.
    for (size_t i = 0; i + 4 <= bytes.getSize();)
    {
        // MPEG-1 Layer III at 48 kHz, 128 kbit/s: 384 bytes a frame, plus one when padded.
        if (b[i] == 0xff && (b[i + 1] & 0xfe) == 0xfa)
        {
            // The upper four bits become 0101: mode 01 is joint stereo, and extension 01 turns
            // intensity stereo on and mid/side off. The lower four bits keep their values.
            b[i + 3] = (unsigned char)((b[i + 3] & 0x0f) | 0x50);
            ++frames;
            // 1152 samples at 128 kbit/s and 48 kHz take 1152 / 8 * 128000 / 48000 = 384 bytes.
            // Bit 1 of the third header byte marks the extra padding byte.
            i += 384 + ((b[i + 2] >> 1) & 1);
        }
        else
            ++i;
    }
    // 48000 samples need at least 42 frames of 1152. A walk that lost its step and altered few
    // headers would make the test pass for nothing.
    ASSERT_GT (frames, 30);
    const auto damaged = folder().getChildFile ("intensity.mp3");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    // Index 5 is the MP3 format's place. It keeps the name "MP3 file", so only the type can tell
    // the two decoders apart.
    EXPECT_EQ (dynamic_cast<juce::MP3AudioFormat*> (formats.getKnownFormat (5)), nullptr)
        << "the framework's MP3 decoder is not used";
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (damaged));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "MP3 file");
    juce::AudioBuffer<float> read (2, 4096);
    // Each call asks for a full 4096 samples, so the last one may run past the end. It must
    // succeed as well, and the loop covers the whole length.
    for (juce::int64 start = 0; start < reader->lengthInSamples; start += 4096)
        ASSERT_TRUE (reader->read (&read, 0, 4096, start, true, true));
}

TEST_F (AudioFileFormatsTest, DamagedFilesGiveNoReaderOrAReadableOne)
{
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    juce::Random random (20261214);
    juce::MemoryBlock garbage (20000);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    struct Damage
    {
        juce::String source; // a good file to damage, or empty for garbage
        juce::String name;
        // Zero gives an empty file. A count above zero cuts inside the file: 30 bytes, for
        // instance, end before a plain 44-byte WAV header is complete.
        int keepBytes; // -1: all
    };
    // Four kinds of damage: empty files, random bytes under each extension, good files cut short,
    // and whole files under another format's extension.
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
        // Garbage is the starting content, and a named source replaces it. The cut below applies
        // to either.
        juce::MemoryBlock content = garbage;
        if (c.source.isNotEmpty())
        {
            ASSERT_TRUE (make (c.source, 24000).loadFileAsData (content));
        }
        // The smaller size wins, so a file shorter than keepBytes is left as it is and never grown
        // with undefined bytes.
        if (c.keepBytes >= 0)
            content.setSize ((size_t)juce::jmin ((int)content.getSize(), c.keepBytes));
        ASSERT_TRUE (target.replaceWithData (content.getData(), content.getSize()));

        double rate = 0.0;
        const auto read = readWithAppFormats (target, &rate);
        // No samples is a valid outcome. If there are some, the rate must be positive and the
        // length under 480000, a wide margin over the 24000 samples of the source.
        if (read.getNumSamples() > 0)
        {
            EXPECT_GT (rate, 0.0);
            EXPECT_LT (read.getNumSamples(), 10 * 48000);
        }
    }
}
} // namespace
