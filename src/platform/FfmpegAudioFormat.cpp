/*
 * Reads audio files for JUCE by decoding them with FFmpeg libraries that are loaded while the
 * program runs. createReaderFor gets the function table, opens a reader on the caller's stream and
 * hands it over once its format and length are known. FFmpeg pulls bytes from that stream through
 * two callbacks, and each decoded frame is converted to planar float and held as one pending
 * block. Reads copy from that block and decode forward as needed. Going back before it reopens the
 * file from the top, so the reader depends on the stream being seekable to 0.
 */
#include "platform/FfmpegAudioFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>
#include <memory>
#include <vector>

namespace
{
// FFmpeg's libraries are opened when the first file is read: linked in, they and the codec
// libraries they pull in (a hundred or so) would be loaded and relocated at every launch.
#define TONVIK_FFMPEG_FUNCTIONS(X)                                                                           \
    X (av_channel_layout_compare)                                                                            \
    X (av_channel_layout_copy)                                                                               \
    X (av_channel_layout_uninit)                                                                             \
    X (av_dict_free)                                                                                         \
    X (av_dict_set)                                                                                          \
    X (av_find_best_stream)                                                                                  \
    X (av_frame_alloc)                                                                                       \
    X (av_frame_free)                                                                                        \
    X (av_frame_unref)                                                                                       \
    X (av_free)                                                                                              \
    X (av_freep)                                                                                             \
    X (av_log_set_level)                                                                                     \
    X (av_malloc)                                                                                            \
    X (av_packet_alloc)                                                                                      \
    X (av_packet_free)                                                                                       \
    X (av_packet_unref)                                                                                      \
    X (av_read_frame)                                                                                        \
    X (av_rescale_q)                                                                                         \
    X (avcodec_alloc_context3)                                                                               \
    X (avcodec_free_context)                                                                                 \
    X (avcodec_open2)                                                                                        \
    X (avcodec_parameters_to_context)                                                                        \
    X (avcodec_receive_frame)                                                                                \
    X (avcodec_send_packet)                                                                                  \
    X (avformat_alloc_context)                                                                               \
    X (avformat_close_input)                                                                                 \
    X (avformat_find_stream_info)                                                                            \
    X (avformat_open_input)                                                                                  \
    X (avio_alloc_context)                                                                                   \
    X (avio_context_free)                                                                                    \
    X (swr_alloc_set_opts2)                                                                                  \
    X (swr_convert)                                                                                          \
    X (swr_free)                                                                                             \
    X (swr_init)

// One pointer for each function in the list above. The types come from FFmpeg's own headers, so a
// call with the wrong arguments fails to compile. A new function has to be added to the list
// before the reader can call it through ff.
struct Ffmpeg
{
#define TONVIK_FFMPEG_POINTER(name) decltype (&::name) name = nullptr;
    TONVIK_FFMPEG_FUNCTIONS (TONVIK_FFMPEG_POINTER)
#undef TONVIK_FFMPEG_POINTER
};

// The functions, or null when a library or one of its functions is missing.
const Ffmpeg* ffmpeg()
{
    // Runs once, on the first call, and C++ makes other threads wait for it. A failure is
    // remembered as well: after one missing library, later calls return null without trying again.
    static const auto loaded = []() -> std::unique_ptr<Ffmpeg>
    {
        std::vector<void*> libraries;
        // The names carry the major versions of the headers used for the build, because the code
        // below reads fields of FFmpeg's structs directly and their layout may change between
        // major versions. libavutil comes first since the other three depend on it.
        for (const auto* name : {"libavutil.so." AV_STRINGIFY (LIBAVUTIL_VERSION_MAJOR),
                                 "libswresample.so." AV_STRINGIFY (LIBSWRESAMPLE_VERSION_MAJOR),
                                 "libavcodec.so." AV_STRINGIFY (LIBAVCODEC_VERSION_MAJOR),
                                 "libavformat.so." AV_STRINGIFY (LIBAVFORMAT_VERSION_MAJOR)})
            if (auto* library = dlopen (name, RTLD_NOW | RTLD_LOCAL))
                libraries.push_back (library);
            else
                return nullptr;
        auto functions = std::make_unique<Ffmpeg>();
        auto find = [&libraries] (const char* symbol) -> void*
        {
            for (auto* library : libraries)
                if (auto* address = dlsym (library, symbol))
                    return address;
            return nullptr;
        };
// One missing function makes the whole load fail, so code that holds the table can call any
// pointer in it without testing it.
#define TONVIK_FFMPEG_FIND(name)                                                                             \
    functions->name = reinterpret_cast<decltype (&::name)> (find (#name));                                   \
    if (functions->name == nullptr)                                                                          \
        return nullptr;
        TONVIK_FFMPEG_FUNCTIONS (TONVIK_FFMPEG_FIND)
#undef TONVIK_FFMPEG_FIND
        // The libraries stay loaded for the process's life.
        functions->av_log_set_level (AV_LOG_QUIET);
        return functions;
    }();
    return loaded.get();
}

// Containers and raw streams that carry audio; anything else (images, playlists, subtitles) is
// never probed, so a dropped file cannot make the demuxer open other files or URLs.
constexpr const char* audioDemuxers =
    "mov,mp4,m4a,3gp,3g2,mj2,aac,caf,asf,matroska,webm,ogg,ac3,eac3,amr,wv,ape,tta,mpc,mpc8,"
    "w64,au,dts,truehd,mlp,flac,wav,aiff";
constexpr const char* mp3Demuxers = "mp3";

constexpr int ioBufferSize = 32768;
// Streams outside 1 to 8 channels are refused at opening, and a later frame outside that range
// gets no resampler, which ends the stream.
constexpr int maximumChannels = 8;

// FFmpeg's read callback. It must not report 0 bytes as success, so an empty read becomes end of
// file; a failed read of the JUCE stream looks the same to the demuxer.
int readPacket (void* opaque, uint8_t* buffer, int size)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    const auto got = stream->read (buffer, size);
    return got > 0 ? got : AVERROR_EOF;
}

// FFmpeg's seek callback: returns the new position, or -1 on failure. AVSEEK_SIZE asks for the
// length without moving. AVSEEK_FORCE is a flag added to whence, so it is masked off before the
// comparisons. With SEEK_END and offset -128, a stream of 1000 bytes goes to 872; an unknown
// length makes that request fail.
int64_t seekStream (void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return stream->getTotalLength();
    auto target = (juce::int64)offset;
    if (whence == SEEK_CUR)
        target += stream->getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = stream->getTotalLength();
        if (total < 0)
            return -1;
        target += total;
    }
    if (target < 0 || !stream->setPosition (target))
        return -1;
    return stream->getPosition();
}

// A JUCE reader over one audio stream of the file. Construction does no work that can fail: open()
// has to succeed before samples are read. The base class owns the input stream and deletes it with
// the reader, while close() releases what FFmpeg allocated.
class FfmpegReader : public juce::AudioFormatReader
{
public:
    FfmpegReader (const Ffmpeg& functions, juce::InputStream* stream, const juce::String& name,
                  bool mp3Allowed)
        : AudioFormatReader (stream, name), ff (functions), readsMp3 (mp3Allowed)
    {
    }

    ~FfmpegReader() override { close(); }

    bool open()
    {
        if (!openDecoder())
            return false;
        // The announced rate and channel count are set before the length, because countMp3Samples
        // scales by sampleRate and then calls rewind(), which compares the reopened file with
        // both.
        sampleRate = decoder->sample_rate;
        numChannels = (unsigned int)decoder->ch_layout.nb_channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = readsMp3 ? countMp3Samples() : durationInSamples (container->streams[streamIndex]);
        return lengthInSamples > 0;
    }

    // Works on a half-opened reader and can be called again, since FFmpeg's free functions accept
    // null and reset the pointer they are given. The container goes before io, which it still
    // refers to. The buffer is freed through io->buffer because FFmpeg may have replaced the one
    // passed in at opening.
    void close()
    {
        ff.swr_free (&resampler);
        ff.av_channel_layout_uninit (&inputLayout);
        ff.av_channel_layout_uninit (&outputLayout);
        ff.av_frame_free (&frame);
        ff.av_packet_free (&packet);
        ff.avcodec_free_context (&decoder);
        if (container != nullptr)
            ff.avformat_close_input (&container);
        if (io != nullptr)
        {
            ff.av_freep (&io->buffer);
            ff.avio_context_free (&io);
        }
    }

    // Builds the chain from stream to resampler, for open() and again for each rewind(). After a
    // failure it can leave some parts allocated; close() releases them.
    bool openDecoder()
    {
        auto* ioBuffer = static_cast<unsigned char*> (ff.av_malloc (ioBufferSize));
        if (ioBuffer == nullptr)
            return false;
        // The context takes over the buffer when this succeeds, and on failure the buffer is still
        // ours to free. Without a known length no seek callback is given, so FFmpeg treats the
        // input as a forward stream.
        io = ff.avio_alloc_context (ioBuffer, ioBufferSize, 0, input, readPacket, nullptr,
                                    input->getTotalLength() >= 0 ? seekStream : nullptr);
        if (io == nullptr)
        {
            ff.av_free (ioBuffer);
            return false;
        }
        container = ff.avformat_alloc_context();
        if (container == nullptr)
            return false;
        container->pb = io;
        // Marks io as the caller's, so closing the container leaves it for close() to free.
        container->flags |= AVFMT_FLAG_CUSTOM_IO;

        AVDictionary* options = nullptr;
        ff.av_dict_set (&options, "format_whitelist", readsMp3 ? mp3Demuxers : audioDemuxers, 0);
        ff.av_dict_set (&options, "protocol_whitelist", "none", 0);
        // No file name is passed: the bytes come from io. FFmpeg removes the options it used from
        // the dictionary, and what remains is freed whether or not the open worked.
        const auto opened = ff.avformat_open_input (&container, nullptr, nullptr, &options);
        ff.av_dict_free (&options);
        if (opened < 0)
        {
            container = nullptr; // freed by the failed open
            return false;
        }
        if ((!readsMp3 && juce::String (container->iformat->name).contains ("mp3")) ||
            ff.avformat_find_stream_info (container, nullptr) < 0)
            return false;

        const AVCodec* codec = nullptr;
        // The two -1 values mean no preferred stream and no related one. A negative result covers
        // both a file without audio and one whose codec has no decoder here. The codec test below
        // also refuses MP3 inside another container, such as MP4, unless this reader was made for
        // MP3.
        streamIndex = ff.av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || codec == nullptr || (!readsMp3 && codec->id == AV_CODEC_ID_MP3))
            return false;
        auto* stream = container->streams[streamIndex];
        decoder = ff.avcodec_alloc_context3 (codec);
        // MP3 comes out whole, its encoder and decoder delay included, as the framework's own MP3
        // reader gave it: the format above trims the decoder delay itself.
        if (decoder != nullptr && readsMp3)
            decoder->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
        if (decoder == nullptr || ff.avcodec_parameters_to_context (decoder, stream->codecpar) < 0 ||
            ff.avcodec_open2 (decoder, codec, nullptr) < 0)
            return false;

        const auto channels = decoder->ch_layout.nb_channels;
        if (decoder->sample_rate <= 0 || channels < 1 || channels > maximumChannels)
            return false;

        // Lets the demuxer drop video, cover art and further audio tracks early. The packet loops
        // still compare the stream index, so they don't rely on it.
        for (unsigned int i = 0; i < container->nb_streams; ++i)
            if ((int)i != streamIndex)
                container->streams[i]->discard = AVDISCARD_ALL;

        frame = ff.av_frame_alloc();
        packet = ff.av_packet_alloc();
        // The resampler comes last because it takes its layout and sample format from the opened
        // decoder.
        return frame != nullptr && packet != nullptr && makeResampler();
    }

    // Fills the request from the pending block, decoding until it is met. With samples 1024 to
    // 2047 pending, a read of 1000 from 1500 copies 548 at offset 476, then takes the other 452
    // from the next frame. A position ahead of the block is reached by decoding and passing over
    // what lies between.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Takes numSamples by reference and lowers it to what the announced length leaves. A start
        // beyond the end makes it negative: length 1000 and start 1200 give -200. The loop and
        // clear() therefore test for more than zero.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        // Samples before the file's start are silence: 256 samples from -100 become 100 zeros,
        // then 156 samples from position 0.
        if (startSampleInFile < 0)
        {
            const auto silence = (int)juce::jmin ((juce::int64)numSamples, -startSampleInFile);
            clear (destChannels, numDestChannels, startOffsetInDestBuffer, silence);
            startOffsetInDestBuffer += silence;
            startSampleInFile += silence;
            numSamples -= silence;
        }

        while (numSamples > 0)
        {
            // The decoder runs forward, so an earlier position costs a decode from the top. If the
            // file can't be reopened, the rest of the request is left to the final clear.
            if (startSampleInFile < pendingStart && !rewind())
                break;
            const auto pendingEnd = pendingStart + pending.getNumSamples();
            if (startSampleInFile < pendingEnd)
            {
                const auto offset = (int)(startSampleInFile - pendingStart);
                const auto count = (int)juce::jmin ((juce::int64)numSamples, pendingEnd - startSampleInFile);
                for (int c = 0; c < numDestChannels; ++c)
                    if (destChannels[c] != nullptr)
                    {
                        // JUCE passes int pointers for float data too; usesFloatingPointData tells
                        // it that floats are stored there. Destination channels the file doesn't
                        // have are cleared.
                        auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
                        if (c < (int)numChannels)
                            juce::FloatVectorOperations::copy (dest, pending.getReadPointer (c, offset),
                                                               count);
                        else
                            juce::FloatVectorOperations::clear (dest, count);
                    }
                startOffsetInDestBuffer += count;
                startSampleInFile += count;
                numSamples -= count;
            }
            else if (!decodeNext())
                break;
        }
        // A stream that ends before its announced length reads as silence.
        clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
        return true;
    }

private:
    const Ffmpeg& ff;
    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // What the resampler produces, fixed by makeResampler, and what it currently accepts.
    // resamplerFits compares each frame with the second pair, where an inputFormat of -1 means no
    // resampler is set up.
    AVChannelLayout outputLayout{};
    AVChannelLayout inputLayout{};
    int inputFormat = -1;
    int outputRate = 0;
    int streamIndex = -1;
    bool readsMp3 = false;
    // Set when no further frame can be had; decodeNext then returns false until rewind() clears
    // it.
    bool drained = false;
    // Set once the packets have run out and the decoder has been told to give up the frames it
    // still holds.
    bool flushing = false;
    // The latest converted frame, covering the file's samples from pendingStart up to pendingStart
    // plus its length. Its size is the number of valid samples, so resizing it changes the
    // reader's position.
    juce::AudioBuffer<float> pending;
    juce::int64 pendingStart = 0;

    static void clear (int* const* destChannels, int numDestChannels, int offset, int count)
    {
        if (count > 0)
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + offset,
                                                        count);
    }

    // Prefers the stream's own duration and falls back to the container's, counted in
    // microseconds: 2500000 at 48000 Hz gives 120000 samples. An unknown duration is negative in
    // FFmpeg, so the tests for more than zero pass over it. 0 makes open() refuse the file.
    juce::int64 durationInSamples (const AVStream* stream) const
    {
        const AVRational perSample{1, (int)sampleRate};
        if (stream->duration > 0)
            return ff.av_rescale_q (stream->duration, stream->time_base, perSample);
        if (container->duration > 0)
            return ff.av_rescale_q (container->duration, AVRational{1, AV_TIME_BASE}, perSample);
        return 0;
    }

    // An MP3 header's duration is an estimate (or a claim of its VBR tag); the frames say how
    // long the file is. Counted without decoding, then the reader starts again from the top.
    juce::int64 countMp3Samples()
    {
        const auto* stream = container->streams[streamIndex];
        juce::int64 total = 0;
        while (ff.av_read_frame (container, packet) >= 0)
        {
            // Packet durations are in the stream's time base: at 1/14112000, a duration of 368640
            // is 1152 samples at 44100 Hz. A packet without a duration counts as one codec frame.
            if (packet->stream_index == streamIndex)
                total += packet->duration > 0 ? ff.av_rescale_q (packet->duration, stream->time_base,
                                                                 AVRational{1, (int)sampleRate})
                                              : (juce::int64)juce::jmax (0, stream->codecpar->frame_size);
            ff.av_packet_unref (packet);
        }
        // Counting has used up the packets, so the file must be opened again before it can be
        // decoded. If that fails, the length of 0 makes open() fail too. The stream pointer above
        // is stale from here on, as rewind() frees its container.
        return rewind() ? total : 0;
    }

    // Every frame comes out in the layout and rate the reader announced: a stream may change its
    // channel layout or sample format between frames (ADTS AAC does), and a resampler set up for
    // the first frame would then read channels the frame does not have.
    bool makeResampler()
    {
        ff.av_channel_layout_uninit (&outputLayout);
        outputRate = decoder->sample_rate;
        if (ff.av_channel_layout_copy (&outputLayout, &decoder->ch_layout) < 0)
            return false;
        return makeResamplerFor (decoder->ch_layout, decoder->sample_fmt);
    }

    // Sets up conversion from the given layout and sample format to planar float, the form an
    // AudioBuffer holds, in the announced layout. A mono frame in a stereo file is thus spread
    // over both channels. The rate is the same on both sides, so no resampling takes place. On
    // failure resampler is null and inputFormat -1, so resamplerFits won't take it for a match.
    bool makeResamplerFor (AVChannelLayout& layout, int format)
    {
        ff.swr_free (&resampler);
        ff.av_channel_layout_uninit (&inputLayout);
        inputFormat = -1;
        if (layout.nb_channels < 1 || layout.nb_channels > maximumChannels ||
            ff.swr_alloc_set_opts2 (&resampler, &outputLayout, AV_SAMPLE_FMT_FLTP, outputRate, &layout,
                                    (AVSampleFormat)format, outputRate, 0, nullptr) < 0 ||
            ff.swr_init (resampler) < 0 || ff.av_channel_layout_copy (&inputLayout, &layout) < 0)
        {
            ff.swr_free (&resampler);
            return false;
        }
        inputFormat = format;
        return true;
    }

    // A frame at another rate ends the stream (the rest reads as silence); another layout or
    // sample format gets a resampler of its own.
    bool resamplerFits (AVFrame& decoded)
    {
        if (decoded.sample_rate != outputRate)
            return false;
        if (resampler != nullptr && decoded.format == inputFormat &&
            ff.av_channel_layout_compare (&decoded.ch_layout, &inputLayout) == 0)
            return true;
        return makeResamplerFor (decoded.ch_layout, decoded.format);
    }

    // Decoding starts again from the file's start: after a seek, codecs with overlapping frames
    // would give different first samples than a fresh read.
    bool rewind()
    {
        // The old chain is closed before the stream moves, and the stream must stand at 0 before
        // openDecoder probes it. The file is refused if its rate or channel count no longer
        // matches what was announced, because callers have sized their buffers by those.
        close();
        drained = flushing = false;
        pending.setSize ((int)numChannels, 0);
        pendingStart = 0;
        return input->setPosition (0) && openDecoder() && decoder->sample_rate == (int)sampleRate &&
               decoder->ch_layout.nb_channels == (int)numChannels;
    }

    // Decodes the next frame into the pending block, which then follows the previous one.
    bool decodeNext()
    {
        // Each round first asks the decoder for a frame and feeds it a packet when it has none
        // ready: one packet may yield several frames, or none until more have gone in.
        while (!drained && decoder != nullptr)
        {
            const auto received = ff.avcodec_receive_frame (decoder, frame);
            if (received == 0)
            {
                if (!resamplerFits (*frame))
                {
                    ff.av_frame_unref (frame);
                    drained = true;
                    break;
                }
                // Taken before the resize below, which changes the length it is worked out from.
                // After a block at 0 with 1024 samples, the next one starts at 1024.
                const auto nextStart = pendingStart + pending.getNumSamples();
                const auto count = frame->nb_samples;
                pending.setSize ((int)numChannels, juce::jmax (0, count), false, false, true);
                // Equal rates mean that count samples in need room for no more than count out. A
                // negative result is an error and is treated as no samples, so the position
                // doesn't advance and the next frame is tried.
                const auto converted =
                    count > 0 ? ff.swr_convert (resampler, (uint8_t**)pending.getArrayOfWritePointers(),
                                                count, (const uint8_t**)frame->extended_data, count)
                              : 0;
                ff.av_frame_unref (frame);
                pendingStart = nextStart;
                // Trims the block to what was converted and keeps its contents, unlike the resize
                // above, which may discard them.
                pending.setSize ((int)numChannels, juce::jmax (0, converted), true, false, true);
                if (converted > 0)
                    return true;
                continue;
            }
            if (received == AVERROR_EOF)
            {
                drained = true;
                break;
            }
            if (received != AVERROR (EAGAIN))
            {
                drained = true;
                break;
            }
            // The decoder asks for input although none is left. Without this stop, the failed read
            // and the empty packet below could repeat for ever.
            if (flushing)
            {
                drained = true;
                break;
            }
            // A read error ends the input just as the end of the file does. The null packet
            // switches the decoder to draining, so frames it was holding back still come out.
            if (ff.av_read_frame (container, packet) < 0)
            {
                flushing = true;
                ff.avcodec_send_packet (decoder, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                ff.avcodec_send_packet (decoder, packet); // a damaged packet is skipped
            ff.av_packet_unref (packet);
        }
        return false;
    }
};
} // namespace

// The two variants share the reader but divide the files by content. Both list .mp3: the general
// one can take a file of that name holding another format, and openDecoder refuses real MP3 data
// there.
FfmpegAudioFormat::FfmpegAudioFormat (Mp3 mp3Files)
    : juce::AudioFormat (mp3Files == Mp3::read ? "MP3 file" : "FFmpeg supported file",
                         mp3Files == Mp3::read
                             ? juce::StringArray{".mp3"}
                             : juce::StringArray{".m4a",  ".aac", ".mp4", ".m4b",  ".3gp", ".caf",
                                                 ".alac", ".wma", ".asf", ".opus", ".mka", ".webm",
                                                 ".ac3",  ".amr", ".wv",  ".ape",  ".tta", ".mpc",
                                                 ".w64",  ".au",  ".snd", ".mp3"}),
      mp3 (mp3Files)
{
}

FfmpegAudioFormat::~FfmpegAudioFormat() = default;

// These rates and the depths below don't limit reading. openDecoder accepts any positive rate,
// such as 24000 Hz, and the reader announces 32-bit float whatever the file holds.
juce::Array<int> FfmpegAudioFormat::getPossibleSampleRates()
{
    return {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}

juce::Array<int> FfmpegAudioFormat::getPossibleBitDepths()
{
    return {16, 24, 32};
}

// On success the reader owns the stream. On failure the stream is deleted or left to the caller,
// as deleteStreamIfOpeningFails says. A stream handed back stands wherever probing left it, so the
// caller has to seek before trying another format.
juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    const auto* functions = ffmpeg();
    if (sourceStream == nullptr || functions == nullptr)
    {
        if (sourceStream != nullptr && deleteStreamIfOpeningFails)
            delete sourceStream;
        return nullptr;
    }
    auto reader =
        std::make_unique<FfmpegReader> (*functions, sourceStream, getFormatName(), mp3 == Mp3::read);
    if (reader->open())
        return reader.release();
    // The reader's base class would delete the stream when reader goes out of scope; clearing the
    // pointer leaves it to the caller.
    if (!deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
