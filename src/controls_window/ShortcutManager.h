#pragma once

#include "controls/ShortcutActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The keyboard map: at most one key per action, kept in shortcuts.xml of the current profile
// with the key-hint switch. Message thread only. Every member that reads the map loads the file
// first when it has not been loaded yet.
namespace ShortcutManager
{
// The file's version as this build writes it.
constexpr int fileVersion = 8;
// A larger shortcuts.xml is not parsed and never rewritten.
constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

// Ctrl stands for Command, letter key codes are upper case, and the control character that X11
// gives as the text of Ctrl+letter is dropped so that Ctrl+S matches the stored key.
juce::KeyPress normalise (const juce::KeyPress& key);
juce::KeyPress getDefault (int action);

juce::KeyPress get (int action);
// Binds the key (an empty key unassigns), taking it from any other action, and saves. False,
// with nothing changed, for a value that is no action.
bool set (int action, const juce::KeyPress& key);
Action actionFor (const juce::KeyPress& key);
bool matches (int action, const juce::KeyPress& key);

juce::String describe (const juce::KeyPress& key);
juce::String describe (Action action);
juce::String withShortcut (Action action, const juce::String& text);

// True while a text editor, an edited label or a combo box has the keyboard focus.
bool isTextInputFocused();
bool isModifierOnly (const juce::KeyPress& key);

bool showsKeyHints();
void setShowsKeyHints (bool show);

void resetToDefaults (bool saveNow);
juce::File getSettingsFile();
void load();
// False when the file could not be written, or may not be (it was too large, unreadable only by
// size, or of a newer version): the old file stays and lastSaveFailed() says so until a save
// succeeds.
bool save();
bool lastSaveFailed();
} // namespace ShortcutManager
