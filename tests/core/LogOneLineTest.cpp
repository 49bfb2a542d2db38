#include "core/Log.h"

#include <gtest/gtest.h>

TEST (LogOneLineTest, TextFromAnotherProcessCannotForgeLines)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"tonvik://practice?song=42", "tonvik://practice?song=42"},
        {"a\nOpened with: forged\r\n", "a\\nOpened with: forged\\r\\n"},
        {"tab\tbell\aescape\x1b[31m", "tab\\tbell\\u0007escape\\u001b[31m"},
        {"back\\slash", "back\\\\slash"},
        {"line\xe2\x80\xa8separator \xc2\x85next", "line\\u2028separator \\u0085next"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (juce::String::fromUTF8 (c.expected),
                   CrashReporter::oneLine (juce::String::fromUTF8 (c.text)))
            << c.text;
}
