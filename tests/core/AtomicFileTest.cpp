#include "core/AtomicFile.h"

#include "support/TestSupport.h"

class AtomicFileTest : public TempHomeTest
{
protected:
    juce::File folder() const { return home().getChildFile ("Settings"); }
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder().createDirectory();
    }

    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};

TEST_F (AtomicFileTest, ReplacesTheTargetAndLeavesNoTemporaryBehind)
{
    const auto target = folder().getChildFile ("settings.xml");
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "first \xc3\xa9"));
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "second"));

    EXPECT_EQ (juce::String ("second"), target.loadFileAsString());
    EXPECT_EQ (juce::StringArray ({"settings.xml"}), namesInFolder());
}

TEST_F (AtomicFileTest, AFailedWriteLeavesTheTargetByteForByte)
{
    const auto target = folder().getChildFile ("settings.xml");
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "kept"));

    const bool replaced = AtomicFile::replace (target,
                                               [] (juce::OutputStream& out)
                                               {
                                                   out.writeText ("half of a", false, false, nullptr);
                                                   return false;
                                               });
    EXPECT_FALSE (replaced);
    EXPECT_EQ (juce::String ("kept"), target.loadFileAsString());
    EXPECT_EQ (juce::StringArray ({"settings.xml"}), namesInFolder());

    // A folder that cannot be written: false, nothing created.
    const auto missing = folder().getChildFile ("no/such/folder/file.xml");
    EXPECT_FALSE (AtomicFile::replaceWithText (missing, "x"));
    EXPECT_FALSE (missing.exists());
}
