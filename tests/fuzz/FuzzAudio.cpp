// Audio files through the readers the application uses: a reader is refused or reads within its
// buffers, whatever the header claims.
#include "FuzzTarget.h"

#include "tools/AudioFileFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
juce::AudioFormatManager& formats()
{
    // Built on the first call and shared by all later inputs. The comma expression gives the
    // registration a value to store, so it runs exactly once.
    static juce::AudioFormatManager manager;
    static const bool registered = [] { return registerAudioFileFormats (manager), true; }();
    juce::ignoreUnused (registered);
    return manager;
}

juce::MemoryBlock writeWith (juce::AudioFormat& format, int channels, int bits, double rate)
{
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> buffer (channels, 2400);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 2400; ++i)
            buffer.setSample (c, i, 0.3f * (float)std::sin (0.02 * i * (c + 1)));
    {
        // The inner scope destroys the writer before the bytes are returned, because closing it
        // completes the file. The writer owns the stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::MemoryOutputStream (bytes, false), rate, (unsigned int)channels, bits, {}, 0));
        // An empty block marks a failed write, and fuzzSeeds leaves it out.
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (buffer, 0, 2400))
            return {};
    }
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The stream reads the input in place without copying, so the reader must not outlive this
    // call.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats().createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    if (reader == nullptr)
        return 0;
    // Checked before the header's channel count sizes the buffer below.
    TONVIK_FUZZ_CHECK (AudioFileLimits::isPlausible (*reader));
    juce::AudioBuffer<float> block ((int)reader->numChannels, 4096);
    // Caps the work at 1,048,576 samples, or 256 blocks. With 5000 samples the second read starts
    // at 4096 and asks past the end, which the reader must handle.
    const auto end = juce::jmin (reader->lengthInSamples, (juce::int64)1 << 20);
    for (juce::int64 start = 0; start < end; start += 4096)
        if (!reader->read (&block, 0, 4096, start, true, true))
            break;
    return 0;
}

std::vector<juce::MemoryBlock> fuzzSeeds()
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    std::vector<juce::MemoryBlock> seeds;
    // Varies format, channels, depth and rate so that mutation starts from well-formed headers.
    for (const auto& bytes : {writeWith (wav, 2, 16, 48000.0), writeWith (wav, 1, 32, 44100.0),
                              writeWith (aiff, 2, 24, 48000.0), writeWith (flac, 2, 16, 48000.0),
                              writeWith (flac, 1, 24, 96000.0), writeWith (ogg, 2, 16, 44100.0)})
        if (!bytes.isEmpty())
            seeds.push_back (bytes);
    return seeds;
}
