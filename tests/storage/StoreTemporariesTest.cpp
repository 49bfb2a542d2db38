// Temporary siblings left by a save that was killed are removed at the next start, and nothing
// else is: not another program's files, not a save the FX plug-in is making at that moment.
#include "support/TestSupport.h"

#include "PresetLibraryFixtures.h"
#include "core/AtomicFile.h"
#include "core/SettingsRoot.h"
#include "storage/PresetManager.h"
#include "storage/StoreTemporaries.h"
#include "storage/UserProfileManager.h"

#include <csignal>

using namespace presetfixtures;

namespace
{
class StoreTemporariesTest : public EmptyLibraryTest
{
protected:
    // Looks only at the library's own folder, not below it, and only at siblings of presets.xml.
    juce::Array<juce::File> temporariesOfLibrary() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, ".presets.xml.tmp-*");
    }
};

// A file that does not exist yet gives no lines, so this can be polled while the helper is
// starting up.
juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST_F (StoreTemporariesTest, OnlyOurOwnTemporarySiblingsInOurFoldersAreRemoved)
{
    const auto elsewhere = home().getChildFile ("Documents");
    elsewhere.createDirectory();
    // The names that go have a leading dot, a store file's name and a hexadecimal ending.
    // "notours" is not hexadecimal, one name has no ending, one has no dot, and the last is a
    // perfect match in a folder that is not ours.
    const struct
    {
        juce::File file;
        bool removed;
    } cases[] = {
        {folder.getChildFile (".presets.xml.tmp-1f2e3d4c5b6a7988"), true},
        {folder.getChildFile (".setlists.xml.tmp-ab12"), true},
        {SettingsRoot::folder().getChildFile (".active_profile.txt.tmp-77"), true},
        {folder.getChildFile ("My Beats").getChildFile (".beat.json.tmp-12"), true},
        {folder.getChildFile (".presets.xml.tmp-notours"), false},
        {folder.getChildFile ("presets.xml.tmp-1234"), false},
        {folder.getChildFile (".presets.xml.tmp-"), false},
        {folder.getChildFile ("notes.txt"), false},
        {elsewhere.getChildFile (".presets.xml.tmp-1234"), false},
    };
    for (const auto& c : cases)
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory() && c.file.replaceWithText ("partial"));

    // The beat folder is passed in, while the siblings in the library and settings folders are
    // found without being named. Four entries above are marked as removed.
    EXPECT_EQ (StoreTemporaries::removeStale ({folder.getChildFile ("My Beats")}), 4);
    for (const auto& c : cases)
        EXPECT_EQ (c.file.exists(), !c.removed) << c.file.getFullPathName();
}

TEST_F (StoreTemporariesTest, ASaveKilledMidWriteLeavesASiblingThatTheNextStartRemoves)
{
    PresetManager (folder).saveToDisk();
    const auto helper = tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName();

    // Killed as soon as a write is seen under way; the rename may still win the race, so try
    // again until a sibling is left.
    for (int attempt = 0; attempt < 20 && temporariesOfLibrary().isEmpty(); ++attempt)
    {
        tonvik::test::Process writer;
        const auto output = home().getChildFile ("writer" + juce::String (attempt) + ".txt");
        ASSERT_TRUE (writer.start ({helper, "fx", "0", "kill", "1"}, output));
        // Waiting for twenty reported lines makes sure that enough saves are finished before the
        // kill; the last check expects at least 20 presets.
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return linesOf (output).size() >= 20; }, 20000));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !temporariesOfLibrary().isEmpty(); }, 10000));
        // SIGKILL cannot be caught, so the helper has no chance to tidy up its temporary file.
        writer.signal (SIGKILL);
        // The loop condition looks at the folder again, so the process must be gone before then
        // and unable to finish its rename.
        ASSERT_TRUE (writer.waitForExit (5000));
    }
    ASSERT_FALSE (temporariesOfLibrary().isEmpty());

    // The count may be above 1, so only the empty folder on the next line is exact.
    EXPECT_GE (StoreTemporaries::removeStale(), 1);
    EXPECT_TRUE (temporariesOfLibrary().isEmpty());
    PresetManager reloaded (folder);
    EXPECT_TRUE (reloaded.isWritable());
    EXPECT_GE (reloaded.getNumPresets(), 20);
}

TEST_F (StoreTemporariesTest, TheFxPluginSavingMeanwhileLosesNoSave)
{
    PresetManager (folder).saveToDisk();
    const auto output = home().getChildFile ("fx.txt");
    tonvik::test::Process writer;
    ASSERT_TRUE (
        writer.start ({tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName(),
                       "fx", "40", "live", "1"},
                      output));
    // Cleaning runs again and again while the helper saves. If it removed a sibling before the
    // helper renamed it, that save would be lost and the checks below would show it.
    while (writer.isRunning())
        StoreTemporaries::removeStale ({}, 5000);
    ASSERT_TRUE (writer.waitForExit (5000));

    // Every save of the writer succeeded and is in the file.
    const auto reported = linesOf (output);
    // The helper was asked for 40 saves, so fewer lines would mean that a save failed or was never
    // reported.
    EXPECT_EQ (reported.size(), 40);
    const auto inFile = presetNamesInFile (library());
    for (const auto& name : reported)
        EXPECT_TRUE (inFile.contains (name)) << name;
}
