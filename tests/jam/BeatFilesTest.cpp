/*
 * Checks how a beat is read from JSON text and from an import link, and how beats are kept as
 * files in a profile folder. The helpers build one valid beat as text and let a test replace a
 * single field, so a refusal can be put down to that field. The link helpers encode the same text
 * as URL-safe Base64, and the size helper pads it to an exact byte count for the limits. The
 * storage tests parse such beats first and then hand them to MyBeats, inside a temporary home.
 */
#include "jam/BeatProject.h"
#include "jam/MyBeats.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace
{
// Writes one pattern as a JSON array of rows. The given text goes into the first step of the first
// row as it stands, so it may be an invalid value; elsewhere each fourth step is 100 and the rest
// are 0. By default the first row starts 0,0,0,0,100. Other row or step counts make patterns of
// the wrong shape.
juce::String lanes (const juce::String& step = "0", int rows = 9, int steps = 16)
{
    juce::StringArray rowTexts;
    for (int r = 0; r < rows; ++r)
    {
        juce::StringArray values;
        for (int s = 0; s < steps; ++s)
            values.add (r == 0 && s == 0 ? step : (s % 4 == 0 ? "100" : "0"));
        rowTexts.add ("[" + values.joinIntoString (",") + "]");
    }
    return "[" + rowTexts.joinIntoString (",") + "]";
}

// A valid beat with one field replaced by the given JSON value text (or removed when empty).
juce::String beatJson (const juce::String& key = {}, const juce::String& value = {},
                       const juce::String& id = "b1", const juce::String& title = "Groove")
{
    // The values are raw JSON text, not strings: quotes have to be part of the value, so a test
    // can also put a wrong type in a field.
    juce::StringPairArray fields;
    fields.set ("schemaVersion", "1");
    fields.set ("stepsPerBar", "16");
    // JSON::toString adds the quotes and escapes, so an id or title may hold characters that are
    // special in JSON.
    fields.set ("id", juce::JSON::toString (id));
    fields.set ("title", juce::JSON::toString (title));
    fields.set ("genre", "\"Rock\"");
    fields.set ("author", "\"me\"");
    fields.set ("createdAt", "\"2026-01-01\"");
    fields.set ("modifiedAt", "\"2026-01-01\"");
    fields.set ("timeSignature", "[4,4]");
    fields.set ("bpm", "120");
    fields.set ("swing", "0.25");
    fields.set ("fillEvery", "4");
    fields.set ("patterns", "{\"groove\":" + lanes() + ",\"fill\":" + lanes() + "}");
    if (key.isNotEmpty())
    {
        // An empty value removes the field. To test an empty JSON string, the caller passes two
        // quote characters instead.
        if (value.isEmpty())
            fields.remove (juce::StringRef (key));
        else
            fields.set (key, value);
    }
    juce::StringArray parts;
    // Each field starts on a new line on purpose: a later test checks that the stored text has no
    // line breaks.
    for (const auto& k : fields.getAllKeys())
        parts.add ("\n  \"" + k + "\": " + fields[k]);
    return "{" + parts.joinIntoString (",") + "\n}";
}

// Takes raw bytes so that links can also carry data that is not text. Standard Base64 is turned
// into the URL-safe alphabet and its padding dropped, so one byte gives two characters and three
// bytes give four.
juce::String linkForBytes (const void* data, size_t size)
{
    return BeatProject::linkPrefix + juce::Base64::toBase64 (data, size)
                                         .replaceCharacter ('+', '-')
                                         .replaceCharacter ('/', '_')
                                         .removeCharacters ("=");
}

juce::String linkFor (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes includes the terminating null, which must not become part of the link.
    return linkForBytes (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

// A valid beat padded by an unknown key to exactly the given number of UTF-8 bytes.
juce::String beatOfSize (int total)
{
    // The beat is measured with an empty pad value, quotes included. Each "p" then adds exactly
    // one byte, so the total comes out as asked, provided it is not below the size of the empty
    // form.
    const auto base = beatJson ("pad", "\"\"");
    return beatJson ("pad",
                     "\"" + juce::String::repeatedString ("p", total - (int)base.getNumBytesAsUTF8()) + "\"");
}
} // namespace

// Each case changes one field of a valid beat, with values on both sides of a limit where there is
// one: a tempo of 60 passes and 59.9 fails. A whole number may be written as 1.0, but not as a
// string, and a step velocity must be a whole number up to 127.
TEST (BeatProjectParse, EveryRuleOfTheFormat)
{
    struct Case
    {
        const char* key;
        juce::String value;
        bool ok;
    };
    const Case cases[] = {
        {"schemaVersion", "1.0", true},
        {"schemaVersion", "\"1\"", false},
        {"schemaVersion", "2", false},
        {"schemaVersion", "1.5", false},
        {"stepsPerBar", "16.0", true},
        {"timeSignature", "[4.0,4]", true},
        {"timeSignature", "[4,4,4]", false},
        {"timeSignature", "[3,4]", false},
        {"timeSignature", "[4,8]", false},
        {"bpm", "60", true},
        {"bpm", "220", true},
        {"bpm", "120.5", true},
        {"bpm", "59.9", false},
        {"bpm", "220.1", false},
        {"swing", "0", true},
        {"swing", "0.5", true},
        {"swing", "0.51", false},
        {"fillEvery", "8.0", true},
        {"fillEvery", "6", false},
        {"title", "\"\"", true},
        {"title", juce::JSON::toString (juce::String::repeatedString ("t", 161)), false},
        {"id", "\"\"", false},
        {"id", juce::JSON::toString (juce::String::repeatedString ("i", 100)), true},
        {"id", juce::JSON::toString (juce::String::repeatedString ("i", 101)), false},
        {"genre", "", false},
        {"author", "", false},
        {"id", "7", false},
        {"patterns", "{\"groove\":" + lanes ("127") + ",\"fill\":" + lanes() + "}", true},
        {"patterns", "{\"groove\":" + lanes ("128") + ",\"fill\":" + lanes() + "}", false},
        {"patterns", "{\"groove\":" + lanes ("64.5") + ",\"fill\":" + lanes() + "}", false},
        {"patterns", "{\"groove\":" + lanes ("true") + ",\"fill\":" + lanes() + "}", false},
        {"patterns", "{\"groove\":" + lanes ("0", 9, 15) + ",\"fill\":" + lanes() + "}", false},
        {"patterns", "{\"groove\":" + lanes ("0", 9, 17) + ",\"fill\":" + lanes() + "}", false},
        {"patterns", "{\"groove\":" + lanes ("0", 8) + ",\"fill\":" + lanes() + "}", false},
        {"patterns", "{\"groove\":" + lanes() + ",\"fill\":" + lanes ("0", 10) + "}", false},
        {"patterns", "[]", false},
    };
    for (const auto& c : cases)
    {
        BeatProject beat;
        // A marker that shows whether a failed parse wrote to its output.
        beat.title = "untouched";
        const auto result = BeatProject::parse (beatJson (c.key, c.value), beat);
        EXPECT_EQ (result.wasOk(), c.ok) << c.key << " = " << c.value;
        // A refused beat gives the one general message and leaves the caller's object as it was.
        if (!c.ok)
        {
            EXPECT_EQ (result.getErrorMessage(), BeatProject::invalidMessage());
            EXPECT_EQ (beat.title, "untouched");
        }
    }
    // These fail before a field can be checked: empty text, an array at the top, text that is not
    // JSON, and an object that is cut off.
    for (const char* text : {"", "[]", "not json", "{\"a\":"})
    {
        BeatProject beat;
        EXPECT_TRUE (BeatProject::parse (text, beat).failed()) << text;
    }
}

TEST (BeatProjectParse, KeepsUnknownKeysOnOneLineAndBoundsSizeAndDepth)
{
    BeatProject beat;
    ASSERT_TRUE (BeatProject::parse (beatJson ("extra", "{\"keep\":[1,2]}"), beat).wasOk());
    EXPECT_FALSE (beat.jsonText.containsChar ('\n'));
    EXPECT_TRUE (beat.jsonText.contains ("\"keep\""));
    EXPECT_EQ (beat.fillEvery, 4);
    EXPECT_DOUBLE_EQ (beat.swing, 0.25);
    // Step 4 is a multiple of four, so the helper wrote 100 there.
    EXPECT_EQ (beat.groove[0][4], 100);

    // Exactly 65536 bytes pass; one more fails.
    EXPECT_TRUE (BeatProject::parse (beatOfSize (65536), beat).wasOk());
    EXPECT_TRUE (BeatProject::parse (beatOfSize (65537), beat).failed());

    // Nesting that would overflow the framework's parser is refused before it.
    const auto deep = juce::String::repeatedString ("[", 20000) + juce::String::repeatedString ("]", 20000);
    // The brackets take 40000 bytes, which leaves the whole beat under the 65536-byte limit, so
    // the refusal comes from the depth and not from the size.
    EXPECT_TRUE (BeatProject::parse (beatJson ("extra", deep), beat).failed());
}

// The decoded JSON may have 8192 bytes, far less than the 65536 allowed for plain text. One beat
// has one accepted spelling as a link: padding, a scheme in capitals, a stray space or leftover
// bits are refused.
TEST (BeatProjectLink, DecodesOnlyCanonicalBoundedLinks)
{
    const auto good = linkFor (beatJson());
    BeatProject beat;
    ASSERT_TRUE (BeatProject::parseLink (good, beat));
    EXPECT_EQ (beat.title, "Groove");
    EXPECT_TRUE (BeatProject::parseLink (linkFor (beatOfSize (8192)), beat)) << "the decoded limit passes";

    const auto payload = good.fromFirstOccurrenceOf ("data=", false, false);
    // The two byte cases decode as Base64 but are not usable text: one has a null in the middle,
    // the other is not valid UTF-8.
    const juce::String cases[] = {
        good + "=",
        juce::String ("TONVIK://beats/import?data=") + payload,
        good + "A",                                     // length one more than a multiple of four
        BeatProject::linkPrefix + juce::String ("eyJ"), // "{"" with spare bits: not canonical
        juce::String (BeatProject::linkPrefix),
        good.replace ("data=", "data= "),
        linkForBytes ("a\0b", 3),
        linkForBytes ("\xff\xfe", 2),
        linkFor (beatOfSize (8193)),
    };
    for (const auto& link : cases)
    {
        BeatProject untouched;
        EXPECT_FALSE (BeatProject::parseLink (link, untouched)) << link.substring (0, 60);
        // A fresh beat has empty text, so this shows that the refused link left nothing behind.
        EXPECT_TRUE (untouched.jsonText.isEmpty());
    }
    // Brings the whole link to 12001 bytes. The largest accepted beat, 8192 bytes, needs 10923
    // characters plus the prefix, so the length limit does not cut into valid links.
    const auto tooLong = good + juce::String::repeatedString ("A", 12001 - (int)good.getNumBytesAsUTF8());
    EXPECT_FALSE (BeatProject::parseLink (tooLong, beat));
}

class MyBeatsTest : public TempHomeTest
{
protected:
    // Made through the parser, so jsonText is filled as for a real beat. The id is what MyBeats
    // looks a beat up by: a beat with id "1" and title "x" finds the file that was saved as
    // "cherry". The check is an EXPECT because a function that returns a value can't use ASSERT.
    BeatProject beat (const juce::String& id, const juce::String& title)
    {
        BeatProject b;
        EXPECT_TRUE (BeatProject::parse (beatJson ({}, {}, id, title), b).wasOk());
        return b;
    }
    juce::File profile() { return home().getChildFile ("profile"); }
};

// Follows one beat through its life in the folder, so the order of the steps matters: each relies
// on the state left by the one before.
TEST_F (MyBeatsTest, SaveListRenameFavoriteAndRemove)
{
    MyBeats beats (profile());
    EXPECT_TRUE (beats.list().empty());
    ASSERT_TRUE (beats.save (beat ("1", "cherry"), false).wasOk());
    ASSERT_TRUE (beats.save (beat ("2", "apple"), false).wasOk());
    ASSERT_TRUE (beats.save (beat ("3", "Banana"), false).wasOk());
    juce::StringArray titles;
    for (const auto& b : beats.list())
        titles.add (b.title);
    // The order ignores case; a plain byte comparison would put "Banana" before "apple".
    EXPECT_EQ (titles.joinIntoString (","), "apple,Banana,cherry");
    EXPECT_TRUE (beats.hasName ("  BANANA "));

    // Taken before the overwrite and the rename, to show that neither moves the file although the
    // title changes.
    const auto file = beats.path (beat ("1", "x"));
    EXPECT_EQ (beats.save (beat ("1", "other"), false).getErrorMessage(),
               "A beat with this identity already exists in My Beats.");
    ASSERT_TRUE (beats.save (beat ("1", "other"), true).wasOk());
    EXPECT_EQ (beats.path (beat ("1", "x")), file) << "overwrite keeps the file name";

    // Blanks at the ends don't count, so a name of spaces and a tab has length 0 and is refused.
    EXPECT_EQ (beats.rename (beat ("1", "x"), " \t ").getErrorMessage(),
               "Use a name between 1 and 160 characters on one line.");
    ASSERT_TRUE (beats.rename (beat ("1", "x"), "  Renamed ").wasOk());
    EXPECT_TRUE (beats.hasName ("renamed"));
    EXPECT_EQ (beats.path (beat ("1", "x")), file);

    ASSERT_TRUE (beats.setFavorite (beat ("1", "x"), true).wasOk());
    EXPECT_TRUE (beats.isFavorite (beat ("1", "x")));
    ASSERT_TRUE (beats.remove (beat ("1", "x")).wasOk());
    // Removing a beat takes its favourite marker along, so no marker is left beside a missing
    // file.
    EXPECT_FALSE (MyBeats::markerFor (file).exists());
    // Removing twice succeeds, since the wanted state is already reached. Renaming or marking a
    // missing beat has nothing to work on and reports an error.
    EXPECT_TRUE (beats.remove (beat ("1", "x")).wasOk()) << "a beat already gone";
    EXPECT_EQ (beats.setFavorite (beat ("1", "x"), true).getErrorMessage(),
               "This beat is no longer in My Beats.");
    EXPECT_EQ (beats.rename (beat ("1", "x"), "n").getErrorMessage(), "This beat is no longer in My Beats.");
}

TEST_F (MyBeatsTest, DamagedOversizedAndNonRegularFilesAreIgnored)
{
    MyBeats beats (profile());
    ASSERT_TRUE (beats.save (beat ("1", "kept"), false).wasOk());
    const auto folder = beats.getFolder();
    folder.getChildFile ("bad.json").replaceWithText ("{\"schemaVersion\": 1");
    // 70000 characters of padding exceed the 65536-byte limit, though the JSON itself is well
    // formed.
    folder.getChildFile ("big.json")
        .replaceWithText (beatJson ("pad", "\"" + juce::String::repeatedString ("p", 70000) + "\""));
    // The content is a valid beat, so the file name's extension is what keeps it out of the list.
    folder.getChildFile ("notes.txt").replaceWithText (beatJson ({}, {}, "9", "txt"));
    // A named pipe with a matching extension. Opening one for reading normally blocks until a
    // writer appears, so a listing that opened it would hang the test.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.json").getFullPathName().toRawUTF8(), 0600), 0);

    const auto listed = beats.list();
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].title, "kept");
    EXPECT_FALSE (beats.hasName ("txt"));

    // A marker without its beat is no favourite.
    MyBeats::markerFor (folder.getChildFile ("gone.json")).replaceWithText ("favorite");
    EXPECT_FALSE (beats.isFavorite (beat ("gone", "g")));
}
