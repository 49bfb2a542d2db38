#include "core/BoundedFileRead.h"
#include "core/StrictUtf8.h"

#include "support/TestSupport.h"

#include <string>
#include <sys/stat.h>

TEST (StrictUtf8Test, RefusesWhatRfc3629Refuses)
{
    const struct
    {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ASCII", "plain.xml", true},
        {"empty", "", true},
        {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"last before the surrogates, first after", "\xed\x9f\xbf\xee\x80\x80", true},
        {"NUL", std::string ("a\0b", 3), false},
        {"overlong '/'", "a\xc0\xafx.xml", false},
        {"overlong 'z'", "\xc1\xba", false},
        {"overlong in three bytes", "\xe0\x80\xaf", false},
        {"overlong in four bytes", "\xf0\x80\x80\xaf", false},
        {"overlong NUL", "\xc0\x80", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"five-byte form", "\xf8\x88\x80\x80\x80", false},
        {"lone continuation byte", "\x80", false},
        {"lead byte at the end", "ab\xc9", false},
        {"cut four-byte form", "\xf0\x9f\x8e", false},
        {"bad continuation", "\xe2\x28\xa1", false},
        {"0xFF", "\xff", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.valid, StrictUtf8::isValid (c.bytes.data(), c.bytes.size()));
        juce::String text ("stale");
        EXPECT_EQ (c.valid, StrictUtf8::toString (c.bytes.data(), c.bytes.size(), text));
        if (c.valid)
            EXPECT_EQ (c.bytes, text.toStdString());
        else
            EXPECT_TRUE (text.isEmpty());
    }
}

class BoundedFileReadTest : public TempHomeTest
{
};

TEST_F (BoundedFileReadTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    using R = BoundedFileRead::Result;
    const auto file = home().getChildFile ("beat.json");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    const auto fifo = home().getChildFile ("fifo");
    ASSERT_EQ (0, ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600));

    const struct
    {
        const char* name;
        juce::File file;
        juce::int64 limit;
        R expected;
    } cases[] = {
        {"within the limit", file, 10, R::ok},
        {"one byte over", file, 9, R::tooLarge},
        {"missing", home().getChildFile ("none"), 10, R::missing},
        {"below a file", file.getChildFile ("x"), 10, R::missing},
        {"FIFO", fifo, 10, R::notRegular},
        {"device", juce::File ("/dev/zero"), 10, R::notRegular},
        {"folder", home(), 10, R::notRegular},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock out ("stale", 5);
        EXPECT_EQ (c.expected, BoundedFileRead::read (c.file, c.limit, out));
        EXPECT_EQ (c.expected == R::ok ? juce::MemoryBlock ("0123456789", 10) : juce::MemoryBlock(), out);
    }
}
