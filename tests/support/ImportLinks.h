#pragma once

#include <juce_core/juce_core.h>

// Links and files as the maker's web looper and beat site hand them out, for the import tests.
namespace tonvik::test
{
inline juce::String base64Url (const juce::String& text)
{
    // The UTF-8 bytes are encoded. Plus, slash and the padding sign have meanings of their own in
    // a query, so they are swapped or dropped: "a" gives "YQ==" and leaves as "YQ".
    const auto bytes = text.toStdString();
    auto encoded = juce::Base64::toBase64 (bytes.data(), bytes.size());
    return encoded.replaceCharacter ('+', '-').replaceCharacter ('/', '_').removeCharacters ("=");
}

inline juce::String practiceLoopJson()
{
    return R"({"schema": "tonvik.practice.loop", "version": 1, "provider": "youtube", "videoId": "dQw4w9WgXcQ",
"sourceUrl": "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "title": "Solo practice", "artist": "The Band",
"loopName": "Bridge", "notes": "", "contentType": "song", "startSeconds": 12.5, "endSeconds": 20,
"playbackRate": 0.75})";
}

inline juce::String practiceLink()
{
    return "tonvik://practice/save?data=" + base64Url (practiceLoopJson());
}

// A one-bar beat that the Jam engine's beat reader accepts.
inline juce::String beatLink (const juce::String& title = "Groove")
{
    juce::StringArray row;
    // Steps 0, 4, 8 and 12 get 100, the others 0; all nine lanes, in both groove and fill, share
    // this row.
    for (int step = 0; step < 16; ++step)
        row.add (step % 4 == 0 ? "100" : "0");
    juce::StringArray rows;
    for (int lane = 0; lane < 9; ++lane)
        rows.add ("[" + row.joinIntoString (",") + "]");
    const auto lanes = "[" + rows.joinIntoString (",") + "]";
    const auto json =
        "{\"schemaVersion\": 1, \"stepsPerBar\": 16, \"id\": \"b1\", \"title\": \"" + title +
        "\", \"genre\": \"Rock\", \"author\": \"me\", \"createdAt\": \"2026-01-01\", "
        "\"modifiedAt\": \"2026-01-01\", \"timeSignature\": [4,4], \"bpm\": 120, \"swing\": 0.25, "
        "\"fillEvery\": 4, \"patterns\": {\"groove\": " +
        lanes + ", \"fill\": " + lanes + "}}";
    return "tonvik://beats/import?data=" + base64Url (json);
}
} // namespace tonvik::test
