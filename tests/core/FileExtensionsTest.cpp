#include "core/FileExtensions.h"

#include "support/TestSupport.h"

class FileExtensionsTest : public TempHomeTest
{
};

// Files are known by their extension in any letter case, and only by the extension: a folder, a
// file in a subfolder or a name that merely contains it is not found.
TEST_F (FileExtensionsTest, FilesAreFoundByTheirExtensionInAnyCase)
{
    const auto folder = home().getChildFile ("Recordings");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    for (const auto* name : {"Take 1.wav", "Take 2.WAV", "Take 3.Wav", "Loop.AIFF", "notes.wav.txt", "wav",
                             "Take 4.wave", "sub/Take 5.wav"})
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("Folder.wav").createDirectory());

    juce::StringArray found;
    for (const auto& file : FileExtensions::filesIn (folder, "wav;aiff"))
        found.add (file.getFileName());
    found.sort (false);
    EXPECT_EQ (found, juce::StringArray ({"Loop.AIFF", "Take 1.wav", "Take 2.WAV", "Take 3.Wav"}));

    EXPECT_TRUE (FileExtensions::isOneOf (folder.getChildFile ("Take 2.WAV"), ".wav"));
    EXPECT_FALSE (FileExtensions::isOneOf (folder.getChildFile ("Take 2.WAV"), {}));
    EXPECT_TRUE (FileExtensions::filesIn (home().getChildFile ("missing"), "wav").isEmpty());
}
