/*
 * Makes and measures audio fixtures for the tool tests. Both WAV writers go through one helper
 * that replaces the target file, while reading uses the application's own format registration, so
 * a test sees what the application would decode. Failures come back as false or an empty buffer.
 */
#include "ToolFixtures.h"

#include "tools/AudioFileFormats.h"

namespace tonvik::test
{
bool runTool (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess process;
    if (!process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // Draining the output before waiting keeps a talkative tool from blocking on a full pipe; the
    // 60 seconds count from the end of its output.
    auto text = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish (60000))
    {
        process.kill();
        return false;
    }
    // Set even when the exit code is nonzero, so a caller can show the tool's error text.
    if (output != nullptr)
        *output = text;
    return process.getExitCode() == 0;
}

namespace
{
bool writeWav (const juce::File& file, const float* const* channels, int numChannels, int numSamples,
               double sampleRate, int bits)
{
    // FileOutputStream appends to an existing file, so old contents must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int)numChannels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer now owns the stream; on the null return above, the unique_ptr still frees it.
    stream.release();
    return writer->writeFromFloatArrays (channels, numChannels, numSamples);
}
} // namespace

bool writeWav16 (const juce::File& file, const float* samples, int numSamples, double sampleRate)
{
    return writeWav (file, &samples, 1, numSamples, sampleRate, 16);
}

bool writeWavFloat (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    return writeWav (file, buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                     sampleRate, 32);
}

juce::AudioBuffer<float> readWithAppFormats (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    // A damaged header may claim any length; no fixture is longer than a minute.
    const auto length =
        (int)juce::jlimit ((juce::int64)0, (juce::int64) (60 * 192000), reader->lengthInSamples);
    // The length cap is 11,520,000 samples, which fits an int and is four minutes at 48 kHz.
    juce::AudioBuffer<float> buffer ((int)juce::jmin (8u, reader->numChannels), length);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
} // namespace tonvik::test
