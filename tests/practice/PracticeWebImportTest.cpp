// The strict readers of web loops: JSON, links, files and activation texts, each with the
// sentence the user sees, and the web looper address of a stored loop.
#include "jam/BeatProject.h"
#include "platform/DesktopOpen.h"
#include "practice/PracticeWebImport.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace
{
using Members = std::vector<std::pair<std::string, std::string>>;

// The members of a valid loop as raw JSON value texts, in file order.
Members validMembers()
{
    // Each value is JSON source rather than a decoded value: strings bring their own quotes and
    // numbers keep their spelling, which lets a test tell 1 from 1.0. The optional entryId and
    // catalogId are absent, so the list has 13 of the 15 keys the reader knows.
    return {{"schema", "\"tonvik.practice.loop\""},
            {"version", "1"},
            {"provider", "\"youtube\""},
            {"videoId", "\"dQw4w9WgXcQ\""},
            {"sourceUrl", "\"https://www.youtube.com/watch?v=dQw4w9WgXcQ\""},
            {"title", "\"Solo practice\""},
            {"artist", "\"The Band\""},
            {"loopName", "\"Bridge\""},
            {"notes", "\"\""},
            {"contentType", "\"song\""},
            {"startSeconds", "12.5"},
            {"endSeconds", "20"},
            {"playbackRate", "0.75"}};
}

std::string objectText (const Members& members);

// Splits an object text made by objectText back into its members.
Members jsonMembers (const std::string& text)
{
    Members members;
    // The braces go first, then the text is cut at commas outside double quotes, so a comma inside
    // a string value does no harm. Cutting each part at its first colon keeps later ones, such as
    // the one after https in sourceUrl. Keys lose their quotes while values keep theirs for
    // objectText. An array with commas would be cut apart, so this suits flat loops only.
    for (auto& part :
         juce::StringArray::fromTokens (juce::String (text).substring (1).dropLastCharacters (1), ",", "\""))
        members.push_back ({part.upToFirstOccurrenceOf (":", false, false).trim().unquoted().toStdString(),
                            part.fromFirstOccurrenceOf (":", false, false).trim().toStdString()});
    return members;
}

std::string objectText (const Members& members)
{
    // Nothing is escaped or checked here, which lets the tests plant malformed numbers, raw bytes
    // or even a second member inside one value. The separator goes before each member but the
    // first, so an empty list gives {}.
    std::string text = "{";
    for (size_t i = 0; i < members.size(); ++i)
        text += (i > 0 ? ", \"" : "\"") + members[i].first + "\": " + members[i].second;
    return text + "}";
}

// The valid loop with members replaced (or added), or removed when the value is empty.
std::string with (const std::string& key, const std::string& value, const std::string& key2 = {},
                  const std::string& value2 = {})
{
    auto members = validMembers();
    // The second change is made first, by a call that has no key2 itself, so the recursion is one
    // level deep. With startSeconds 0 and endSeconds 86400 the inner call sets the end, its text
    // is split back into members, and the outer call sets the start.
    if (!key2.empty())
        members = jsonMembers (with (key2, value2));
    auto found =
        std::find_if (members.begin(), members.end(), [&] (const auto& m) { return m.first == key; });
    // Removing needs a key that is present, since erase must not be given the end iterator. A JSON
    // empty string is two quote characters, so it counts as a replacement and not as a removal.
    // Keys are compared with their case, so Schema is added as a 14th member beside schema.
    if (value.empty())
        members.erase (found);
    else if (found != members.end())
        found->second = value;
    else
        members.push_back ({key, value});
    return objectText (members);
}

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

juce::String base64Url (const std::string& bytes)
{
    // The two bytes {} encode to e30= and leave here as e30, a payload the activation cases use.
    // Passing the size means that a zero byte in the input is encoded like the rest instead of
    // ending it.
    auto text = juce::Base64::toBase64 (bytes.data(), bytes.size());
    return text.replaceCharacter ('+', '-').replaceCharacter ('/', '_').removeCharacters ("=");
}

juce::String linkOf (const std::string& json)
{
    return PracticeWebImport::linkPrefix + base64Url (json);
}

bool readsJson (const std::string& json)
{
    PracticeWebLoop loop;
    juce::String error;
    const bool ok = PracticeWebImport::parseJson (utf8 (json), loop, error);
    // Checking the sentence along with the verdict makes each case prove that success leaves the
    // error empty and that a refusal gives the one JSON sentence.
    EXPECT_EQ (error, ok ? juce::String() : PracticeWebImport::jsonError);
    return ok;
}
} // namespace

TEST (PracticeWebImportTest, JsonIsReadStrictly)
{
    const auto valid = objectText (validMembers());
    // The end is 20 unless a case changes it, so starts of 1e1 (10) and 1.5E+1 (15) pass and 20
    // fails: the start must lie below the end, which may reach 86400. The version must be spelled
    // 1, while playbackRate may be 2 or 2.0. A doubled backslash in the C++ text leaves a JSON
    // escape for the reader, and a single one puts the raw character into the JSON. Notes may hold
    // an escaped tab and U+2028, which a title may not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {valid, true},
        {"{}", false},
        {valid + " {}", false},
        {valid + "x", false},
        {"  \r\n" + valid + "\n\t ", true},
        {valid.substr (0, valid.size() - 1) + ",}", false}, // comma before the end
        {with ("title", "\"Solo practice\", \"title\": \"Solo practice\""),
         false}, // duplicate key, same value
        {with ("Schema", "\"tonvik.practice.loop\""), false},
        {with ("entryId", "\"entry-1\"", "catalogId", "\"cat-9\""), true}, // all 15 keys
        {with ("extra", "\"x\""), false},
        {with ("version", "1.0"), false},
        {with ("version", "1e0"), false},
        {with ("version", "\"1\""), false},
        {with ("playbackRate", "2"), true},
        {with ("playbackRate", "2.0"), true},
        {with ("playbackRate", "1.1"), false},
        {with ("playbackRate", "0"), false},
        {with ("startSeconds", "0", "endSeconds", "86400"), true},
        {with ("endSeconds", "86400.5"), false},
        {with ("startSeconds", "-1"), false},
        {with ("startSeconds", "20"), false}, // equal to the end
        {with ("startSeconds", "-0"), true},
        {with ("startSeconds", "1e1"), true},
        {with ("startSeconds", "1.5E+1"), true},
        {with ("startSeconds", "012"), false},
        {with ("startSeconds", ".5"), false},
        {with ("startSeconds", "5."), false},
        {with ("startSeconds", "1234567890123456789"), false},
        {with ("startSeconds", "\"12\""), false},
        {with ("startSeconds", "true"), false},
        {with ("startSeconds", "null"), false},
        {with ("startSeconds", "[1]"), false},
        {with ("startSeconds", "{\"a\": 1}"), false},
        {with ("title", "\"\\u0041 riff\""), true},
        {with ("title", "\"a\\u0000b\""), false},
        {with ("notes", "\"line\\tone\\nline two\""), true},
        {with ("title", "\"tab\\there\""), false},
        {with ("notes", "\"carriage\\rreturn\""), false},
        {with ("notes", "\"raw\ttab\""), false},
        {with ("notes", "\"para\xE2\x80\xA8graph\""), true},
        {with ("title", "\"para\xE2\x80\xA8graph\""), false},
        {with ("title", "\"evil\xE2\x80\xAEtxt\""), false},
        {with ("title", "\"\xC2\x85\""), false},
        {with ("title", "\"   \""), false},
        {with ("loopName", "\"\""), false},
        {with ("title", "\"\xF0\x9F\x8E\xB8 Caf\xC3\xA9\""), true},
        {with ("contentType", "\"Song\""), false},
        {with ("contentType", "\"lesson\""), true},
        {with ("notes", ""), false},
        {with ("artist", ""), false},
        {with ("artist", "\"\""), true},
        {with ("provider", "\"vimeo\""), false},
        {with ("videoId", "\"dQw4w9WgXc\""), false},
        {with ("sourceUrl", "\"https://www.youtube.com/watch?v=aaaaaaaaaaa\""), false},
        {with ("title", "\"" + std::string (257, 'x') + "\""), false},
        {with ("title", "\"" + std::string (256, 'x') + "\""), true},
    };
    // The index is printed because the rows have no names and some texts differ by a single
    // character.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (readsJson (cases[i].first), cases[i].second) << "case " << i << ": " << cases[i].first;
}

TEST (PracticeWebImportTest, ReadLoopHoldsTheValuesAndRefusalLeavesTheCallersLoopAlone)
{
    PracticeWebLoop loop;
    juce::String error;
    // The blanks around the note must survive, so a reader that trims its strings would fail
    // below.
    ASSERT_TRUE (PracticeWebImport::parseJson (utf8 (with ("notes", "\"  keep  \"")), loop, error));
    EXPECT_EQ (loop.videoId, "dQw4w9WgXcQ");
    EXPECT_EQ (loop.notes, "  keep  ");
    // 12.5, 20 and 0.75 have exact binary forms, so plain equality holds without a tolerance.
    EXPECT_EQ (loop.startSeconds, 12.5);
    EXPECT_EQ (loop.endSeconds, 20.0);
    EXPECT_EQ (loop.playbackRate, 0.75);
    EXPECT_EQ (loop.entryId, "");

    // The second read gets the loop that already holds a good result. A reader that cleared or
    // filled it before its checks were done would change the title here.
    const auto before = loop.title;
    EXPECT_FALSE (PracticeWebImport::parseJson ("{}", loop, error));
    EXPECT_EQ (loop.title, before);
}

TEST (PracticeWebImportTest, StoredTextReadsBackUnchangedWithEveryKindOfCharacter)
{
    PracticeWebLoop loop;
    loop.videoId = "a-b_c1234XY";
    // The quote and the backslash must be escaped in JSON, and the first character takes four
    // bytes in UTF-8, so it tests the writer beyond the 16-bit range.
    loop.title = juce::String::fromUTF8 ("\xF0\x9F\x8E\xB8 \"Caf\xC3\xA9\" \\ /");
    loop.artist = "";
    loop.loopName = "Outro";
    loop.notes = juce::String::fromUTF8 ("first\tline\nsecond\xE2\x80\xA8line");
    loop.entryId = "e1";
    // As a double this sum is 0.30000000000000004, which needs 17 significant digits. A writer
    // that rounds to a few decimals would miss the 1e-15 tolerance below.
    loop.startSeconds = 0.1 + 0.2;
    loop.endSeconds = 86400.0;
    loop.playbackRate = 1.25;
    for (const bool oneLine : {true, false})
    {
        const auto text = loop.toJsonText (oneLine);
        // The notes contain a line feed, so the one-line form passes only if that character is
        // written as an escape. In the other form the line breaks between members are blanks to
        // the strict reader.
        EXPECT_EQ (text.containsChar ('\n'), !oneLine);
        PracticeWebLoop back;
        juce::String error;
        ASSERT_TRUE (PracticeWebImport::parseJson (text, back, error)) << text;
        EXPECT_EQ (back.title, loop.title);
        EXPECT_EQ (back.notes, loop.notes);
        EXPECT_EQ (back.entryId, "e1");
        EXPECT_EQ (back.catalogId, "");
        EXPECT_NEAR (back.startSeconds, loop.startSeconds, 1e-15);
        EXPECT_EQ (back.endSeconds, 86400.0);
    }
}

TEST (PracticeWebImportTest, LinksAreCanonicalBase64UrlOfAcceptedJson)
{
    // 13 members of the valid loop plus blanks, so the byte count leaves unused bits.
    std::string json = objectText (validMembers());
    // One byte beyond a multiple of three fills two base64 characters, 12 bits for 8, and so
    // leaves four unused bits. Blanks after the object are accepted JSON, so the link stays valid
    // whatever the padding.
    while (json.size() % 3 != 1)
        json += " ";
    const auto link = linkOf (json);
    const auto payload = link.substring (PracticeWebImport::linkPrefix.length());
    ASSERT_EQ (payload.length() % 4, 2);

    auto withUnusedBits = payload;
    const auto last = payload.getLastCharacter();
    const juce::String alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The last character holds two data bits above four zero bits, so its index is a multiple of
    // 16 and | 1 sets only an unused bit. A closing brace, 0x7D, ends in the bits 01: index 16, Q,
    // becomes 17, R. Both spellings decode to the same bytes, and only the one with zero bits may
    // pass.
    withUnusedBits = payload.dropLastCharacters (1) + alphabet[alphabet.indexOfChar (last) | 1];

    const auto linkError = PracticeWebImport::linkError;
    // Faults of the envelope give linkError, and only text that decodes properly can reach
    // jsonError. The added + makes sure that a character outside the URL alphabet occurs even if
    // the payload had no - or _ to replace. 8193 blanks encode to 10924 characters, within the
    // 12000 a link may have, so it is the decoded size that refuses them.
    const std::vector<std::pair<juce::String, juce::String>> cases = {
        {link, ""},
        {link + "==", linkError},
        {PracticeWebImport::linkPrefix + payload.replaceCharacter ('-', '+').replaceCharacter ('_', '/') +
             "+",
         linkError},
        {link + "A", linkError}, // 4n+1 characters
        {PracticeWebImport::linkPrefix + withUnusedBits, linkError},
        {PracticeWebImport::linkPrefix, linkError},
        {"tonvik://practice/SAVE?data=" + payload, linkError},
        {link + juce::String::repeatedString ("A", 12000 - link.length() + 1), linkError}, // 12001 bytes
        {PracticeWebImport::linkPrefix + base64Url ("{\"a\":\"\xC3\x28\"}"), linkError},   // not UTF-8
        {PracticeWebImport::linkPrefix + base64Url (std::string ("{}\0", 3)), linkError},
        {PracticeWebImport::linkPrefix + base64Url (std::string (8193, ' ')), linkError},
        {linkOf (with ("version", "2")), PracticeWebImport::jsonError}, // decoded fine, JSON refused
    };
    for (const auto& [text, expected] : cases)
    {
        PracticeWebLoop loop;
        juce::String error;
        // An empty expected sentence stands for success, so one column gives both the verdict and
        // the error.
        EXPECT_EQ (PracticeWebImport::parseLink (text, loop, error), expected.isEmpty())
            << text.substring (0, 80);
        EXPECT_EQ (error, expected) << text.substring (0, 80);
    }
}

class PracticeWebFileTest : public TempHomeTest
{
protected:
    // Returns the sentence alone; an empty one means that the file was read.
    juce::String read (const juce::File& file)
    {
        PracticeWebLoop loop;
        juce::String error;
        PracticeWebImport::parseFile (file, loop, error);
        return error;
    }
    // The bytes are written as they are, with no text conversion, so a byte order mark, a zero
    // byte or broken UTF-8 reaches the reader intact.
    juce::File fileWith (const juce::String& name, const std::string& bytes)
    {
        const auto file = home().getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }
};

// Strings made from raw bytes that are not UTF-8 (as the hand-over from another process could
// bring): the link readers refuse them without reading past their ends. (Overlong forms are left
// out: the framework's string constructor itself writes past its block on those.)
TEST (PracticeWebImportTest, LinkReadersSurviveStringsOfRawBytes)
{
    // In order: a continuation byte with no lead, alone and as a payload, a two-byte lead at the
    // very end, a three-byte form that lacks its last byte, and an encoded surrogate. A decoder
    // that trusts the lead byte would step over the terminator in the cut-off forms.
    for (const auto* raw : {"\x80", "tonvik://practice/save?data=\x80", "tonvik://practice/save?data=eyJ\xc9",
                            "tonvik://beats/import?data=\xe2\x82", "tonvik://beats/import?data=\xed\xa0\x80"})
    {
        SCOPED_TRACE (raw);
        const auto link = juce::String (juce::CharPointer_UTF8 (raw));
        PracticeWebLoop loop;
        juce::String error;
        // Both readers get each string, so each also meets the other's prefix and has to refuse
        // it.
        EXPECT_FALSE (PracticeWebImport::parseLink (link, loop, error));
        BeatProject beat;
        EXPECT_FALSE (BeatProject::parseLink (link, beat));
    }
}

TEST_F (PracticeWebFileTest, FilesAreSmallRegularUtf8WithTheExtension)
{
    const auto valid = objectText (validMembers());
    const auto fileError = PracticeWebImport::fileError;
    const auto fifo = home().getChildFile ("pipe.tonvik-practice");
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that opened it like a plain file would hang the test, so the kind of file has to be settled
    // without such a wait. The right extension leaves that kind as the only reason to refuse.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = home().getChildFile ("folder.tonvik-practice");
    ASSERT_TRUE (folder.createDirectory());

    // Padding with blanks keeps the JSON valid, so size alone separates 8192 bytes, accepted, from
    // 8193. A byte order mark is proper UTF-8 and is refused as JSON, while overlong forms,
    // surrogates and a zero byte are refused as a file. The zero byte is built with a count
    // because a literal would end at it.
    const std::vector<std::pair<juce::File, juce::String>> cases = {
        {fileWith ("loop.tonvik-practice", valid), ""},
        {fileWith ("LOOP.TONVIK-PRACTICE", valid), ""},
        {fileWith ("bom.tonvik-practice", "\xEF\xBB\xBF" + valid), PracticeWebImport::jsonError},
        {fileWith ("bad.tonvik-practice", "{\"schema\": 1}"), PracticeWebImport::jsonError},
        {fileWith ("empty.tonvik-practice", ""), fileError},
        {fileWith ("big.tonvik-practice", valid + std::string (8193 - valid.size(), ' ')), fileError},
        {fileWith ("max.tonvik-practice", valid + std::string (8192 - valid.size(), ' ')), ""},
        {fileWith ("overlong.tonvik-practice", with ("title", "\"\xC0\xAF\"")), fileError},
        {fileWith ("surrogate.tonvik-practice", with ("title", "\"\xED\xA0\x80\"")), fileError},
        {fileWith ("zero.tonvik-practice", valid + std::string (1, '\0')), fileError},
        {fileWith ("loop.json", valid), fileError},
        {home().getChildFile ("missing.tonvik-practice"), fileError},
        {fifo, fileError},
        {folder, fileError},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ (read (file), expected) << file.getFileName();
}

TEST (PracticeWebImportTest, SafeFilePaths)
{
    // The length cases add up as 1 for the slash, 1007 letters and 16 for the extension, 1024 in
    // all; one more letter is refused. The extension may be in any case but must come last, and a
    // path starting with ~ does not count as absolute.
    const std::vector<std::pair<juce::String, bool>> cases = {
        {"/home/me/Loop.tonvik-practice", true},
        {"/home/me/a b/LOOP.Tonvik-Practice", true},
        {"loop.tonvik-practice", false},
        {"~/loop.tonvik-practice", false},
        {"/home/me/loop.tonvik-practice.txt", false},
        {"/home/me/lo\"op.tonvik-practice", false},
        {"/home/me/lo?op.tonvik-practice", false},
        {"/home/me/lo\nop.tonvik-practice", false},
        {"/" + juce::String::repeatedString ("a", 1007) + ".tonvik-practice", true}, // 1024 characters
        {"/" + juce::String::repeatedString ("a", 1008) + ".tonvik-practice", false},
    };
    for (const auto& [path, safe] : cases)
        EXPECT_EQ (PracticeWebImport::isSafeFilePath (path), safe) << path.substring (0, 60);
}

TEST (PracticeWebImportTest, ActivationsAreClassified)
{
    using Kind = PracticeWebImport::Activation::Kind;
    const auto link = linkOf (objectText (validMembers()));
    // A one-bar beat that the Jam engine's beat reader accepts.
    juce::StringArray row;
    // Sixteen steps make the bar, with a hit of 100 on steps 0, 4, 8 and 12.
    for (int step = 0; step < 16; ++step)
        row.add (step % 4 == 0 ? "100" : "0");
    // Nine equal rows form an array of arrays, which serves as both the groove and the fill. The
    // row length has to agree with the stepsPerBar of 16 in the beat text.
    const auto lanes = "[" +
                       juce::StringArray (
                           [&]
                           {
                               juce::StringArray rows;
                               for (int lane = 0; lane < 9; ++lane)
                                   rows.add ("[" + row.joinIntoString (",") + "]");
                               return rows;
                           }())
                           .joinIntoString (",") +
                       "]";
    const auto beatJson =
        "{\"schemaVersion\": 1, \"stepsPerBar\": 16, \"id\": \"b1\", \"title\": \"Groove\", "
        "\"genre\": \"Rock\", \"author\": \"me\", \"createdAt\": \"2026-01-01\", "
        "\"modifiedAt\": \"2026-01-01\", \"timeSignature\": [4,4], \"bpm\": 120, \"swing\": 0.25, "
        "\"fillEvery\": 4, \"patterns\": {\"groove\": " +
        lanes + ", \"fill\": " + lanes + "}}";
    const auto beatLink = "tonvik://beats/import?data=" + base64Url (beatJson.toStdString());

    // One pair of double or single quotes is taken off, and a quoted path may contain blanks. A
    // rejected text carries no value, so nothing of it can be used later. The payload e30 decodes
    // to {}, which is a sound link but no loop. The last case is the 16 characters of the option
    // with its blank plus 12049 letters, 12065 in all, one above the limit.
    const std::vector<std::tuple<juce::String, Kind, juce::String>> cases = {
        {"", Kind::none, ""},
        {"   \t\n", Kind::none, ""},
        {link, Kind::link, link},
        {"\"" + link + "\"", Kind::link, link},
        {"--practice-url " + link, Kind::link, link},
        {"--practice-url", Kind::rejected, ""},
        {"--practice-url " + link + " " + link, Kind::rejected, ""},
        {"--practice-url tonvik://practice/save?data=e30", Kind::rejected, ""},
        {"--practice-file \"/home/me/my loops/a.tonvik-practice\"", Kind::file,
         "/home/me/my loops/a.tonvik-practice"},
        {"--practice-file relative.tonvik-practice", Kind::rejected, ""},
        {"/home/me/a.tonvik-practice", Kind::file, "/home/me/a.tonvik-practice"},
        {"'/home/me/a.tonvik-practice'", Kind::file, "/home/me/a.tonvik-practice"},
        {"hello", Kind::none, ""},
        {"tonvik://something/else", Kind::rejected, ""},
        {beatLink, Kind::link, beatLink},
        {"--practice-url " + beatLink + "A", Kind::rejected, ""},
        {"two words", Kind::rejected, ""},
        {"--practice-file " + juce::String::repeatedString ("a", 12064 - 16 + 1), Kind::rejected,
         ""}, // 12065 bytes
    };
    for (const auto& [text, kind, value] : cases)
    {
        const auto activation = PracticeWebImport::parseActivation (text);
        EXPECT_EQ (activation.kind, kind) << text.substring (0, 80);
        EXPECT_EQ (activation.text, value) << text.substring (0, 80);
    }
}

TEST (PracticeWebImportTest, WebUrlEscapesTheQueryIntoTheFragment)
{
    PracticeWebLoop loop;
    loop.videoId = "dQw4w9WgXcQ";
    loop.title = juce::String::fromUTF8 ("A B\xC3\xA9");
    loop.loopName = "Solo&=";
    loop.startSeconds = 12.5;
    loop.endSeconds = 20.0;
    loop.playbackRate = 1.0;
    loop.catalogId = "c(1)";
    // Names and values are escaped once for the query, and the whole query again for the fragment.
    // The & in the section becomes %26 and then %2526, while the & between members is escaped
    // once, to %26. Times get three decimals, the speed of 1 gets none, and an empty artist or
    // note leaves its name without an equals sign.
    EXPECT_EQ (loop.webUrl(),
               "https://www.tonvik.app/practice#video%3DdQw4w9WgXcQ%26a%3D12.500%26b%3D20.000%26speed%3D1"
               "%26section%3DSolo%2526%253D%26title%3DA%2520B%25C3%25A9%26artist%26type%3Dsong%26notes"
               "%26catalogId%3Dc(1)");

    // Only the query of the given address is carried over; its host and path give way to the
    // looper page, and without a query there is no fragment.
    EXPECT_EQ (PracticeWebImport::webLooperUrl (juce::URL ("https://example.org/x")).toString (true),
               "https://www.tonvik.app/practice");

    loop.loopName = "   ";
    EXPECT_EQ (loop.webUrl(), "");

    // Any character of a title or section, dots too, gives a link the desktop opener takes.
    for (const auto* text :
         {"Wait...", "..", "../../etc/passwd", "a/..", "$(x) `y` 'z' \"q\" \\ ; | < > { }"})
    {
        SCOPED_TRACE (text);
        loop.title = text;
        // The section was blank just above, which gives no address at all, so it has to be set
        // again along with the title.
        loop.loopName = text;
        const auto url = loop.webUrl();
        ASSERT_TRUE (url.isNotEmpty());
        EXPECT_EQ (DesktopOpen::checkWebPage (url), "") << url;
    }
}

TEST (PracticeWebImportTest, TheWebLooperSiteIsSetInCodeNeverByTheEnvironment)
{
    // Set before the page is asked for, so a lookup of this variable would show up in the next
    // line.
    setenv ("TONVIK_SERVICE_URL", "https://elsewhere.example", 1);
    EXPECT_EQ (PracticeWebImport::webLooperPage(), "https://www.tonvik.app/practice");
    // The root ends in a slash, yet the page below has a single one before practice.
    PracticeWebImport::setServiceRoot ("http://127.0.0.1:8123/");
    EXPECT_EQ (PracticeWebImport::webLooperUrl (juce::URL ("https://example.org/x?a=1")).toString (true),
               "http://127.0.0.1:8123/practice#a%3D1");
    // The root is shared by the whole process, so it must be cleared or later tests would get the
    // local address. An empty root brings back the built-in site, as the last check confirms.
    PracticeWebImport::setServiceRoot ({});
    unsetenv ("TONVIK_SERVICE_URL");
    EXPECT_EQ (PracticeWebImport::webLooperPage(), "https://www.tonvik.app/practice");
}

TEST (PracticeWebImportTest, HandledActivationsShowTheWindowAndImportOnlyLinksAndFiles)
{
    const auto link = linkOf (objectText (validMembers()));
    // An empty text is of kind none and still shows the window, while a rejected one does not even
    // do that.
    const std::vector<std::tuple<juce::String, int, juce::String>> cases = {
        {link, 1, link},
        {"/home/me/a.tonvik-practice", 1, "/home/me/a.tonvik-practice"},
        {"", 1, ""},                              // a plain second launch: shown, nothing imported
        {"tonvik://practice/save?data=x", 0, ""}, // refused: nothing at all
        {juce::String::repeatedString ("a", 12065), 0, ""},
    };
    for (const auto& [text, shows, imported] : cases)
    {
        // A counter instead of a flag also catches a window shown twice for one activation.
        int shown = 0;
        juce::String received;
        PracticeWebImport::handleActivation (
            text, [&] { ++shown; }, [&] (const auto& activation) { received = activation.text; });
        EXPECT_EQ (shown, shows) << text.substring (0, 40);
        EXPECT_EQ (received, imported) << text.substring (0, 40);
    }
}
