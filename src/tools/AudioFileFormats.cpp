#include "tools/AudioFileFormats.h"

#include "platform/FfmpegAudioFormat.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace
{
// The framework's WAV reader allocates a bext, smpl, inst or cue chunk at the size the file
// declares, before anything is checked, and FFmpeg's allocates a bext chunk's history the same
// way: a few bytes claiming a gigabyte would take a gigabyte. So every chunk but the audio (which a
// recording cut short by a crash may overstate) must fit in the file. RF64's data size comes from
// its ds64 chunk.
bool wavChunksFit (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char header[12];
    if (total < 12 || !stream.setPosition (0) || stream.read (header, 12) != 12 ||
        (std::memcmp (header, "RIFF", 4) != 0 && std::memcmp (header, "RF64", 4) != 0) ||
        std::memcmp (header + 8, "WAVE", 4) != 0)
        return stream.setPosition (0); // not a WAV file: the framework's reader refuses it
    juce::int64 position = 12, rf64DataSize = -1;
    while (position + 8 <= total && stream.setPosition (position))
    {
        char chunk[8];
        if (stream.read (chunk, 8) != 8)
            break;
        auto size = (juce::int64) (juce::uint32)juce::ByteOrder::littleEndianInt (chunk + 4);
        const auto isChunk = [&chunk] (const char* name) { return std::memcmp (chunk, name, 4) == 0; };
        if (isChunk ("ds64") && size >= 16)
        {
            char sizes[16];
            if (stream.read (sizes, 16) == 16)
                rf64DataSize = (juce::int64)juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        if (isChunk ("data") && size == 0xffffffff && rf64DataSize >= 0)
            size = rf64DataSize;
        if (!isChunk ("data") && size > total - position - 8)
            return false;
        position += 8 + size + (size & 1);
    }
    return stream.setPosition (0);
}

class CoreAudioFormatExceptMp3 : public FfmpegAudioFormat
{
public:
    bool canHandleFile (const juce::File& file) override
    {
        return !file.hasFileExtension ("mp3") && FfmpegAudioFormat::canHandleFile (file);
    }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream,
                                              bool deleteStreamIfOpeningFails) override
    {
        if (auto* fileStream = dynamic_cast<juce::FileInputStream*> (stream))
            if (fileStream->getFile().hasFileExtension ("mp3"))
            {
                if (deleteStreamIfOpeningFails)
                    delete stream;
                return nullptr;
            }
        return FfmpegAudioFormat::createReaderFor (stream, deleteStreamIfOpeningFails);
    }
};

// Every reader the application gets has a header within the caps: rate, channels and length.
template <typename Format> class Capped : public Format
{
public:
    using Format::Format;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream,
                                              bool deleteStreamIfOpeningFails) override
    {
        if constexpr (std::is_same_v<Format, juce::WavAudioFormat> ||
                      std::is_same_v<Format, CoreAudioFormatExceptMp3>)
            if (stream != nullptr && !wavChunksFit (*stream))
            {
                if (deleteStreamIfOpeningFails)
                    delete stream;
                return nullptr;
            }
        std::unique_ptr<juce::AudioFormatReader> reader (
            Format::createReaderFor (stream, deleteStreamIfOpeningFails));
        if (reader == nullptr || AudioFileLimits::isPlausible (*reader))
            return reader.release();
        if (!deleteStreamIfOpeningFails)
            reader->input = nullptr; // the caller keeps its stream
        return nullptr;
    }
};

// MP3 through FFmpeg's decoder, which gives the same samples as the framework's own MP3 reader
// did (whose intensity-stereo code reads past its buffers on damaged frames), less the decoder's
// delay: the first 528 samples of every MP3 are priming silence.
class DelayTrimmedMp3Format : public juce::AudioFormat
{
public:
    static constexpr juce::int64 decoderDelay = 528;

    DelayTrimmedMp3Format() : juce::AudioFormat ("MP3 file", ".mp3") {}

    juce::Array<int> getPossibleSampleRates() override
    {
        return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    }
    juce::Array<int> getPossibleBitDepths() override { return {16}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream,
                                              bool deleteStreamIfOpeningFails) override
    {
        auto* reader = decoder.createReaderFor (stream, deleteStreamIfOpeningFails);
        if (reader == nullptr || reader->lengthInSamples <= decoderDelay)
            return reader;
        return new juce::AudioSubsectionReader (reader, decoderDelay, reader->lengthInSamples - decoderDelay,
                                                true);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    Capped<FfmpegAudioFormat> decoder{FfmpegAudioFormat::Mp3::read};
};
} // namespace

bool AudioFileLimits::isPlausible (const juce::AudioFormatReader& reader)
{
    const auto rate = reader.sampleRate;
    return rate >= minSampleRate && rate <= maxSampleRate && reader.numChannels >= 1 &&
           reader.numChannels <= maxChannels && reader.bitsPerSample >= 1 &&
           reader.bitsPerSample <= maxBitsPerSample && reader.lengthInSamples >= 0 &&
           (double)reader.lengthInSamples <= maxSeconds * rate;
}

void registerAudioFileFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new Capped<juce::WavAudioFormat>(), true);
    manager.registerFormat (new Capped<juce::AiffAudioFormat>(), false);
    manager.registerFormat (new Capped<juce::FlacAudioFormat>(), false);
    manager.registerFormat (new Capped<juce::OggVorbisAudioFormat>(), false);
    manager.registerFormat (new Capped<CoreAudioFormatExceptMp3>(), false);
    manager.registerFormat (new DelayTrimmedMp3Format(), false);
}
