// The FX plug-in's side of presets.xml: its reader and its in-place writer.
#include "support/TestSupport.h"

#include <thread>

#include "PresetLibraryFixtures.h"
#include "engine/rig/RigLibrary.h"
#include "engine/rig/RigLibraryFile.h"
#include "engine/rig/RigLibraryWriter.h"
#include "storage/UserProfileManager.h"

using namespace presetfixtures;

namespace
{
// Gives each test a profile folder that starts without a presets.xml, so a test either writes its
// own library text or checks how the reader and writer cope with none.
class RigLibraryTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the profile path is looked up right after it.
        TempHomeTest::SetUp();
        libraryFile = UserProfileManager::currentDirectory().getChildFile ("presets.xml");
        libraryFile.deleteFile();
    }

    // Resolved once in SetUp, so it keeps naming the profile that was active then, even after a
    // test switches profiles.
    juce::File libraryFile;
};
} // namespace

TEST_F (RigLibraryTest, WriterReplacesByTrimmedNameAndInsertsNewOnes)
{
    libraryFile.replaceWithText (
        "<PRESETS version=\"1\"><GROUP name=\"Live\"/>" + presetElement (preset (" Lead ", "Live", 16, 1)) +
        presetElement (preset ("Clean")) + "<FAVORITES/><OTHER keep=\"1\"/></PRESETS>");

    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("Lead", "Live", 16, 2)), "");
    // Names match case-sensitively, so "lead" is a new preset beside "Lead" and brings its group
    // "New" with it.
    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("lead", "New")), "");

    auto xml = juce::parseXML (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    juce::StringArray tags;
    for (auto* child : xml->getChildIterator())
        tags.add (child->getTagName() + ":" + child->getStringAttribute ("name"));
    // The replaced preset keeps its place and gets the trimmed name. The new group follows the
    // last GROUP, the new preset follows the last PRESET, and elements the writer does not manage
    // stay at the end.
    EXPECT_EQ (tags.joinIntoString (","),
               "GROUP:Live,GROUP:New,PRESET:Lead,PRESET:Clean,PRESET:lead,FAVORITES:,OTHER:");
    EXPECT_TRUE (libraryFile.loadFileAsString().contains ("\r\n  <PRESET")); // the default multi-line form

    RigLibrary library;
    library.refresh (true);
    RigPreset lead;
    ASSERT_TRUE (library.getPreset ("Lead", lead));
    // The file held the variant made with 1 and the save used 2, so a match with 2 shows that the
    // content was replaced and not just the name.
    EXPECT_EQ (lead.slots[0].state, preset ("x", {}, 16, 2).slots[0].state);
}

TEST_F (RigLibraryTest, WriterStartsAMissingLibraryAndPlacesNewGroupsFirst)
{
    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("First", "Live")), "");
    auto xml = juce::parseXML (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), "2");
    EXPECT_EQ (xml->getStringAttribute ("ungroupedLabel"), "Ungrouped");
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "GROUP");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "PRESET");

    // With no PRESET to follow, the new one goes to the very end, after RECENTS, while its group
    // still goes to the front.
    libraryFile.replaceWithText ("<PRESETS version=\"2\"><FAVORITES/><RECENTS/></PRESETS>");
    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("Second", "Other")), "");
    xml = juce::parseXML (libraryFile);
    juce::StringArray tags;
    for (auto* child : xml->getChildIterator())
        tags.add (child->getTagName());
    EXPECT_EQ (tags.joinIntoString (","), "GROUP,FAVORITES,RECENTS,PRESET");
}

// savePreset returns an empty string on success and otherwise a message for the user. A refused
// save must not create the library file either.
TEST_F (RigLibraryTest, WriterRefusalsLeaveTheFileAlone)
{
    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("  ")), "Give the preset a name.");
    EXPECT_EQ (RigLibraryWriter::savePreset (unreadable ("Bad")),
               "This rig cannot be saved (a plugin's settings are too large or damaged).");
    EXPECT_FALSE (libraryFile.exists());

    // The writer creates a missing file but not a missing profile folder, so this save has to
    // fail.
    UserProfileManager::currentDirectory().deleteRecursively();
    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("Lost")),
               "Tonvik's profile folder was not found. Start Tonvik once, then save again.");
    EXPECT_FALSE (libraryFile.exists());
}

TEST_F (RigLibraryTest, WriterWaitsForTheLibraryLock)
{
    // The lock file is shared with the application; a holder in this process also excludes.
    const RigLibraryFile::ScopedLock held (1000);
    ASSERT_TRUE (held.isLocked());
    juce::String result;
    // The save must give up after a bounded wait, since the lock stays held until the test ends
    // and an endless wait would hang the join. Joining first also makes result safe to read.
    std::thread other ([&result] { result = RigLibraryWriter::savePreset (preset ("Later")); });
    other.join();
    EXPECT_EQ (result, "Your Tonvik library is busy. Try again in a moment.");
}

// The return value of refresh tells whether the library was loaded again. The first call counts as
// a load even when there is no file, and passing true forces one.
TEST_F (RigLibraryTest, ReaderRereadsOnlyWhenTheFileChanges)
{
    RigLibrary library;
    EXPECT_TRUE (library.refresh (false));
    EXPECT_EQ (library.getProblem(), "No rig library yet. Save a preset in Tonvik first.");

    libraryFile.replaceWithText (libraryText ({preset ("A")}));
    EXPECT_TRUE (library.refresh (false));
    EXPECT_FALSE (library.refresh (false));
    EXPECT_TRUE (library.refresh (true));

    // This write follows the last load without a pause, so the change has to be noticed even if
    // both writes fall close together in time.
    libraryFile.replaceWithText (libraryText ({preset ("A"), preset ("B")}));
    EXPECT_TRUE (library.refresh (false));
    EXPECT_EQ (library.getEntries().size(), 2);

    // A failed read must also drop A and B from the earlier load, not leave them listed beside the
    // problem text.
    libraryFile.replaceWithText ("<NOT_PRESETS/>");
    EXPECT_TRUE (library.refresh (false));
    EXPECT_TRUE (library.getEntries().isEmpty());
    EXPECT_EQ (library.getProblem(), "The rig library could not be read.");
}

TEST_F (RigLibraryTest, ReaderReportsDamagedLibrariesAsUnreadable)
{
    // The second sample is well formed but nests GROUP 30000 deep, which could exhaust the stack
    // of a recursive parser, so it must be refused for its depth.
    const juce::String damaged[] = {
        "<PRESETS version=\"2\"><?x?>n</PRESETS>",
        "<PRESETS version=\"2\">" + juce::String::repeatedString ("<GROUP>", 30000) +
            juce::String::repeatedString ("</GROUP>", 30000) + "</PRESETS>",
        "<!doctype PRESETS><PRESETS version=\"2\"/>",
    };
    for (const auto& text : damaged)
    {
        // Only the start is traced because the nested sample runs to more than 450000 characters.
        SCOPED_TRACE (text.substring (0, 40));
        libraryFile.replaceWithText (text);
        RigLibrary library;
        EXPECT_TRUE (library.refresh (true));
        EXPECT_TRUE (library.getEntries().isEmpty());
        EXPECT_EQ (library.getProblem(), "The rig library could not be read.");
        // Reading must never repair or rewrite the file, even when it is unusable.
        EXPECT_EQ (libraryFile.loadFileAsString(), text);
    }
}

TEST_F (RigLibraryTest, ReaderTakesWhatItCanAndReportsTheRest)
{
    juce::Array<RigPreset> presets;
    for (int i = 0; i < 1030; ++i)
        presets.add (preset ("P" + juce::String (i), i == 5 ? "Late" : "", 8, i));
    // Indexes 2 to 4 become a refused preset, a blank name and a second "P0".
    presets.set (2, unreadable ("Bad"));
    presets.set (3, preset ("  ", {}, 8, 3));
    presets.set (4, preset ("P0"));
    // The first replace adds a padded label to the root element, and the second removes the
    // standard one so that the attribute does not appear twice.
    libraryFile.replaceWithText (libraryText (presets, "3")
                                     .replace ("<PRESETS ", "<PRESETS ungroupedLabel=\" Loose \" ")
                                     .replace ("ungroupedLabel=\"Ungrouped\"", ""));

    RigLibrary library;
    library.refresh (false);
    EXPECT_EQ (library.getProblem(), "");
    // Of 1030 presets two are unusable, leaving 1028. The second "P0" still takes up an entry, so
    // the limit of 1024 cuts off the last four.
    EXPECT_EQ (library.getEntries().size(), 1024);
    EXPECT_EQ (library.getNumSkipped(), 6); // one refused, one nameless, four beyond the limit
    EXPECT_EQ (library.getUngroupedLabel(), "Loose");
    EXPECT_EQ (library.getGroups(), juce::StringArray ("Late"));
    // Zero stands for a name that is not in the library, so the next check makes sure a real
    // preset does not hash to it.
    EXPECT_EQ (library.getPresetHash ("Missing"), 0u);
    EXPECT_NE (library.getPresetHash ("P0"), 0u);
    // The expected hash uses the arguments of the entry at index 0, not those of the duplicate at
    // index 4.
    EXPECT_EQ (library.getPresetHash ("P0"), RigLibrary::hashOf (preset ("P0", {}, 8, 0)));
    EXPECT_TRUE (library.contains ("P1"));
    EXPECT_FALSE (library.contains ("p1"));
}

TEST_F (RigLibraryTest, ReaderFollowsTheActiveProfile)
{
    libraryFile.replaceWithText (libraryText ({preset ("Default One")}));
    const auto studio = UserProfileManager::profilesRoot().getChildFile ("Studio");
    studio.createDirectory();
    studio.getChildFile ("presets.xml").replaceWithText (libraryText ({preset ("Studio One")}));

    RigLibrary library;
    library.refresh (false);
    EXPECT_TRUE (library.contains ("Default One"));
    // Neither file changes from here on, so the unforced refresh must notice the switch itself by
    // looking up the active profile again.
    UserProfileManager::writeActiveName ("Studio");
    EXPECT_TRUE (library.refresh (false));
    EXPECT_TRUE (library.contains ("Studio One"));
}
