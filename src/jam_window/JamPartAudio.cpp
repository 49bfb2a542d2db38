#include "jam_window/JamPartAudio.h"

#include "core/AtomicFile.h"
#include "platform/Trash.h"
#include "tools/AudioFileFormats.h"

#include <cmath>

namespace JamPartAudio
{
bool isAudioFile (const juce::File& file)
{
    return file.existsAsFile() && file.hasFileExtension ("wav;aif;aiff;flac;ogg;mp3");
}

juce::File firstAudioFile (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && isAudioFile (juce::File (path)))
            return juce::File (path);
    return {};
}

int partAt (juce::Rectangle<int> areaA, juce::Rectangle<int> areaB, juce::Point<int> point)
{
    if (areaA.contains (point))
        return 0;
    return areaB.contains (point) ? 1 : -1;
}

namespace
{
// Puts a written part file in place. The part file it replaces goes to the Trash (or aside in the
// jam's folder), so an earlier take can still be found; one that cannot be kept is not replaced.
bool installPartFile (const juce::File& staged, const juce::File& target)
{
    if (target.existsAsFile() && Trash::moveToTrashOrKeepAside (target, target) == juce::File())
        return false;
    return AtomicFile::moveDurably (staged, target);
}
} // namespace

bool assignFile (RiffManager& library, RiffRecorder& looper, int jamIndex, const juce::File& file,
                 Section part, bool loadedJam)
{
    const auto* jam = library.getJam (jamIndex);
    if (jam == nullptr || !isAudioFile (file))
        return false;
    const auto target = library.getJamSectionFile (jam->name, part);
    const auto staged = target != juce::File() ? AtomicFile::temporarySiblingFor (target) : juce::File();
    const auto b = part == RiffRecorder::sectionB;
    auto copy = *jam;
    if (loadedJam)
    {
        if (!looper.loadSectionFromFile (part, file, true))
            return false;
        if (target == juce::File() || target.getParentDirectory().createDirectory().failed() ||
            !looper.writeSectionAudio (part, staged, true) || !installPartFile (staged, target))
        {
            staged.deleteFile();
            return true;
        }
        looper.markSectionSaved (part, target, false);
        (b ? copy.barsB : copy.barsA) = looper.getBars (part);
        (b ? copy.keptB : copy.keptA) = looper.getKeptSeconds (part);
        (b ? copy.styleB : copy.styleA) = looper.getStyle (part);
    }
    else
    {
        // The looper holds another jam: the file goes into this jam's folder alone, its bars
        // counted at this jam's tempo, or the next save of the loaded jam would write it there.
        int bars = 1;
        const auto full = jam->fullSetup;
        if (target == juce::File() || target.getParentDirectory().createDirectory().failed() ||
            !looper.writeFileAsPart (part, file, staged, full ? jam->looperMode : looper.freeMode.load(),
                                     full ? jam->bpm : 0.0, full ? jam->numerator : 0,
                                     full ? jam->denominator : 4, bars) ||
            !installPartFile (staged, target))
        {
            staged.deleteFile();
            return false;
        }
        (b ? copy.barsB : copy.barsA) = bars;
        (b ? copy.keptB : copy.keptA) = 0.0;
    }
    (b ? copy.hasB : copy.hasA) = true;
    (b ? copy.audioNameB : copy.audioNameA) = file.getFileNameWithoutExtension();
    library.updateJam (jamIndex, copy);
    return true;
}

bool clearPart (RiffManager& library, int jamIndex, Section part, juce::File* keptAside)
{
    const auto* jam = library.getJam (jamIndex);
    if (jam == nullptr)
        return false;
    const auto file = library.getJamSectionFile (jam->name, part);
    // The Trash keeps the cleared take (or it stays aside in the jam's folder); a take that can be
    // kept nowhere stays, and so does the part.
    if (file.existsAsFile())
    {
        const auto place = Trash::moveToTrashOrKeepAside (file, file);
        if (place == juce::File())
            return false;
        if (keptAside != nullptr && place.getParentDirectory() == file.getParentDirectory())
            *keptAside = place;
    }
    auto copy = *jam;
    const auto b = part == RiffRecorder::sectionB;
    (b ? copy.hasB : copy.hasA) = false;
    (b ? copy.audioNameB : copy.audioNameA) = {};
    library.updateJam (jamIndex, copy);
    return true;
}

bool setTwoLoops (RiffManager& library, int jamIndex, bool twoLoops)
{
    const auto* jam = library.getJam (jamIndex);
    if (jam == nullptr || jam->twoParts == twoLoops)
        return false;
    auto copy = *jam;
    copy.twoParts = twoLoops;
    if (!twoLoops)
    {
        copy.playMode = 0;
        copy.armB = false;
        if (copy.activePart == 1)
            copy.activePart = 0;
    }
    return library.updateJam (jamIndex, copy);
}

Tempo tempoFromText (const juce::String& text, double storedBpm)
{
    // Rounded to the nearest whole beat, halves to the even neighbour.
    const auto value = text.trim().getDoubleValue();
    if (!std::isfinite (value) || value < 40.0 || value > 300.0)
        return {(int)std::nearbyint (storedBpm), false};
    return {(int)std::nearbyint (value), true};
}

juce::String audioDisplayName (const RiffManager& library, int jamIndex, Section part)
{
    const auto* jam = library.getJam (jamIndex);
    if (jam == nullptr)
        return {};
    const auto& name = part == RiffRecorder::sectionB ? jam->audioNameB : jam->audioNameA;
    return name.isNotEmpty() ? name : juce::String (part == RiffRecorder::sectionB ? "B" : "A");
}
double audioSeconds (const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file)
                                                                         : nullptr);
    if (reader == nullptr || !AudioFileLimits::isPlausible (*reader) || reader->lengthInSamples < 1)
        return -1.0;
    return (double)reader->lengthInSamples / reader->sampleRate;
}
} // namespace JamPartAudio
