/*
 * Sends one HTTP request and returns the answer as a Reply, following redirects itself as long as
 * they stay on the starting origin. Each hop opens its own stream, reads a bounded body under a
 * deadline shared by all hops, and then returns or goes on to the next address. Another thread can
 * end the exchange through Cancel, which shares the current stream under a lock.
 */
#include "help/SiteRequest.h"

namespace SiteRequest
{
namespace
{
// A missing port is filled in, so https without a port equals https with port 443, and letter case
// is ignored.
juce::String originOf (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();
    auto port = url.getPort();
    if (port == 0)
        port = scheme == "https" ? 443 : 80;
    return scheme + "://" + url.getDomain().toLowerCase() + ":" + juce::String (port);
}

// Header names are matched in any case. Repeated headers can arrive joined by commas, so "/a,/b"
// gives "/a".
juce::String locationOf (const juce::StringPairArray& headers)
{
    for (const auto& key : headers.getAllKeys())
        if (key.equalsIgnoreCase ("location"))
            return headers[key].upToFirstOccurrenceOf (",", false, false).trim();
    return {};
}
} // namespace

void Cancel::cancelNow()
{
    // The flag is set before the lock is taken: a stream registered later sees it before
    // connecting, and one already registered is cancelled here.
    cancelled = true;
    const std::lock_guard<std::mutex> lock (streamLock);
    if (currentStream != nullptr)
        currentStream->cancel();
}

Reply exchange (const juce::String& address, const Options& options, Cancel& cancel)
{
    Reply reply;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + options.timeoutMs;
    juce::URL url (address);
    const auto origin = originOf (url);
    // The first request counts as hop 0, so maxRedirects 2 allows three requests.
    for (int hop = 0; hop <= options.maxRedirects; ++hop)
    {
        if (cancel.cancelled)
            return {};
        const bool post = options.method == "POST";
        auto target = post ? url.withPOSTData (options.postData) : url;
        juce::WebInputStream stream (target, post);
        stream.withExtraHeaders (options.headers)
            .withConnectionTimeout (options.timeoutMs)
            .withNumRedirectsToFollow (0)
            .withCustomRequestCommand (options.method);
        {
            const std::lock_guard<std::mutex> lock (cancel.streamLock);
            cancel.currentStream = &stream;
        }
        reply = {};
        // A status means the site answered; curl may already flag an error for a body it was
        // still receiving, which the size check below sorts out.
        if (!cancel.cancelled && stream.connect (nullptr) && stream.getStatusCode() > 0)
        {
            reply.connected = true;
            reply.status = stream.getStatusCode();
            juce::MemoryOutputStream buffer (256);
            char block[4096];
            // The cap is tested before each read, so the body can pass it by less than one block:
            // with maxBytes 5000, two full reads give 8192.
            while (!stream.isExhausted() && buffer.getDataSize() < (size_t)options.maxBytes &&
                   !cancel.cancelled)
            {
                if (juce::Time::getMillisecondCounterHiRes() > deadline)
                {
                    reply.connected = false;
                    break;
                }
                const auto got = stream.read (block, (int)sizeof (block));
                if (got <= 0)
                    break;
                buffer.write (block, (size_t)got);
            }
            // A reply cut off by the size cap was still answered; a broken one was not.
            if (buffer.getDataSize() < (size_t)options.maxBytes && stream.isError())
                reply.connected = false;
            reply.body = juce::String::fromUTF8 ((const char*)buffer.getData(), (int)buffer.getDataSize());
        }
        juce::String location;
        if (reply.connected && reply.status >= 300 && reply.status < 400)
            location = locationOf (stream.getResponseHeaders());
        {
            // The stream dies at the end of this pass, so its pointer must be cleared under the
            // lock before that.
            const std::lock_guard<std::mutex> lock (cancel.streamLock);
            cancel.currentStream = nullptr;
            if (cancel.cancelled)
                reply.connected = false;
        }
        if (location.isEmpty() || hop == options.maxRedirects)
            return reply;
        // Only a redirect within the same site is followed; any other stays a failed answer.
        const auto base = url.getScheme() + "://" + url.getDomain() +
                          (url.getPort() != 0 ? ":" + juce::String (url.getPort()) : juce::String());
        const auto next = juce::URL (
            location.contains ("://") ? location
                                      : base + (location.startsWithChar ('/') ? location : "/" + location));
        if (originOf (next) != origin || location.containsAnyOf ("@\\ \t\r\n"))
            return reply;
        url = next;
    }
    return reply;
}
} // namespace SiteRequest
