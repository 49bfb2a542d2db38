/*
 * Checks that one instance per settings folder becomes primary and that later ones pass their text
 * to it over a Unix socket. Several SingleInstance objects in one process stand in for separate
 * programs: acquire settles the role, startListening opens the primary's socket, and sendToPrimary
 * delivers to the callback while messages are pumped. To show that a message was refused, a test
 * sends "probe" after it and waits for that, since waiting for nothing would prove little. The
 * last test works on a bare socket pair to check the peer's user and the reading of one message.
 */
#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class SingleInstanceTest : public TempHomeTest
{
protected:
    juce::File folder() const { return home().getChildFile ("settings"); }
};

TEST_F (SingleInstanceTest, ASecondInstanceHandsItsCommandLineToTheFirst)
{
    SingleInstance first (folder());
    ASSERT_EQ (SingleInstance::Role::primary, first.acquire());
    juce::StringArray received;
    ASSERT_TRUE (first.startListening ([&] (const juce::String& text) { received.add (text); }));

    struct stat info
    {
    };
    ASSERT_EQ (0, ::stat (first.socketFile().getFullPathName().toRawUTF8(), &info));
    // Only the owner may read or write the socket, so other users cannot connect to it.
    EXPECT_EQ (0600, static_cast<int> (info.st_mode & 0777));

    // The limit is inclusive and counted in bytes: the letters take one byte each, so
    // maxMessageBytes of them pass and one more is refused. An empty text is still a message and
    // arrives as an empty string.
    const struct
    {
        juce::String text;
        bool delivered;
    } cases[] = {
        {"tonvik://practice?x=1", true},
        {juce::String::repeatedString ("a", SingleInstance::maxMessageBytes), true},
        {juce::String::repeatedString ("b", SingleInstance::maxMessageBytes + 1), false},
        {juce::String(), true},
    };
    for (const auto& c : cases)
    {
        SingleInstance second (folder());
        ASSERT_EQ (SingleInstance::Role::secondary, second.acquire());
        received.clear();
        // True even for the refused text: the result tells that the message was sent, not that the
        // primary accepted it.
        EXPECT_TRUE (second.sendToPrimary (c.text));
        // The refused message is never delivered; a short one after it shows the listener lives on.
        SingleInstance probe (folder());
        ASSERT_EQ (SingleInstance::Role::secondary, probe.acquire());
        EXPECT_TRUE (probe.sendToPrimary ("probe"));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return received.contains ("probe"); }, 5000));
        EXPECT_EQ (c.delivered, received.contains (c.text)) << c.text.length();
        // Two entries are the message and the probe, one is the probe alone. The exact count also
        // catches a message delivered twice.
        EXPECT_EQ (c.delivered ? 2 : 1, received.size());
    }
}

TEST_F (SingleInstanceTest, HostileBytesAreNeverHandedOnAsText)
{
    SingleInstance first (folder());
    ASSERT_EQ (SingleInstance::Role::primary, first.acquire());
    juce::StringArray received;
    ASSERT_TRUE (first.startListening ([&] (const juce::String& text) { received.add (text); }));

    // Raw bytes straight onto the socket, as another program could send them.
    const auto sendRaw = [&] (const std::string& bytes)
    {
        const int connection = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto path = first.socketFile().getFullPathName().toStdString();
        // The address is zeroed and one byte is held back, so the path always ends in a NUL.
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (0, ::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)));
        ASSERT_EQ ((ssize_t)bytes.size(), ::write (connection, bytes.data(), bytes.size()));
        ::close (connection);
    };

    // Each refused text breaks UTF-8 in its own way: E2 82 lacks the third byte of its character,
    // C0 AF spells '/' in two bytes instead of one, and ED A0 80 is U+D800. The text with a NUL
    // needs its length given, or the std::string would end after "a".
    const struct
    {
        const char* name;
        std::string bytes;
        bool delivered;
    } cases[] = {
        {"a lone lead byte", "\xc9", false},
        {"a cut sequence after a link", "tonvik://practice?x=\xe2\x82", false},
        {"an overlong '/'", "/tmp/a\xc0\xafx.tonvikloop", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"a NUL inside", std::string ("a\0b", 3), false},
        {"plain UTF-8", "/tmp/\xc3\xa9t\xc3\xa9.tonvikloop", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        received.clear();
        sendRaw (c.bytes);
        sendRaw ("probe");
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return received.contains ("probe"); }, 5000));
        EXPECT_EQ (c.delivered ? 2 : 1, received.size());
        if (c.delivered)
        {
            // The message was sent before the probe, so it must be the first entry, with its
            // accented letters intact.
            EXPECT_EQ (juce::String::fromUTF8 (c.bytes.data(), (int)c.bytes.size()), received[0]);
        }
    }
}

TEST_F (SingleInstanceTest, TheLockPassesOnWhenTheFirstInstanceEnds)
{
    {
        // The inner scope destroys the first instance, which must give up both the lock and the
        // socket's path for the next one to acquire and listen.
        SingleInstance first (folder());
        ASSERT_EQ (SingleInstance::Role::primary, first.acquire());
        ASSERT_TRUE (first.startListening ([] (const juce::String&) {}));
    }
    SingleInstance next (folder());
    EXPECT_EQ (SingleInstance::Role::primary, next.acquire());
    EXPECT_TRUE (next.startListening ([] (const juce::String&) {}));

    // Nothing listens in this folder, so the send must come back with false instead of waiting on.
    SingleInstance nobodyListening (home().getChildFile ("elsewhere"));
    EXPECT_FALSE (nobodyListening.sendToPrimary ("x", 200));
}

TEST (SingleInstancePeer, OnlyThePeersOwnUserIsAccepted)
{
    int pair[2];
    // Both ends belong to this process, so the peer's user is our own and the next user id is
    // certain to be wrong.
    ASSERT_EQ (0, ::socketpair (AF_UNIX, SOCK_STREAM, 0, pair));
    EXPECT_TRUE (SingleInstance::peerHasUid (pair[0], ::getuid()));
    EXPECT_FALSE (SingleInstance::peerHasUid (pair[0], ::getuid() + 1));

    ::write (pair[1], "hello", 5);
    ::shutdown (pair[1], SHUT_WR);
    juce::String text;
    // The writing side was shut down after "hello", and that end of stream is what completes the
    // message.
    EXPECT_TRUE (SingleInstance::readMessage (pair[0], text));
    EXPECT_EQ (juce::String ("hello"), text);
    ::close (pair[0]);
    ::close (pair[1]);

    // A peer that stays silent is given up on.
    ASSERT_EQ (0, ::socketpair (AF_UNIX, SOCK_STREAM, 0, pair));
    // The other end stays open and silent, so neither data nor an end of stream comes and only the
    // limit of 100 can end the read.
    EXPECT_FALSE (SingleInstance::readMessage (pair[0], text, 100));
    ::close (pair[0]);
    ::close (pair[1]);
}
