/*
 * Computes part lengths, the order in which parts play and what the transport allows, all from the
 * fields of one plain state value. Lengths start at barSeconds, become samples in samplesForBars
 * and go back to bars through barsFilledBy. Only keep, noteSized, followTempo and keepFilled
 * change the state; the rest are queries. A part counts as having audio when its loopLength is
 * above zero, and the form queries build on that.
 */
#include "jam/LooperState.h"

#include "jam/PartBars.h"

#include <juce_core/juce_core.h>

#include <cmath>

// At 120 bpm with 4 quarter notes a bar lasts 60 / 120 * 4 = 2 seconds. The lower limits prevent a
// division by zero and a bar of no length.
double LooperState::barSeconds() const
{
    return 60.0 / juce::jmax (bpm, 1.0) * juce::jmax (quarterNotesPerBar, 1);
}

int LooperState::barSamples() const
{
    const auto bar = (double)(int64_t)(sampleRate * barSeconds());
    return (int)juce::jlimit (1.0, (double)juce::jmax (capacity, 1), bar);
}

// Multiplies by the bar count before truncating, so fractions are not lost once per bar: at 44100
// Hz, 130 bpm and 4 quarter notes, 4 bars give 325661 samples, not 4 * 81415 = 325660. The limit
// is applied as a double, before the cast to int could overflow.
int LooperState::samplesForBars (int bars) const
{
    const auto n = std::trunc (sampleRate * barSeconds() * juce::jlimit (1, 12, bars));
    if (n < 1.0)
        return 1;
    return (int)juce::jmin (n, (double)juce::jmax (capacity, 1));
}

int LooperState::barsFilledBy (int samples) const
{
    if (samples <= 0 || sampleRate <= 0)
        return 1;
    return PartBars::barsFor (samples / sampleRate, bpm, quarterNotesPerBar);
}

// A kept length of 0 means none is set, so the whole content is heard.
int LooperState::audibleSamples (int section) const
{
    const auto& p = part (section);
    return p.keptLength > 0 ? juce::jmin (p.keptLength, p.contentLength) : p.contentLength;
}

void LooperState::keep (int section, int keptSamples)
{
    part (section).keptLength = juce::jmax (0, keptSamples);
    noteSized (section);
}

void LooperState::noteSized (int section)
{
    auto& p = part (section);
    p.sizedBpm = bpm;
    p.sizedQuarterNotes = quarterNotesPerBar;
}

// The exact comparison of doubles works because sizedBpm is a plain copy of bpm. A part not yet
// sized (0) answers false.
bool LooperState::sizedAtOtherTempo (int section) const
{
    const auto& p = part (section);
    return p.sizedBpm > 0.0 && (p.sizedBpm != bpm || p.sizedQuarterNotes != quarterNotesPerBar);
}

bool LooperState::keptPastBarLimit (int section) const
{
    if (freeMode || !hasAudio (section) || sampleRate <= 0)
        return false;
    return part (section).keptLength / (sampleRate * barSeconds()) > 12.0 + PartBars::nudgeShare;
}

// Leaves keptLength alone, so each tempo change starts again from the same audio length and
// rounding to bars does not build up over several changes.
void LooperState::followTempo (int section)
{
    auto& p = part (section);
    p.bars = barsFilledBy (p.keptLength > 0 ? p.keptLength : p.contentLength);
    p.loopLength = samplesForBars (p.bars);
    p.sizedBpm = bpm;
    p.sizedQuarterNotes = quarterNotesPerBar;
}

// keep must come first, since followTempo reads the new keptLength. The free-length case then
// replaces the bar-rounded loop, so contentLength must already be up to date.
void LooperState::keepFilled (int section, int keptSamples)
{
    keep (section, keptSamples);
    followTempo (section);
    if (freeMode)
        part (section).loopLength = part (section).contentLength;
}

int LooperState::captureSamplesFor (int section) const
{
    if (freeMode)
        return juce::jmax (capacity, 1);
    return samplesForBars (part (section > 0 ? sectionB : sectionA).bars);
}

// An empty part still has a length, that of its set bars, so the result is at least 1.
int LooperState::effectiveSectionLength (int section) const
{
    if (!isPart (section))
        return 1;
    const auto& p = part (section);
    if (p.loopLength > 0)
        return p.loopLength;
    return samplesForBars (p.bars);
}

bool LooperState::hasAudio (int section) const
{
    return isPart (section) && part (section).loopLength > 0;
}

int LooperState::audioBits() const
{
    return (hasAudio (0) ? 1 : 0) | (hasAudio (1) ? 2 : 0);
}

bool LooperState::busy() const
{
    const auto m = mode;
    return m == countingIn || m == waitingForInput || m == recording || m == overdubbing;
}

// Alternates between the parts without asking whether the next one holds audio, unlike
// resolveNextPlaySection.
int LooperState::successorOf (int section) const
{
    const auto pm = playMode;
    if (!sectionBEnabled || pm == onlyA)
        return sectionA;
    if (pm == onlyB)
        return sectionB;
    return 1 - (section == sectionB ? 1 : 0);
}

int LooperState::formStartSection() const
{
    if (sectionBEnabled)
    {
        const auto pm = playMode;
        if (pm == onlyB)
            return sectionB;
        if (pm == aThenB && freeMode && !hasAudio (0) && hasAudio (1))
            return sectionB;
    }
    return sectionA;
}

bool LooperState::formHasAudio() const
{
    const auto pm = playMode;
    if (pm == aThenB)
        return hasAudio (0) || hasAudio (1);
    if (pm == onlyB && sectionBEnabled)
        return hasAudio (1);
    return hasAudio (0);
}

// Returns the part to play after this one, or -1 when playback ends; wrap allows going back to the
// start of the form. With bars, A leads to B even if B is empty. In free mode an empty part is
// passed over: with audio only in A, A follows itself when wrap is set, and otherwise the result
// is -1.
int LooperState::resolveNextPlaySection (int section, bool wrap) const
{
    const auto pm = playMode;
    if (!sectionBEnabled || pm == onlyA)
        return wrap ? sectionA : -1;
    if (pm == onlyB)
        return wrap ? sectionB : -1;
    if (!freeMode)
    {
        if (section != sectionB)
            return sectionB;
        return wrap ? sectionA : -1;
    }
    const auto other = section == sectionB ? sectionA : sectionB;
    if (hasAudio (other) && (section != sectionB || wrap))
        return other;
    if (!hasAudio (other) && wrap)
        return hasAudio (section) ? section : -1;
    return -1;
}

int LooperState::pendingCaptureSection() const
{
    if (overdubPending)
        return pendingDubSection;
    if (mode == recording && leadIn)
        return recordingSection;
    return -1;
}

// Refused while counting in, waiting, recording or overdubbing.
bool LooperState::canUndo() const
{
    return undoValid && (parts[0].undoLength >= 1 || parts[1].undoLength >= 1) &&
           (mode == stopped || mode == playing || mode == paused);
}
