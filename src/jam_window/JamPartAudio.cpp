#include "jam_window/JamPartAudio.h"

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

bool assignFile (RiffManager& library, RiffRecorder& looper, int jamIndex, const juce::File& file,
                 Section part)
{
    const auto* jam = library.getJam (jamIndex);
    if (jam == nullptr || !isAudioFile (file) || !looper.loadSectionFromFile (part, file, true))
        return false;
    const auto target = library.getJamSectionFile (jam->name, part);
    if (target == juce::File() || target.getParentDirectory().createDirectory().failed() ||
        !looper.writeSectionToFile (part, target, false))
        return true;
    auto copy = *jam;
    const auto b = part == RiffRecorder::sectionB;
    (b ? copy.hasB : copy.hasA) = true;
    (b ? copy.audioNameB : copy.audioNameA) = file.getFileNameWithoutExtension();
    (b ? copy.barsB : copy.barsA) = looper.getBars (part);
    (b ? copy.styleB : copy.styleA) = looper.getStyle (part);
    library.updateJam (jamIndex, copy);
    return true;
}

void clearPart (RiffManager& library, int jamIndex, Section part)
{
    const auto* jam = library.getJam (jamIndex);
    if (jam == nullptr)
        return;
    const auto file = library.getJamSectionFile (jam->name, part);
    if (file.existsAsFile())
        file.deleteFile();
    auto copy = *jam;
    const auto b = part == RiffRecorder::sectionB;
    (b ? copy.hasB : copy.hasA) = false;
    (b ? copy.audioNameB : copy.audioNameA) = {};
    library.updateJam (jamIndex, copy);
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
} // namespace JamPartAudio
