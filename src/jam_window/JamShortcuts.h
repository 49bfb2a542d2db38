#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the Jam window needs of the shortcut table: the actions it handles by their number in the
// table, the key of an action, the action of a key, the key texts and the key-hint switch. The
// shortcut subsystem installs its key map here; until then no action has a key.
namespace JamShortcuts
{
enum Action : int
{
    play = 0,
    stop = 1,
    record = 2,
    loop = 3,
    undoLoop = 21,
    clearLoop = 22,
    switchLoopTrack = 23,
    loopTrackA = 24,
    loopTrackB = 25,
    loopTrackAB = 26,
    loopARec = 27,
    loopAPlay = 28,
    loopBRec = 29,
    loopBPlay = 30,
    saveTake = 33,
    noAction = 39
};

struct Source
{
    std::function<juce::KeyPress (int action)> keyFor;
    std::function<int (const juce::KeyPress&)> actionFor;
    std::function<juce::String (const juce::KeyPress&)> describe;
    std::function<bool()> showsKeyHints;
    std::function<bool()> isTextInputFocused;
};

void install (Source source);

juce::KeyPress get (int action);
int actionFor (const juce::KeyPress& key);
juce::String describe (const juce::KeyPress& key);
juce::String describe (int action);
// The text, then " (" + the action's key + ")" when the action has one.
juce::String withShortcut (int action, const juce::String& text);
bool showsKeyHints();
bool isTextInputFocused();
} // namespace JamShortcuts
