// presets.xml's versions and limits as the application and the FX plug-in read them: the two
// sides must take, refuse and protect the same files.
#include "support/TestSupport.h"

#include "PresetLibraryFixtures.h"
#include "engine/rig/RigLibrary.h"
#include "engine/rig/RigLibraryFile.h"
#include "engine/rig/RigLibraryWriter.h"
#include "storage/PresetManager.h"
#include "storage/UserProfileManager.h"

using namespace presetfixtures;

namespace
{
using PresetLibraryFormatTest = EmptyLibraryTest;

juce::Array<RigPreset> presetsNamed (const juce::String& prefix, int count)
{
    juce::Array<RigPreset> presets;
    for (int i = 0; i < count; ++i)
        presets.add (preset (prefix + juce::String (i), {}, 8, i));
    return presets;
}

juce::String withVersionAttribute (const juce::Array<RigPreset>& presets, const juce::String& attribute)
{
    return libraryText (presets).replace ("<PRESETS version=\"2\"", "<PRESETS" + attribute);
}

const juce::String newerMessage =
    "Your Tonvik library was saved by a newer Tonvik. Update Tonvik FX to save into it.";
} // namespace

TEST_F (PresetLibraryFormatTest, BothSidesAgreeOnVersionsAndLimits)
{
    const struct
    {
        const char* label;
        juce::String text;
        bool appReads;         // the application's store loads it and may save over it
        bool appMerges;        // the store's save takes in a preset the other side added
        juce::String fxWrites; // what the FX writer answers when saving a new preset
        int fxShows;           // presets the FX reader lists
    } cases[] = {
        {"no version", withVersionAttribute (presetsNamed ("P", 2), ""), true, true, "", 2},
        {"version 1", withVersionAttribute (presetsNamed ("P", 2), " version=\"1\""), true, true, "", 2},
        {"version 2", libraryText (presetsNamed ("P", 2)), true, true, "", 2},
        {"version 3", libraryText (presetsNamed ("P", 2), "3"), false, false, newerMessage, 2},
        {"version 10", libraryText (presetsNamed ("P", 2), "10"), false, false, newerMessage, 2},
        {"1024 presets", libraryText (presetsNamed ("P", 1024)), true, false,
         "Your Tonvik library is full (1024 presets).", 1024},
        {"1025 presets", libraryText (presetsNamed ("P", 1025)), false, false,
         "Your Tonvik library is full (1024 presets).", 1024},
        {"wrong root", "<SETLISTS version=\"2\"/>", false, false,
         "Your Tonvik library could not be read, so it was left unchanged.", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (library().replaceWithText (c.text));

        PresetManager store (folder);
        EXPECT_EQ (store.isWritable(), c.appReads);

        RigLibrary reader;
        reader.refresh (true);
        EXPECT_EQ (reader.getEntries().size(), c.fxShows);

        // The FX side adds a preset; the store's next save keeps it only from a file it accepts.
        const auto before = library().loadFileAsString();
        EXPECT_EQ (RigLibraryWriter::savePreset (preset ("From FX")), c.fxWrites);
        if (c.fxWrites.isNotEmpty())
        {
            EXPECT_EQ (library().loadFileAsString(), before) << "a refused file was changed";
        }

        if (c.appReads)
        {
            ASSERT_TRUE (store.saveToDisk());
            EXPECT_EQ (presetNamesInFile (library()).contains ("From FX"), c.appMerges);
        }
        else
        {
            EXPECT_FALSE (store.saveToDisk());
            EXPECT_EQ (library().loadFileAsString(), before);
        }
    }
}

TEST_F (PresetLibraryFormatTest, AFileOverTheByteLimitIsRefusedUnreadByBothSides)
{
    {
        juce::FileOutputStream out (library());
        ASSERT_TRUE (out.setPosition (RigLibraryFile::maxFileBytes));
        out.writeByte ('x');
    }
    PresetManager store (folder);
    EXPECT_FALSE (store.isWritable());
    RigLibrary reader;
    reader.refresh (true);
    EXPECT_EQ (reader.getProblem(), "The rig library is too large to read.");
    EXPECT_EQ (RigLibraryWriter::savePreset (preset ("From FX")),
               "Your Tonvik library is too large to update.");
    EXPECT_EQ (library().getSize(), RigLibraryFile::maxFileBytes + 1);
}
