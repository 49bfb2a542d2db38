#pragma once

#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the Jam Manager's per-part controls do to a library jam and the looper: an audio file put
// on a part and written as the jam's A.wav or B.wav, a part's audio cleared, one or two loops,
// the typed tempo and the name a part's audio shows. The form calls these with its selected jam.
// Message thread only.
namespace JamPartAudio
{
using Section = RiffRecorder::Section;

// An existing regular file with one of the audio extensions the looper decodes.
bool isAudioFile (const juce::File& file);
// The first path of a drop that is an audio file; none when there is none.
juce::File firstAudioFile (const juce::StringArray& paths);
// The part whose drop area holds the point (A wins where they overlap), -1 for neither.
int partAt (juce::Rectangle<int> areaA, juce::Rectangle<int> areaB, juce::Point<int> point);

// Writes the file as the jam's part file (a replaced one goes to the Trash); the entry then names
// it. For the loaded jam the looper's part takes the file too: when the file cannot be written
// the looper keeps it, unsaved, and the entry is unchanged. Any other jam gets it decoded apart,
// the looper untouched. False when the looper refused or could not decode the file, or another
// jam's file could not be written (nothing changed then).
bool assignFile (RiffManager& library, RiffRecorder& looper, int jamIndex, const juce::File& file,
                 Section part, bool loadedJam);
// Moves the jam's part file to the Trash (aside in the jam's folder where no trash takes it) and
// forgets its audio; the looper's take stays. False, changing nothing, when the file stays.
// keptAside: set to where the take went when no trash took it.
bool clearPart (RiffManager& library, int jamIndex, Section part, juce::File* keptAside = nullptr);
// One loop (A only, played alone, B disarmed) or two; true when the entry changed.
bool setTwoLoops (RiffManager& library, int jamIndex, bool twoLoops);

struct Tempo
{
    int shown = 120;       // what the tempo field shows afterwards
    bool accepted = false; // whether the field's value goes into the jam
};
// The tempo typed into the form: 40 to 300 BPM rounded to whole beats, else the stored tempo.
Tempo tempoFromText (const juce::String& text, double storedBpm);

// The seconds of audio a file holds by its header; -1 when it cannot be read.
double audioSeconds (const juce::File& file);

// The name a part's audio shows: its recorded name, else the part file's ("A" or "B").
juce::String audioDisplayName (const RiffManager& library, int jamIndex, Section part);
} // namespace JamPartAudio
