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

TEST_F (AtomicFileTest, ALargeFileIsWrittenByPathAndReplacesTheTargetOnlyWhenWhole)
{
    const auto target = folder().getChildFile ("take.wav");
    ASSERT_TRUE (target.replaceWithText ("old take"));

    const struct
    {
        const char* label;
        std::function<bool (const juce::File&)> write;
        bool replaced;
    } cases[] = {
        {"written", [] (const juce::File& f) { return f.replaceWithText ("new take"); }, true},
        {"writer gives up", [] (const juce::File& f) { return f.replaceWithText ("half") && false; }, false},
        {"nothing written", [] (const juce::File&) { return true; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (target.replaceWithText ("old take"));
        EXPECT_EQ (AtomicFile::replaceLargeFile (target, c.write), c.replaced);
        EXPECT_EQ (target.loadFileAsString(), c.replaced ? "new take" : "old take");
        EXPECT_EQ (juce::StringArray ({"take.wav"}), namesInFolder());
    }

    const auto moved = folder().getChildFile ("take-2.wav");
    EXPECT_TRUE (AtomicFile::moveDurably (target, moved));
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (moved.loadFileAsString(), "old take");
    EXPECT_FALSE (AtomicFile::moveDurably (target, moved)) << "a missing source";
    EXPECT_EQ (moved.loadFileAsString(), "old take");
}
