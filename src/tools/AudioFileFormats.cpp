#include "tools/AudioFileFormats.h"

#include "platform/FfmpegAudioFormat.h"

namespace
{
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

// The MP3 decoder's delay: the first 528 samples of every MP3 are priming silence.
class DelayTrimmedMp3Format : public juce::MP3AudioFormat
{
public:
    static constexpr juce::int64 decoderDelay = 528;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream,
                                              bool deleteStreamIfOpeningFails) override
    {
        auto* reader = juce::MP3AudioFormat::createReaderFor (stream, deleteStreamIfOpeningFails);
        if (reader == nullptr || reader->lengthInSamples <= decoderDelay)
            return reader;
        return new juce::AudioSubsectionReader (reader, decoderDelay, reader->lengthInSamples - decoderDelay,
                                                true);
    }
};
} // namespace

void registerAudioFileFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new CoreAudioFormatExceptMp3(), false);
    manager.registerFormat (new DelayTrimmedMp3Format(), false);
}
