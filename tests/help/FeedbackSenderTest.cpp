// The feedback message on its way out: its JSON, the cleaning of what it carries, the e-mail
// fallback's texts, and real posts to a server on 127.0.0.1 with the answers it may give.
#include "help/FeedbackPrompt.h"
#include "help/SiteServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <optional>

namespace
{
using Response = SiteServer::Response;

// Posts one request and waits for the form's answer.
std::optional<FeedbackPrompt::Result> sendAndWait (FeedbackPrompt::Sender& sender,
                                                   const FeedbackPrompt::Request& request)
{
    // Stays empty when no answer comes within 60 seconds, so callers check has_value() first to
    // tell a missing answer from a failed one.
    std::optional<FeedbackPrompt::Result> result;
    sender.send (request, [&result] (FeedbackPrompt::Result r) { result = r; });
    tonvik::test::pumpUntil ([&] { return result.has_value(); }, 60000);
    return result;
}

// juce::String takes a plain char pointer as ASCII, so text with accents or typographic quotes has
// to go through CharPointer_UTF8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (FeedbackPrompt, ReplyAddressesArePlausibleOnlyInTheirUsualForm)
{
    // The longest part allowed before the @ is 64 characters; one more "a" in front makes 65 and
    // is refused.
    const auto longLocal = juce::String::repeatedString ("a", 64);
    struct Case
    {
        juce::String address;
        bool plausible;
    };
    // The long domains sit on both sides of the total limit: 2 + 249 + 3 = 254 passes, 2 + 250 + 3
    // = 255 does not. The last label needs two letters, and a trailing line end is refused, not
    // trimmed.
    const Case cases[] = {
        {"a@b.cd", true},
        {longLocal + "@x.io", true},
        {"a" + longLocal + "@x.io", false},
        {"a@" + juce::String::repeatedString ("b", 249) + ".io", true}, // 254 characters
        {"a@" + juce::String::repeatedString ("b", 250) + ".io", false},
        {"@b.cd", false},
        {"a@bcd", false},
        {"a@.cd", false},
        {"a@b.c", false},
        {"a@b@c.de", false},
        {"a b@c.de", false},
        {"a@b.cd\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (FeedbackPrompt::looksLikeEmail (c.address), c.plausible) << c.address.substring (0, 40);
}

TEST (FeedbackPrompt, OwnerNamesLeaveDeviceNamesOnlyWhenTheyAreOneLeadingWord)
{
    // The owner is cut only if a single word stands before the 's, with a straight or a curly
    // apostrophe. A space or a tab before it means more than one word, and with no word at all
    // there is no owner; such names stay whole.
    const std::pair<juce::String, juce::String> cases[] = {
        {"Anna's Scarlett 2i2", "Scarlett 2i2"},
        {utf8 ("Anna\xe2\x80\x99s Scarlett 2i2"), "Scarlett 2i2"},
        {"'s Scarlett", "'s Scarlett"},
        {"Anna Lee's Scarlett", "Anna Lee's Scarlett"},
        {"Anna\tLee's Scarlett", "Anna\tLee's Scarlett"},
        {"Scarlett 2i2", "Scarlett 2i2"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (FeedbackPrompt::withoutOwnerName (name), expected) << name;
}

TEST_F (TempHomeTest, SetupDetailsAreCleanedOfHomePathsLineEndsAndLength)
{
    const auto homePath = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // The home path is found whatever its case, and the blanks and line ends around the whole text
    // are trimmed.
    EXPECT_EQ (FeedbackPrompt::cleanDetails ("  Preset: " + homePath.toUpperCase() + "/a.xml\r\nOK \r\n"),
               "Preset: ~/a.xml\nOK");

    // 8000 characters is the most that passes unchanged.
    const auto exact = juce::String::repeatedString ("x", 8000);
    EXPECT_EQ (FeedbackPrompt::cleanDetails (exact), exact);
    // 5000 + 1 + 3000 = 8001, one too many. The cut goes back to the last line end, so the whole
    // row of y goes rather than a part of it.
    const auto lines =
        juce::String::repeatedString ("x", 5000) + "\n" + juce::String::repeatedString ("y", 3000);
    EXPECT_EQ (FeedbackPrompt::cleanDetails (lines), juce::String::repeatedString ("x", 5000));
    // A single line offers no line end to go back to, so it is cut within the line and keeps 7999
    // characters.
    EXPECT_EQ (FeedbackPrompt::cleanDetails (juce::String::repeatedString ("z", 8001)).length(), 7999);
}

TEST (FeedbackPrompt, MailFallbackCarriesTheWholeMessageOrAPasteNote)
{
    // The fields are kind, message, address and details. The empty address adds no line to the
    // body.
    FeedbackPrompt::Request request{"bug", utf8 ("Loop drifts \xc3\xa9 (A/B)"), "", "Buffer: 128"};
    const auto body = FeedbackPrompt::body (request, "1.1.2", "Linux");
    EXPECT_EQ (body, utf8 ("Topic: Bug\n\nLoop drifts \xc3\xa9 (A/B)\n\nSetup details:\nBuffer: "
                           "128\n\n----\nTonvik 1.1.2, Linux"));
    // An unescaped & or = in the text would read as part of the query, so they become %26 and %3D;
    // the ~ may stay.
    EXPECT_EQ (FeedbackPrompt::mailtoUrl ("Tonvik feedback", "a b\n~&="),
               "mailto:" + FeedbackPrompt::address() + "?subject=Tonvik%20feedback&body=a%20b%0A~%26%3D");
    // A letter outside ASCII is escaped byte by byte, so \xc3\xa9 becomes %C3%A9. Here the
    // brackets stay and the slash becomes %2F.
    EXPECT_TRUE (FeedbackPrompt::mailtoUrl ("s", body).contains ("Loop%20drifts%20%C3%A9%20(A%2FB)"));
    EXPECT_EQ (FeedbackPrompt::clipboardText ("S", "B"),
               "To: " + FeedbackPrompt::address() + "\nSubject: S\n\nB\n");

    // The limit sits exactly at 1900 characters of link.
    const auto base = FeedbackPrompt::mailtoUrl ("s", "").length();
    EXPECT_TRUE (FeedbackPrompt::fitsMailto ("s", juce::String::repeatedString ("x", 1900 - base)));
    EXPECT_FALSE (FeedbackPrompt::fitsMailto ("s", juce::String::repeatedString ("x", 1901 - base)));
}

TEST (FeedbackPrompt, OnlyAnOkOfStatus200IsASuccessAndShortServerErrorsAreShownAsText)
{
    const auto generic = juce::String (FeedbackPrompt::notSentMessage);
    struct Case
    {
        FeedbackPrompt::Reply reply;
        bool ok;
        juce::String message;
    };
    const auto error300 = juce::String::repeatedString ("e", 300);
    // "ok" must be the JSON value true, not the string "true", and the status must be 200, not
    // 201. An error text is trimmed, its line ends become spaces and its tags stay as plain text.
    // It is shown up to 300 characters; the extra e makes 301 and gives the general message.
    // Broken or deeply nested JSON gives that message too.
    const Case cases[] = {
        {{true, 200, R"({"ok":true})"}, true, ""},
        {{true, 200, R"({"ok":false,"error":" Too many messages today. "})"},
         false,
         "Too many messages today."},
        {{true, 200, R"({"ok":"true"})"}, false, generic},
        {{true, 201, R"({"ok":true})"}, false, generic},
        {{true, 500, ""}, false, generic},
        {{true, 400, R"({"error":")" + error300 + R"("})"}, false, error300},
        {{true, 400, R"({"error":")" + error300 + R"(e"})"}, false, generic},
        {{true, 400, R"({"error":"<b>bold</b>\nsecond line"})"}, false, "<b>bold</b> second line"},
        {{true, 200, R"({"ok":true)"}, false, generic},
        {{true, 200, "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}, false, generic},
        {{false, 0, ""}, false, FeedbackPrompt::offlineMessage},
    };
    for (const auto& c : cases)
    {
        // interpret works on the reply alone, so these cases need no server.
        const auto result = FeedbackPrompt::interpret (c.reply);
        EXPECT_EQ (result.ok, c.ok) << c.reply.body;
        EXPECT_EQ (result.message, c.message) << c.reply.body;
    }
}

TEST (FeedbackSender, PostsTheJsonWithExactlyItsHeadersToTheFeedbackAddress)
{
    SiteServer server ([] (const SiteServer::Request&) { return Response{200, R"({"ok":true})"}; });
    FeedbackPrompt::Sender sender ({}, server.root());

    // Quotes, a line end and a character outside ASCII test the escaping of the JSON.
    const auto result =
        sendAndWait (sender, {"idea", utf8 ("A \"quiet\" tuner\n\xe2\x99\xaa"), "me@x.io", ""});
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->ok) << result->message;
    // By the time the callback has run, the sender is free for another message.
    EXPECT_FALSE (sender.isBusy());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/api/app-feedback");
    EXPECT_EQ (request.header ("Content-Type"), "application/json");
    EXPECT_EQ (request.header ("Accept"), "application/json");
    EXPECT_EQ (request.header ("User-Agent"), "Tonvik/1.1.2 (Linux)");
    // In pieces because a raw string can't hold byte escapes. The quotes and the line end arrive
    // as two-character JSON escapes, the note sign as its plain UTF-8 bytes.
    EXPECT_EQ (request.body, utf8 (R"({"kind":"idea","message":"A \"quiet\" tuner\n)"
                                   "\xe2\x99\xaa"
                                   R"(","email":"me@x.io"})"));
    // Without address and details the object holds exactly the kind and the message.
    EXPECT_EQ (FeedbackPrompt::toJson ({"bug", "x", "", ""}), R"({"kind":"bug","message":"x"})");
}

TEST (FeedbackSender, AnswersThatAreNotASuccessReachTheFormAsFailures)
{
    struct Case
    {
        Response response;
        juce::String message;
    };
    // An error text from the site is shown as it came. A redirect, an error page or a huge answer
    // gives the general message, and a dropped connection counts as being offline.
    const Case cases[] = {
        {{200, R"({"ok":false,"error":"Message too short."})"}, "Message too short."},
        {{302, "", {"Location: /api/app-feedback-2"}}, FeedbackPrompt::notSentMessage},
        {{503, "<html>down</html>"}, FeedbackPrompt::notSentMessage},
        {{200, "", {}, Response::Mode::huge}, FeedbackPrompt::notSentMessage},
        {{200, "", {}, Response::Mode::drop}, FeedbackPrompt::offlineMessage},
    };
    for (const auto& c : cases)
    {
        // A new server for each case, so the request count below starts at zero. The sender is
        // declared after it and is gone before the server stops.
        SiteServer server ([&c] (const SiteServer::Request&) { return c.response; });
        FeedbackPrompt::Sender sender ({}, server.root());
        const auto result = sendAndWait (sender, {"bug", "It crackles", "", ""});
        ASSERT_TRUE (result.has_value());
        EXPECT_FALSE (result->ok);
        EXPECT_EQ (result->message, c.message);
        // A redirect is never followed: the site saw one request.
        EXPECT_EQ (server.requests().size(), 1u);
    }
}

TEST (FeedbackSender, ASecondSendWhileBusyAndAnAnswerAfterDestructionAreDropped)
{
    // The silent mode leaves the first post without an answer, which keeps the sender busy for the
    // whole block.
    SiteServer server (
        [] (const SiteServer::Request&) {
            return Response{200, "", {}, Response::Mode::silent};
        });
    // Lives outside the block, so a callback that came after the sender's end would still be
    // counted.
    int calls = 0;
    {
        FeedbackPrompt::Sender sender ({}, server.root());
        sender.send ({"bug", "first", "", ""}, [&calls] (FeedbackPrompt::Result) { ++calls; });
        // Dropped without a word: its callback is not called either, not even with a failure.
        sender.send ({"bug", "second", "", ""}, [&calls] (FeedbackPrompt::Result) { ++calls; });
        EXPECT_TRUE (sender.isBusy());
        // The block may end only when the post has reached the server, so that the destructor
        // meets one that is waiting for its answer.
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return server.requests().size() == 1; }, 20000));
    }
    // The destructor cancelled the waiting post; whatever it posted back finds no Sender.
    EXPECT_TRUE (tonvik::test::drainMessages());
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (server.requests().size(), 1u);
    // The body shows which of the two messages went out.
    EXPECT_EQ (server.requests()[0].body, R"({"kind":"bug","message":"first"})");
}
