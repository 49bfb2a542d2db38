/*
 * Keeps one in-memory table of normalised keys, indexed by action, and mirrors it to an XML file.
 * The first query runs load(), which lays down the defaults, puts the file's mappings over them
 * and lets migrate() move keys that older versions used. matches(), describe (Action) and
 * withShortcut() read the table through actionFor() or get(), while set() and setShowsKeyHints()
 * change the state and write the whole file again through save(). They share one State object
 * without a lock, which is why they have to stay on one thread.
 */
#include "controls_window/ShortcutManager.h"

#include "core/AtomicFile.h"
#include "core/FileAside.h"
#include "core/Log.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "storage/UserProfileManager.h"

namespace ShortcutManager
{
namespace
{
// Keys are stored normalised, no two actions share one, and an empty key means unassigned. Code
// that writes to the array directly has to keep all three rules, because actionFor() returns the
// first match it finds.
struct State
{
    std::array<juce::KeyPress, numActions> keys;
    bool jamKeyHints = false;
    bool loaded = false;
    // Off for a file that is too large or newer than this build: it is never replaced.
    bool writable = true;
    bool saveFailed = false;
};

State& state()
{
    static State instance;
    return instance;
}

// load() comes back here through migrate(), isTaken() and actionFor(). That does not recurse,
// because resetToDefaults() sets loaded before the file is read.
void ensureLoaded()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!state().loaded)
        load();
}

// JUCE keeps mouse-button flags in the same ModifierKeys value and compares raw flags for
// equality, so normalise() masks with this set; otherwise a key pressed while a mouse button is
// down would match nothing.
constexpr auto relevantModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier |
                                   juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

// Also used for digits and punctuation. The text character stays 0, which JUCE's comparison
// accepts as equal to any text, so the key matches whatever character the keyboard layout reports
// for it.
juce::KeyPress letter (char upper)
{
    return juce::KeyPress (upper);
}

// Expects 'A' to 'Z', since the text character is computed from it: 'S' without Shift gives 83 -
// 65 + 97 = 115, which is 's'. With Shift the upper-case letter is the text.
juce::KeyPress command (char upper, int extraModifiers = 0)
{
    const auto withShift = (extraModifiers & juce::ModifierKeys::shiftModifier) != 0;
    return juce::KeyPress (upper, juce::ModifierKeys (juce::ModifierKeys::commandModifier | extraModifiers),
                           withShift ? (juce::juce_wchar)upper : (juce::juce_wchar) (upper - 'A' + 'a'));
}

juce::KeyPress shiftCommandM()
{
    return command ('M', juce::ModifierKeys::shiftModifier);
}

bool isTaken (const juce::KeyPress& key)
{
    return actionFor (key) != none;
}

// Gives the key to the action only when no action holds it.
void assignIfFree (Action action, const juce::KeyPress& key)
{
    // When the key is taken the action keeps what it had, so a migration step never takes a key
    // away from another action.
    if (!isTaken (key))
        state().keys[(size_t)action] = normalise (key);
}

bool holds (Action action, const juce::KeyPress& key)
{
    // The validity test matters because two empty keys compare equal: without it an unassigned
    // action would count as holding an empty key.
    const auto& held = state().keys[(size_t)action];
    return held.isValid() && held == normalise (key);
}

bool isUnassigned (Action action)
{
    return !state().keys[(size_t)action].isValid();
}

// Brings the map of an older file forward; answers whether the last step moved a key, which is
// saved at once even for a file that is otherwise current.
bool migrate (int version)
{
    // The steps run from oldest to newest, and each tests the table as the earlier ones left it. A
    // key is replaced only while the action still has the old default, so a key the user chose
    // stays.
    if (version <= 1 && holds (metronomeClick, letter ('C')))
        assignIfFree (metronomeClick, letter ('N'));
    if (version <= 2 && holds (toggleMetronome, juce::KeyPress ('C', juce::ModifierKeys::shiftModifier, 0)))
        assignIfFree (toggleMetronome, shiftCommandM());
    // An unassigned action here either had an empty key in the file or lost its default to another
    // mapping. In the second case the default is still taken and assignIfFree() leaves the action
    // unassigned.
    if (version <= 3)
        for (auto action : {loopARec, loopAPlay, loopBRec, loopBPlay})
            if (isUnassigned (action))
                assignIfFree (action, getDefault (action));
    if (version <= 4 && holds (openSettings, juce::KeyPress (juce::KeyPress::tabKey)))
        assignIfFree (openSettings, juce::KeyPress (juce::KeyPress::F5Key));
    if (version <= 5)
    {
        // togglePractice has to give up P before showPlay can have it, and it moves only if K is
        // free. The direct writes keep keys unique because both targets are known to be available;
        // letter() keys are already in normalised form.
        if (holds (togglePractice, letter ('P')) && isUnassigned (showPlay) && !isTaken (letter ('K')))
        {
            state().keys[(size_t)togglePractice] = letter ('K');
            state().keys[(size_t)showPlay] = letter ('P');
        }
        else if (isUnassigned (showPlay))
        {
            assignIfFree (showPlay, letter ('P'));
        }
        for (auto action : {undoLoop, saveTake})
            if (isUnassigned (action))
                assignIfFree (action, getDefault (action));
    }
    if (version <= 6)
    {
        if (holds (openSettings, juce::KeyPress (',', juce::ModifierKeys::commandModifier, 0)))
            assignIfFree (openSettings, juce::KeyPress (juce::KeyPress::F5Key));
        // Moving the mini mode away frees Shift+Ctrl+M for the step below. With a version 6 file
        // that has toggleMiniMode on Shift+Ctrl+M and toggleMetronome on Ctrl+M, the first goes to
        // '-' if that is free, and the second then takes Shift+Ctrl+M.
        if (holds (toggleMiniMode, shiftCommandM()))
            assignIfFree (toggleMiniMode, letter ('-'));
    }
    if (version <= 7 && holds (toggleMetronome, command ('M')) && !isTaken (shiftCommandM()))
    {
        state().keys[(size_t)toggleMetronome] = normalise (shiftCommandM());
        return true;
    }
    return false;
}

// A damaged or foreign file is kept once beside the map before the defaults replace it.
void copyAside (const juce::File& file)
{
    if (FileAside::keep (file, file.getSiblingFile ("shortcuts_unreadable.xml"), maxFileBytes,
                         FileAside::Earlier::keep,
                         FileAside::OverLimit::moveAside) == FileAside::Result::failed)
        CrashReporter::note ("Could not keep a copy of the unreadable shortcuts.xml");
}

// Works on a table that already holds the defaults. An action without an entry keeps its default
// unless another entry claims that key, and of several entries for the same action the first one
// counts.
void readMappings (const juce::XmlElement& root)
{
    auto& keys = state().keys;
    for (int action = 0; action < numActions; ++action)
    {
        const auto id = getActionId (action);
        const juce::XmlElement* found = nullptr;
        for (auto* child : root.getChildIterator())
            if (child->getStringAttribute ("action") == id)
            {
                found = child;
                break;
            }
        if (found == nullptr)
            continue;

        const auto text = found->getStringAttribute ("key");
        // An empty text is a deliberate "no key" and clears the default, unlike a missing entry.
        if (text.isEmpty())
        {
            keys[(size_t)action] = {};
            continue;
        }
        const auto parsed = juce::KeyPress::createFromDescription (text);
        // A description that JUCE cannot turn into a key code leaves the action as it is instead
        // of unassigning it.
        if (parsed.getKeyCode() == 0)
            continue;
        const auto key = normalise (parsed);
        // Takes the key from whoever holds it, be it a default or an earlier mapping, so for a
        // duplicate the later action in table order wins. If the file gives L to the action whose
        // default is R, the action whose default is L ends up unassigned unless it has an entry of
        // its own.
        for (auto& other : keys)
            if (other.isValid() && other == key)
                other = {};
        keys[(size_t)action] = key;
    }
}
} // namespace

juce::KeyPress normalise (const juce::KeyPress& key)
{
    if (!key.isValid())
        return {};

    // On Linux JUCE defines commandModifier as ctrlModifier, so the swap below changes nothing
    // there; it matters where the two are separate flags.
    auto flags = key.getModifiers().getRawFlags() & relevantModifiers;
    if ((flags & juce::ModifierKeys::ctrlModifier) != 0)
        flags = (flags & ~juce::ModifierKeys::ctrlModifier) | juce::ModifierKeys::commandModifier;

    auto code = key.getKeyCode();
    if (code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';

    // Ctrl+S may arrive with the text 0x13, which differs from the 's' that command() stores. Set
    // to 0, the text matches either form.
    auto text = key.getTextCharacter();
    if (text < 0x20 || text == 0x7f)
        text = 0;
    return juce::KeyPress (code, juce::ModifierKeys (flags), text);
}

// The list is positional. A new action needs its entry at the same place as in the action table: a
// list that is too short still compiles, with empty keys at its end, and a skipped entry shifts
// the defaults after it.
juce::KeyPress getDefault (int action)
{
    // In table order; an empty key is an action without a default.
    static const std::array<juce::KeyPress, numActions> defaults{juce::KeyPress (juce::KeyPress::spaceKey),
                                                                 juce::KeyPress (juce::KeyPress::escapeKey),
                                                                 letter ('R'),
                                                                 letter ('L'),
                                                                 letter ('['),
                                                                 letter (']'),
                                                                 command ('S'),
                                                                 command ('O'),
                                                                 letter ('1'),
                                                                 letter ('2'),
                                                                 letter ('3'),
                                                                 letter ('4'),
                                                                 letter ('T'),
                                                                 shiftCommandM(),
                                                                 letter ('O'),
                                                                 letter ('K'),
                                                                 letter ('J'),
                                                                 letter ('M'),
                                                                 letter ('N'),
                                                                 letter ('G'),
                                                                 juce::KeyPress (juce::KeyPress::F5Key),
                                                                 letter ('U'),
                                                                 {},
                                                                 {},
                                                                 {},
                                                                 {},
                                                                 {},
                                                                 letter ('Q'),
                                                                 letter ('Z'),
                                                                 letter ('W'),
                                                                 letter ('X'),
                                                                 letter ('P'),
                                                                 letter ('-'),
                                                                 letter ('S'),
                                                                 juce::KeyPress (juce::KeyPress::F1Key),
                                                                 letter ('H'),
                                                                 {},
                                                                 {},
                                                                 {}};
    return isAction (action) ? defaults[(size_t)action] : juce::KeyPress();
}

juce::KeyPress get (int action)
{
    ensureLoaded();
    return isAction (action) ? state().keys[(size_t)action] : juce::KeyPress();
}

// The result tells only whether the action exists. A failed write still returns true with the new
// key in use, and lastSaveFailed() reports the failure.
bool set (int action, const juce::KeyPress& key)
{
    ensureLoaded();
    if (!isAction (action))
        return false;
    const auto normalised = normalise (key);
    if (normalised.isValid())
    {
        // The previous holder is cleared first, which keeps the key unique: binding M to one
        // action leaves the action that had M unassigned.
        const auto holder = actionFor (normalised);
        if (holder != none && holder != action)
            state().keys[(size_t)holder] = {};
    }
    state().keys[(size_t)action] = normalised;
    save();
    return true;
}

// An empty key returns none at once, so the unassigned actions in the table cannot be mistaken for
// a match.
Action actionFor (const juce::KeyPress& key)
{
    ensureLoaded();
    const auto normalised = normalise (key);
    if (!normalised.isValid())
        return none;
    for (int action = 0; action < numActions; ++action)
        if (state().keys[(size_t)action].isValid() && state().keys[(size_t)action] == normalised)
            return (Action)action;
    return none;
}

// For a key that no action holds, actionFor() gives none, so passing none as the action answers
// true.
bool matches (int action, const juce::KeyPress& key)
{
    return (int)actionFor (key) == action;
}

// Builds the modifier prefix in the fixed order Alt, Shift, Ctrl and appends a shortened key name.
// The default Shift+Command+M therefore becomes "Shift+Ctrl+M".
juce::String describe (const juce::KeyPress& key)
{
    if (!key.isValid())
        return "Unassigned";

    // Linux keyboards name their modifiers in words, not with the Mac glyphs.
    const auto modifiers = key.getModifiers();
    juce::String prefix;
    if (modifiers.isAltDown())
        prefix << "Alt+";
    if (modifiers.isShiftDown())
        prefix << "Shift+";
    if (modifiers.isCommandDown() || modifiers.isCtrlDown())
        prefix << "Ctrl+";

    // The key is rebuilt without modifiers so that JUCE's description holds just the key's name;
    // the prefix above already covers the modifiers.
    const auto name =
        juce::KeyPress (key.getKeyCode(), {}, key.getTextCharacter()).getTextDescription().trim();
    const auto lower = name.toLowerCase();
    juce::String shown;
    if (lower == "spacebar")
        shown = "Space";
    else if (lower == "escape")
        shown = "Esc";
    else if (lower == "return" || lower == "enter")
        shown = "Enter";
    else if (lower == "delete")
        shown = "Del";
    else if (lower == "insert")
        shown = "Ins";
    else if (lower == "page up" || lower == "pageup")
        shown = "PgUp";
    else if (lower == "page down" || lower == "pagedown")
        shown = "PgDn";
    else if (name.length() == 1)
        shown = name.toUpperCase();
    else
        shown = name.substring (0, 1).toUpperCase() + name.substring (1).toLowerCase();
    return prefix + shown;
}

juce::String describe (Action action)
{
    return isAction (action) ? describe (get (action)) : juce::String ("Unassigned");
}

// With R bound to the action, "Record" becomes "Record (R)"; without a key the text comes back
// unchanged.
juce::String withShortcut (Action action, const juce::String& text)
{
    const auto key = get (action);
    return key.isValid() ? text + " (" + describe (key) + ")" : text;
}

bool isTextInputFocused()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return false;
    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return true;
    if (auto* label = dynamic_cast<juce::Label*> (focused); label != nullptr && label->isBeingEdited())
        return true;
    // The focus can sit on a child inside the combo box, so the parents are searched as well.
    for (auto* component = focused; component != nullptr; component = component->getParentComponent())
        if (dynamic_cast<juce::ComboBox*> (component) != nullptr)
            return true;
    return false;
}

// An empty KeyPress also has key code 0 and answers true here.
bool isModifierOnly (const juce::KeyPress& key)
{
    return key.getKeyCode() == 0;
}

bool showsKeyHints()
{
    ensureLoaded();
    return state().jamKeyHints;
}

void setShowsKeyHints (bool show)
{
    ensureLoaded();
    // An unchanged switch returns early and does not rewrite the file.
    if (state().jamKeyHints == show)
        return;
    state().jamKeyHints = show;
    save();
}

// Leaves the key-hint switch alone. Setting loaded means that a later query uses these keys
// instead of reading the file over them.
void resetToDefaults (bool saveNow)
{
    for (int action = 0; action < numActions; ++action)
        state().keys[(size_t)action] = normalise (getDefault (action));
    state().loaded = true;
    if (saveNow)
        save();
}

// The path is worked out on each call, but the table is not. After the profile directory changes,
// load() has to run before the next save(), or the former profile's keys would be written into the
// new profile's file.
juce::File getSettingsFile()
{
    return UserProfileManager::currentDirectory().getChildFile ("shortcuts.xml");
}

void load()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    resetToDefaults (false);
    state().writable = true;

    const auto file = getSettingsFile();
    std::unique_ptr<juce::XmlElement> document;
    const auto result = XmlFile::read (file, maxFileBytes, document);
    // Stays 0 when no usable document was read. All the migration steps then run on the defaults,
    // and the save at the end is attempted.
    auto version = 0;
    if (result == XmlFile::ReadResult::tooLarge)
    {
        // The save at the end of load() is then refused, so lastSaveFailed() is already true after
        // loading.
        state().writable = false;
        CrashReporter::note (
            "shortcuts.xml is too large to read; default keys in use and the file left alone");
    }
    else if (result == XmlFile::ReadResult::unreadable ||
             (document != nullptr && !document->hasTagName ("Shortcuts")))
    {
        copyAside (file);
    }
    else if (document != nullptr)
    {
        // A file without a version counts as version 1 and goes through all the steps.
        version = document->getIntAttribute ("version", 1);
        state().jamKeyHints = document->getBoolAttribute ("jamKeyHints", true);
        readMappings (*document);
        // The newer file's keys are still used in this run, but changes to them stay in memory
        // because save() refuses.
        if (version > fileVersion)
            state().writable = false;
    }

    const auto movedInLastStep = migrate (version);
    state().loaded = true;
    // Versions 1 to 6 are rewritten in any case. A version 7 file is written only if its metronome
    // key moved; otherwise it keeps its number until the next change is saved.
    if (version < 7 || movedInLastStep)
        save();
}

bool save()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!state().writable)
    {
        state().saveFailed = true;
        return false;
    }

    juce::XmlElement root ("Shortcuts");
    root.setAttribute ("version", fileVersion);
    root.setAttribute ("jamKeyHints", state().jamKeyHints ? 1 : 0);
    for (int action = 0; action < numActions; ++action)
    {
        auto* mapping = root.createNewChildElement ("Mapping");
        mapping->setAttribute ("action", getActionId (action));
        const auto& key = state().keys[(size_t)action];
        // The description carries no text character, so a key read back has text 0 and still
        // equals the pressed key. Unassigned actions are written with an empty text, since leaving
        // them out would bring their defaults back.
        mapping->setAttribute ("key", key.isValid() ? key.getTextDescription() : juce::String());
    }

    const auto file = getSettingsFile();
    // createDirectory() also succeeds for a folder that exists, so this covers the first save in a
    // new profile.
    const auto written =
        file.getParentDirectory().createDirectory() && AtomicFile::replaceWithText (file, root.toString());
    state().saveFailed = !written;
    if (!written)
        CrashReporter::note ("Could not write shortcuts.xml; the keys stay changed for this run only");
    return written;
}

bool lastSaveFailed()
{
    return state().saveFailed;
}
} // namespace ShortcutManager
