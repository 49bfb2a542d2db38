#include "core/JsonText.h"
#include "core/StrictUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string arrays (int depth)
{
    return std::string ((size_t)depth, '[') + std::string ((size_t)depth, ']');
}
} // namespace

TEST (JsonTextTest, DepthAndFormAreCheckedWithTheParsersStringRules)
{
    const JsonText::Limits limits{1 << 20, 32, true};
    const struct
    {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"depth hidden behind a quote in a single-quoted string", "{\"a\":['\"'," + arrays (40) + ",'\"']}",
         false},
        {"32000 levels behind a quote (parser overflows the stack)",
         "{\"a\":['\"'," + arrays (32000) + ",'\"']}", false},
        {"single-quoted string", "{\"a\":'x'}", false},
        {"one level past the limit", arrays (33), false},
        {"duplicate key", "{\"a\":1,\"b\":{\"a\":2},\"a\":3}", false},
        {"integer too long for the parser", "[1234567890123456789012345]", false},
        {"exponent too long for the parser", "[1e3555555555]", false},
        {"escaped NUL", "[\"a\\u0000b\"]", false},
        {"raw control character in a string", "[\"a\tb\"]", false},
        {"unknown escape", "[\"\\q\"]", false},
        {"overlong UTF-8", "[\"\xc0\xaf\"]", false},
        {"lone high surrogate", "[\"\\ud83c\"]", false},
        {"lone low surrogate", "[\"\\udfb8x\"]", false},
        {"high surrogate before another escape", "[\"\\ud83c\\u0041\"]", false},
        {"text after the value", "{} x", false},
        {"a bare value", "\"x\"", false},
        {"missing comma", "[1 2]", false},
        {"trailing comma", "[1,]", false},
        {"unclosed", "{\"a\":[1,2}", false},
        {"empty", "", false},
        {"at the depth limit", arrays (32), true},
        {"every kind of value",
         " {\"s\":\"\\\"\\\\\\/\\a\\b\\f\\n\\r\\t\\u00e9\xc3\xa9\", \"n\":[-0.5e+3,0,12,1E2,2e-0007,1e999], "
         "\"o\":{\"t\":true,"
         "\"f\":false,\"z\":null}, \"e\":[], \"k\":{}}\n",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::var out ("stale");
        EXPECT_EQ (c.accepted,
                   JsonText::parse (juce::String::fromUTF8 (c.text.data(), (int)c.text.size()), limits, out));
        EXPECT_EQ (c.accepted, !out.isVoid());
    }
}

TEST (JsonTextTest, WhatTheFrameworkWritesReadsBack)
{
    auto* object = new juce::DynamicObject();
    const auto text =
        juce::String::fromUTF8 ("a \"q\" \\ / \a\b\f\n\r\t \x01 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8");
    object->setProperty ("text", text);
    object->setProperty ("number", 1.0e21);
    object->setProperty ("integer", (juce::int64)123456789012);
    object->setProperty ("list", juce::Array<juce::var>{1, 2.5, false, juce::var()});
    const juce::var value (object);

    for (const bool oneLine : {true, false})
    {
        juce::var out;
        const auto written = juce::JSON::toString (value, oneLine);
        ASSERT_TRUE (JsonText::parse (written, {}, out)) << written;
        EXPECT_EQ (written, juce::JSON::toString (out, oneLine));
        // The framework writes the guitar as an escaped surrogate pair; it reads back as UTF-8.
        EXPECT_EQ (text, out["text"].toString());
        EXPECT_TRUE (StrictUtf8::isValid (out["text"].toString().toRawUTF8(),
                                          out["text"].toString().getNumBytesAsUTF8()));
    }
}
