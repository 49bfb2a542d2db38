#pragma once

// Audio files whose headers lie: a real short file written by the framework's writer, with the
// header's rate, channel count or length patched afterwards.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace tonvik::test::lying
{
// A tenth of a second of a quiet stereo sine at 48 kHz in the given format.
inline juce::MemoryBlock writeShort (juce::AudioFormat& format, int bits = 16)
{
    juce::MemoryBlock bytes;
    {
        juce::AudioBuffer<float> buffer (2, 4800);
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.25f * (float)std::sin (0.05 * i));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, bits, {}, 0));
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (buffer, 0, 4800))
            return {};
    }
    return bytes;
}

inline size_t find (const juce::MemoryBlock& bytes, const char* tag, size_t from = 0)
{
    const auto length = std::strlen (tag);
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = from; i + length <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, tag, length) == 0)
            return i;
    return std::string::npos;
}

inline void putLittle (juce::MemoryBlock& bytes, size_t at, uint64_t value, int count)
{
    for (int k = 0; k < count; ++k)
        bytes[at + (size_t)k] = (char)((value >> (8 * k)) & 0xff);
}

inline void putBig (juce::MemoryBlock& bytes, size_t at, uint64_t value, int count)
{
    for (int k = 0; k < count; ++k)
        bytes[at + (size_t)k] = (char)((value >> (8 * (count - 1 - k))) & 0xff);
}

// WAV: the "fmt " chunk's rate and channel count.
inline juce::MemoryBlock wav (uint32_t rate, uint16_t channels)
{
    juce::WavAudioFormat format;
    auto bytes = writeShort (format);
    const auto fmt = find (bytes, "fmt ");
    putLittle (bytes, fmt + 10, channels, 2);
    putLittle (bytes, fmt + 12, rate, 4);
    return bytes;
}

// WAV with a metadata chunk after the audio that claims far more bytes than follow.
inline juce::MemoryBlock wavWithChunk (const char* name, uint32_t claimed)
{
    juce::WavAudioFormat format;
    auto bytes = writeShort (format);
    const auto at = bytes.getSize();
    char chunk[16] = {};
    std::memcpy (chunk, name, 4);
    bytes.append (chunk, 16);
    putLittle (bytes, at + 4, claimed, 4);
    putLittle (bytes, 4, bytes.getSize() - 8, 4);
    return bytes;
}

// AIFF: the COMM chunk's frame count, bit depth and 80-bit rate.
inline juce::MemoryBlock aiff (double rate, uint32_t frames, uint16_t bits = 16)
{
    juce::AiffAudioFormat format;
    auto bytes = writeShort (format);
    const auto comm = find (bytes, "COMM");
    putBig (bytes, comm + 10, frames, 4);
    putBig (bytes, comm + 14, bits, 2);
    int exponent = 0;
    const auto mantissa = std::frexp (rate, &exponent); // rate = mantissa * 2^exponent, 0.5 <= m < 1
    putBig (bytes, comm + 16, (uint64_t)(16382 + exponent), 2);
    putBig (bytes, comm + 18, (uint64_t)std::ldexp (mantissa, 64), 8);
    return bytes;
}

// FLAC: STREAMINFO's 20-bit rate and 36-bit total sample count.
inline juce::MemoryBlock flac (uint32_t rate, uint64_t totalSamples)
{
    juce::FlacAudioFormat format;
    auto bytes = writeShort (format);
    const auto info = find (bytes, "fLaC") + 8; // past the marker and the block header
    auto* b = reinterpret_cast<unsigned char*> (bytes.getData()) + info;
    const auto channelsAndBits = ((b[12] & 0x0f) << 4) | (b[13] >> 4); // 3 + 5 bits, kept
    b[10] = (unsigned char)(rate >> 12);
    b[11] = (unsigned char)(rate >> 4);
    b[12] = (unsigned char)(((rate & 0x0f) << 4) | ((channelsAndBits >> 4) & 0x0f));
    b[13] = (unsigned char)(((channelsAndBits & 0x0f) << 4) | ((totalSamples >> 32) & 0x0f));
    for (int k = 0; k < 4; ++k)
        b[14 + k] = (unsigned char)(totalSamples >> (8 * (3 - k)));
    return bytes;
}

// Ogg Vorbis: the identification header's rate, with the page checksum made right again.
inline juce::MemoryBlock ogg (uint32_t rate)
{
    juce::OggVorbisAudioFormat format;
    auto bytes = writeShort (format, 16);
    const auto header = find (bytes, "\x01vorbis");
    putLittle (bytes, header + 12, rate, 4);

    // The first page holds only the identification header; its CRC covers the page with the
    // checksum field zeroed (polynomial 0x04c11db7, no reflection).
    auto* page = reinterpret_cast<unsigned char*> (bytes.getData());
    const size_t segments = page[26];
    size_t length = 27 + segments;
    for (size_t s = 0; s < segments; ++s)
        length += page[27 + s];
    putLittle (bytes, 22, 0, 4);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= (uint32_t)page[i] << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    putLittle (bytes, 22, crc, 4);
    return bytes;
}

} // namespace tonvik::test::lying
