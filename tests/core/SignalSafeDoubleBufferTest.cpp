#include "core/SignalSafeDoubleBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using Buffer = SignalSafeDoubleBuffer<64>;

TEST (SignalSafeDoubleBufferTest, AReaderKeepsWhatItReadsWhileAWriterIsRefusedOrDropped)
{
    Buffer buffer;
    EXPECT_STREQ (buffer.beginRead (Buffer::Reader::report), "");
    buffer.endRead (Buffer::Reader::report);

    ASSERT_TRUE (buffer.publish ("first"));
    const char* read = buffer.beginRead (Buffer::Reader::crash);
    EXPECT_STREQ (read, "first");
    EXPECT_TRUE (buffer.isBeingRead (Buffer::Reader::crash));
    EXPECT_FALSE (buffer.publish ("second")) << "published over a text being read";
    EXPECT_STREQ (read, "first");
    buffer.endRead (Buffer::Reader::crash);

    ASSERT_TRUE (buffer.publish ("second"));
    EXPECT_STREQ (buffer.beginRead (Buffer::Reader::report), "second");
    // A report that never ended (a crash inside it) blocks writers until the marks are cleared.
    EXPECT_FALSE (buffer.publish ("third"));
    buffer.clearMarks();
    ASSERT_TRUE (buffer.publish ("third"));
    EXPECT_STREQ (buffer.beginRead (Buffer::Reader::report), "third");
}

TEST (SignalSafeDoubleBufferTest, LongTextsAreCutBeforeACharacterThatDoesNotFitWhole)
{
    Buffer buffer;
    // 62 ASCII bytes and a two-byte character: 63 bytes fit, the character does not.
    const std::string text = std::string (62, 'a') + "\xc3\xa9" + "tail";
    ASSERT_TRUE (buffer.publish (text.c_str()));
    EXPECT_EQ (std::string (buffer.beginRead (Buffer::Reader::report)), std::string (62, 'a'));
}

TEST (SignalSafeDoubleBufferTest, AConcurrentReaderNeverSeesATornText)
{
    Buffer buffer;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                const std::string text = buffer.beginRead (Buffer::Reader::report);
                buffer.endRead (Buffer::Reader::report);
                if (!text.empty() && text.find_first_not_of (text[0]) != std::string::npos)
                    ++torn;
            }
        });
    int published = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const std::string text (63, (char)('a' + i % 26));
        published += buffer.publish (text.c_str()) ? 1 : 0;
    }
    done = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (published, 0);
}
