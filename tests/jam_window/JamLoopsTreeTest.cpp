// The LOOPS tree over a real media folder: which folders and files it lists, saved jams as folders
// named after the jam, search, and nothing outside the media folder whatever jams.xml says.
#include "jam/JamUiPreferences.h"
#include "jam/RiffManager.h"
#include "jam_window/JamLoopsTree.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace
{
class JamLoopsTreeTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        JamUiPreferences::resetToMemory();
        UserProfileManager::ensureInitialised();
        UserProfileManager::currentDirectory().getChildFile ("jams.xml").deleteFile();
        media = UserMediaPaths::root();
        jamsRoot = UserMediaPaths::jamSubfolder (false);
    }

    static void touch (const juce::File& file)
    {
        ASSERT_TRUE (file.create().wasOk()) << file.getFullPathName();
    }

    // Every item of the tree, opened down to its files, as "depth:shown name" lines.
    static void collect (juce::TreeViewItem& item, int depth, juce::StringArray& out,
                         juce::Array<juce::File>& files)
    {
        item.setOpen (true);
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            auto* child = item.getSubItem (i);
            out.add (juce::String (depth) + ":" + child->getAccessibilityName());
            files.add (juce::File (child->getUniqueName()));
            collect (*child, depth + 1, out, files);
        }
    }

    juce::StringArray shown (JamLoopsTree& tree, juce::Array<juce::File>* files = nullptr)
    {
        juce::StringArray out;
        juce::Array<juce::File> all;
        if (auto* root = tree.tree.getRootItem())
            collect (*root, 0, out, all);
        if (files != nullptr)
            *files = all;
        return out;
    }

    juce::File media, jamsRoot;
};
} // namespace

TEST_F (JamLoopsTreeTest, ListsAudioAndSavedJamsByNameAndSearchesThem)
{
    touch (media.getChildFile ("Loops/Funk/riff.WAV"));
    touch (media.getChildFile ("Loops/Funk/notes.txt"));
    touch (media.getChildFile ("Loops/drone.flac"));
    touch (media.getChildFile ("Empty/readme.txt"));
    touch (media.getChildFile (".hidden/secret.wav"));

    RiffManager library;
    for (const auto* name : {"Jam 10", "Jam 2", "No Audio"})
        ASSERT_GE (library.addJam (name, {}), 0);
    auto named = *library.getJam (library.findJamIndex ("Jam 10"));
    named.partNames = {"Intro", "Chorus"};
    ASSERT_TRUE (library.updateJam (library.findJamIndex ("Jam 10"), named));
    touch (library.getJamSectionFile ("Jam 10", RiffRecorder::sectionA));
    touch (library.getJamSectionFile ("Jam 10", RiffRecorder::sectionB));
    touch (library.getJamSectionFile ("Jam 2", RiffRecorder::sectionB));
    ASSERT_TRUE (library.getJamFolder ("No Audio").createDirectory());

    JamLoopsTree tree (library);
    int sizeCalls = 0;
    tree.onPreferredSizeChanged = [&] { ++sizeCalls; };
    tree.refresh ({});
    EXPECT_EQ (sizeCalls, 1) << "a refresh asks for the size once, at its end";
    EXPECT_EQ (tree.getLoopRoot(), media);
    const auto all = shown (tree).joinIntoString ("\n");
    // The jams stand where the Sessions folder would, by name and in natural order, with their
    // parts' names; folders without audio, hidden folders and other files are not there.
    EXPECT_EQ (all, "0:Jams\n"
                    "1:Jam 2\n"
                    "2:Chorus\n"
                    "1:Jam 10\n"
                    "2:Intro\n"
                    "2:Chorus\n"
                    "0:Loops\n"
                    "1:Funk\n"
                    "2:riff\n"
                    "1:drone");

    // A search for a part name shows only the jams with it, opened; the files keep their names.
    tree.refresh ("intro");
    EXPECT_EQ (shown (tree).joinIntoString ("\n"), "0:Jams\n1:Jam 10\n2:Intro");
    tree.refresh ("riff");
    EXPECT_EQ (shown (tree).joinIntoString ("\n"), "0:Loops\n1:Funk\n2:riff");

    // A chosen loop folder is the root; one that is gone falls back to the media folder.
    JamUiPreferences::saveLoopFolder (media.getChildFile ("Loops").getFullPathName());
    tree.refresh ({});
    EXPECT_EQ (tree.getLoopRoot(), media.getChildFile ("Loops"));
    JamUiPreferences::saveLoopFolder (media.getChildFile ("Gone").getFullPathName());
    tree.refresh ({});
    EXPECT_EQ (tree.getLoopRoot(), media);
}

TEST_F (JamLoopsTreeTest, NothingOutsideTheMediaFolderIsListedWhateverJamsXmlOrLinksSay)
{
    // Audio outside the media folder that a damaged entry or a link could lead to.
    const auto outside = home().getChildFile ("Outside");
    touch (outside.getChildFile ("A.wav"));
    touch (outside.getChildFile ("evil/A.wav"));
    ASSERT_TRUE (outside.createSymbolicLink (media.getChildFile ("Linked"), true));
    touch (media.getChildFile ("Loops/kept.wav"));

    const char* names[] = {"../../../Outside", "..",        "a/../../b", "evil", "x\ny", "tab\there",
                           ".deleted-evil",    "/abs/path", "CON",       "  "};
    for (const auto* name : names)
    {
        SCOPED_TRACE (juce::String (name).replace ("\n", "\\n"));
        for (const bool withId : {true, false})
        {
            juce::XmlElement root ("JAMS");
            auto* e = root.createNewChildElement ("JAM");
            e->setAttribute ("name", juce::String (name));
            if (withId)
                e->setAttribute ("storageId", "entry-4f6c2a1e-8b3d-4c5e-9a7f-1b2c3d4e5f60");
            e->setAttribute ("hasA", 1);
            ASSERT_TRUE (root.writeTo (UserProfileManager::currentDirectory().getChildFile ("jams.xml")));
            // The folder a storage id names, linked out of the jams folder.
            const auto idFolder = jamsRoot.getChildFile ("entry-4f6c2a1e-8b3d-4c5e-9a7f-1b2c3d4e5f60");
            idFolder.deleteRecursively();
            ASSERT_TRUE (outside.getChildFile ("evil").createSymbolicLink (idFolder, true));

            RiffManager library;
            for (int i = 0; i < library.getNumJams(); ++i)
            {
                const auto folder = library.getJamFolder (library.getJam (i)->name);
                EXPECT_TRUE (folder == juce::File() || folder.getParentDirectory() == jamsRoot)
                    << folder.getFullPathName();
            }
            JamLoopsTree tree (library);
            tree.refresh ({});
            juce::Array<juce::File> files;
            const auto lines = shown (tree, &files);
            for (const auto& file : files)
            {
                EXPECT_TRUE (file.isAChildOf (media)) << file.getFullPathName();
                EXPECT_FALSE (file.isSymbolicLink()) << file.getFullPathName();
                EXPECT_FALSE (file.getLinkedTarget().isAChildOf (outside)) << file.getFullPathName();
            }
            EXPECT_TRUE (lines.contains ("1:kept")) << lines.joinIntoString (" | ");
            idFolder.deleteFile();
        }
    }
}
