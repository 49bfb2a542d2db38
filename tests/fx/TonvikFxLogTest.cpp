/*
 * Writes entries through TonvikFxLog and judges the result by reading the log file back. One test
 * calls the home masking directly with fixed paths, one sets two threads writing at once, and the
 * rotation test starts a helper process, because this process may already have used up its single
 * rotation check. The log path is asked for again in each test that needs it.
 */
#include "FxTestRig.h"
#include "core/Log.h"
#include "fx/TonvikFxLog.h"

#include <thread>

namespace
{
class FxLogTest : public TempHomeTest
{
};
} // namespace

TEST_F (FxLogTest, EntriesAreDatedLinesWithTheHomeFolderMasked)
{
    const auto log = TonvikFxLog::file();
    ASSERT_FALSE (log.getParentDirectory().exists());

    // The home path is upper-cased first, so the entry is masked only if the comparison ignores
    // case.
    TonvikFxLog::write ("opened " + home().getFullPathName().toUpperCase() + "/Music/x.wav");
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.endsWith ("  opened ~/Music/x.wav\r\n")) << text;
    // The first 19 characters are the time stamp. One shaped like 2031-02-03 04:05:06 breaks at
    // two dashes, one space and two colons into six parts.
    EXPECT_TRUE (juce::StringArray::fromTokens (text.substring (0, 19), "-: ", "").size() == 6) << text;
    EXPECT_FALSE (text.containsIgnoreCase (home().getFullPathName()));
}

TEST_F (FxLogTest, HomeMaskingLeavesEmptyAndRootHomesAlone)
{
    struct Case
    {
        const char* text;
        const char* home;
        const char* expected;
    };
    // An empty home would match nowhere useful and "/" would match every separator, so both must
    // leave the text as it was.
    const Case cases[] = {
        {"/Home/Ann/a and /home/ann/b", "/home/ann", "~/a and ~/b"},
        {"/home/ann/a", "", "/home/ann/a"},
        {"/home/ann/a", "/", "/home/ann/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (CrashReporter::redactHome (c.text, c.home), c.expected) << c.text;
}

TEST_F (FxLogTest, TwoThreadsWriteWholeLines)
{
    // Long lines make a write that is cut into by the other thread show up as a wrong ending or a
    // wrong line count.
    const auto line = juce::String::repeatedString ("x", 3000);
    auto writer = [&] (const juce::String& tag)
    {
        for (int i = 0; i < 50; ++i)
            TonvikFxLog::write (tag + line);
    };
    std::thread a (writer, "a");
    std::thread b (writer, "b");
    a.join();
    b.join();

    juce::StringArray lines;
    lines.addTokens (TonvikFxLog::file().loadFileAsString(), "\r\n", "");
    // Carriage return and line feed each count as a break, which leaves an empty string between
    // them. Without those, 2 threads times 50 entries gives 100.
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 100);
    for (const auto& entry : lines)
        ASSERT_TRUE (entry.endsWith ("  a" + line) || entry.endsWith ("  b" + line))
            << entry.substring (0, 40);
}

// Rotation runs once per process, so the whole story runs in a second process: the log of
// exactly 1 MiB stays, one byte more moves to tonvikfx-previous.log, and a log that grows past
// 1 MiB afterwards stays until the next process.
TEST_F (FxLogTest, ALogOverOneMebibyteIsRotatedOnceAtTheFirstEntryOfTheProcess)
{
    const auto log = TonvikFxLog::file();
    log.getParentDirectory().createDirectory();
    const auto previous = log.getSiblingFile ("tonvikfx-previous.log");

    for (const auto size : {1048576, 1048577})
    {
        // Both files are reset in each round, so "older" surviving proves that nothing was moved
        // over it.
        previous.replaceWithText ("older");
        log.replaceWithText (juce::String::repeatedString ("z", size));
        tonvik::test::Process helper;
        ASSERT_TRUE (helper.start ({tonvik::test::helperExecutable ("tonvik_fx_helper").getFullPathName(),
                                    "log", "first", "grow", "second"}));
        ASSERT_TRUE (helper.waitForExit (20000));
        ASSERT_EQ (helper.exitCode(), 0);

        if (size == 1048576)
        {
            EXPECT_EQ (previous.loadFileAsString(), "older");
            EXPECT_GT (log.getSize(), 1048576);
        }
        else
        {
            EXPECT_EQ (previous.getSize(), size);
            const auto text = log.loadFileAsString();
            EXPECT_TRUE (text.contains ("  first\r\n") && text.endsWith ("  second\r\n"));
            // Grown past 1 MiB in the same process, it is not rotated again.
            EXPECT_GT (log.getSize(), 2 * 1048576);
        }
    }
}
