// The update check: the manifest's rules, the version order, when a check is due, and real
// manifests from a server on 127.0.0.1, including answers that are slow, huge, cut or redirected.
#include "help/SiteServer.h"
#include "help/UpdateChecker.h"
#include "support/TestSupport.h"

#include <optional>

namespace
{
using Response = SiteServer::Response;
using Outcome = UpdateChecker::Outcome;

// The download page defaults to the host of the test server.
juce::String manifest (const juce::String& version, const juce::String& url = "https://127.0.0.1/download",
                       const juce::String& notes = "Faster start.")
{
    // The var takes a counted reference and frees the object. The JSON writer escapes the values,
    // so an odd version or url still arrives in well-formed JSON and is refused for what it says,
    // not for broken syntax.
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", version);
    object->setProperty ("url", url);
    object->setProperty ("notes", notes);
    return juce::JSON::toString (juce::var (object));
}

struct Answer
{
    Outcome outcome;
    juce::String message;
};

// Starts a check and pumps messages until its callback has run. The result is empty if no answer
// came within 60 seconds, so a check's own timeout has to be shorter than that.
std::optional<Answer> checkAndWait (UpdateChecker& checker)
{
    std::optional<Answer> answer;
    checker.checkNow ([&answer] (Outcome o, juce::String m) { answer = Answer{o, m}; });
    tonvik::test::pumpUntil ([&] { return answer.has_value(); }, 60000);
    return answer;
}

// Each test starts with nothing remembered and automatic checks on.
class UpdateCheckerTest : public ::testing::Test
{
protected:
    // The checker loads and saves through these callbacks, so a test can set what was remembered,
    // or see what was stored, through the fixture's fields.
    void SetUp() override
    {
        UpdateChecker::Store store;
        store.loadAutoCheck = [this] { return autoCheck; };
        store.saveAutoCheck = [this] (bool on) { autoCheck = on; };
        store.loadLastCheckMs = [this] { return lastCheck; };
        store.saveLastCheckMs = [this] (juce::int64 ms) { lastCheck = ms; };
        store.loadSkippedVersion = [this] { return skipped; };
        store.saveSkippedVersion = [this] (const juce::String& v) { skipped = v; };
        UpdateChecker::installStore (store);
    }
    // The callbacks hold a pointer to this fixture, so they must be gone before it is destroyed.
    void TearDown() override { UpdateChecker::installStore ({}); }

    bool autoCheck = true;
    // Zero means that no check has been remembered, which makes one due.
    juce::int64 lastCheck = 0;
    juce::String skipped;
};
} // namespace

TEST (UpdateManifest, VersionsFollowTheirFormOrTheManifestIsRefused)
{
    // Two to four dotted number fields pass, with an optional pre-release of letters, digits, dots
    // and hyphens; blanks around the version are ignored. The last two rows sit on either side of
    // the length limit: "1.0.1-" is 6 characters, so 34 letters make 40 and pass, while 35 make 41
    // and are refused.
    const std::pair<juce::String, bool> cases[] = {
        {"1.2", true},
        {"1.2.3.4", true},
        {"1.2.3.4.5", false},
        {"1234567", false},
        {"v1.2", false},
        {"1..2", false},
        {"1.2.0-beta.1", true},
        {"1.2.0-", false},
        {"1.2.0-be_ta", false},
        {"", false},
        {"1.2.0-rc-2", true},
        {" 1.3 ", true},
        {"1." + juce::String::repeatedString ("0.", 1) + "1-" + juce::String::repeatedString ("a", 34), true},
        {"1." + juce::String::repeatedString ("0.", 1) + "1-" + juce::String::repeatedString ("a", 35),
         false},
    };
    // The default url is on the host given here, so only the version can decide the result.
    for (const auto& [version, accepted] : cases)
        EXPECT_EQ (UpdateChecker::parse (manifest (version), "127.0.0.1").has_value(), accepted) << version;
}

TEST (UpdateManifest, OnlyAnHttpsPageOnTheSiteIsADownloadPage)
{
    // A subdomain counts only when a dot comes before the site's name, so a longer name that
    // merely ends in the same letters is refused. A "#" or "?" ends the host, which means the
    // site's name after it proves nothing. User information before an "@" is refused even when the
    // host is right, and so are escapes, blanks and backslashes. Scheme and host ignore case.
    const std::pair<juce::String, bool> cases[] = {
        {"https://tonvik.app/download", true},
        {"HTTPS://Downloads.Tonvik.app/linux?from=app#top", true},
        {"https://tonvik.app:443/download", true},
        {"http://tonvik.app/download", false},
        {"https://evil.example/download", false},
        {"https://eviltonvik.app/download", false},
        {"https://tonvik.app.evil.example/", false},
        {"https://evil.example#.tonvik.app", false},
        {"https://evil.example?.tonvik.app", false},
        {"https://user@tonvik.app/", false},
        {"https://tonvik.app@evil.example/", false},
        {"https://tonvik%2eapp/", false},
        {"https://tonvik.app/a b", false},
        {"https://tonvik.app\\@evil.example/", false},
        {"https://xn--tonvk-8ya.app/", false},
        {"https://.tonvik.app/", false},
        {"javascript:alert(1)//https://tonvik.app", false},
        {"", false},
    };
    // The version is good in every row, so only the url can decide the result.
    for (const auto& [url, accepted] : cases)
        EXPECT_EQ (UpdateChecker::parse (manifest ("1.2", url), "tonvik.app").has_value(), accepted) << url;
}

TEST (UpdateManifest, DamagedManifestsAndLongNotes)
{
    // 600 characters is the longest text that comes back whole.
    const auto notes600 = juce::String::repeatedString ("n", 600);
    EXPECT_EQ (UpdateChecker::parse (manifest ("1.2", "https://tonvik.app/d", notes600), "tonvik.app")->notes,
               notes600);
    // 599 letters, a blank and an x make 601, one too many. The cut falls after the blank, which
    // is dropped too, so the three dots follow the last letter directly.
    EXPECT_EQ (UpdateChecker::parse (
                   manifest ("1.2", "https://tonvik.app/d", juce::String::repeatedString ("n", 599) + " x"),
                   "tonvik.app")
                   ->notes,
               juce::String::repeatedString ("n", 599) + "...");

    // The rows cover empty text, JSON that is not an object, an unclosed object, text after the
    // end and a missing version. Notes of 16400 characters are refused outright, where 601 were
    // only shortened. The 5000 open brackets must be refused without harm from their nesting.
    const juce::String damaged[] = {
        "",
        "[]",
        "\"1.2\"",
        R"({"version":"1.2","url":"https://tonvik.app/d")",
        R"({"version":1.2,"url":"https://tonvik.app/d","notes":{}} trailing)",
        R"({"url":"https://tonvik.app/d","notes":""})",
        R"({"version":"1.2","url":"https://tonvik.app/d","notes":")" +
            juce::String::repeatedString ("n", 16400) + "\"}",
        juce::String::repeatedString ("[", 5000),
    };
    // Only the first 60 characters go into a failure message, since two of the texts run to
    // thousands.
    for (const auto& text : damaged)
        EXPECT_FALSE (UpdateChecker::parse (text, "tonvik.app").has_value()) << text.substring (0, 60);
    // A number for the version reads as its decimal text.
    EXPECT_EQ (UpdateChecker::parse (R"({"version":2,"url":"https://tonvik.app/d"})", "tonvik.app")->version,
               "2");
}

TEST (UpdateManifest, VersionsCompareByNumbersThenPreReleases)
{
    struct Case
    {
        const char* a;
        const char* b;
        // The exact result expected of comparing a with b: -1, 0 or 1.
        int order;
    };
    // Missing fields count as 0, so 1.1 equals 1.1.0, and fields compare as numbers, so 10 is
    // above 2. A pre-release comes before its release. Within pre-releases, beta.2 is below
    // beta.11 by number, a number is below a word, a shorter list is below a longer one that
    // starts the same, and case is ignored.
    const Case cases[] = {
        {"1.1.2", "1.1.2", 0},
        {"1.1.2.0", "1.1.2", 0},
        {"1.1", "1.1.0", 0},
        {"1.1.10", "1.1.2", 1},
        {"1.2", "1.1.2", 1},
        {"1.1.2-beta", "1.1.2", -1},
        {"1.1.1", "1.1.2", -1},
        {"1.2.0-alpha", "1.2.0-alpha.1", -1},
        {"1.2.0-alpha.1", "1.2.0-beta", -1},
        {"1.2.0-beta.2", "1.2.0-beta.11", -1},
        {"1.2.0-rc.1", "1.2.0", -1},
        {"1.2.0-1", "1.2.0-alpha", -1},
        {"1.2.0-Beta", "1.2.0-beta", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (UpdateChecker::compareVersions (c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign; for equal versions it stays 0.
        EXPECT_EQ (UpdateChecker::compareVersions (c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST_F (UpdateCheckerTest, AutomaticCheckIsDueOnceADayWhenSwitchedOn)
{
    // A fixed time passed to checkIfDue, so the rows do not depend on the real clock.
    const juce::int64 now = 1'800'000'000'000;
    struct Case
    {
        juce::int64 last;
        bool autoOn;
        bool due;
    };
    // A last check in the future counts as due, so a clock that was set back cannot hold checks
    // off. Exactly one interval ago is due and one millisecond less is not. With the switch off,
    // not even a first check is due.
    const Case cases[] = {
        {0, true, true},
        {now + 1000, true, true},
        {now - UpdateChecker::checkIntervalMs, true, true},
        {now - UpdateChecker::checkIntervalMs + 1, true, false},
        {0, false, false},
    };
    for (const auto& c : cases)
    {
        lastCheck = c.last;
        autoCheck = c.autoOn;
        int fetches = 0;
        // The function stands in for the network. Its failed reply ends the check without an
        // answer to parse, so that every row can also show that a failure stores no time.
        UpdateChecker checker (
            [&fetches]
            {
                ++fetches;
                return UpdateChecker::Reply{false, 0, {}};
            },
            "1.1.2");
        checker.checkIfDue (now);
        EXPECT_EQ (checker.isChecking(), c.due) << c.last;
        // A second request while one runs starts nothing.
        checker.checkIfDue (now);
        // Returns at once for the rows where nothing was started.
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !checker.isChecking(); }, 20000));
        // One fetch at most, although checkIfDue was called twice.
        EXPECT_EQ (fetches, c.due ? 1 : 0);
        // A failed check is not remembered.
        EXPECT_EQ (lastCheck, c.last);
    }
}

TEST_F (UpdateCheckerTest, ChecksRunOnOneThreadNamedForThem)
{
    juce::StringArray threads;
    // The function runs on the thread that does the fetching, so it can note that thread's name
    // and id. A failed reply is enough, as only the thread matters here.
    UpdateChecker checker (
        [&threads]
        {
            // JUCE gives null here for a thread it did not start.
            const auto* thread = juce::Thread::getCurrentThread();
            threads.add ((thread != nullptr ? thread->getThreadName() : juce::String ("unnamed")) + " " +
                         juce::String ((juce::pointer_sized_int)juce::Thread::getCurrentThreadId()));
            return UpdateChecker::Reply{false, 0, {}};
        },
        "1.1.2");
    for (int check = 0; check < 2; ++check)
        ASSERT_TRUE (checkAndWait (checker).has_value());
    ASSERT_EQ (threads.size(), 2);
    EXPECT_TRUE (threads[0].startsWith ("Tonvik update check ")) << threads[0];
    // The strings include the thread id, so equal ones mean the same thread and not just two with
    // the same name.
    EXPECT_EQ (threads[0], threads[1]);
}

TEST_F (UpdateCheckerTest, ManifestsFromTheSiteGiveTheirMessages)
{
    struct Case
    {
        Response response;
        Outcome outcome;
        juce::String message;
        bool offered;
    };
    // For an answer that arrived but was refused. The dropped connection in the last row brings no
    // answer and gets the other message.
    const juce::String unreadable = "Could not read the update information. Try again later.";
    // The running version is 1.1.2, so 1.1.10 is newer and 1.1.2-beta is older. The 404 carries a
    // good manifest, so its status alone must refuse it. The huge answer is refused although its
    // connection works.
    const Case cases[] = {
        {{200, manifest ("1.2.0")}, Outcome::updateAvailable, "Tonvik 1.2.0 is available.", true},
        {{200, manifest ("1.1.10")}, Outcome::updateAvailable, "Tonvik 1.1.10 is available.", true},
        {{200, manifest ("1.1.2")}, Outcome::upToDate, "Tonvik 1.1.2 is up to date.", false},
        {{200, manifest ("1.1.1")}, Outcome::upToDate, "Tonvik 1.1.2 is up to date.", false},
        {{200, manifest ("1.1.2-beta")}, Outcome::upToDate, "Tonvik 1.1.2 is up to date.", false},
        {{200, manifest ("1.2.0-beta.1")},
         Outcome::updateAvailable,
         "Tonvik 1.2.0-beta.1 is available.",
         true},
        {{200, manifest ("one.two")}, Outcome::failed, unreadable, false},
        {{200, "{\"version\":\"1.2.0\""}, Outcome::failed, unreadable, false},
        {{200, manifest ("1.2.0", "https://evil.example/setup")}, Outcome::failed, unreadable, false},
        {{404, manifest ("1.2.0")}, Outcome::failed, unreadable, false},
        {{200, "", {}, Response::Mode::huge}, Outcome::failed, unreadable, false},
        {{200, "", {}, Response::Mode::drop},
         Outcome::failed,
         "Could not check for updates. Check your internet connection and try again.",
         false},
    };
    for (const auto& c : cases)
    {
        SiteServer server ([&c] (const SiteServer::Request&) { return c.response; });
        // With an empty fetch function the checker makes real requests to the site given last.
        UpdateChecker checker ({}, "1.1.2", server.root());
        int changes = 0;
        struct Counter : juce::ChangeListener
        {
            int& count;
            explicit Counter (int& c) : count (c) {}
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        } counter (changes);
        // Registered before the check starts, so no change can be missed.
        checker.addChangeListener (&counter);
        const auto answer = checkAndWait (checker);
        ASSERT_TRUE (answer.has_value()) << c.response.body;
        EXPECT_EQ (answer->outcome, c.outcome) << c.response.body;
        EXPECT_EQ (answer->message, c.message) << c.response.body;
        EXPECT_EQ (checker.offeredUpdate().has_value(), c.offered) << c.response.body;
        // A failure remembers no check time and sends no change.
        EXPECT_EQ (lastCheck != 0, c.outcome != Outcome::failed) << c.response.body;
        // A change message is delivered through the message queue and may come after the answer,
        // so successful rows wait for it. Failed rows pass at once.
        tonvik::test::pumpUntil ([&] { return changes > 0 || c.outcome == Outcome::failed; }, 5000);
        EXPECT_EQ (changes > 0, c.outcome != Outcome::failed);
        // The counter is declared after the checker and destroyed before it, so it must be taken
        // off the checker's list first.
        checker.removeChangeListener (&counter);
        // Cleared so that the next row sees only what its own check stored.
        lastCheck = 0;
    }
}

TEST_F (UpdateCheckerTest, AsksForTheLinuxManifestWithItsHeadersAndFollowsOnlyRedirectsOnTheSite)
{
    // Offers a far newer version, so following the redirect to it would change the result.
    SiteServer other ([] (const SiteServer::Request&) { return Response{200, manifest ("9.0")}; });
    SiteServer server (
        [] (const SiteServer::Request& request)
        {
            // Two relative redirects lead to the manifest, which stays within the number that is
            // followed.
            if (request.path == "/updates/linux.json")
                return Response{301, "", {"Location: /moved/1"}};
            if (request.path == "/moved/1")
                return Response{302, "", {"Location: /moved/2"}};
            if (request.path == "/moved/2")
                return Response{200, manifest ("1.3")};
            return Response{404, ""};
        });

    UpdateChecker checker ({}, "1.1.2", server.root());
    auto answer = checkAndWait (checker);
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->message, "Tonvik 1.3 is available.");
    // The first request recorded is the one made before any redirect.
    const auto first = server.requests().at (0);
    EXPECT_EQ (first.method, "GET");
    EXPECT_EQ (first.path, "/updates/linux.json");
    EXPECT_EQ (first.header ("Accept"), "application/json");
    EXPECT_EQ (first.header ("Cache-Control"), "no-cache");
    EXPECT_EQ (first.header ("User-Agent"), "Tonvik/1.1.2 (Linux)");
    ASSERT_TRUE (checker.latestRelease().has_value());
    // The page comes from the manifest, not from the address the redirects led to.
    EXPECT_EQ (checker.latestRelease()->url, "https://127.0.0.1/download");

    // Another host, or a fourth redirect, is an unreadable answer that changes nothing.
    const auto before = lastCheck;
    // Both servers are on the same loopback host and differ only in their port, so the port counts
    // as part of the site.
    SiteServer away (
        [&other] (const SiteServer::Request&) {
            return Response{302, "", {"Location: " + other.root() + "/updates/linux.json"}};
        });
    // Each hop puts another "/hop" in front of the path, so no address repeats and only a limit on
    // the number of redirects can end the chain.
    SiteServer loop (
        [] (const SiteServer::Request& request) {
            return Response{302, "", {"Location: /hop" + request.path}};
        });
    for (auto* site : {&away, &loop})
    {
        UpdateChecker redirected ({}, "1.1.2", site->root());
        answer = checkAndWait (redirected);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->outcome, Outcome::failed);
        EXPECT_EQ (answer->message, "Could not read the update information. Try again later.");
        EXPECT_FALSE (redirected.offeredUpdate().has_value());
    }
    EXPECT_TRUE (other.requests().empty());
    // The first request and three followed redirects make four; the redirect in the fourth answer
    // is not followed.
    EXPECT_EQ (loop.requests().size(), 4u);
    // Still the time stored by the successful check at the start of this test.
    EXPECT_EQ (lastCheck, before);
}

TEST_F (UpdateCheckerTest, AServerThatNeverAnswersTimesOut)
{
    SiteServer server (
        [] (const SiteServer::Request&) {
            return Response{200, "", {}, Response::Mode::silent};
        });
    // Declared after the server, so it is destroyed first and lets go of its connection before the
    // server's thread is stopped.
    UpdateChecker checker ({}, "1.1.2", server.root());
    const auto answer = checkAndWait (checker);
    // An answer within the helper's 60 seconds shows that the checker gave up by itself.
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->outcome, Outcome::failed);
    EXPECT_EQ (answer->message, "Could not check for updates. Check your internet connection and try again.");
    EXPECT_EQ (lastCheck, 0);
}

TEST_F (UpdateCheckerTest, ASkippedVersionIsNoLongerOfferedButACheckNowStillShowsIt)
{
    SiteServer server ([] (const SiteServer::Request&) { return Response{200, manifest ("1.2.0")}; });
    {
        // This block is one run of the application. Its checker is gone before the next is made,
        // so only what the store kept passes between them.
        UpdateChecker checker ({}, "1.1.2", server.root());
        ASSERT_TRUE (checkAndWait (checker).has_value());
        ASSERT_TRUE (checker.offeredUpdate().has_value());
        checker.skip (*checker.offeredUpdate());
        EXPECT_FALSE (checker.offeredUpdate().has_value());
        // Skipping withdraws the offer but keeps the release that was found.
        EXPECT_TRUE (checker.latestRelease().has_value());
        EXPECT_EQ (skipped, "1.2.0");
    }
    // Next run: the automatic check finds the same version and offers nothing.
    lastCheck = 0;
    UpdateChecker checker ({}, "1.1.2", server.root());
    checker.checkIfDue (juce::Time::currentTimeMillis());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !checker.isChecking(); }, 60000));
    // Shows that the check ran and succeeded; otherwise the missing offer below would prove
    // nothing.
    EXPECT_NE (lastCheck, 0);
    EXPECT_FALSE (checker.offeredUpdate().has_value());
    ASSERT_TRUE (checker.latestRelease().has_value());
    EXPECT_EQ (checker.latestRelease()->version, "1.2.0");
}
