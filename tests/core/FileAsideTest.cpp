#include "core/FileAside.h"

#include "support/FifoWatch.h"
#include "support/TestSupport.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using R = FileAside::Result;
using FileAside::Earlier;
using FileAside::OverLimit;

constexpr juce::int64 limit = 1 << 20;

struct stat statOf (const juce::File& file)
{
    struct stat info
    {
    };
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info;
}

// A file of 2 GiB of zeros that takes no room: only writing it out would fill the disk.
bool makeSparse (const juce::File& file, juce::int64 size)
{
    return file.create() && ::truncate (file.getFullPathName().toRawUTF8(), (off_t)size) == 0;
}
} // namespace

class FileAsideTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE (folder().createDirectory());
    }
    juce::File folder() const { return home().getChildFile ("profile"); }
    juce::File file() const { return folder().getChildFile ("store.xml"); }
    juce::File copy() const { return folder().getChildFile ("store_unreadable.xml"); }
};

TEST_F (FileAsideTest, OnlyARegularFileWithinTheLimitIsCopiedAndNothingElseIsOpened)
{
    const auto fifo = home().getChildFile ("elsewhere.fifo");
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        R expected;
    } cases[] = {
        {"a damaged file", [] (const juce::File& f) { f.replaceWithText ("<Store><Item"); }, R::copied},
        {"an empty file", [] (const juce::File& f) { f.create(); }, R::copied},
        {"a file of exactly the limit",
         [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("x", (int)limit)); },
         R::copied},
        {"nothing", [] (const juce::File&) {}, R::missing},
        {"a folder", [] (const juce::File& f) { f.createDirectory(); }, R::notRegular},
        {"a link to nothing",
         [] (const juce::File& f) { f.getSiblingFile ("gone").createSymbolicLink (f, true); }, R::missing},
        {"a link to a FIFO", [&] (const juce::File& f) { fifo.createSymbolicLink (f, true); }, R::notRegular},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tonvik::test::FifoWatch watch (fifo);
        ASSERT_TRUE (watch.isMade());
        c.make (file());
        juce::MemoryBlock before;
        if (c.expected == R::copied)
            file().loadFileAsData (before);

        EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::keep, OverLimit::moveAside), c.expected);
        EXPECT_FALSE (watch.wasOpened());
        if (c.expected == R::copied)
        {
            juce::MemoryBlock kept;
            EXPECT_TRUE (copy().loadFileAsData (kept));
            EXPECT_EQ (kept, before);
            EXPECT_TRUE (file().existsAsFile()) << "the original stays for its store to replace";
        }
        else
            EXPECT_FALSE (copy().exists());

        file().deleteRecursively();
        copy().deleteFile();
        fifo.deleteFile();
    }

    // The FIFO itself in the file's place.
    tonvik::test::FifoWatch watch (file());
    ASSERT_TRUE (watch.isMade());
    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::replace, OverLimit::moveAside),
               R::notRegular);
    EXPECT_FALSE (watch.wasOpened());
    EXPECT_FALSE (copy().exists());
}

TEST_F (FileAsideTest, AFileOverTheLimitIsMovedAsideOrLeftButNeverCopied)
{
    const juce::int64 huge = 2LL * 1024 * 1024 * 1024;
    ASSERT_TRUE (makeSparse (file(), huge));
    const auto inode = statOf (file()).st_ino;

    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::keep, OverLimit::leave), R::tooLarge);
    EXPECT_EQ (statOf (file()).st_ino, inode);
    EXPECT_FALSE (copy().exists());

    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::keep, OverLimit::moveAside), R::moved);
    EXPECT_FALSE (file().exists());
    EXPECT_EQ (statOf (copy()).st_ino, inode) << "renamed, not written out again";
    EXPECT_EQ (copy().getSize(), huge);

    // An earlier copy is kept over a new huge file, which then stays where it was.
    ASSERT_TRUE (makeSparse (file(), huge));
    const auto second = statOf (file()).st_ino;
    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::keep, OverLimit::moveAside), R::earlierKept);
    EXPECT_EQ (statOf (copy()).st_ino, inode);
    EXPECT_EQ (statOf (file()).st_ino, second);
}

TEST_F (FileAsideTest, AnEarlierCopyIsKeptOrReplacedAsAskedAndAFailedWriteChangesNothing)
{
    ASSERT_TRUE (copy().replaceWithText ("first"));
    ASSERT_TRUE (file().replaceWithText ("second"));
    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::keep, OverLimit::moveAside), R::earlierKept);
    EXPECT_EQ (copy().loadFileAsString(), "first");

    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::replace, OverLimit::moveAside), R::copied);
    EXPECT_EQ (copy().loadFileAsString(), "second");

    // A folder in the copy's place cannot be replaced (tests run as root, where permissions would
    // not stop the write).
    ASSERT_TRUE (copy().deleteFile() && copy().getChildFile ("x").create());
    EXPECT_EQ (FileAside::keep (file(), copy(), limit, Earlier::replace, OverLimit::moveAside), R::failed);
    EXPECT_TRUE (copy().getChildFile ("x").existsAsFile());
    EXPECT_EQ (file().loadFileAsString(), "second");
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2)
        << "no temporary file is left behind";
}
