#pragma once

#include "help/SiteRequest.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// A feedback message away from the screen: its JSON form, the background sender that posts it to
// the web site, the reading of the answer, the cleaning of the setup details and the e-mail
// fallback's texts.
namespace FeedbackPrompt
{
// Why the feedback form opens.
enum class Moment
{
    userRequest = 3,
    afterCrash = 4
};

struct Request
{
    juce::String kind, message, email, details;
};

using Reply = SiteRequest::Reply;

struct Result
{
    bool ok = false;
    juce::String message;
};

extern const char* const offlineMessage;
extern const char* const notSentMessage;
extern const char* const pasteNote;
constexpr int maxDetailsCharacters = 8000;
constexpr int maxMailtoCharacters = 1900;

juce::String address();
// The site's feedback address and the privacy page's feedback section, on the given site root.
juce::String endpoint (const juce::String& siteRoot);
juce::String privacyUrl (const juce::String& siteRoot);

// A plausible reply address: one "@" after 1 to 64 characters, a dotted domain, no white space.
bool looksLikeEmail (const juce::String& address);
// A device name without a leading one-word owner's name ("Anna's Scarlett 2i2" becomes
// "Scarlett 2i2").
juce::String withoutOwnerName (const juce::String& deviceName);
// CR LF as LF, home-folder paths as "~", trimmed, at most 8000 characters cut at a line end.
juce::String cleanDetails (const juce::String& text);

juce::String toJson (const Request& request);
// What the form shows for a reply: only status 200 with "ok": true is a success; a short "error"
// of the server is shown as plain text.
Result interpret (const Reply& reply);
juce::String userAgent (const juce::String& version);
juce::String appVersion();
juce::String osName();

// The e-mail fallback.
juce::String subject();
juce::String body (const Request& request, const juce::String& version, const juce::String& os);
juce::String clipboardText (const juce::String& subject, const juce::String& body);
juce::String mailtoUrl (const juce::String& subject, const juce::String& body);
bool fitsMailto (const juce::String& subject, const juce::String& body);
// Hands a mailto link to the desktop's mail handler (xdg-email, else xdg-open) with an argument
// list, never a shell. False when neither could start.
bool openMailLink (const juce::String& mailto);

// Posts one message at a time on its own thread; the answer comes back once, on the message
// thread, unless the Sender is gone by then.
class Sender
{
public:
    using Transport = std::function<Reply (const juce::String& json)>;

    // An empty transport posts over HTTP to the site at siteRoot.
    explicit Sender (Transport transport = {}, juce::String siteRoot = {});
    ~Sender();

    // Ignored while a message is under way (the callback is then never called).
    void send (const Request& request, std::function<void (Result)> callback);
    bool isBusy() const { return busy; }

    // The HTTP exchange (worker thread).
    Reply post (const juce::String& json);

private:
    Transport transport;
    juce::String site;
    bool busy = false;
    juce::ThreadPool pool{1};
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    SiteRequest::Cancel cancel;

    JUCE_DECLARE_NON_COPYABLE (Sender)
};
} // namespace FeedbackPrompt
