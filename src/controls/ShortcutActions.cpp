/*
 * Holds the fixed table behind the action vocabulary and answers lookups into it: id, name,
 * category, place in the list, and back from an id to its action. An action's number is its index
 * in the table, so lookups by number go through isAction first and fall back to an empty text or a
 * default category. Nothing changes once the first listOrder call has built its array.
 */
#include "controls/ShortcutActions.h"

namespace ShortcutManager
{
namespace
{
struct Info
{
    const char* id;
    const char* name;
    Category category;
    // Position on the controls page, counted from 1. The places must be a permutation of 1 to
    // numActions that keeps each category together.
    int listPlace;
};

// Rows must stand in the order of the Action enum, since nothing else ties a row to its action.
// One row too few would still compile and leave null texts at the end.
constexpr std::array<Info, numActions> infos{{
    {"play", "Play", transport, 21},
    {"stop", "Stop", transport, 22},
    {"record", "Record", transport, 23},
    {"loop", "Loop on/off", transport, 24},
    {"previousPreset", "Previous preset/song", presets, 36},
    {"nextPreset", "Next preset/song", presets, 37},
    {"savePreset", "Save preset", presets, 38},
    {"presetBrowser", "Browse presets/songs", presets, 39},
    {"sceneA", "Scene A", scenes, 8},
    {"sceneB", "Scene B", scenes, 9},
    {"sceneC", "Scene C", scenes, 10},
    {"sceneD", "Scene D", scenes, 11},
    {"toggleTuner", "Tuner", tools, 14},
    {"toggleMetronome", "Metronome panel", tools, 15},
    {"toggleRecorder", "Recorder panel", tools, 18},
    {"togglePractice", "Practice mode", view, 2},
    {"toggleJam", "Jam mode", view, 3},
    {"mute", "Mute output", tools, 19},
    {"metronomeClick", "Metronome on/off", tools, 16},
    {"tapTempo", "Tap tempo", tools, 17},
    {"openSettings", "Settings", view, 5},
    {"undoLoop", "Undo overdub", transport, 25},
    {"clearLoop", "Clear loops", jamLooper, 35},
    {"switchLoopTrack", "Switch track A/B", jamLooper, 31},
    {"loopTrackA", "Track A", jamLooper, 32},
    {"loopTrackB", "Track B", jamLooper, 33},
    {"loopTrackAB", "Track A+B", jamLooper, 34},
    {"loopARec", "Loop A record/dub", jamLooper, 27},
    {"loopAPlay", "Loop A play/stop", jamLooper, 28},
    {"loopBRec", "Loop B record/dub", jamLooper, 29},
    {"loopBPlay", "Loop B play/stop", jamLooper, 30},
    {"showPlay", "Play mode", view, 1},
    {"toggleMiniMode", "Mini mode", view, 4},
    {"saveTake", "Save take/export", transport, 26},
    {"openUserGuide", "User guide", view, 6},
    {"toggleKeyHints", "Key hints on/off", view, 7},
    {"nextScene", "Next scene", scenes, 12},
    {"previousScene", "Previous scene", scenes, 13},
    {"switchControlSet", "Switch control set", tools, 20},
}};
} // namespace

bool isAction (int action)
{
    return action >= 0 && action < numActions;
}

juce::String getActionId (int action)
{
    return isAction (action) ? juce::String (infos[(size_t)action].id) : juce::String();
}

juce::String getActionName (int action)
{
    return isAction (action) ? juce::String (infos[(size_t)action].name) : juce::String();
}

Category getCategory (int action)
{
    // An unknown action reads as transport, so a caller that must tell the two apart has to test
    // isAction itself.
    return isAction (action) ? infos[(size_t)action].category : transport;
}

juce::String getCategoryName (int category)
{
    static const char* const names[] = {"VIEW", "SCENES", "TOOLS", "TRANSPORT", "JAM LOOPER", "PRESETS"};
    return category >= 0 && category < 6 ? juce::String (names[category]) : juce::String();
}

const std::array<Action, numActions>& listOrder()
{
    static const auto order = []
    {
        // Place 1 goes to index 0, so showPlay comes first and play, with place 21, lands at index
        // 20. A duplicate place would drop one action and leave a gap that reads as play.
        std::array<Action, numActions> result{};
        for (int action = 0; action < numActions; ++action)
            result[(size_t)(infos[(size_t)action].listPlace - 1)] = (Action)action;
        return result;
    }();
    return order;
}

Action sceneAction (int scene)
{
    // Relies on sceneA to sceneD being consecutive in the enum: scene 2 gives 8 + 2 = 10, which is
    // sceneC.
    return scene >= 0 && scene < 4 ? (Action)(sceneA + scene) : none;
}

Action actionForId (const juce::String& id)
{
    for (int action = 0; action < numActions; ++action)
        if (id == infos[(size_t)action].id)
            return (Action)action;
    return none;
}
} // namespace ShortcutManager
