/*
 * Runs one update check at a time and keeps its result. start() sets busy and posts a job to the
 * worker thread; the job gets the reply and queues it for the message thread, where answer()
 * clears busy, parses, compares and publishes. Settings go through the installed store or,
 * function by function, through values in memory. The destructor relies on an order: mark the
 * object dead, cancel the request, then join the thread.
 */
#include "help/UpdateChecker.h"

#include "core/JsonText.h"
#include "help/FeedbackPrompt.h"
#include "help/TonvikLinks.h"

namespace
{
// Each store function is tested on its own and at each call, so a partly filled Store mixes its
// values with these, and one installed later takes effect at once.
struct MemoryStore
{
    bool autoCheck = true;
    juce::int64 lastCheck = 0;
    juce::String skipped;
};

MemoryStore& memory()
{
    static MemoryStore store;
    return store;
}

UpdateChecker::Store& installed()
{
    static UpdateChecker::Store store;
    return store;
}

bool loadAutoCheck()
{
    return installed().loadAutoCheck ? installed().loadAutoCheck() : memory().autoCheck;
}
juce::int64 loadLastCheck()
{
    return installed().loadLastCheckMs ? installed().loadLastCheckMs() : memory().lastCheck;
}
void saveLastCheck (juce::int64 ms)
{
    if (installed().saveLastCheckMs)
        installed().saveLastCheckMs (ms);
    else
        memory().lastCheck = ms;
}
juce::String loadSkipped()
{
    return installed().loadSkippedVersion ? installed().loadSkippedVersion() : memory().skipped;
}
void saveSkipped (const juce::String& version)
{
    if (installed().saveSkippedVersion)
        installed().saveSkippedVersion (version);
    else
        memory().skipped = version;
}

juce::String coreOf (const juce::String& version)
{
    return version.upToFirstOccurrenceOf ("-", false, false);
}

juce::String suffixOf (const juce::String& version)
{
    return version.fromFirstOccurrenceOf ("-", false, false);
}

// Empty pieces are kept, so "1..2" gives "1", "" and "2", and validVersion can refuse the gap.
juce::StringArray piecesOf (const juce::String& core)
{
    juce::StringArray pieces;
    if (core.isNotEmpty())
        pieces.addTokens (core, ".", "");
    return pieces;
}

// One to four groups of one to six digits, then optionally "-" and a suffix, 40 characters at
// most: "1.2.0-beta.1" passes; "v1.2", "1..2" and "1.2-" do not.
bool validVersion (const juce::String& version)
{
    const auto pieces = piecesOf (coreOf (version));
    if (pieces.isEmpty() || pieces.size() > 4 || version.length() > 40)
        return false;
    for (const auto& piece : pieces)
        if (piece.isEmpty() || piece.length() > 6 || !piece.containsOnly ("0123456789"))
            return false;
    if (version.containsChar ('-'))
    {
        const auto suffix = suffixOf (version);
        if (suffix.isEmpty() ||
            !suffix.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"))
            return false;
    }
    return true;
}

// An empty piece gives 0. compareVersions counts on this when one version has fewer pieces, so
// "1.2" equals "1.2.0".
juce::int64 numberOf (const juce::String& piece)
{
    return piece.initialSectionContainingOnly ("0123456789").getLargeIntValue();
}

bool digitsOnly (const juce::String& piece)
{
    return piece.containsOnly ("0123456789");
}
} // namespace

// The checks' one thread: it runs the check it is given, then waits for the next. The framework's
// pool names its threads "Pool", which tells nobody in a debugger or a thread list what runs there.
class UpdateChecker::CheckThread : private juce::Thread
{
public:
    CheckThread() : juce::Thread ("Tonvik update check") {}
    ~CheckThread() override
    {
        // The exit flag goes up before the wake-up, so a thread that was waiting finds it set when
        // the loop tests again.
        signalThreadShouldExit();
        notify();
        stopThread (5000);
    }

    // At most one check waits: the checker starts none while one runs.
    void post (std::function<void()> job)
    {
        {
            const juce::ScopedLock lock (jobLock);
            pending = std::move (job);
        }
        if (!isThreadRunning())
            startThread();
        // The wake-up stays pending until a wait takes it, so a job posted just before the thread
        // begins to wait is not missed.
        notify();
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            std::function<void()> job;
            {
                // Taken out under the lock but run after it is released, so post() does not wait
                // for a running check.
                const juce::ScopedLock lock (jobLock);
                std::swap (job, pending);
            }
            if (job)
                job();
            else
                wait (-1);
        }
    }

    juce::CriticalSection jobLock;
    std::function<void()> pending;
};

void UpdateChecker::installStore (Store store)
{
    installed() = std::move (store);
}

UpdateChecker::UpdateChecker (Transport transportToUse, juce::String version, juce::String siteRoot)
    : transport (std::move (transportToUse)), currentVersion (std::move (version)),
      site (siteRoot.isEmpty() ? juce::String (TonvikLinks::website) : siteRoot),
      checkThread (std::make_unique<CheckThread>())
{
}

// A reply already queued for the message thread still arrives after this; it finds the shared flag
// false and touches nothing else of the object.
UpdateChecker::~UpdateChecker()
{
    *alive = false;
    cancel.cancelNow();
    // cancel is declared after checkThread and would be destroyed first. Joining here keeps it,
    // and the other members a job uses, alive until the job has ended.
    checkThread.reset();
}

bool UpdateChecker::automaticChecks()
{
    return loadAutoCheck();
}

void UpdateChecker::setAutomaticChecks (bool on)
{
    if (installed().saveAutoCheck)
        installed().saveAutoCheck (on);
    else
        memory().autoCheck = on;
}

void UpdateChecker::checkIfDue (juce::int64 nowMs)
{
    if (!automaticChecks() || busy)
        return;
    // A failed check does not move the stored time, so the next call tries again. A stored time
    // later than now means the clock was set back; without that test no check would start until
    // the clock caught up.
    const auto last = loadLastCheck();
    if (last <= 0 || nowMs < last || nowMs - last >= checkIntervalMs)
        start (nowMs, {});
}

void UpdateChecker::checkNow (std::function<void (Outcome, juce::String)> callback)
{
    if (busy)
        return;
    start (juce::Time::currentTimeMillis(), std::move (callback));
}

// Callers test busy first. startMs travels with the job, so the time stored on success is when the
// check began, not when the reply came.
void UpdateChecker::start (juce::int64 startMs, std::function<void (Outcome, juce::String)> callback)
{
    busy = true;
    // Both lambdas hold their own share of the flag, because the inner one can run when this
    // object is gone. It must be read before any member.
    auto flag = alive;
    checkThread->post (
        [this, startMs, callback, flag]
        {
            auto reply = transport ? transport() : fetch();
            juce::MessageManager::callAsync (
                [this, flag, startMs, callback, reply]
                {
                    if (*flag)
                        answer (startMs, callback, reply);
                });
        });
}

void UpdateChecker::answer (juce::int64 startMs, const std::function<void (Outcome, juce::String)>& callback,
                            const Reply& reply)
{
    // Cleared before the callback runs, so that the callback may start another check.
    busy = false;
    const auto release = reply.connected && reply.status == 200
                             ? parse (reply.body, TonvikLinks::hostOf (site))
                             : std::optional<Release>();
    // A failure leaves offered, latest and the stored time as an earlier check set them, and sends
    // no change message.
    if (!release)
    {
        if (callback)
            callback (Outcome::failed,
                      reply.connected
                          ? "Could not read the update information. Try again later."
                          : "Could not check for updates. Check your internet connection and try again.");
        return;
    }
    saveLastCheck (startMs);
    const auto newer = compareVersions (release->version, currentVersion) == 1;
    // latest keeps a newer release even when the user skipped it; offered leaves it out. Both
    // become empty when the site has nothing newer.
    latest = newer ? release : std::nullopt;
    offered = newer && release->version != loadSkipped() ? release : std::nullopt;
    sendChangeMessage();
    if (callback)
    {
        if (newer)
            callback (Outcome::updateAvailable, "Tonvik " + release->version + " is available.");
        else
            callback (Outcome::upToDate, "Tonvik " + currentVersion + " is up to date.");
    }
}

// One version is stored and compared as exact text, so a later release is offered again. latest is
// not changed.
void UpdateChecker::skip (const Release& release)
{
    saveSkipped (release.version);
    if (offered && offered->version == release.version)
    {
        offered.reset();
        sendChangeMessage();
    }
}

UpdateChecker::Reply UpdateChecker::fetch()
{
    SiteRequest::Options options;
    options.method = "GET";
    options.headers = "Accept: application/json\r\nCache-Control: no-cache\r\nUser-Agent: " +
                      FeedbackPrompt::userAgent (currentVersion);
    options.timeoutMs = 10000;
    options.maxRedirects = 3;
    return SiteRequest::exchange (TonvikLinks::pageOn (site, TonvikLinks::updateManifestPath), options,
                                  cancel);
}

std::optional<UpdateChecker::Release> UpdateChecker::parse (const juce::String& text,
                                                            const juce::String& siteHost)
{
    // Counted in UTF-8 bytes, not characters. The reader may deliver slightly more than its own
    // limit, and such a text is refused here.
    if (text.getNumBytesAsUTF8() > 16384)
        return {};
    juce::var parsed;
    JsonText::Limits limits;
    limits.maxBytes = 16384;
    limits.maxDepth = 8;
    if (!JsonText::parse (text, limits, parsed))
        return {};
    const auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return {};
    // A missing member becomes an empty string: the version and url tests then refuse the
    // manifest, while empty notes are accepted.
    auto member = [object] (const char* name)
    {
        const auto& value = object->getProperty (name);
        return value.isVoid() || value.isUndefined() ? juce::String() : value.toString().trim();
    };
    Release release{member ("version"), member ("url"), member ("notes")};
    if (!validVersion (release.version) || !TonvikLinks::isSafeSiteLink (release.url, siteHost))
        return {};
    // The dots come on top of the cut, so the result can hold 603 characters.
    if (release.notes.length() > 600)
        release.notes = release.notes.substring (0, 600).trimEnd() + "...";
    return release;
}

// The numeric cores decide first, as numbers: "1.10" is newer than "1.9". Suffixes matter when the
// cores are equal.
int UpdateChecker::compareVersions (const juce::String& a, const juce::String& b)
{
    const auto piecesA = piecesOf (coreOf (a)), piecesB = piecesOf (coreOf (b));
    for (int i = 0; i < juce::jmax (piecesA.size(), piecesB.size()); ++i)
    {
        const auto x = numberOf (piecesA[i]), y = numberOf (piecesB[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    const auto suffixA = suffixOf (a), suffixB = suffixOf (b);
    if (suffixA == suffixB)
        return 0;
    // A version without a suffix is newer than the same core with one: "1.2" comes after
    // "1.2-beta".
    if (suffixA.isEmpty())
        return 1;
    if (suffixB.isEmpty())
        return -1;
    juce::StringArray partsA, partsB;
    partsA.addTokens (suffixA, ".", "");
    partsB.addTokens (suffixB, ".", "");
    for (int i = 0; i < juce::jmin (partsA.size(), partsB.size()); ++i)
    {
        const auto& x = partsA[i];
        const auto& y = partsB[i];
        const bool dx = digitsOnly (x), dy = digitsOnly (y);
        // Two numeric parts compare as numbers, so "beta.2" is older than "beta.10". A numeric
        // part is older than a word, and two words compare without regard to case.
        int order = 0;
        if (dx && dy)
            order = numberOf (x) == numberOf (y) ? 0 : (numberOf (x) < numberOf (y) ? -1 : 1);
        else if (dx != dy)
            order = dx ? -1 : 1;
        else
            order = x.compareNatural (y, false);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // The shared parts are equal, so the longer suffix is newer: "beta" comes before "beta.1".
    if (partsA.size() != partsB.size())
        return partsA.size() < partsB.size() ? -1 : 1;
    return 0;
}
