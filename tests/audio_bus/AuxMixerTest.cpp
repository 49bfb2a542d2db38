/*
 * Checks how the mixer drives its registered sources, using fake ones that log their calls. The
 * sources of a test append to one shared journal, so its contents show the order across sources
 * and not just the calls of each. They also add a constant level to the buffer, so the samples
 * left after a mix tell which sources ran and over what range. Around the normal path stand the
 * limits: a full mixer, a source registered twice, blocks with nothing to mix, and no sources.
 */
#include "audio_bus/AuxMixer.h"
#include "audio_bus/Transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A source that records each call in a shared journal and adds its own level to the buffer,
// noting what it found in the first sample before adding.
struct JournalSource : AuxSource
{
    // The journal is kept by reference, so the vector must outlive the source. The default level
    // of zero suits tests that only look at the calls.
    JournalSource (std::string nameToUse, std::vector<std::string>& journalToUse, float levelToAdd = 0.0f)
        : name (std::move (nameToUse)), journal (journalToUse), level (levelToAdd)
    {
    }

    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override
    {
        journal.push_back (name + " prepare " + std::to_string ((int)sampleRate) + " " +
                           std::to_string (maximumBlockSize) + " " + std::to_string (numChannels));
    }

    void mixInto (float* const* channels, int numChannels, int numSamples, const Transport&) override
    {
        journal.push_back (name + " mix");
        firstSampleSeen = channels[0][0];
        for (int c = 0; c < numChannels; ++c)
            if (channels[c] != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    channels[c][i] += level;
    }

    std::string name;
    std::vector<std::string>& journal;
    float level;
    // The levels here are never negative and the buffers start at zero, so -1 can only mean that
    // this source was never mixed.
    float firstSampleSeen = -1.0f;
};
} // namespace

TEST (AuxMixerTest, SourcesAreCalledInRegistrationOrderOnTheSameBuffer)
{
    std::vector<std::string> journal;
    JournalSource click ("click", journal, 0.25f), takes ("takes", journal, 0.5f),
        chime ("chime", journal, 1.0f);
    AuxMixer mixer;
    mixer.addSource (click);
    mixer.addSource (takes);
    mixer.addSource (chime);

    mixer.prepare (48000.0, 256, 2);

    // Four samples are allocated but only three are mixed: the last one must stay zero, which
    // shows that nothing runs past the block.
    float left[4]{}, right[4]{};
    float* channels[]{left, right};
    Transport transport;
    mixer.mix (channels, 2, 3, transport);

    EXPECT_EQ ((std::vector<std::string>{"click prepare 48000 256 2", "takes prepare 48000 256 2",
                                         "chime prepare 48000 256 2", "click mix", "takes mix", "chime mix"}),
               journal);
    // Each source finds the sum of those before it: 0, then 0.25, then 0.25 + 0.5 = 0.75. The
    // chime adds 1.0, which leaves 1.75 in both channels.
    EXPECT_FLOAT_EQ (0.0f, click.firstSampleSeen);
    EXPECT_FLOAT_EQ (0.25f, takes.firstSampleSeen);
    EXPECT_FLOAT_EQ (0.75f, chime.firstSampleSeen);
    EXPECT_FLOAT_EQ (1.75f, right[2]);
    EXPECT_FLOAT_EQ (0.0f, right[3]);
}

TEST (AuxMixerTest, HoldsAtMostEightSourcesAndNeverCallsTheNinth)
{
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<JournalSource>> sources;
    AuxMixer mixer;
    for (int i = 1; i <= 9; ++i)
    {
        // The mixer is given a reference, so each source lives in its own allocation and stays put
        // when the vector grows.
        sources.push_back (std::make_unique<JournalSource> ("s" + std::to_string (i), journal));
        mixer.addSource (*sources.back());
    }
    EXPECT_EQ (8, mixer.getNumSources());

    float samples[8]{};
    float* channels[]{samples};
    Transport transport;
    mixer.prepare (44100.0, 8, 1);
    mixer.mix (channels, 1, 8, transport);

    // Eight accepted sources with one prepare and one mix each make 16 entries.
    EXPECT_EQ (16u, journal.size());
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the entry begins with "s9".
    for (const auto& entry : journal)
        EXPECT_NE (0u, entry.rfind ("s9", 0)) << entry;
}

TEST (AuxMixerTest, SourceAddedTwiceIsMixedTwice)
{
    std::vector<std::string> journal;
    JournalSource click ("click", journal, 0.5f);
    AuxMixer mixer;
    mixer.addSource (click);
    mixer.addSource (click);

    float samples[2]{};
    float* channels[]{samples};
    Transport transport;
    mixer.mix (channels, 1, 2, transport);
    EXPECT_FLOAT_EQ (1.0f, samples[1]);
}

TEST (AuxMixerTest, EmptyBlocksCallNoSource)
{
    std::vector<std::string> journal;
    JournalSource click ("click", journal, 1.0f);
    AuxMixer mixer;
    mixer.addSource (click);

    float samples[4]{};
    float* channels[]{samples};
    Transport transport;
    // Each case spoils one argument of an otherwise valid call: a null channel array, or a channel
    // or sample count that is zero or negative.
    const struct
    {
        float* const* channels;
        int numChannels, numSamples;
    } cases[] = {
        {nullptr, 1, 4}, {channels, 0, 4}, {channels, 1, 0}, {channels, -1, 4}, {channels, 1, -4},
    };
    for (const auto& c : cases)
        mixer.mix (c.channels, c.numChannels, c.numSamples, transport);

    EXPECT_TRUE (journal.empty());
    EXPECT_FLOAT_EQ (0.0f, samples[0]);
}

TEST (AuxMixerTest, WithoutSourcesPrepareAndMixLeaveTheBufferAlone)
{
    AuxMixer mixer;
    float samples[4]{0.1f, 0.2f, 0.3f, 0.4f};
    float* channels[]{samples};
    Transport transport;
    mixer.prepare (48000.0, 4, 1);
    mixer.mix (channels, 1, 4, transport);
    EXPECT_FLOAT_EQ (0.3f, samples[2]);
}
