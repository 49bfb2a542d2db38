/*
 * Reads, checks and writes practice loops as strict JSON, and turns start-up text into a link or
 * file to import. Links and files both end in parseJson, which bounds the size, scans the
 * structure, parses, then tests the fields, and hands over the loop only when everything has
 * passed. In the other direction toJson fixes the member order, toJsonText writes it out, and
 * webUrl passes that text back through parseJson before it builds a browser address. A reader sets
 * its error text on entry, and success clears it. The service root is the one piece of shared
 * state, and it decides which page addresses point to.
 */
#include "practice/PracticeWebImport.h"

#include "core/BoundedFileRead.h"
#include "core/JsonText.h"
#include "core/StrictUtf8.h"
#include "jam/BeatProject.h"
#include "platform/DesktopOpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace
{
// parseJson refuses an object with a key outside this list, so a new member must be added here as
// well as in toJson and parseJson. Only entryId and catalogId may be absent.
const char* const knownKeys[] = {"schema",  "version",   "provider",     "videoId",    "sourceUrl",
                                 "title",   "artist",    "loopName",     "notes",      "contentType",
                                 "entryId", "catalogId", "startSeconds", "endSeconds", "playbackRate"};
// Multiples of a quarter are exact in binary, so parseJson can compare with == and needs no
// tolerance.
const double allowedRates[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

juce::String defaultServiceUrl()
{
    return "https://www.tonvik.app";
}

// Empty: the maker's site. Set only from code, never from the environment, so that nothing that
// starts Tonvik can send its web looper pages elsewhere.
juce::String serviceRoot;

//==============================================================================
// The byte-level structure of a web-loop object: one flat object of strings and numbers with
// unescaped keys. Anything else is refused before a parser builds a thing; the core's JSON
// reader then refuses a repeated key, and every key must be a known one.
class StructureCheck
{
public:
    // Keeps the pointer without copying, so the text must outlive the check.
    StructureCheck (const char* text, size_t size) : s (text), n (size) {}

    // Walks the text once from left to right; the helpers share the index i and move it past what
    // they accept. An empty object passes here and fails later, in parseJson, for its missing
    // members.
    bool run()
    {
        skipSpace();
        if (!take ('{'))
            return false;
        skipSpace();
        if (take ('}'))
            return atEndAfterSpace();
        for (;;)
        {
            if (!key())
                return false;
            skipSpace();
            if (!take (':'))
                return false;
            skipSpace();
            if (!value())
                return false;
            skipSpace();
            if (take (','))
            {
                // The loop goes back to key(), which insists on a quote, so a comma before the
                // closing brace is refused.
                skipSpace();
                continue;
            }
            if (take ('}'))
                return atEndAfterSpace();
            return false;
        }
    }

private:
    bool atEnd() const { return i >= n; }
    // The 0 returned at the end matches none of the characters the callers test for, so they need
    // no end check of their own.
    unsigned char peek() const { return atEnd() ? 0 : (unsigned char)s[i]; }
    bool take (char c)
    {
        if (atEnd() || s[i] != c)
            return false;
        ++i;
        return true;
    }
    void skipSpace()
    {
        while (!atEnd() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    bool atEndAfterSpace()
    {
        skipSpace();
        return atEnd();
    }

    bool key()
    {
        if (!take ('"'))
            return false;
        while (!atEnd() && s[i] != '"')
        {
            const auto c = (unsigned char)s[i];
            if (c < 0x20 || c == '\\')
                return false;
            ++i;
        }
        return take ('"');
    }

    // The first character decides the kind. true, false, null, arrays and nested objects match
    // neither branch and are refused.
    bool value()
    {
        if (peek() == '"')
            return stringValue();
        if (peek() == '-' || juce::CharacterFunctions::isDigit ((char)peek()))
            return number();
        return false;
    }

    bool stringValue()
    {
        take ('"');
        for (;;)
        {
            if (atEnd())
                return false;
            const auto c = (unsigned char)s[i++];
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (atEnd())
                return false;
            const auto e = s[i++];
            if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't')
                continue;
            if (e != 'u' || i + 4 > n)
                return false;
            int code = 0;
            for (int k = 0; k < 4; ++k)
            {
                const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)s[i++]);
                if (digit < 0)
                    return false;
                code = code * 16 + digit;
            }
            // An escaped zero would end a zero-terminated string early. Other code units pass here
            // and are judged after decoding by passesTextRule.
            if (code == 0)
                return false;
        }
    }

    bool number()
    {
        const size_t start = i;
        take ('-');
        int digits = 0;
        // A leading zero stands alone: for 01 this method stops after the 0, and run() then
        // refuses the 1 because it expects a comma or a closing brace.
        if (take ('0'))
            digits = 1;
        else
        {
            if (!(peek() >= '1' && peek() <= '9'))
                return false;
            while (juce::CharacterFunctions::isDigit ((char)peek()))
            {
                ++i;
                ++digits;
            }
        }
        // Eighteen digits reach at most 999999999999999999, which fits a signed 64-bit integer;
        // nineteen might not.
        if (digits > 18)
            return false;
        if (take ('.'))
        {
            if (!juce::CharacterFunctions::isDigit ((char)peek()))
                return false;
            while (juce::CharacterFunctions::isDigit ((char)peek()))
                ++i;
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++i;
            if (peek() == '+' || peek() == '-')
                ++i;
            if (!juce::CharacterFunctions::isDigit ((char)peek()))
                return false;
            while (juce::CharacterFunctions::isDigit ((char)peek()))
                ++i;
        }
        // The limit covers the whole number: sign, point, fraction and exponent included.
        return i - start <= 32;
    }

    const char* s;
    size_t n;
    size_t i = 0;
};

// The characters no stored text may hold; line breaks only where the field allows them.
bool passesTextRule (const juce::String& text, bool isNotes)
{
    // Walks code points rather than bytes. Empty text passes, so a field that must not be empty
    // needs its own test in parseJson.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = (juce::uint32)p.getAndAdvance();
        if (c < 0x20)
        {
            // Notes may hold tabs and line feeds. A carriage return is refused even there, so CR
            // LF line ends do not pass.
            if (!(isNotes && (c == '\t' || c == '\n')))
                return false;
            continue;
        }
        // Refuses DEL and the C1 controls, the marks that change text direction, surrogates, the
        // replacement character and noncharacters. The mask finds the last two code points of each
        // plane: 0x1ffff & 0xfffe gives 0xfffe.
        if ((c >= 0x7f && c <= 0x9f) || c == 0x61c || c == 0x200e || c == 0x200f ||
            (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || (c >= 0xd800 && c <= 0xdfff) ||
            c == 0xfffd || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe || c > 0x10ffff)
            return false;
        // The Unicode line and paragraph separators count as line breaks, so only notes may hold
        // them.
        if ((c == 0x2028 || c == 0x2029) && !isNotes)
            return false;
    }
    return true;
}

// Well-formed UTF-8 in the strict sense: shortest forms, no surrogates, nothing past U+10FFFF.
bool isBase64UrlCharacter (juce::juce_wchar c)
{
    // The URL-safe alphabet, used for link payloads and video ids alike. '=' is not in it, so a
    // padded payload is refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Unpadded base64url through the framework's standard-alphabet codec; only whole bytes are
// kept, so re-encoding shows any non-zero unused bits.
juce::MemoryBlock decodeBase64Url (const juce::String& payload)
{
    auto standard = payload.replaceCharacter ('-', '+').replaceCharacter ('_', '/');
    // The codec wants groups of four. Six characters get two '=' and yield four bytes, with four
    // bits left over. parseLink has already refused a remainder of one, which no padding could
    // complete.
    while (standard.length() % 4 != 0)
        standard << "=";
    juce::MemoryOutputStream decoded;
    juce::Base64::convertFromBase64 (decoded, standard);
    return decoded.getMemoryBlock();
}

// The reverse of decodeBase64Url. parseLink relies on the pair to prove that a payload is in its
// one canonical form.
juce::String encodeBase64Url (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize())
        .replaceCharacter ('+', '-')
        .replaceCharacter ('/', '_')
        .removeCharacters ("=");
}

// Splits at blanks, keeping a double-quoted part (with its quotes) inside its token.
juce::StringArray activationTokens (const juce::String& text)
{
    juce::StringArray tokens;
    juce::String token;
    bool quoted = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // The quote only switches the mode and still goes into the token. For --practice-file "/a
        // b" this gives two tokens, the second with its quotes; an unclosed quote runs to the end
        // of the text.
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
        {
            // Several blanks in a row leave an empty token, which is not stored.
            if (token.isNotEmpty())
                tokens.add (token);
            token.clear();
            continue;
        }
        token << juce::String::charToString (c);
    }
    if (token.isNotEmpty())
        tokens.add (token);
    return tokens;
}

// Takes at most one quote from each end, each end judged by itself. A double quote left inside a
// path is then refused by isSafeFilePath.
juce::String withoutQuotes (juce::String value)
{
    if (value.startsWithChar ('"') || value.startsWithChar ('\''))
        value = value.substring (1);
    if (value.endsWithChar ('"') || value.endsWithChar ('\''))
        value = value.dropLastCharacters (1);
    return value;
}

// Does a full parse and throws the result away, so whoever receives the link must parse it again.
// A beat project link is accepted too, so an activation of kind link does not say which of the two
// it holds.
bool isAcceptedLink (const juce::String& link)
{
    PracticeWebLoop scratch;
    juce::String error;
    if (PracticeWebImport::parseLink (link, scratch, error))
        return true;
    BeatProject beat;
    return BeatProject::parseLink (link, beat);
}

// A missing member reads as a void var and a boolean is a kind of its own, so both fail here.
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

// Up to 15 decimal places, without trailing zeros.
juce::String jsonNumber (double value)
{
    // The largest double has 309 digits before the point; with sign, point, 15 decimals and the
    // final zero that makes 327 characters, which fits.
    char text[400];
    std::snprintf (text, sizeof (text), "%.15f", value);
    juce::String result (text);
    if (result.containsChar ('.'))
    {
        // Trimming is done only when there is a point, or 100 would become 1. 0.750000000000000
        // becomes 0.75, while 12.000000000000000 becomes "12." and then 12.0.
        result = result.trimCharactersAtEnd ("0");
        if (result.endsWithChar ('.'))
            result << "0";
    }
    return result;
}

// A JSON string with only the escapes JSON needs; other characters stay raw UTF-8, so every
// text the reader accepts comes back unchanged.
juce::String jsonString (const juce::String& text)
{
    juce::String out ("\"");
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\t':
            out << "\\t";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        default:
            if (c < 0x20)
                out << "\\u" << juce::String::toHexString ((int)c).paddedLeft ('0', 4);
            else
                out << juce::String::charToString (c);
        }
    }
    return out << "\"";
}
} // namespace

//==============================================================================
juce::var PracticeWebLoop::toJson() const
{
    // The var returned below shares ownership of this object by reference count, so it is not
    // deleted by hand. Insertion order is the order toJsonText writes.
    auto* object = new juce::DynamicObject();
    object->setProperty ("schema", "tonvik.practice.loop");
    // Must stay an integer: as a double it would be written 1.0, and parseJson accepts only an
    // integer version.
    object->setProperty ("version", 1);
    object->setProperty ("provider", "youtube");
    object->setProperty ("videoId", videoId);
    // Derived from the id and not stored, so it equals the address parseJson compares with.
    object->setProperty ("sourceUrl", PracticeWebImport::watchAddress (videoId));
    object->setProperty ("title", title);
    object->setProperty ("artist", artist);
    object->setProperty ("contentType", contentType);
    object->setProperty ("loopName", loopName);
    object->setProperty ("notes", notes);
    object->setProperty ("startSeconds", startSeconds);
    object->setProperty ("endSeconds", endSeconds);
    object->setProperty ("playbackRate", playbackRate);
    // An absent optional member reads back as an empty string, so leaving out empty ones loses
    // nothing.
    if (entryId.isNotEmpty())
        object->setProperty ("entryId", entryId);
    if (catalogId.isNotEmpty())
        object->setProperty ("catalogId", catalogId);
    return juce::var (object);
}

// Writes the members by hand so that jsonNumber and jsonString control the text. Both layouts
// differ only in blanks between tokens and read back alike; the integer version falls through to
// plain toString.
juce::String PracticeWebLoop::toJsonText (bool allOnOneLine) const
{
    const auto json = toJson();
    juce::StringArray members;
    for (const auto& property : json.getDynamicObject()->getProperties())
    {
        const auto& value = property.value;
        const auto text = value.isString()   ? jsonString (value.toString())
                          : value.isDouble() ? jsonNumber ((double)value)
                                             : value.toString();
        members.add (jsonString (property.name.toString()) + (allOnOneLine ? ":" : ": ") + text);
    }
    return allOnOneLine ? "{" + members.joinIntoString (",") + "}"
                        : "{\n  " + members.joinIntoString (",\n  ") + "\n}";
}

juce::String PracticeWebLoop::webUrl() const
{
    // The loop must survive its own reader before an address is made. That keeps the rules in one
    // place, and an invalid loop gives an empty string instead of an address.
    PracticeWebLoop scratch;
    juce::String error;
    if (!PracticeWebImport::parseJson (toJsonText (false), scratch, error))
        return {};

    // The address carries milliseconds: 12.3456 becomes 12.346. The JSON keeps up to 15 decimals.
    const auto fixed = [] (double value) { return juce::String (value, 3); };
    char rate[64];
    // Gives the shortest usual form, 0.75 or 1, without trailing zeros.
    std::snprintf (rate, sizeof (rate), "%g", playbackRate);

    juce::StringPairArray parameters;
    // Parallel arrays: a name and its value share an index, and adding through the lambda below
    // keeps the lengths equal. The order of the calls is the order in the address.
    juce::StringArray names, values;
    const auto add = [&] (const juce::String& name, const juce::String& value)
    {
        names.add (name);
        values.add (value);
    };
    add ("video", videoId);
    add ("a", fixed (startSeconds));
    add ("b", fixed (endSeconds));
    add ("speed", rate);
    add ("section", loopName);
    add ("title", title);
    add ("artist", artist);
    add ("type", contentType);
    add ("notes", notes);
    if (entryId.isNotEmpty())
        add ("entryId", entryId);
    if (catalogId.isNotEmpty())
        add ("catalogId", catalogId);

    juce::StringArray query;
    // An empty value leaves the bare name, so an empty artist is written as artist without an
    // equals sign and is still present.
    for (int i = 0; i < names.size(); ++i)
        query.add (PracticeWebImport::escape (names[i]) +
                   (values[i].isEmpty() ? juce::String() : "=" + PracticeWebImport::escape (values[i])));
    // The query is already escaped, so the text is taken as built and not parsed again. The
    // question mark is where webLooperUrl splits it.
    const auto withQuery = juce::URL::createWithoutParsing (PracticeWebImport::webLooperPage() + "?" +
                                                            query.joinIntoString ("&"));
    return PracticeWebImport::webLooperUrl (withQuery).toString (true);
}

//==============================================================================
juce::String PracticeWebImport::watchAddress (const juce::String& videoId)
{
    // parseJson demands exactly this form in sourceUrl, so a change here would make it refuse
    // loops written before.
    return "https://www.youtube.com/watch?v=" + videoId;
}

juce::String PracticeWebImport::webLooperPage()
{
    return (serviceRoot.isNotEmpty() ? serviceRoot : defaultServiceUrl()) + "/practice";
}

// Slashes at the end are dropped because webLooperPage adds its own. An empty root brings back the
// default, and a new root affects addresses built from then on.
void PracticeWebImport::setServiceRoot (const juce::String& root)
{
    serviceRoot = root.trimCharactersAtEnd ("/");
}

juce::String PracticeWebImport::escape (const juce::String& text)
{
    juce::String out;
    // Works on UTF-8 bytes, so é becomes %C3%A9. A space becomes %20, not a plus sign, and padding
    // keeps two digits: a line feed is %0A.
    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char)*p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || c == '(' || c == ')')
            out << (char)c;
        else
            out << "%" << juce::String::toHexString ((int)c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}

juce::URL PracticeWebImport::webLooperUrl (const juce::URL& url)
{
    const auto text = url.toString (true);
    const auto query =
        text.containsChar ('?') ? text.fromFirstOccurrenceOf ("?", false, false) : juce::String();
    const auto page = webLooperPage();
    return juce::URL::createWithoutParsing (query.isEmpty() ? page : page + "#" + escape (query));
}

// Opens the address as given; a caller that wants the fragment form must go through webLooperUrl
// first.
bool PracticeWebImport::launchInNewBrowserWindow (const juce::URL& url)
{
    return DesktopOpen::openWebPage (url.toString (true));
}

// Exactly 11 characters that need no escaping, which is why watchAddress can append the id
// unchanged.
bool PracticeWebImport::validVideoId (const juce::String& id)
{
    if (id.length() != 11)
        return false;
    for (auto p = id.getCharPointer(); !p.isEmpty();)
        if (!isBase64UrlCharacter (p.getAndAdvance()))
            return false;
    return true;
}

// Judges the text alone and does not touch the disk. The path must be absolute, so it does not
// depend on the working directory, and the extension may be in either case.
bool PracticeWebImport::isSafeFilePath (const juce::String& path)
{
    if (path.length() > maximumPathCharacters || !path.startsWithChar ('/'))
        return false;
    for (auto p = path.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|')
            return false;
    }
    return path.endsWithIgnoreCase (fileExtension);
}

// Sorts the text into nothing to import, a link, a file or a rejection. Link or file is returned
// only after the value has passed its own check.
PracticeWebImport::Activation PracticeWebImport::parseActivation (const juce::String& text)
{
    using Kind = Activation::Kind;
    if (text.isEmpty())
        return {};
    // The size is bounded before any splitting is done.
    if (text.getNumBytesAsUTF8() > (size_t)maximumActivationBytes)
        return {Kind::rejected, {}};

    const auto tokens = activationTokens (text);
    if (tokens.isEmpty())
        return {};

    const auto& first = tokens[0];
    if (first == "--practice-url" || first == "--practice-file")
    {
        // Exactly one value may follow the option. A path with a blank must be quoted:
        // --practice-file /a b makes three tokens and is rejected.
        if (tokens.size() != 2)
            return {Kind::rejected, {}};
        const auto value = withoutQuotes (tokens[1]);
        if (first == "--practice-url")
            return isAcceptedLink (value) ? Activation{Kind::link, value} : Activation{Kind::rejected, {}};
        return isSafeFilePath (value) ? Activation{Kind::file, value} : Activation{Kind::rejected, {}};
    }

    if (tokens.size() == 1)
    {
        const auto value = withoutQuotes (first);
        // A text that claims to be a link must be a valid one, or it is rejected. Any other single
        // word that is not an accepted path counts as nothing to import.
        if (value.startsWith ("tonvik://"))
            return isAcceptedLink (value) ? Activation{Kind::link, value} : Activation{Kind::rejected, {}};
        if (isSafeFilePath (value))
            return {Kind::file, value};
        return {};
    }
    return {Kind::rejected, {}};
}

PracticeWebImport::Activation
PracticeWebImport::handleActivation (const juce::String& text, const std::function<void()>& showMainWindow,
                                     const std::function<void (const Activation&)>& import)
{
    const auto activation = parseActivation (text);
    // A rejected text runs neither callback, so it does not even bring up the window.
    if (activation.kind == Activation::Kind::rejected)
        return activation;
    // The window comes before the import, and it is also shown when there is nothing to import. An
    // empty std::function is skipped because calling one throws.
    if (showMainWindow != nullptr)
        showMainWindow();
    if (activation.kind != Activation::Kind::none && import != nullptr)
        import (activation);
    return activation;
}

bool PracticeWebImport::parseLink (const juce::String& link, PracticeWebLoop& loop, juce::String& error)
{
    // Set before the first test so that each early return carries it. parseJson later replaces it
    // with its own error or clears it.
    error = linkError;
    // A string made from raw bytes would send the text operations below past its end.
    if (!StrictUtf8::isValid (link.toRawUTF8(), std::strlen (link.toRawUTF8())) ||
        link.getNumBytesAsUTF8() > (size_t)maximumLinkBytes || !link.startsWith (linkPrefix))
        return false;
    const auto payload = link.substring (linkPrefix.length());
    // One character over a multiple of four holds only six bits, less than a byte, so no encoder
    // produces that length.
    if (payload.isEmpty() || payload.length() % 4 == 1)
        return false;
    for (auto p = payload.getCharPointer(); !p.isEmpty();)
        if (!isBase64UrlCharacter (p.getAndAdvance()))
            return false;
    // Works out the decoded size before decoding: 10 characters give 10 * 3 / 4 = 7 bytes.
    if ((size_t)payload.length() * 3 / 4 > (size_t)maximumJsonBytes)
        return false;

    const auto bytes = decodeBase64Url (payload);
    if (!StrictUtf8::isValid (bytes))
        return false;
    // Unused bits could give the same bytes several spellings: QQ and QR both decode to the letter
    // A, but only QQ is what encoding A returns. Comparing leaves one accepted payload for given
    // bytes.
    if (encodeBase64Url (bytes) != payload)
        return false;

    return parseJson (
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int)bytes.getSize()), loop,
        error);
}

bool PracticeWebImport::parseFile (const juce::File& file, PracticeWebLoop& loop, juce::String& error)
{
    // Stands for a refused path, a failed read, or empty or malformed bytes; faults in the content
    // are reported by parseJson with its own text.
    error = fileError;
    const auto path = file.getFullPathName();
    if (!isSafeFilePath (path))
        return false;

    // Only a regular file is read: a FIFO or a device would otherwise hold the message thread.
    juce::MemoryBlock bytes;
    if (BoundedFileRead::read (file, maximumJsonBytes, bytes) != BoundedFileRead::Result::ok ||
        bytes.isEmpty() || !StrictUtf8::isValid (bytes))
        return false;
    return parseJson (
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int)bytes.getSize()), loop,
        error);
}

bool PracticeWebImport::parseJson (const juce::String& json, PracticeWebLoop& loop, juce::String& error)
{
    error = jsonError;
    const auto bytes = json.getNumBytesAsUTF8();
    if (bytes > (size_t)maximumJsonBytes)
        return false;
    // Runs before the parser, so the parser meets only one flat object of strings and numbers.
    if (!StructureCheck (json.toRawUTF8(), bytes).run())
        return false;

    juce::var parsed;
    if (!JsonText::parse (json, {maximumJsonBytes, 1, true}, parsed))
        return false;
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return false;
    // An unknown key fails the whole object and is not ignored, so a misspelt "titel" is reported
    // and not silently lost.
    for (const auto& property : object->getProperties())
        if (std::find_if (std::begin (knownKeys), std::end (knownKeys),
                          [&] (const char* key)
                          { return property.name.toString() == key; }) == std::end (knownKeys))
            return false;

    // Filled field by field while checks can still fail. The caller's loop stays as it was until
    // the assignment at the end.
    PracticeWebLoop read;
    // A string member of at most the given length that keeps the text rule.
    const auto text = [&] (const char* key, int maximumLength, bool required, juce::String& out)
    {
        // An absent optional member counts as success and leaves the output empty.
        if (!object->hasProperty (key))
            return !required;
        const auto& value = object->getProperty (key);
        if (!value.isString())
            return false;
        out = value.toString();
        // The limit counts characters, not UTF-8 bytes.
        return out.length() <= maximumLength && passesTextRule (out, juce::String (key) == "notes");
    };
    juce::String schema, provider, sourceUrl;
    // The order matters: each text() call fills its variable before the next condition reads it,
    // and videoId is validated before watchAddress uses it. Title and loopName need a character
    // other than blanks, while artist and notes may be empty.
    if (!text ("schema", 64, true, schema) || schema != "tonvik.practice.loop" ||
        !text ("provider", 64, true, provider) || provider != "youtube" ||
        !text ("videoId", 11, true, read.videoId) || !validVideoId (read.videoId) ||
        !text ("sourceUrl", 100, true, sourceUrl) || sourceUrl != watchAddress (read.videoId) ||
        !text ("title", 256, true, read.title) || read.title.trim().isEmpty() ||
        !text ("artist", 256, true, read.artist) || !text ("loopName", 128, true, read.loopName) ||
        read.loopName.trim().isEmpty() || !text ("notes", 2048, true, read.notes) ||
        !text ("contentType", 6, true, read.contentType) ||
        (read.contentType != "song" && read.contentType != "lesson") ||
        !text ("entryId", 64, false, read.entryId) || !text ("catalogId", 128, false, read.catalogId))
        return false;

    const auto& version = object->getProperty ("version");
    // Written as 1.0 the version is a double and is refused; a missing one is neither integer kind
    // and fails too.
    if (!(version.isInt() || version.isInt64()) || (juce::int64)version != 1)
        return false;
    // Whole numbers count as well, so 12 and 12.0 are both accepted for a time.
    for (const char* key : {"startSeconds", "endSeconds", "playbackRate"})
        if (!isNumber (object->getProperty (key)))
            return false;
    read.startSeconds = object->getProperty ("startSeconds");
    read.endSeconds = object->getProperty ("endSeconds");
    read.playbackRate = object->getProperty ("playbackRate");
    // A number such as 1e999 has valid structure but is too large for a double, hence the finite
    // test. The start must lie strictly before the end, and the end may be at most 86400 seconds,
    // exactly 24 hours.
    if (!std::isfinite (read.startSeconds) || !std::isfinite (read.endSeconds) ||
        !std::isfinite (read.playbackRate) || read.startSeconds < 0.0 ||
        read.endSeconds <= read.startSeconds || read.endSeconds > 86400.0)
        return false;
    if (std::find (std::begin (allowedRates), std::end (allowedRates), read.playbackRate) ==
        std::end (allowedRates))
        return false;

    loop = read;
    error.clear();
    return true;
}
