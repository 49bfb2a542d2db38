#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <sys/types.h>

// One desktop instance per user. The first launch holds a lock file in the settings root and
// listens on a Unix socket beside it (mode 0600); a later launch finds the lock taken, sends its
// command line over the socket and exits before it touches anything else. Only connections from
// the same user are read, and a message longer than maxMessageBytes is dropped unread.
class SingleInstance
{
public:
    static constexpr int maxMessageBytes = 12064;

    enum class Role
    {
        primary,   // this process holds the lock (or could not take part: it runs alone)
        secondary, // another instance of this user runs
    };

    explicit SingleInstance (const juce::File& folder);
    ~SingleInstance();

    // Tries to take the lock. Without a usable folder the process runs as primary.
    Role acquire();

    // Secondary: hands the command line to the running instance, waiting up to timeout for it to
    // listen. False when no instance answered.
    bool sendToPrimary (const juce::String& commandLine, int timeoutMilliseconds = 3000);

    // Primary: listens from now on; onMessage runs on the message thread with each accepted
    // command line. Messages from another user or over the limit never reach it.
    bool startListening (std::function<void (const juce::String&)> onMessage);

    juce::File lockFile() const;
    juce::File socketFile() const;

    // True when the peer of a connected Unix socket runs as the given user.
    static bool peerHasUid (int socket, uid_t uid);
    // Reads one message until the peer closes; false (and nothing in text) when it is longer than
    // maxMessageBytes, is not strict UTF-8 without NUL, or the peer stalls for timeoutMilliseconds.
    static bool readMessage (int socket, juce::String& text, int timeoutMilliseconds = 2000);

private:
    class Listener;

    juce::File folder;
    int lockDescriptor = -1;
    std::unique_ptr<Listener> listener;
};
