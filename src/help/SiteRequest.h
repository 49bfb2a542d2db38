#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

// One bounded HTTP exchange with the product web site, run on a worker thread: capped in bytes
// and time, and a redirect is followed only to the same scheme, host and port.
namespace SiteRequest
{
struct Reply
{
    bool connected = false;
    int status = 0;
    juce::String body;
};

struct Options
{
    juce::String method = "GET";
    juce::String postData;
    juce::String headers;
    int timeoutMs = 10000;
    int maxRedirects = 0;
    // Reading stops once the body holds this much (less than one more block may arrive).
    int maxBytes = 16384;
};

// The owner's hold on the running stream, so that its destructor can cancel a blocked request.
struct Cancel
{
    std::atomic<bool> cancelled{false};
    std::mutex streamLock;
    juce::WebInputStream* currentStream = nullptr;

    // Message thread, from the owner's destructor.
    void cancelNow();
};

// The reply of the address. Not connected when nothing answered, the time ran out (connecting or
// reading) or the owner cancelled. A redirect that leaves the address's origin, or one past
// maxRedirects, comes back as the redirect's own status.
Reply exchange (const juce::String& address, const Options& options, Cancel& cancel);
} // namespace SiteRequest
