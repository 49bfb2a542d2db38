/*
 * Decides by a file lock which process of a user is the primary, and carries a later launch's
 * command line to it over a Unix socket. acquire comes first, because startListening refuses to
 * work without the lock descriptor it leaves. sendToPrimary writes the text and closes its sending
 * side, which is how readMessage on the other end knows the message is complete. A Listener thread
 * accepts one connection at a time and passes the text on to the message thread.
 */
#include "platform/SingleInstance.h"

#include "core/StrictUtf8.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
bool socketAddress (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    address = {};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating NUL: with the 108 bytes Linux gives sun_path, 107
    // bytes fit and 108 are refused rather than cut short.
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool writeAll (int socket, const char* data, size_t length)
{
    while (length > 0)
    {
        // MSG_NOSIGNAL turns a peer that has closed early into an error return; otherwise SIGPIPE
        // would end the process. A send may take only part of the data, so the loop moves on by
        // what was written.
        const auto written = ::send (socket, data, length, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t> (written);
    }
    return true;
}
} // namespace

// Owns the listening socket and the thread that serves it. The destructor ends the thread before
// closing the descriptors it polls.
class SingleInstance::Listener : private juce::Thread
{
public:
    Listener (int socketToOwn, std::function<void (const juce::String&)> callback)
        : Thread ("Tonvik single instance"), listening (socketToOwn), onMessage (std::move (callback))
    {
        // With no pipe, both ends stay -1 and run polls the socket alone, noticing an exit request
        // at its one-second timeout.
        if (::pipe2 (wakeUp, O_CLOEXEC) != 0)
            wakeUp[0] = wakeUp[1] = -1;
        startThread();
    }

    ~Listener() override
    {
        // The exit flag goes up before the byte is written, so the woken thread finds it and
        // leaves its loop.
        signalThreadShouldExit();
        if (wakeUp[1] >= 0)
            (void)::write (wakeUp[1], "x", 1);
        stopThread (3000);
        ::close (listening);
        for (auto fd : wakeUp)
            if (fd >= 0)
                ::close (fd);
        alive->store (false);
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            pollfd fds[2] = {{listening, POLLIN, 0}, {wakeUp[0], POLLIN, 0}};
            if (::poll (fds, wakeUp[0] >= 0 ? 2 : 1, 1000) <= 0 || (fds[0].revents & POLLIN) == 0)
                continue;

            const auto connection = ::accept4 (listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            juce::String text;
            // The user is checked first, so nothing is read from a connection of another user.
            const bool accepted = peerHasUid (connection, ::getuid()) && readMessage (connection, text);
            ::close (connection);
            if (!accepted)
                continue;

            // The lambda may run after this Listener is gone, so it holds its own copy of the
            // callback and shares the flag instead of capturing this. A message still queued at
            // destruction is then dropped.
            auto flag = alive;
            auto callback = onMessage;
            juce::MessageManager::callAsync (
                [flag, callback, text]
                {
                    if (flag->load() && callback)
                        callback (text);
                });
        }
    }

    int listening;
    int wakeUp[2]{-1, -1};
    std::function<void (const juce::String&)> onMessage;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};

SingleInstance::SingleInstance (const juce::File& folderToUse) : folder (folderToUse) {}

SingleInstance::~SingleInstance()
{
    // Only a process that listened removes the socket file; a secondary would otherwise delete the
    // primary's. The lock is released last, so no new primary can have put its own socket there
    // yet.
    if (listener != nullptr)
    {
        listener.reset();
        socketFile().deleteFile();
    }
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);
}

juce::File SingleInstance::lockFile() const
{
    return folder.getChildFile ("instance.lock");
}

juce::File SingleInstance::socketFile() const
{
    return folder.getChildFile ("instance.socket");
}

SingleInstance::Role SingleInstance::acquire()
{
    if (!folder.createDirectory())
        return Role::primary;
    // The descriptor stays open as long as the object lives, since closing it gives up the lock.
    // O_CLOEXEC keeps it out of programs started with exec, which could hold the lock on.
    lockDescriptor = ::open (lockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockDescriptor < 0)
        return Role::primary;
    if (::flock (lockDescriptor, LOCK_EX | LOCK_NB) == 0)
        return Role::primary;
    // errno is read before close can change it. Only EWOULDBLOCK means another holder; any other
    // failure lets this process run as primary, without a lock.
    const bool taken = errno == EWOULDBLOCK;
    ::close (lockDescriptor);
    lockDescriptor = -1;
    return taken ? Role::secondary : Role::primary;
}

bool SingleInstance::sendToPrimary (const juce::String& commandLine, int timeoutMilliseconds)
{
    sockaddr_un address;
    if (!socketAddress (socketFile(), address))
        return false;

    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    // Each try uses a new socket, and the deadline is checked after the try, so a timeout of 0
    // still makes one. The default 3000 ms with 50 ms pauses allows about 60.
    for (;;)
    {
        const auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0)
            return false;
        if (::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        {
            const auto* data = commandLine.toRawUTF8();
            const bool sent = writeAll (connection, data, std::strlen (data));
            ::shutdown (connection, SHUT_WR);
            // Wait until the instance has read it, so the message is not lost with this process.
            char ignored;
            pollfd fd{connection, POLLIN, 0};
            if (::poll (&fd, 1, 2000) > 0)
                (void)::recv (connection, &ignored, 1, 0);
            ::close (connection);
            // True means that all bytes were written; the primary may still reject the message.
            return sent;
        }
        ::close (connection);
        // The running instance may still be starting up.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (50);
    }
}

bool SingleInstance::startListening (std::function<void (const juce::String&)> onMessage)
{
    sockaddr_un address;
    if (lockDescriptor < 0 || !socketAddress (socketFile(), address))
        return false;

    const auto listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0)
        return false;
    // The lock is ours, so a socket file left there belongs to a run that is gone.
    ::unlink (address.sun_path);
    // bind creates the socket file with the umask applied, so 0077 shuts out group and others from
    // the first moment, before chmod sets 0600. The umask belongs to the whole process and is put
    // back at once.
    const auto previousMask = ::umask (0077);
    const bool bound =
        ::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::umask (previousMask);
    if (!bound || ::chmod (address.sun_path, 0600) != 0 || ::listen (listening, 8) != 0)
    {
        ::close (listening);
        return false;
    }
    listener = std::make_unique<Listener> (listening, std::move (onMessage));
    return true;
}

bool SingleInstance::peerHasUid (int socket, uid_t uid)
{
    ucred credentials{};
    socklen_t length = sizeof (credentials);
    // The kernel supplies these credentials, not the peer's message. The length check makes sure
    // the whole structure was filled in before uid is compared.
    return ::getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof (credentials) && credentials.uid == uid;
}

bool SingleInstance::readMessage (int socket, juce::String& text, int timeoutMilliseconds)
{
    text.clear();
    juce::MemoryBlock data;
    char chunk[4096];
    for (;;)
    {
        pollfd fd{socket, POLLIN, 0};
        // The timeout starts anew for each chunk, so it limits a silence and not the whole
        // transfer.
        if (::poll (&fd, 1, timeoutMilliseconds) <= 0)
            return false;
        const auto received = ::recv (socket, chunk, sizeof (chunk), 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0)
            return false;
        if (received == 0)
            break;
        data.append (chunk, static_cast<size_t> (received));
        // Checked after each chunk, so the buffer exceeds the limit by at most one chunk: three
        // full chunks make 12288 bytes, over 12064, and end the read.
        if (data.getSize() > static_cast<size_t> (maxMessageBytes))
            return false;
    }
    // The bytes become text only when they are strict UTF-8: the text operations that follow
    // would read past the end of a cut or overlong sequence.
    return StrictUtf8::toString (static_cast<const char*> (data.getData()), data.getSize(), text);
}
