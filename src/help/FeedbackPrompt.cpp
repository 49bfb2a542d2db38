/*
 * Turns a feedback Request into JSON, posts it on a one-thread pool and reads the server's answer
 * into a Result for the form; the same Request can also become mail text, a mailto link or
 * clipboard text. Sender::send builds the JSON on the caller's thread, the pool job runs the
 * transport or post, and interpret runs back on the message thread. A shared alive flag lets an
 * answer that arrives after the Sender is gone be dropped without touching it.
 */
#include "help/FeedbackPrompt.h"

#include "core/JsonText.h"
#include "core/Log.h"
#include "help/TonvikLinks.h"

#include <juce_events/juce_events.h>

namespace FeedbackPrompt
{
const char* const offlineMessage =
    "You seem to be offline. Your message is still here; try again in a moment.";
const char* const notSentMessage = "Your message wasn't sent. Please try again, or use EMAIL INSTEAD.";
const char* const pasteNote = "(Tonvik copied the full feedback to the clipboard: paste it here.)";

juce::String address()
{
    return TonvikLinks::supportAddress;
}

juce::String endpoint (const juce::String& siteRoot)
{
    return TonvikLinks::pageOn (siteRoot, TonvikLinks::feedbackPath);
}

juce::String privacyUrl (const juce::String& siteRoot)
{
    return TonvikLinks::pageOn (siteRoot, "/privacy#sending-feedback");
}

bool looksLikeEmail (const juce::String& text)
{
    const auto at = text.indexOfChar ('@');
    // A missing "@" gives -1 and a leading one gives 0, so at < 1 rejects both; comparing the
    // first and last "@" rejects a second one.
    if (text.length() > 254 || at < 1 || at > 64 || text.containsAnyOf (" \t\r\n") ||
        text.lastIndexOfChar ('@') != at)
        return false;
    const auto domain = text.substring (at + 1);
    const auto dot = domain.lastIndexOfChar ('.');
    return domain.indexOfChar ('.') >= 1 && domain.substring (dot + 1).length() >= 2;
}

juce::String withoutOwnerName (const juce::String& deviceName)
{
    for (const auto* mark : {"'s ", "\xe2\x80\x99s "})
    {
        const auto marker = juce::String (juce::CharPointer_UTF8 (mark));
        const auto at = deviceName.indexOf (marker);
        // Only a single word before the mark counts as an owner: "My Band's Mixer" has a space in
        // front of it and stays whole.
        if (at <= 0 || deviceName.substring (0, at).containsAnyOf (" \t"))
            continue;
        // A name that would be left empty is kept as it is.
        if (const auto rest = deviceName.substring (at + marker.length()).trim(); rest.isNotEmpty())
            return rest;
    }
    return deviceName;
}

juce::String cleanDetails (const juce::String& text)
{
    auto cleaned = CrashReporter::redactPaths (text.replace ("\r\n", "\n"));
    // Also before the log knows the home folder (tests, the first moments of a run).
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // A home as short as "/" would match in almost any path, so it is not used for redaction.
    if (home.length() > 3)
        cleaned = CrashReporter::redactHome (cleaned, home);
    cleaned = cleaned.trim();
    if (cleaned.length() <= maxDetailsCharacters)
        return cleaned;
    // Cutting to 7999 characters usually lands inside a line, so that partial line is dropped too.
    // Text without a line break keeps the plain cut.
    cleaned = cleaned.substring (0, maxDetailsCharacters - 1);
    const auto lineEnd = cleaned.lastIndexOfChar ('\n');
    return lineEnd >= 0 ? cleaned.substring (0, lineEnd) : cleaned;
}

namespace
{
// A JSON string with nothing beyond ASCII escaped: the body is sent as UTF-8.
juce::String quoted (const juce::String& text)
{
    juce::String out ("\"");
    for (auto c : text)
    {
        if (c == '"' || c == '\\')
            out << "\\" << juce::String::charToString (c);
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7f)
            out << "\\u" << juce::String::toHexString ((int)c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out + "\"";
}
} // namespace

juce::String toJson (const Request& request)
{
    juce::String json;
    json << "{\"kind\":" << quoted (request.kind) << ",\"message\":" << quoted (request.message);
    // Empty optional fields are left out of the object instead of being sent as empty strings.
    if (request.email.isNotEmpty())
        json << ",\"email\":" << quoted (request.email);
    if (request.details.isNotEmpty())
        json << ",\"details\":" << quoted (request.details);
    return json + "}";
}

Result interpret (const Reply& reply)
{
    if (!reply.connected)
        return {false, offlineMessage};
    juce::var parsed;
    JsonText::Limits limits;
    limits.maxBytes = 16384;
    limits.maxDepth = 8;
    // A body that fails to parse becomes a void var, whose getDynamicObject is null, so it ends in
    // the generic message below.
    if (!JsonText::parse (reply.body, limits, parsed))
        parsed = juce::var();
    const auto* object = parsed.getDynamicObject();
    // isBool comes first because a var converts loosely: "ok": 1 must not count as success.
    if (reply.status == 200 && object != nullptr && object->getProperty ("ok").isBool() &&
        (bool)object->getProperty ("ok"))
        return {true, {}};
    // The error text is used whatever the status. One longer than 300 characters gives way to
    // notSentMessage.
    const auto error = object != nullptr && object->getProperty ("error").isString()
                           ? object->getProperty ("error").toString().trim()
                           : juce::String();
    // The server's words are shown as plain text on one status line: control characters go.
    if (error.isNotEmpty() && error.length() <= 300)
    {
        juce::String shown;
        for (auto c : error)
            shown += (c < 0x20 || c == 0x7f) ? juce::juce_wchar (' ') : c;
        return {false, shown};
    }
    return {false, notSentMessage};
}

juce::String userAgent (const juce::String& version)
{
    return "Tonvik/" + version + " (Linux)";
}

juce::String appVersion()
{
    return "1.1.2";
}

juce::String osName()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String subject()
{
    return "Tonvik feedback";
}

juce::String body (const Request& request, const juce::String& version, const juce::String& os)
{
    juce::String text;
    // Only the first letter is raised: "bug" gives "Topic: Bug".
    if (request.kind.isNotEmpty())
        text << "Topic: " << request.kind.substring (0, 1).toUpperCase() << request.kind.substring (1)
             << "\n\n";
    text << request.message.trim() << "\n\n";
    if (request.details.isNotEmpty())
        text << "Setup details:\n" << request.details << "\n\n";
    text << "----\nTonvik " << version << ", " << os;
    return text;
}

juce::String clipboardText (const juce::String& subjectText, const juce::String& bodyText)
{
    return "To: " + address() + "\nSubject: " + subjectText + "\n\n" + bodyText + "\n";
}

namespace
{
juce::String escaped (const juce::String& text)
{
    juce::String out;
    const auto utf8 = text.toRawUTF8();
    // Works on UTF-8 bytes, not characters: a space becomes %20, a line break %0A, and an accented
    // letter one escape for each of its bytes. The c < 0x80 test keeps bytes of multi-byte
    // characters from passing as letters.
    for (auto* p = utf8; *p != 0; ++p)
    {
        const auto c = (unsigned char)*p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char)c) && c < 0x80)
            out << (char)c;
        else if (c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')')
            out << (char)c;
        else
            out << "%" << juce::String::toHexString ((int)c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}
} // namespace

juce::String mailtoUrl (const juce::String& subjectText, const juce::String& bodyText)
{
    return "mailto:" + address() + "?subject=" + escaped (subjectText) + "&body=" + escaped (bodyText);
}

bool fitsMailto (const juce::String& subjectText, const juce::String& bodyText)
{
    // Measures the encoded link, where each space already counts as three characters.
    return mailtoUrl (subjectText, bodyText).length() <= maxMailtoCharacters;
}

bool openMailLink (const juce::String& mailto)
{
    if (!mailto.startsWith ("mailto:"))
        return false;
    for (const auto* tool : {"xdg-email", "xdg-open"})
    {
        juce::ChildProcess process;
        if (process.start (juce::StringArray{tool, mailto}, 0))
            return true;
    }
    return false;
}

Sender::Sender (Transport transportToUse, juce::String siteRoot)
    : transport (std::move (transportToUse)),
      site (siteRoot.isEmpty() ? juce::String (TonvikLinks::website) : siteRoot)
{
}

Sender::~Sender()
{
    *alive = false;
    // The order matters: alive is cleared first so queued answers do nothing, then the exchange in
    // post is cancelled, and only then does the pool wait, up to 5 seconds, for the job that still
    // uses this object.
    cancel.cancelNow();
    pool.removeAllJobs (true, 5000);
}

void Sender::send (const Request& request, std::function<void (Result)> callback)
{
    // busy is a plain bool, cleared on the message thread, so send and isBusy belong on that
    // thread too.
    if (busy)
        return;
    busy = true;
    auto json = toJson (request);
    // The job and its answer hold their own reference to the flag, which therefore outlives the
    // Sender.
    auto flag = alive;
    pool.addJob (
        [this, json, callback, flag]
        {
            auto reply = transport ? transport (json) : post (json);
            juce::MessageManager::callAsync (
                [this, flag, callback, reply]
                {
                    // Must come before any member is touched, since this may already be gone.
                    if (!*flag)
                        return;
                    // Cleared before the callback, so the callback may send again at once.
                    busy = false;
                    if (callback)
                        callback (interpret (reply));
                });
        });
}

Reply Sender::post (const juce::String& json)
{
    SiteRequest::Options options;
    options.method = "POST";
    options.postData = json;
    options.headers = "Content-Type: application/json\r\nAccept: application/json\r\nUser-Agent: " +
                      userAgent (appVersion());
    options.timeoutMs = 15000;
    options.maxRedirects = 0;
    return SiteRequest::exchange (endpoint (site), options, cancel);
}
} // namespace FeedbackPrompt
