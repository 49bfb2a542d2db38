#pragma once

#include "help/SiteRequest.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Finds out on its own thread whether the web site offers a newer version: fetches the small
// manifest, checks it strictly, compares versions and keeps the answer for the UPDATE button.
// Downloads nothing else. Message thread, apart from the fetch.
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    struct Release
    {
        juce::String version, url, notes;
    };

    using Reply = SiteRequest::Reply;
    using Transport = std::function<Reply()>;

    enum class Outcome
    {
        upToDate = 0,
        updateAvailable = 1,
        failed = 2
    };

    // What lasts between runs (ui_settings.xml in the application, installed by the shell);
    // until one is installed the values live in memory.
    struct Store
    {
        std::function<bool()> loadAutoCheck;
        std::function<void (bool)> saveAutoCheck;
        std::function<juce::int64()> loadLastCheckMs;
        std::function<void (juce::int64)> saveLastCheckMs;
        std::function<juce::String()> loadSkippedVersion;
        std::function<void (const juce::String&)> saveSkippedVersion;
    };
    static void installStore (Store store);

    static constexpr juce::int64 checkIntervalMs = 86400000;

    // An empty transport fetches the manifest from the site at siteRoot (empty: the product site).
    UpdateChecker (Transport transport, juce::String currentVersion, juce::String siteRoot = {});
    ~UpdateChecker() override;

    static bool automaticChecks();
    static void setAutomaticChecks (bool on);

    // Starts a check without a callback when automatic checks are on and the last successful
    // check is a day old (or in the future).
    void checkIfDue (juce::int64 nowMs);
    // Starts a check now unless one runs (then the callback is dropped).
    void checkNow (std::function<void (Outcome, juce::String)> callback);
    // The user does not want this version offered again.
    void skip (const Release& release);

    const std::optional<Release>& offeredUpdate() const { return offered; }
    const std::optional<Release>& latestRelease() const { return latest; }
    const juce::String& getCurrentVersion() const { return currentVersion; }
    bool isChecking() const { return busy; }
    const juce::String& getSiteRoot() const { return site; }

    // The manifest request (worker thread).
    Reply fetch();
    // The release of a manifest when every rule holds: size, JSON object, version form, an https
    // download page on the site's host, notes cut to 600 characters.
    static std::optional<Release> parse (const juce::String& text, const juce::String& siteHost);
    // -1, 0 or 1 as a is older than, the same as or newer than b.
    static int compareVersions (const juce::String& a, const juce::String& b);

private:
    void start (juce::int64 startMs, std::function<void (Outcome, juce::String)> callback);
    void answer (juce::int64 startMs, const std::function<void (Outcome, juce::String)>& callback,
                 const Reply& reply);

    Transport transport;
    juce::String currentVersion;
    juce::String site;
    std::optional<Release> offered, latest;
    bool busy = false;
    class CheckThread;
    std::unique_ptr<CheckThread> checkThread;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    SiteRequest::Cancel cancel;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
