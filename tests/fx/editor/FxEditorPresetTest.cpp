// The preset box, the preset commands and OPEN TONVIK, against a real library file.
#include "FxEditorHarness.h"

#include "fx/TonvikFxLog.h"
#include "storage/PresetManager.h"

namespace
{
// The synchronous notification runs the box's handler before this returns, so a test can look for
// a prompt on the next line. Choosing the id that is already selected notifies nobody.
void choose (juce::ComboBox& box, int id)
{
    box.setSelectedId (id, juce::sendNotificationSync);
}
} // namespace

// Groups follow the first preset saved in each: Lead puts Live before Home. Ids count up from 100
// in menu order, not in the order of saving, so Clean, saved first but without a group, comes last
// as 103.
TEST_F (FxEditorTest, PresetBoxListsGroupsInLibraryOrderThenTheUngrouped)
{
    TONVIK_REQUIRE_DISPLAY();
    savePreset ("Clean", "", {1.0f});
    savePreset ("Lead", "Live", {1.0f});
    savePreset ("Crunch", "Home", {1.0f});
    savePreset ("Solo", "Live", {1.0f});
    openEditor();
    EXPECT_EQ (describeMenu (*editor().getPresetBox().getRootMenu()),
               juce::StringArray ({"Empty rig (no plugins)=1", "# Live", "Lead=100", "Solo=101", "# Home",
                                   "Crunch=102", "# Ungrouped", "Clean=103"}));
    // Id 0 is the combo box's "nothing selected", which makes it show the placeholder text. The
    // empty rig is a choice of its own, with id 1.
    EXPECT_EQ (editor().getPresetBox().getSelectedId(), 0);
    EXPECT_EQ (editor().getPresetBox().getTextWhenNothingSelected(), "Choose a Tonvik preset");

    choose (editor().getPresetBox(), 101);
    settle();
    EXPECT_EQ (fx().getSourcePreset(), "Solo");
    EXPECT_EQ (fx().getNumSlots(), 1);
    EXPECT_EQ (editor().getNumRows(), 1);
    EXPECT_EQ (editor().getPresetBox().getSelectedId(), 101);

    // A preset saved in the application appears within the timer's two-second look at the file.
    savePreset ("Ambient", "Home", {1.0f});
    // Six is the empty rig plus five presets; the headings are not counted. Nothing here asks for
    // a refresh, so the wait of four seconds leaves room for the timer to come round.
    EXPECT_TRUE (
        tonvik::test::pumpUntil ([this] { return editor().getPresetBox().getNumItems() == 6; }, 4000));
    EXPECT_EQ (editor().getPresetBox().getText(), "Solo");

    // The rig was not edited, so the empty rig replaces it without a question.
    choose (editor().getPresetBox(), 1);
    settle();
    EXPECT_FALSE (fx().hasLoadedRig());
}

TEST_F (FxEditorTest, WithoutALibraryOnlyTheEmptyRigIsOfferedAndTheMenusSayWhy)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    EXPECT_EQ (describeMenu (*editor().getPresetBox().getRootMenu()),
               juce::StringArray ("Empty rig (no plugins)=1"));
    EXPECT_EQ (editor().getPresetBox().getSelectedId(), 0);
    EXPECT_EQ (editor().getPresetBox().getTextWhenNothingSelected(), "Choose a Tonvik preset");
    // With no library and no rig, only the refresh and the log can be chosen. The lines under
    // ABOUT are disabled items that carry information, and the first gives the reason for the
    // empty list.
    EXPECT_EQ (
        describeMenu (editor().buildSettingsMenu()),
        juce::StringArray ({"Save as new preset...=5 (off)", "Reload preset from Tonvik=1 (off)",
                            "Refresh preset list=2", "--", "Show preset library in file manager=3 (off)",
                            "Show Tonvik FX log=4", "--", "# ABOUT",
                            "No rig library yet. Save a preset in Tonvik first.=10 (off)",
                            "0 plugins found by Tonvik's scan=11 (off)", "Tonvik FX 1.1.2=13 (off)"}));
}

// Clean has one slot and Lead two, so the row count at the end confirms which rig was loaded.
TEST_F (FxEditorTest, ChoosingAnotherPresetOverAnEditedRigAsksFirst)
{
    TONVIK_REQUIRE_DISPLAY();
    savePreset ("Clean", "", {1.0f});
    savePreset ("Lead", "", {1.0f, 1.0f});
    openEditor();
    choose (editor().getPresetBox(), 100);
    settle();
    fx().markEdited();

    choose (editor().getPresetBox(), 101);
    ASSERT_NE (editor().getPrompt(), nullptr);
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Replace the edited rig?");
    EXPECT_EQ (editor().getPresetBox().getText(), "Clean") << "the box shows the current rig while it asks";
    // triggerClick posts the click instead of running it, so the prompt is still there when the
    // call returns. The wait pumps messages until the answer has been handled.
    editor().getPrompt()->cancelButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (fx().getSourcePreset(), "Clean");

    // The same id can be chosen again because the box went back to Clean when the question opened;
    // had it stayed on 101, this call would notify nobody.
    choose (editor().getPresetBox(), 101);
    ASSERT_NE (editor().getPrompt(), nullptr);
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (fx().getSourcePreset(), "Lead");
    EXPECT_EQ (editor().getNumRows(), 2);
}

// The list is read again while the question shows: REPLACE loads the preset that was chosen, not
// the one that has taken its place in the list.
TEST_F (FxEditorTest, ReplaceLoadsThePresetChosenAfterTheListChanged)
{
    TONVIK_REQUIRE_DISPLAY();
    // One, two and three slots tell the presets apart. Id 101 means Crunch when it is chosen and
    // Lead after Clean is deleted, so a replace that went by id would end with three slots instead
    // of two.
    savePreset ("Clean", "", {1.0f});
    savePreset ("Crunch", "", {1.0f, 1.0f});
    savePreset ("Lead", "", {1.0f, 1.0f, 1.0f});
    openEditor();
    choose (editor().getPresetBox(), 100);
    settle();
    fx().markEdited();

    choose (editor().getPresetBox(), 101);
    ASSERT_NE (editor().getPrompt(), nullptr);
    {
        // Deletes through a separate store in a scope of its own, so the editor learns of the
        // change only when it reads the list again below.
        PresetManager store (RigLibraryPaths::activeProfileDirectory());
        ASSERT_TRUE (store.deletePreset (store.findPreset ("Clean")));
    }
    editor().refreshPresetList (false);
    ASSERT_EQ (describeMenu (*editor().getPresetBox().getRootMenu()),
               juce::StringArray ({"Empty rig (no plugins)=1", "# Ungrouped", "Crunch=100", "Lead=101"}));

    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (fx().getSourcePreset(), "Crunch");
    EXPECT_EQ (fx().getNumSlots(), 2);
}

TEST_F (FxEditorTest, ARigNoLongerInTheLibrarySavesThroughSaveAs)
{
    TONVIK_REQUIRE_DISPLAY();
    savePreset ("Home", "Live", {1.0f});
    // The rig is named "Slots" and no preset of that name was saved, so the box marks it as not in
    // the library and reload is disabled.
    loadSlots (1);
    openEditor();
    EXPECT_EQ (editor().getPresetBox().getText(), "Slots  (not in library)");
    EXPECT_EQ (describeMenu (editor().buildPresetMenu()),
               juce::StringArray (
                   {"Reload from Tonvik=1 (off)", "Refresh preset list=2", "--", "Save as new preset...=3"}));

    // With no preset in the library to write over, SAVE asks for a name, where a rig with a known
    // source is saved at once.
    editor().getButton ("SAVE").triggerClick();
    ASSERT_TRUE (waitForPrompt());
    auto* prompt = editor().getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getTitle(), "Save to Tonvik");
    EXPECT_EQ (prompt->nameEditor.getText(), "Slots");
    EXPECT_EQ (prompt->chosenGroup(), "") << "the rig has no group: the ungrouped choice is preselected";
    // The spaces at both ends are dropped before saving: the library, the source name and the
    // status text below all read "My rig".
    prompt->nameEditor.setText ("  My rig ");
    prompt->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_TRUE (fx().getLibrary().contains ("My rig"));
    EXPECT_EQ (fx().getSourcePreset(), "My rig");
    EXPECT_EQ (editor().getPresetBox().getText(), "My rig");
    EXPECT_EQ (fx().getStatusText(), "Saved \"My rig\" to your Tonvik library.");
}

// The cases share one editor and one library, so their order matters: each save makes its name the
// rig's source. Lead starts as the source and saves without a question, Clean then counts as
// another preset, and "clean" adds a third entry. The empty name saves nothing, which leaves
// three.
TEST_F (FxEditorTest, SaveAsAsksOnlyBeforeReplacingAnotherPreset)
{
    TONVIK_REQUIRE_DISPLAY();
    savePreset ("Lead", "", {1.0f});
    savePreset ("Clean", "", {1.0f});
    openEditor();
    choose (editor().getPresetBox(), 100);
    settle();
    struct Case
    {
        juce::String name;
        bool asks;
        bool saved;
    };
    const Case cases[] = {
        {"Lead", false, true},  // its own name
        {"Clean", true, true},  // another preset: "Replace"
        {"clean", false, true}, // differs in case: a new preset
        {"", false, false},     // spaces only reach saveAs trimmed to nothing
    };
    for (const auto& c : cases)
    {
        const auto before = fx().getLibrary().getEntries().size();
        editor().saveAs (c.name, "");
        if (c.asks)
        {
            ASSERT_NE (editor().getPrompt(), nullptr) << c.name;
            EXPECT_EQ (editor().getPrompt()->getTitle(), "Replace \"" + c.name + "\"?");
            editor().getPrompt()->confirmButton.triggerClick();
            EXPECT_TRUE (waitForNoPrompt());
        }
        else
            EXPECT_EQ (editor().getPrompt(), nullptr) << c.name;
        settle();
        fx().getLibrary().refresh (true);
        if (c.saved)
        {
            EXPECT_EQ (fx().getSourcePreset(), c.name);
            EXPECT_TRUE (fx().getLibrary().contains (c.name));
        }
        else
            EXPECT_EQ (fx().getLibrary().getEntries().size(), before);
    }
    EXPECT_EQ (fx().getLibrary().getEntries().size(), 3);
}

// The first Lead has one slot and its second version two, so the slot count after the reload shows
// that the new version was read.
TEST_F (FxEditorTest, ReloadAppearsWhenTheSourceWasSavedAgainAndAsksOverEdits)
{
    TONVIK_REQUIRE_DISPLAY();
    savePreset ("Lead", "", {1.0f});
    openEditor();
    choose (editor().getPresetBox(), 100);
    settle();
    EXPECT_FALSE (editor().getButton ("RELOAD").isVisible());

    savePreset ("Lead", "", {1.0f, 1.0f}); // saved again in the application
    EXPECT_TRUE (
        tonvik::test::pumpUntil ([this] { return editor().getButton ("RELOAD").isVisible(); }, 4000));
    // Marks the rig as edited so that RELOAD has to ask before it throws the edits away.
    fx().markEdited();
    editor().getButton ("RELOAD").triggerClick();
    ASSERT_TRUE (waitForPrompt());
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Reload \"Lead\"?");
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (fx().getNumSlots(), 2);
    EXPECT_FALSE (editor().getButton ("RELOAD").isVisible());

    // Not edited: SAVE writes over the source at once.
    fx().setSlotBypassed (0, true);
    editor().getButton ("SAVE").triggerClick();
    settle();
    EXPECT_EQ (editor().getPrompt(), nullptr);
    // Reads the preset back from the library, not from the running rig, so the check covers what
    // SAVE stored.
    RigPreset saved;
    ASSERT_TRUE (fx().getLibrary().getPreset ("Lead", saved));
    EXPECT_TRUE (saved.slots[0].bypassed);
}

// A small shell script takes the application's place, and the location file names it as the
// program to open. Whether the script ran, and with which arguments, can then be read from the
// marker file.
class FxOpenTonvikTest : public FxEditorTest
{
protected:
    // An executable script that writes its arguments, one a line, to the marker.
    static juce::File script (const juce::File& file, const juce::File& marker)
    {
        file.getParentDirectory().createDirectory();
        // The first line overwrites the marker and each argument is appended, so a run without
        // arguments still leaves "ran", and one with two arguments leaves three lines. The line
        // ending is given because JUCE writes CR LF by default, and a carriage return after
        // /bin/sh would spoil the interpreter line.
        file.replaceWithText ("#!/bin/sh\nprintf 'ran\\n' > '" + marker.getFullPathName() +
                                  "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                  marker.getFullPathName() + "'; done\n",
                              false, false, "\n");
        file.setExecutePermission (true);
        return file;
    }

    // Replaces the earlier content, so exactly one location is recorded at a time. The folder is
    // created first because a fresh profile may not have it yet.
    static void recordLocation (const juce::File& target)
    {
        RigLibraryPaths::settingsRoot().createDirectory();
        RigLibraryPaths::settingsRoot()
            .getChildFile ("app_location.txt")
            .replaceWithText (target.getFullPathName());
    }
};

TEST_F (FxOpenTonvikTest, StartsTheRecordedTonvikWithoutArguments)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto marker = home().getChildFile ("argv.txt");
    const auto tonvik = script (home().getChildFile ("apps/Tonvik"), marker);
    recordLocation (tonvik);
    openEditor();
    ASSERT_TRUE (clickCentre (editor().getButton ("OPEN TONVIK")));
    // The script runs as a separate process, so its marker appears some time after the click.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&marker] { return marker.existsAsFile(); }, 5000));
    EXPECT_EQ (marker.loadFileAsString(), "ran\n") << "started with no arguments";
    EXPECT_EQ (editor().getPrompt(), nullptr);
    EXPECT_TRUE (TonvikFxLog::file().loadFileAsString().contains ("Opening Tonvik: ~/apps/Tonvik"));
}

// Each target misses in one way: a script under another name, a link called Tonvik that leads to
// that script, and a folder called Tonvik. The script and the link would both write the marker if
// they were started.
TEST_F (FxOpenTonvikTest, AHostileLocationStartsNothingAndSaysTonvikWasNotFound)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto marker = home().getChildFile ("ran.txt");
    const auto evil = script (home().getChildFile ("evil.sh"), marker);
    const auto link = home().getChildFile ("links/Tonvik");
    link.getParentDirectory().createDirectory();
    ASSERT_TRUE (evil.createSymbolicLink (link, true));
    const auto folder = home().getChildFile ("folder/Tonvik");
    folder.createDirectory();
    openEditor();
    for (const auto& target : {evil, link, folder})
    {
        recordLocation (target);
        // The editor stays open while the location changes, so each call has to read the file
        // afresh.
        editor().openTonvik();
        ASSERT_NE (editor().getPrompt(), nullptr) << target.getFullPathName();
        EXPECT_EQ (editor().getPrompt()->getTitle(), "Open Tonvik");
        EXPECT_TRUE (editor().getPrompt()->getMessage().startsWith ("Tonvik FX could not find Tonvik"));
        editor().getPrompt()->confirmButton.triggerClick();
        EXPECT_TRUE (waitForNoPrompt());
    }
    // Gives a script that was started after all time to write its marker; checked at once, the
    // absence would prove little.
    tonvik::test::pumpMessages (300);
    EXPECT_FALSE (marker.exists());
}
