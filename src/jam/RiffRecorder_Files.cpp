/*
 * Moves section audio between the recorder, WAV files and plain buffers, renders both sections
 * into one mix, and reduces audio and positions to peaks and playhead fractions. Saving copies a
 * section into a float WAV beside the target, which replaces the target once complete. Loading
 * decodes into a temporary recorder first and then swaps its buffers into the live one under a
 * buffer mutation, so an unreadable file leaves the live loops alone. Code here reads the live
 * state through snapshot() and refuses transfers while the recorder is busy or an overdub is
 * pending; direct edits of state are followed by publish().
 */
#include "audio_bus/Transport.h"
#include "core/AtomicFile.h"
#include "core/SaveFileName.h"
#include "core/ThreadContracts.h"
#include "jam/RiffRecorder.h"
#include "tools/AudioFileFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
juce::File withWavExtension (const juce::File& file)
{
    return SaveFileName::withExtension (file, "wav");
}

// Writes through a temporary file beside the target that then replaces it durably, so a failed
// write or a crash never damages an existing file.
bool replaceThroughTemporary (const juce::File& target, const std::function<bool (const juce::File&)>& write)
{
    // A folder that already exists counts as success, so this stops only when the folder cannot be
    // made.
    if (!target.getParentDirectory().createDirectory())
        return false;
    return AtomicFile::replaceLargeFile (target, write);
}

// Writes the buffer as 32-bit float, so samples beyond 1.0 are stored without clipping. True means
// that the writer accepted the audio, the stream reported no error and the closed file is large
// enough to hold every sample.
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    std::unique_ptr<juce::FileOutputStream> stream (new juce::FileOutputStream (file, 16384));
    // JUCE opens an existing file for appending. Going back to the start and truncating keeps old
    // bytes from remaining ahead of or behind the new audio.
    if (stream->failedToOpen() || !stream->setPosition (0) || stream->truncate().failed())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int)audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // Once createWriterFor succeeds, the writer owns the stream and deletes it, so the unique_ptr
    // must let go to avoid a double delete. On the null return above it still owned the stream.
    // The raw pointer is valid only until writer.reset().
    auto* out = stream.release();
    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || !writer->flush())
        return false;
    // The stream's last buffer reaches the disk only now, and a full disk fails it quietly in the
    // writer's destructor: flush it here and check that every sample landed.
    out->flush();
    if (out->getStatus().failed())
        return false;
    // Four bytes per sample and channel: 48000 stereo frames need 384000 bytes. The header comes
    // on top, so both checks ask for at least this size, not an exact match. The cast comes first
    // so that the product is computed in 64 bits.
    const auto dataBytes = (juce::int64)audio.getNumSamples() * audio.getNumChannels() * 4;
    if (out->getPosition() < dataBytes)
        return false;
    // Destroying the writer also closes the file, so the size read next is the final one.
    writer.reset();
    return file.getSize() >= dataBytes;
}
} // namespace

// Labels are strings shared between callers, so reads and writes both go through labelLock.
void RiffRecorder::setLabel (int section, const juce::String& text)
{
    const juce::ScopedLock lock (labelLock);
    part (section).label = text;
}

// Falls back to a fixed name when the label is empty. loadSectionFromFile compares against these
// exact names to detect a missing label, so change them in both places.
juce::String RiffRecorder::getLoopLabel (Section section) const
{
    const juce::ScopedLock lock (labelLock);
    const auto& label = part (section).label;
    if (label.isNotEmpty())
        return label;
    return section == sectionB ? "Loop B" : "Loop A";
}

// With wholeContent the file holds the full content without padding; otherwise it holds the loop
// as it plays. The section is marked as saved only after the replacement has succeeded, so a
// failed write changes neither its label nor its unsaved bit.
bool RiffRecorder::writeSectionToFile (Section section, const juce::File& file, bool wholeContent)
{
    const auto target = withWavExtension (file);
    const auto ok = replaceThroughTemporary (
        target, [&] (const juce::File& temporary)
        { return writeSectionAudio (section, temporary, wholeContent, !wholeContent); });
    if (ok)
        markSectionSaved (section, target, wholeContent);
    return ok;
}

// Builds the audio in memory and writes it straight to the given file, leaving the label and
// unsaved bits to the caller. writeFileAsPart relies on this to write from a temporary recorder.
bool RiffRecorder::writeSectionAudio (Section section, const juce::File& file, bool wholeContent,
                                      bool asItPlays)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto state = snapshot();
    if (state.busy() || state.overdubPending)
        return false;
    const auto& p = part (section);
    const auto& pS = state.part (section);
    const auto content = pS.contentLength;
    const auto loop = pS.loopLength;
    // Starts from the content length and takes the loop length if there is no content, or if a
    // loop export is shorter than the content. With content 100000 and loop 80000, a loop export
    // gets 80000 samples and a whole-content export 100000.
    auto n = content;
    if (content < 1 || (!wholeContent && loop < content))
        n = loop;
    if (n <= 0 || p.left == nullptr)
        return false;
    // An exported loop is the loop as it plays: past the take (or the point it was cropped to), the
    // silence to its last bar. The part's file keeps its whole content.
    const auto audible =
        juce::jmin (wholeContent ? n : juce::jmin (n, state.audibleSamples (section)), capacity);
    // The export grows here, after audible was fixed, so the copy below does not read past the
    // take. With content 90000 and loop 96000, at most 90000 samples are copied and the last 6000
    // stay silent.
    if (asItPlays && loop > n && content > 0)
        n = loop;
    n = juce::jmin (n, capacity);
    juce::AudioBuffer<float> audio (numChannels, n);
    // A new AudioBuffer holds uninitialised memory; clearing it is what makes the padding after
    // the copied samples silent.
    audio.clear();
    audio.copyFrom (0, 0, p.left.get(), audible);
    // A part without a right buffer supplies its left one for both channels.
    if (numChannels > 1)
        audio.copyFrom (1, 0, p.right != nullptr ? p.right.get() : p.left.get(), audible);
    return writeFloatWav (file, audio, sampleRate);
}

// Only a loop export renames the section after its file; saving the whole content keeps the label.
// Section A is bit 1 and section B is bit 2 of unsavedMask, and the atomic operation leaves the
// other section's bit as it was.
void RiffRecorder::markSectionSaved (Section section, const juce::File& file, bool wholeContent)
{
    if (!wholeContent)
        setLabel (section, file.getFileNameWithoutExtension());
    unsavedMask.fetch_and (~(section == sectionB ? 2 : 1));
}

void RiffRecorder::markSectionUnsaved (Section section)
{
    unsavedMask.fetch_or (section == sectionB ? 2 : 1);
}

// Gives the caller its own copy of the content. bars and kept are filled in even when the result
// is false, and samples is then 0. An empty section also returns false, so a caller that must tell
// empty from failed has to check the loop length, as writeMixToFile does. The passed buffers are
// freed unless the busy check refuses first.
bool RiffRecorder::copySectionContent (Section section, juce::HeapBlock<float>& left,
                                       juce::HeapBlock<float>& right, int& samples, int& bars, int* kept)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto state = snapshot();
    bars = state.part (section).bars;
    samples = 0;
    if (kept != nullptr)
        *kept = state.part (section).keptLength;
    if (state.busy() || state.overdubPending)
        return false;
    const auto& p = part (section);
    const auto n = state.part (section).contentLength;
    left.free();
    right.free();
    if (n <= 0 || p.left == nullptr)
        return false;
    left.allocate ((size_t)n, false);
    right.allocate ((size_t)n, false);
    // HeapBlock reports a failed allocation as null instead of throwing. Both blocks are freed so
    // that the caller never gets half a pair.
    if (left == nullptr || right == nullptr)
    {
        left.free();
        right.free();
        return false;
    }
    std::copy (p.left.get(), p.left.get() + n, left.get());
    const float* r = p.right != nullptr ? p.right.get() : p.left.get();
    std::copy (r, r + n, right.get());
    samples = n;
    return true;
}

// Counterpart of copySectionContent. A null left pointer or no samples empties the section; a null
// right pointer repeats the left channel. It works only while stopped or paused, and true means
// that the mutation was held and the change was made.
bool RiffRecorder::restoreSectionContent (Section section, const float* left, const float* right, int samples,
                                          int bars, int kept)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto m = snapshot().mode;
    if (m != stopped && m != paused)
        return false;
    auto& p = part (section);
    // Audio longer than the capacity is refused rather than cut, before anything is touched.
    if (left != nullptr && samples > 0 && (p.left == nullptr || samples > capacity))
        return false;
    bool restored = false;
    const auto held = writeUnderMutation (
        [&]
        {
            // The mode is tested again because it can change between the snapshot above and the
            // moment the mutation is held. Inside this lambda, state is the live member, not a
            // snapshot.
            if (state.mode != stopped && state.mode != paused)
                return;
            restored = true;
            auto& pS = state.part (section);
            resetRecordingPeaks (section);
            contentGeneration.fetch_add (1);
            // Emptying sets the lengths to zero and leaves the old samples in the buffers, where
            // they no longer count as content. This still reports success.
            if (left == nullptr || samples <= 0)
            {
                pS.loopLength = 0;
                pS.contentLength = 0;
                pS.keptLength = 0;
                return;
            }
            std::copy (left, left + samples, p.left.get());
            if (p.right != nullptr)
                std::copy (right != nullptr ? right : left, (right != nullptr ? right : left) + samples,
                           p.right.get());
            pS.contentLength = samples;
            // A positive kept length outside free mode is handed to keepFilled, and the bars
            // argument is then not used. Otherwise bars is limited to 1 to 12, so 0 becomes 1 and
            // 20 becomes 12.
            if (kept > 0 && !state.freeMode)
            {
                state.keepFilled (section, juce::jmin (kept, capacity));
            }
            else
            {
                // Bars the rule would not give the audio are the user's own: they are what it keeps.
                pS.bars = juce::jlimit (1, 12, bars);
                pS.loopLength = state.freeMode ? samples : juce::jmax (1, state.samplesForBars (pS.bars));
                // If the samples fill just the chosen number of bars, or in free mode, the sample
                // count is kept. If they would fill 2 bars but pS.bars is 4, the full four-bar
                // loop length is kept instead.
                state.keep (section, state.freeMode || state.barsFilledBy (samples) == pS.bars
                                         ? samples
                                         : pS.loopLength);
            }
            unsavedMask.fetch_or (state.audioBits());
            state.playPosition = 0;
        });
    return held && restored;
}

//==============================================================================
bool RiffRecorder::writeMixToFile (const juce::File& file, double bpmValue, int beatsPerBarValue,
                                   int denominator)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto state = snapshot();
    if (state.busy() || state.overdubPending || sampleRate <= 0 || capacity <= 0)
        return false;

    constexpr int blockSize = 256;
    Transport transport;
    transport.prepare (sampleRate);
    transport.setBpm (bpmValue);
    transport.setTimeSignature (beatsPerBarValue, denominator);
    transport.setPlaying (true); // its drum grid only moves while the transport plays

    auto render = std::make_unique<RiffRecorder>();
    render->prepare (sampleRate, blockSize, 2);
    if (render->unprepared.load())
        return false;
    // Tempo and meter are read back from the transport instead of taken from the arguments, so the
    // recorder and the clock that drives it agree.
    render->state.bpm = transport.getBpm();
    render->state.quarterNotesPerBar = transport.getQuarterNotesPerBar();
    render->state.beatsPerBar = transport.getBeatsPerBar();
    render->state.freeMode = state.freeMode;
    render->freeMode.store (state.freeMode);
    render->publish();

    bool rendered[2] = {false, false};
    for (int s = 0; s < 2; ++s)
    {
        if (s == 1 && !state.sectionBEnabled)
            break;
        const auto section = (Section)s;
        juce::HeapBlock<float> left, right;
        int samples = 0, bars = 4, kept = 0;
        const bool copied = copySectionContent (section, left, right, samples, bars, &kept);
        // A failed copy is fine for an empty section, which may still have drums to play. If the
        // section has a loop, the export fails here instead of leaving that loop out.
        if (!copied && state.part (s).loopLength >= 1)
            return false;
        if (copied && !render->restoreSectionContent (section, left.get(), right.get(), samples, bars, kept))
            return false;
        // Set for empty sections too, since restoreSectionContent is skipped for them and their
        // drums still need a bar count.
        render->setBars (section, state.part (s).bars);
        render->setStyle (section, part (s).style.load());
        if (render->setCustomBeat (section, getCustomBeatJson (section)).failed())
            return false;
        render->setDrumsEnabled (section, part (s).drumsEnabled.load());
        // A section without audio still takes part if its drums are on, except in free mode.
        rendered[s] = render->hasSection (section) || (!state.freeMode && part (s).drumsEnabled.load());
    }
    if (!rendered[0] && !rendered[1])
        return false;

    render->state.sectionBEnabled = rendered[1];
    render->publish();
    render->setDrumKit (drumKit.load());
    render->setLoopLevelDb (getLoopLevelDb());
    render->setDrumLevelDb (getDrumLevelDb());
    render->setFillsEnabled (fillsEnabled.load());
    render->setPlayMode (rendered[0] && rendered[1] ? aThenB : rendered[1] ? onlyB : onlyA);
    render->setLooping (true);
    render->play();

    // Summed in 64 bits because two int lengths can overflow an int. The total must still fit one,
    // as AudioBuffer counts samples in int.
    const auto length = (int64_t)(rendered[0] ? render->effectiveSectionLength (0) : 0) +
                        (rendered[1] ? render->effectiveSectionLength (1) : 0);
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return false;
    juce::AudioBuffer<float> mix (2, (int)length);
    mix.clear();
    // The render plays its own looper and drum kit here while the device goes on playing the live
    // ones, so their audio-thread work is legitimate on this thread.
    {
        const ThreadContracts::ScopedOfflineRender offline;
        for (int offset = 0; offset < (int)length; offset += blockSize)
        {
            // The last block may be short: a length of 1000 gives blocks of 256, 256, 256 and 232.
            const auto n = juce::jmin (blockSize, (int)length - offset);
            float* channels[2] = {mix.getWritePointer (0, offset), mix.getWritePointer (1, offset)};
            render->mixInto (channels, 2, n, transport);
            // The clock moves on by the same n after each block, so the next block starts where
            // this one ended.
            transport.advance (n);
        }
    }

    auto peak = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (mix.getReadPointer (c), (int)length);
        peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
        // A NaN compares false with everything and can slip through the minimum and maximum, so
        // each sample is tested too. One bad value fails the export before any file is written.
        for (int i = 0; i < (int)length; ++i)
            if (!std::isfinite (mix.getSample (c, i)))
                return false;
    }
    if (!std::isfinite (peak))
        return false;
    // A mix that stays within 1.0 is written unchanged. A peak of 1.4 gives a gain of 0.7, which
    // brings the loudest sample down to 0.98.
    if (peak > 1.0f)
        mix.applyGain (0.98f / peak);

    return replaceThroughTemporary (withWavExtension (file), [&] (const juce::File& temporary)
                                    { return writeFloatWav (temporary, mix, sampleRate); });
}

//==============================================================================
void RiffRecorder::prepareTemporary (RiffRecorder& temp, bool copyMeter, double bpmValue,
                                     int beatsPerBarValue, int denominator) const
{
    auto state = snapshot();
    // Applied to the local copy, so the live state keeps its own tempo and meter.
    takeTempoAndMeter (state, tempoSource.load());
    temp.prepare (sampleRate, 0, numChannels);
    temp.state.freeMode = state.freeMode;
    temp.freeMode.store (state.freeMode);
    temp.state.bpm = bpmValue > 0 ? bpmValue : state.bpm;
    if (copyMeter && beatsPerBarValue > 0)
    {
        // 6/8 gives 6 * 4 / 8 = 3 quarter notes. A denominator of 0 gives 1 instead of dividing by
        // zero, and 1/8, which rounds down to 0, is raised to 1.
        temp.state.quarterNotesPerBar =
            denominator == 0 ? 1 : juce::jmax (1, beatsPerBarValue * 4 / denominator);
        temp.state.beatsPerBar = beatsPerBarValue;
    }
    else
    {
        temp.state.quarterNotesPerBar = state.quarterNotesPerBar;
        temp.state.beatsPerBar = state.beatsPerBar;
    }
    temp.publish();
}

// Returns a separate recorder with its own buffers, or null if this one is busy, has an overdub
// pending, or the new one could not be prepared. Sharing the rate and channel count is what lets
// the loaders swap buffers with it.
std::unique_ptr<RiffRecorder> RiffRecorder::makeTemporary (bool copyMeter, double bpmValue,
                                                           int beatsPerBarValue, int denominator) const
{
    if (snapshot().busy() || snapshot().overdubPending)
        return nullptr;
    auto temp = std::make_unique<RiffRecorder>();
    prepareTemporary (*temp, copyMeter, bpmValue, beatsPerBarValue, denominator);
    if (temp->unprepared.load())
        return nullptr;
    return temp;
}

// Decodes straight into the part's buffers without taking a mutation, and a read that fails midway
// leaves them partly overwritten. The callers here therefore run it on a temporary recorder, never
// on the live one.
bool RiffRecorder::decodeSectionFromFile (Section section, const juce::File& file, bool markUnsaved)
{
    if (!file.existsAsFile())
        return false;
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    auto& p = part (section);
    if (reader == nullptr || !AudioFileLimits::isPlausible (*reader) || reader->lengthInSamples < 1 ||
        p.left == nullptr || capacity <= 0)
        return false;

    // The file is read a block at a time: its header's length and rate may be lies, and only the
    // part's capacity is ever kept.
    const auto r = sampleRate;
    const auto f = reader->sampleRate;
    const auto fileLength = reader->lengthInSamples;
    float* outputs[2] = {p.left.get(), p.right != nullptr ? p.right.get() : nullptr};
    constexpr int blockSamples = 32768;
    juce::AudioBuffer<float> block (2, blockSamples);
    auto readBlock = [&] (juce::int64 start, int count)
    {
        block.clear();
        if (!reader->read (&block, 0, count, start, true, true))
            return false;
        // A mono file fills both channels, so the code below can treat every file as stereo.
        if (reader->numChannels == 1)
            block.copyFrom (1, 0, block, 0, 0, count);
        return true;
    };

    int n = 0;
    // Rates within half a hertz of each other count as equal, and the samples are copied without
    // resampling.
    if (std::abs (f - r) > 0.5)
    {
        // Input past what the part can hold reads as silence, as the interpolator expects.
        const auto ratio = f / r;
        // Input frames worth reading: enough to fill the capacity plus 8 spare, or the whole file
        // if shorter. With capacity 480000 at 48 kHz, a long 44.1 kHz file gives 441008. A short
        // one of 88200 frames gives n = 96000 below.
        const auto m = juce::jmin ((juce::int64)std::ceil (f * capacity / r) + 8, fileLength);
        // Multiplied first, so that whole seconds stay whole: a 44.1 kHz bar read at 48 kHz is one
        // bar again, not one bar and a sample.
        n = (int)juce::jmin ((double)capacity, std::ceil ((double)m * r / f - 1.0e-6));
        // Each channel has its own interpolator, kept for the whole file, because it carries past
        // samples from one block to the next.
        juce::LagrangeInterpolator interpolators[2];
        std::vector<float> pendingInput[2];
        juce::int64 inputRead = 0;
        constexpr int outputBlock = 4096;
        for (int done = 0; done < n;)
        {
            const auto count = juce::jmin (outputBlock, n - done);
            // Input for one output block plus a margin: from 44.1 to 48 kHz, 4096 outputs need
            // 3764 frames, and 8 more make 3772.
            const auto needed = (size_t)std::ceil (ratio * count) + 8;
            while (pendingInput[0].size() < needed)
            {
                // Becomes 0 once m frames have been read. Both queues are then padded with zeros
                // up to needed, which also ends the loop.
                const auto take =
                    (int)juce::jmin ((juce::int64)blockSamples, juce::jmax ((juce::int64)0, m - inputRead));
                if (take > 0 && !readBlock (inputRead, take))
                    return false;
                for (int c = 0; c < 2; ++c)
                {
                    if (take > 0)
                        pendingInput[c].insert (pendingInput[c].end(), block.getReadPointer (c),
                                                block.getReadPointer (c) + take);
                    else
                        pendingInput[c].resize (needed, 0.0f);
                }
                inputRead += take;
            }
            int used = 0;
            for (int c = 0; c < 2; ++c)
            {
                float scratch[outputBlock];
                // process returns how many input samples it consumed. Ratio and count are the same
                // for both channels, so one value serves both queues, and what is left over starts
                // the next block. Without a right buffer the second channel goes to scratch.
                used = interpolators[c].process (ratio, pendingInput[c].data(),
                                                 outputs[c] != nullptr ? outputs[c] + done : scratch, count);
            }
            for (auto& input : pendingInput)
                input.erase (input.begin(), input.begin() + used);
            done += count;
        }
    }
    else
    {
        n = (int)juce::jmin (fileLength, (juce::int64)capacity);
        for (int done = 0; done < n;)
        {
            const auto count = juce::jmin (blockSamples, n - done);
            if (!readBlock (done, count))
                return false;
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != nullptr)
                    std::copy (block.getReadPointer (c), block.getReadPointer (c) + count, outputs[c] + done);
            done += count;
        }
    }

    // The section's state changes only from here on, after the whole read has succeeded.
    state.part (section).contentLength = n;
    state.keepFilled (section, n);
    setLabel (section, file.getFileNameWithoutExtension());
    if (markUnsaved)
        unsavedMask.fetch_or (section == sectionB ? 2 : 1);
    else
        unsavedMask.fetch_and (~(section == sectionB ? 2 : 1));
    contentGeneration.fetch_add (1);
    state.playPosition = 0;
    publish();
    return true;
}

// Replaces both sections, tempo and meter in one step. Both files are decoded before the live
// recorder is touched, so one bad file leaves everything as it was. unreadablePart names the
// section that failed to decode and stays -1 for other failures. A section whose load flag is
// false is not preserved: it gets the temporary's undecoded part.
bool RiffRecorder::loadSectionsFromFiles (const juce::File& fileA, const juce::File& fileB, bool loadA,
                                          bool loadB, double bpmValue, int beatsPerBarValue, int denominator,
                                          int* unreadablePart)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (unreadablePart != nullptr)
        *unreadablePart = -1;
    auto temp = makeTemporary (true, bpmValue, beatsPerBarValue, denominator);
    if (temp == nullptr)
        return false;
    for (auto section : {sectionA, sectionB})
        if ((section == sectionA ? loadA : loadB) &&
            !temp->decodeSectionFromFile (section, section == sectionA ? fileA : fileB, false))
        {
            if (unreadablePart != nullptr)
                *unreadablePart = section;
            return false;
        }

    // Stopped only once the buffers are held: a load the audio thread refuses keeps the loop playing.
    bool loaded = false;
    const auto held = writeUnderMutation (
        [&]
        {
            // Checked again because recording may have started while the files were being decoded.
            if (state.busy() || state.overdubPending)
                return;
            stepStop (true);
            stepClearAllSections();
            state.bpm = temp->state.bpm;
            state.quarterNotesPerBar = temp->state.quarterNotesPerBar;
            state.beatsPerBar = temp->state.beatsPerBar;
            for (int s = 0; s < 2; ++s)
            {
                auto& live = parts[s];
                auto& loaded = temp->parts[s];
                // Swapping exchanges ownership instead of copying samples, so the mutation stays
                // short. The old buffers are freed with temp, after the mutation has ended.
                std::swap (live.left, loaded.left);
                std::swap (live.right, loaded.right);
                auto& liveS = state.parts[s];
                const auto& loadedS = temp->state.parts[s];
                liveS.loopLength = loadedS.loopLength;
                liveS.contentLength = loadedS.contentLength;
                liveS.bars = loadedS.bars;
                liveS.keptLength = loadedS.keptLength;
                liveS.sizedBpm = loadedS.sizedBpm;
                liveS.sizedQuarterNotes = loadedS.sizedQuarterNotes;
                const juce::ScopedLock lock (labelLock);
                live.label = loaded.label;
            }
            contentGeneration.fetch_add (1);
            loaded = true;
        });
    return held && loaded;
}

// Replaces one section and leaves the other's audio alone. The temporary is made without tempo or
// meter arguments, so the file is sized with the recorder's current ones.
bool RiffRecorder::loadSectionFromFile (Section section, const juce::File& file, bool markUnsaved)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto temp = makeTemporary (false, 0.0, 0, 0);
    if (temp == nullptr || !temp->decodeSectionFromFile (section, file, false))
        return false;

    // Held until the function returns. temp is declared earlier and so destroyed later, which
    // means the old buffers are freed after the mutation is released.
    SectionBufferMutation mutation (*this);
    if (!mutation.isHeld())
        return false;
    takeTempoAndMeter (tempoSource.load());
    // Queued commands are applied before the busy check, because one of them may change the mode.
    applyQueuedCommands (true);
    if (state.busy() || state.overdubPending)
        return false;
    auto& live = part (section);
    auto& loaded = temp->part (section);
    auto& liveS = state.part (section);
    const auto& loadedS = temp->state.part (section);
    std::swap (live.left, loaded.left);
    std::swap (live.right, loaded.right);
    liveS.loopLength = loadedS.loopLength;
    liveS.contentLength = loadedS.contentLength;
    liveS.bars = loadedS.bars;
    liveS.keptLength = loadedS.keptLength;
    liveS.sizedBpm = loadedS.sizedBpm;
    liveS.sizedQuarterNotes = loadedS.sizedQuarterNotes;
    // A fallback name is stored as an empty label, so the section goes on counting as unnamed.
    setLabel (section, temp->getLoopLabel (section) == (section == sectionB ? "Loop B" : "Loop A")
                           ? juce::String()
                           : temp->getLoopLabel (section));
    if (markUnsaved)
        unsavedMask.fetch_or (section == sectionB ? 2 : 1);
    else
        unsavedMask.fetch_and (~(section == sectionB ? 2 : 1));
    // The undo audio belonged to the take that was just replaced.
    clearUndo();
    resetRecordingPeaks (section);
    contentGeneration.fetch_add (1);
    state.playPosition = 0;
    publish();
    return true;
}

// Converts an audio file into a part file through a temporary recorder, without changing this one.
// It writes directly to destination, with no temporary file in between, and sets bars only on
// success.
bool RiffRecorder::writeFileAsPart (Section section, const juce::File& source, const juce::File& destination,
                                    bool freeModeValue, double bpmValue, int beatsPerBarValue,
                                    int denominator, int& bars) const
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto temp = makeTemporary (true, bpmValue, beatsPerBarValue, denominator);
    if (temp == nullptr)
        return false;
    // Set before decoding, so that the section is sized under the requested mode.
    temp->state.freeMode = freeModeValue;
    temp->freeMode.store (freeModeValue);
    temp->publish();
    if (!temp->decodeSectionFromFile (section, source, false) ||
        !temp->writeSectionAudio (section, destination, true))
        return false;
    bars = temp->getBars (section);
    return true;
}

//==============================================================================
void RiffRecorder::fillWavePeaksFromBuffers (const float* left, const float* right, int length, float* peaks,
                                             int count)
{
    std::fill (peaks, peaks + count, 0.0f);
    if (left == nullptr || length <= 0)
        return;
    for (int j = 0; j < count; ++j)
    {
        const auto first = (int)((int64_t)j * length / count);
        const auto last = juce::jmin (length, (int)((int64_t)(j + 1) * length / count));
        if (first >= length)
            continue;
        // Looks at roughly 96 samples per range to bound the work, so long ranges give an
        // approximate peak: 9600 samples are read in steps of 100. Ranges under 192 samples are
        // read in full.
        const auto stride = juce::jmax ((last - first) / 96, 1);
        float value = 0.0f;
        for (int i = first; i < last; i += stride)
            value = juce::jmax (value, std::abs (left[i]), right != nullptr ? std::abs (right[i]) : 0.0f);
        peaks[j] = juce::jmin (value, 1.0f);
    }
}

// Returns false with zeroed peaks while this section is being recorded. An empty section returns
// true with peaks that are all zero.
bool RiffRecorder::fillContentWavePeaks (Section section, float* peaks, int count)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto state = snapshot();
    if (peaks == nullptr || count <= 0)
        return false;
    const auto m = state.mode;
    const auto& p = part (section);
    const auto& pS = state.part (section);
    if (m == recording && state.recordingSection == section)
    {
        std::fill (peaks, peaks + count, 0.0f);
        return false;
    }
    // During an overdub of this section the undo buffers are read instead of the live ones,
    // provided they hold anything.
    if (m == overdubbing && state.activeSection == section && pS.undoLength > 0)
        fillWavePeaksFromBuffers (p.undoLeft.get(), p.undoRight.get(),
                                  juce::jmin (pS.loopLength, pS.undoLength), peaks, count);
    else
        fillWavePeaksFromBuffers (p.left.get(), p.right.get(),
                                  juce::jmin (pS.loopLength, state.audibleSamples (section)), peaks, count);
    return true;
}

// Uses the peak bins instead of the sample buffers. False means there is no take to show for this
// section.
bool RiffRecorder::fillRecordingWavePeaks (Section section, float* peaks, int count) const
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto state = snapshot();
    if (peaks == nullptr || count <= 0)
        return false;
    std::fill (peaks, peaks + count, 0.0f);
    const auto m = state.mode;
    const auto& bins = part (section).peaks;
    if (m == overdubbing)
    {
        // A section qualifies once its pass is over, or once the current pass has moved off
        // position 0. With A then B in the list and dubIndex 1, A shows at once and B as soon as
        // playPosition is above 0.
        for (int i = 0; i < juce::jmin (state.dubCount, 2); ++i)
            if (state.dubList[i] == section &&
                (i < state.dubIndex || (i == state.dubIndex && state.playPosition > 0)))
                return copyRecordingPeaks (section, peaks, count);
        return false;
    }
    if (m == recording && state.recordingSection == section && !state.leadIn)
    {
        const auto target = state.freeMode ? capacity : samplesForBars (state.part (section).bars);
        const auto w = juce::jlimit (0, juce::jmax (target, 0), state.writePosition);
        if (w <= 0 || target <= 0)
            return false;
        if (!state.freeMode)
            return copyRecordingPeaks (section, peaks, count);
        // A free take has no target length, so the bins filled so far are stretched over the full
        // width. At a quarter of the capacity, the first quarter of the bins covers all count
        // peaks.
        const auto filled = juce::jlimit (1, peakBins, (int)std::ceil ((double)w * peakBins / target));
        for (int j = 0; j < count; ++j)
            peaks[j] = juce::jlimit (
                0.0f, 1.0f, bins[juce::jmin ((int)((int64_t)j * filled / count), filled - 1)].load());
        return true;
    }
    return false;
}

// Position as a fraction of the loop, or -1 if this section has no playhead: position 24000 in a
// loop of 96000 gives 0.25. A recording's lead-in is measured against effectiveSectionLength
// instead of the loop length.
float RiffRecorder::getContentPlayhead (Section section) const
{
    const auto state = snapshot();
    const auto m = state.mode;
    const bool lead = m == recording && state.leadIn;
    if (!(m == playing || m == paused || m == overdubbing || lead) || state.drumsOnly)
        return -1.0f;
    const auto current = m == overdubbing ? state.activeSection : state.playingSection;
    if (current != section)
        return -1.0f;
    const auto length = lead ? effectiveSectionLength (section) : state.part (section).loopLength;
    if (length <= 0)
        return -1.0f;
    return juce::jlimit (0.0f, 1.0f, (float)state.playPosition / (float)length);
}

// An overdub reports its place in the loop; a recording reports how much of its bars has been
// written. -1 means that this section is not being recorded.
float RiffRecorder::getRecordingPlayhead (Section section) const
{
    const auto state = snapshot();
    const auto m = state.mode;
    if (m == overdubbing && state.activeSection == section)
    {
        const auto length = state.part (section).loopLength;
        return length > 0 ? juce::jlimit (0.0f, 1.0f, (float)state.playPosition / (float)length) : -1.0f;
    }
    if (m == recording && state.recordingSection == section && !state.leadIn)
    {
        // Matches fillRecordingWavePeaks, which stretches a free take over the full width, so the
        // write position is at the right edge.
        if (state.freeMode)
            return 1.0f;
        return juce::jlimit (0.0f, 1.0f,
                             (float)state.writePosition / (float)samplesForBars (state.part (section).bars));
    }
    return -1.0f;
}
