/*
 * Pins down how keys find actions, how they are changed and described, and how the XML file behind
 * them is read, migrated, replaced or left alone. Most tests put a file in place, call load and
 * then look at both the table in memory and the file on disk, since load may write as well as
 * read. The table, the hint switch and the result of the last save are shared by the whole
 * program, so the fixture loads anew before each test, and a file changed by hand counts only
 * after another load.
 */
#include "controls_window/ShortcutManager.h"
#include "support/FifoWatch.h"
#include "support/TestSupport.h"

namespace SM = ShortcutManager;

namespace
{
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

juce::File shortcutsFile()
{
    // Asked for on each call rather than kept in a constant, so the path is worked out after the
    // fixture's set-up.
    return SM::getSettingsFile();
}

// The map as the file records it, action id to key text.
juce::StringPairArray fileMap (const juce::File& file)
{
    // The file must exist and parse, as the XML is used without a check. An action missing from
    // the result reads as an empty text, just like one recorded without a key.
    juce::StringPairArray result;
    auto xml = juce::parseXML (file);
    for (auto* mapping : xml->getChildIterator())
        result.set (mapping->getStringAttribute ("action"), mapping->getStringAttribute ("key"));
    return result;
}

void writeShortcuts (int version, const juce::String& mappings)
{
    // No jamKeyHints attribute is written. One test relies on this for the switch, another to tell
    // whether load rewrote the file.
    shortcutsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Shortcuts version=\"" +
                                     juce::String (version) + "\">" + mappings + "</Shortcuts>");
}

juce::String mapping (const juce::String& action, const juce::String& key)
{
    // An empty key text stands for an unassigned action. The texts go in unescaped, so they must
    // be valid inside an XML attribute.
    return "<Mapping action=\"" + action + "\" key=\"" + key + "\"/>";
}

class ShortcutManagerTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        SM::load();
    }
};
} // namespace

TEST_F (ShortcutManagerTest, KeyPressesAsX11DeliversThemFindTheirActions)
{
    // X11 gives Ctrl+letter a control character as text and the level-0 keysym as key code.
    struct Case
    {
        // Code and modifiers decide, not the text character: Ctrl+S arrives with 0x13, S being the
        // 19th letter, and still finds savePreset. The case of a letter's code does not matter,
        // but Shift does, so Shift+S finds nothing where S alone is saveTake.
        juce::KeyPress key;
        SM::Action expected;
    } cases[] = {
        {juce::KeyPress ('s', juce::ModifierKeys (ctrl), 0x13), SM::savePreset},
        {juce::KeyPress ('S', juce::ModifierKeys (ctrl | shift), 0x13), SM::none},
        {juce::KeyPress ('M', juce::ModifierKeys (ctrl | shift), 0x0d), SM::toggleMetronome},
        {juce::KeyPress ('o', juce::ModifierKeys (ctrl), 0x0f), SM::presetBrowser},
        {juce::KeyPress ('s', {}, 's'), SM::saveTake},
        {juce::KeyPress ('S', juce::ModifierKeys (shift), 'S'), SM::none},
        {juce::KeyPress (' ', {}, ' '), SM::play},
        {juce::KeyPress (juce::KeyPress::escapeKey, {}, 0x1b), SM::stop},
        {juce::KeyPress ('1', {}, '1'), SM::sceneA},
        {juce::KeyPress ('-', {}, '-'), SM::toggleMiniMode},
        {juce::KeyPress ('[', {}, '['), SM::previousPreset},
        {juce::KeyPress (juce::KeyPress::F5Key), SM::openSettings},
        {juce::KeyPress(), SM::none},
        {juce::KeyPress ('y', {}, 'y'), SM::none},
    };
    // The empty KeyPress among the cases is also what an unassigned action such as clearLoop
    // holds. The lookup must answer none for it rather than return the first action without a key.
    for (const auto& c : cases)
        EXPECT_EQ (SM::actionFor (c.key), c.expected) << c.key.getTextDescription();

    // Asked about none, matches tells whether a key is free: y has no action, while r belongs to
    // record.
    EXPECT_TRUE (SM::matches (SM::none, juce::KeyPress ('y')));
    EXPECT_FALSE (SM::matches (SM::none, juce::KeyPress ('r')));
}

TEST_F (ShortcutManagerTest, SetMovesAKeyAndUnassignsAndRefusesNoAction)
{
    // R belonged to record. A key has one action at a time, so giving it to play leaves record
    // without any.
    EXPECT_TRUE (SM::set (SM::play, juce::KeyPress ('r', {}, 'r')));
    EXPECT_EQ (SM::actionFor (juce::KeyPress ('R')), SM::play);
    EXPECT_FALSE (SM::get (SM::record).isValid());

    // An empty KeyPress takes the key away and counts as a successful change.
    EXPECT_TRUE (SM::set (SM::sceneA, {}));
    EXPECT_EQ (SM::actionFor (juce::KeyPress ('1')), SM::none);

    // The file is compared as text, which shows that a refused call leaves no trace on disk
    // either.
    const auto before = shortcutsFile().loadFileAsString();
    EXPECT_FALSE (SM::set (SM::none, juce::KeyPress ('K')));
    EXPECT_EQ (shortcutsFile().loadFileAsString(), before);

    // What was set survives a reload from the file.
    SM::load();
    EXPECT_EQ (SM::actionFor (juce::KeyPress ('R')), SM::play);
    EXPECT_FALSE (SM::get (SM::sceneA).isValid());
    // Set in the form X11 delivers, with a small letter and the control character 0x14, then
    // looked up after a reload with a capital and no character. Both must come to the same key.
    EXPECT_TRUE (SM::set (SM::toggleTuner, juce::KeyPress ('t', juce::ModifierKeys (ctrl), 0x14)));
    SM::load();
    EXPECT_EQ (SM::actionFor (juce::KeyPress ('T', juce::ModifierKeys (ctrl), 0)), SM::toggleTuner);
}

TEST_F (ShortcutManagerTest, DescribesKeysInLinuxWords)
{
    // These words are for display only. The file uses JUCE's own key text, such as "ctrl + M",
    // which createFromDescription can read back.
    const std::pair<juce::KeyPress, const char*> cases[] = {
        {SM::getDefault (SM::toggleMetronome), "Shift+Ctrl+M"},
        {SM::getDefault (SM::savePreset), "Ctrl+S"},
        {SM::getDefault (SM::play), "Space"},
        {SM::getDefault (SM::stop), "Esc"},
        {SM::getDefault (SM::openSettings), "F5"},
        {SM::getDefault (SM::previousPreset), "["},
        {SM::getDefault (SM::toggleMiniMode), "-"},
        {juce::KeyPress (juce::KeyPress::pageUpKey), "PgUp"},
        {juce::KeyPress (juce::KeyPress::tabKey), "Tab"},
        {{}, "Unassigned"},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ (SM::describe (key), text);

    // An action without a key leaves the label bare instead of adding the word Unassigned.
    EXPECT_EQ (SM::withShortcut (SM::clearLoop, "Clear"), "Clear");
    EXPECT_EQ (SM::withShortcut (SM::record, "Record"), "Record (R)");
}

TEST_F (ShortcutManagerTest, AMissingFileIsWrittenWithTheDefaults)
{
    // The fixture has already called load, so the file is removed first to make the next load
    // start with none.
    shortcutsFile().deleteFile();
    SM::load();
    auto xml = juce::parseXML (shortcutsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("version"), 8);
    // The fallback of -1 tells a missing attribute from a stored 0. A new file records the hints
    // as off, whereas a file that lacks the attribute turns them on.
    EXPECT_EQ (xml->getIntAttribute ("jamKeyHints", -1), 0);
    // Actions without a key get an element too, so the file lists all 39 and clearLoop appears
    // with an empty text.
    EXPECT_EQ (xml->getNumChildElements(), 39);
    const auto map = fileMap (shortcutsFile());
    EXPECT_EQ (map["clearLoop"], "");
    // The key text must survive the way out and back: parsed again, it gives the key held in
    // memory.
    EXPECT_EQ (juce::KeyPress::createFromDescription (map["savePreset"]), SM::get (SM::savePreset));
}

TEST_F (ShortcutManagerTest, OldFilesAreMigratedAndRewritten)
{
    // Each case loads one file and checks one action. If two actions in a file claim the same key,
    // the later one keeps it: with R given to play and then to record, record has R and play ends
    // without a key.
    struct Case
    {
        // An older version lets load replace former defaults. In version 6, openSettings on
        // Ctrl+comma moves to F5, but stays put if openUserGuide already holds F5. In version 5,
        // togglePractice on P moves to K unless toggleRecorder has K.
        int version;
        juce::String mappings;
        SM::Action action;
        // An empty key means that the action must end up unassigned, as showPlay does in the
        // version 5 file and loopARec in the version 3 file where record holds Q.
        juce::KeyPress expected;
    } cases[] = {
        {8, mapping ("play", "R") + mapping ("record", "R"), SM::record, juce::KeyPress ('R')},
        {8, mapping ("play", "R") + mapping ("record", "R"), SM::play, {}},
        {6, mapping ("openSettings", "ctrl + ,") + mapping ("openUserGuide", "F5"), SM::openSettings,
         juce::KeyPress (',', juce::ModifierKeys (ctrl), 0)},
        {6, mapping ("openSettings", "ctrl + ,"), SM::openSettings, juce::KeyPress (juce::KeyPress::F5Key)},
        {5, mapping ("togglePractice", "P") + mapping ("showPlay", "") + mapping ("toggleRecorder", "K"),
         SM::togglePractice, juce::KeyPress ('P')},
        {5,
         mapping ("togglePractice", "P") + mapping ("showPlay", "") + mapping ("toggleRecorder", "K"),
         SM::showPlay,
         {}},
        {5, mapping ("togglePractice", "P") + mapping ("showPlay", ""), SM::togglePractice,
         juce::KeyPress ('K')},
        {1, mapping ("metronomeClick", "C"), SM::metronomeClick, juce::KeyPress ('N')},
        {7, mapping ("toggleMetronome", "ctrl + M"), SM::toggleMetronome,
         SM::getDefault (SM::toggleMetronome)},
        {3, mapping ("loopARec", "") + mapping ("record", "Q"), SM::loopARec, {}},
    };
    for (const auto& c : cases)
    {
        // Replaces the file that the previous case's load may have rewritten, so each case starts
        // from its own text.
        writeShortcuts (c.version, c.mappings);
        SM::load();
        // The table holds keys in normalised form, so the expected key is brought into that form
        // before comparing.
        EXPECT_EQ (SM::get (c.action), SM::normalise (c.expected)) << c.version << " " << c.mappings;
        // With 8 recorded, the next load does not take the file for an old one and migrate it
        // again.
        const auto rewritten = juce::parseXML (shortcutsFile())->getIntAttribute ("version");
        EXPECT_EQ (rewritten, 8) << c.mappings;
        if (c.version == 8)
        {
            // The fixed file text has no hint attribute, while a file written by the program
            // carries one. The bare opening tag is therefore found only if load did not rewrite
            // the file.
            EXPECT_TRUE (shortcutsFile().loadFileAsString().contains ("<Shortcuts version=\"8\">"))
                << "a current file is left as it was";
        }
    }
}

TEST_F (ShortcutManagerTest, FilesThatCannotBeTakenAreKeptByteForByte)
{
    const auto aside = shortcutsFile().getSiblingFile ("shortcuts_unreadable.xml");
    // The 5 MiB of spaces keep the XML well formed, so size alone is the reason for turning it
    // down.
    const auto tooLarge = "<Shortcuts version=\"8\">" + juce::String::repeatedString (" ", 5 * 1024 * 1024) +
                          mapping ("play", "R") + "</Shortcuts>";
    const auto newer = "<Shortcuts version=\"9\" jamKeyHints=\"1\">" + mapping ("play", "R") + "</Shortcuts>";

    // Kept in place, never rewritten during the run, and a change is reported as not saved.
    for (const auto& text : {tooLarge, newer})
    {
        shortcutsFile().replaceWithText (text);
        SM::load();
        // set may return either value here, but it must not report success while the failed save
        // goes unmentioned.
        EXPECT_FALSE (SM::set (SM::record, juce::KeyPress ('Y')) && !SM::lastSaveFailed());
        EXPECT_TRUE (SM::lastSaveFailed());
        EXPECT_EQ (SM::actionFor (juce::KeyPress ('Y')), SM::record) << "the change holds in memory";
        EXPECT_EQ (shortcutsFile().loadFileAsString(), text);
        // No copy is needed, as the original stays in its place.
        EXPECT_FALSE (aside.exists());
    }
    // This looks at the table left by the last pass, so the newer file has to come last in the
    // list. Its mapping gives R to play, where the defaults give it to record.
    EXPECT_EQ (SM::actionFor (juce::KeyPress ('R')), SM::play) << "a newer file is read like version 8";

    // Damaged or foreign: copied aside once, then replaced by the defaults.
    const juce::String damaged[] = {"<Shortcuts version=\"8\"><Mapping", "<!DOCTYPE x><Shortcuts/>",
                                    "<Keys version=\"8\">" + mapping ("play", "R") + "</Keys>"};
    // The texts fail in different ways: the first is cut off, the second has a document type, and
    // the third is well formed but has the wrong root element.
    for (const auto& text : damaged)
    {
        // An existing copy is never replaced, so the one from the previous case must go before
        // this case can make its own.
        aside.deleteFile();
        shortcutsFile().replaceWithText (text);
        SM::load();
        EXPECT_EQ (aside.loadFileAsString(), text);
        EXPECT_EQ (juce::parseXML (shortcutsFile())->getTagName(), "Shortcuts");
        EXPECT_EQ (SM::actionFor (juce::KeyPress (' ')), SM::play);
        // Writing the defaults succeeded, which clears the failure left by the files above.
        EXPECT_FALSE (SM::lastSaveFailed());

        // A second damaged file arrives while the first copy still exists. The copy must keep the
        // earlier text, not the newer garbage.
        shortcutsFile().replaceWithText ("garbage");
        SM::load();
        EXPECT_EQ (aside.loadFileAsString(), text) << "an existing copy is never overwritten";
    }
}

// Nothing but a regular file is opened: a FIFO waits for a writer that never comes.
TEST_F (ShortcutManagerTest, AFifoInTheFilesPlaceIsNeverOpenedAndDefaultsReplaceIt)
{
    const auto fifo = shortcutsFile().getSiblingFile ("elsewhere.fifo");
    for (const bool throughALink : {false, true})
    {
        SCOPED_TRACE (throughALink ? "a link to a FIFO" : "a FIFO");
        // The load in the fixture may have left a regular file here, which would be in the way of
        // the FIFO or the link.
        ASSERT_TRUE (shortcutsFile().deleteFile());
        tonvik::test::FifoWatch watch (throughALink ? fifo : shortcutsFile());
        ASSERT_TRUE (watch.isMade());
        if (throughALink)
        {
            ASSERT_TRUE (fifo.createSymbolicLink (shortcutsFile(), true));
        }

        SM::load();
        EXPECT_FALSE (watch.wasOpened());
        // Making a copy aside would mean reading the FIFO, so none is made.
        EXPECT_FALSE (shortcutsFile().getSiblingFile ("shortcuts_unreadable.xml").exists());
        // The link itself has to be replaced. Writing through it would open the FIFO it points to.
        EXPECT_FALSE (shortcutsFile().isSymbolicLink());
        EXPECT_EQ (juce::parseXML (shortcutsFile())->getTagName(), "Shortcuts");
        EXPECT_EQ (SM::actionFor (juce::KeyPress (' ')), SM::play);
        fifo.deleteFile();
    }
}

TEST_F (ShortcutManagerTest, AFailedWriteIsReportedAndTheOldFileStays)
{
    SM::set (SM::play, juce::KeyPress ('V'));
    // A folder in the file's place cannot be replaced (tests run as root, where a read-only
    // folder would not stop the write).
    ASSERT_TRUE (shortcutsFile().deleteFile() && shortcutsFile().getChildFile ("x").create());
    // The result speaks for the table, which took the new key, and not for the disk. A failed
    // write shows only in lastSaveFailed.
    EXPECT_TRUE (SM::set (SM::play, juce::KeyPress ('B')));
    EXPECT_TRUE (SM::lastSaveFailed());
    EXPECT_TRUE (shortcutsFile().isDirectory());
    // The folder holds the entry x, so a plain delete would not remove it.
    shortcutsFile().deleteRecursively();
    // save writes the table from memory again, and its success clears the failure.
    EXPECT_TRUE (SM::save());
    EXPECT_FALSE (SM::lastSaveFailed());
}

TEST_F (ShortcutManagerTest, KeyHintSwitchFollowsTheFile)
{
    writeShortcuts (8, {});
    SM::load();
    EXPECT_TRUE (SM::showsKeyHints()) << "a readable file without the attribute turns them on";
    // The switch is written to the file at once. Otherwise the next load would read a file without
    // the attribute and turn the hints back on.
    SM::setShowsKeyHints (false);
    SM::load();
    EXPECT_FALSE (SM::showsKeyHints());
}

TEST (ShortcutActions, TableAndListOrderCoverEveryActionOnce)
{
    // A set counts an action once however often it is listed, so 39 entries at the end mean that
    // none was left out.
    std::set<int> seen;
    auto lastCategory = 0;
    for (auto action : SM::listOrder())
    {
        seen.insert (action);
        // The category never falls from one entry to the next, so the actions of a category stand
        // together in the list.
        EXPECT_GE ((int)SM::getCategory (action), lastCategory) << SM::getActionId (action);
        lastCategory = SM::getCategory (action);
        // Ids must be unique for this to hold, as the file finds its actions by them.
        EXPECT_EQ (SM::actionForId (SM::getActionId (action)), action);
    }
    EXPECT_EQ (seen.size(), 39u);
    EXPECT_EQ (SM::sceneAction (3), SM::sceneD);
    // Scenes count from 0, so 3 is the last and 4 gives none instead of running on into the next
    // action.
    EXPECT_EQ (SM::sceneAction (4), SM::none);
    EXPECT_EQ (SM::getActionId (SM::none), "");
    EXPECT_EQ (SM::getCategoryName (SM::jamLooper), "JAM LOOPER");
}
