#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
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
    EXPECT_EQ (0600, static_cast<int> (info.st_mode & 0777));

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
        EXPECT_TRUE (second.sendToPrimary (c.text));
        // The refused message is never delivered; a short one after it shows the listener lives on.
        SingleInstance probe (folder());
        ASSERT_EQ (SingleInstance::Role::secondary, probe.acquire());
        EXPECT_TRUE (probe.sendToPrimary ("probe"));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return received.contains ("probe"); }, 5000));
        EXPECT_EQ (c.delivered, received.contains (c.text)) << c.text.length();
        EXPECT_EQ (c.delivered ? 2 : 1, received.size());
    }
}

TEST_F (SingleInstanceTest, TheLockPassesOnWhenTheFirstInstanceEnds)
{
    {
        SingleInstance first (folder());
        ASSERT_EQ (SingleInstance::Role::primary, first.acquire());
        ASSERT_TRUE (first.startListening ([] (const juce::String&) {}));
    }
    SingleInstance next (folder());
    EXPECT_EQ (SingleInstance::Role::primary, next.acquire());
    EXPECT_TRUE (next.startListening ([] (const juce::String&) {}));

    SingleInstance nobodyListening (home().getChildFile ("elsewhere"));
    EXPECT_FALSE (nobodyListening.sendToPrimary ("x", 200));
}

TEST (SingleInstancePeer, OnlyThePeersOwnUserIsAccepted)
{
    int pair[2];
    ASSERT_EQ (0, ::socketpair (AF_UNIX, SOCK_STREAM, 0, pair));
    EXPECT_TRUE (SingleInstance::peerHasUid (pair[0], ::getuid()));
    EXPECT_FALSE (SingleInstance::peerHasUid (pair[0], ::getuid() + 1));

    ::write (pair[1], "hello", 5);
    ::shutdown (pair[1], SHUT_WR);
    juce::String text;
    EXPECT_TRUE (SingleInstance::readMessage (pair[0], text));
    EXPECT_EQ (juce::String ("hello"), text);
    ::close (pair[0]);
    ::close (pair[1]);

    // A peer that stays silent is given up on.
    ASSERT_EQ (0, ::socketpair (AF_UNIX, SOCK_STREAM, 0, pair));
    EXPECT_FALSE (SingleInstance::readMessage (pair[0], text, 100));
    ::close (pair[0]);
    ::close (pair[1]);
}
