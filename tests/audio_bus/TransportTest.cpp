/*
 * Pins down the musical clock: its setters limit tempo and metre, advance() turns samples into
 * quarter notes, and getPosition() reports the result in the form a play head gives to plug-ins.
 * There is no position until prepare() has supplied a sample rate. After that only advance() on a
 * running clock moves it, while prepare() and rewind() put it back to zero and leave tempo and
 * metre alone. The start of the bar is worked out from the current metre at each query. Every test
 * or table row uses a fresh Transport, so no state carries over.
 */
#include "audio_bus/Transport.h"

#include <gtest/gtest.h>

namespace
{
// Advances the way an audio callback would, with a shorter last block so that the total is exact:
// 48000 samples are 93 blocks of 512 and one of 384.
void advanceInBlocks (Transport& transport, int totalSamples, int blockSize = 512)
{
    for (int done = 0; done < totalSamples; done += blockSize)
        transport.advance (std::min (blockSize, totalSamples - done));
}
} // namespace

TEST (TransportTest, TempoIsClampedToItsRange)
{
    // Both limits, 40 and 300, are themselves valid tempos and must come back unchanged.
    const struct
    {
        double given, stored;
    } cases[] = {
        {30.0, 40.0}, {40.0, 40.0}, {120.5, 120.5}, {300.0, 300.0}, {500.0, 300.0}, {-1.0, 40.0},
    };
    for (const auto& c : cases)
    {
        Transport transport;
        transport.setBpm (c.given);
        EXPECT_DOUBLE_EQ (c.stored, transport.getBpm()) << "given " << c.given;
    }
}

TEST (TransportTest, TimeSignatureIsClampedAndDenominatorIsFourOrEight)
{
    // The two numbers are corrected independently. The numerator is limited to 1 to 12, so 13/8
    // becomes 12/8; a denominator other than 8 becomes 4, so 7/16 becomes 7/4.
    const struct
    {
        int numerator, denominator, storedNumerator, storedDenominator;
    } cases[] = {
        {0, 4, 1, 4}, {13, 8, 12, 8}, {7, 16, 7, 4},  {6, 8, 6, 8},
        {3, 2, 3, 4}, {-5, 8, 1, 8},  {12, 4, 12, 4}, {5, 0, 5, 4},
    };
    for (const auto& c : cases)
    {
        Transport transport;
        transport.setTimeSignature (c.numerator, c.denominator);
        EXPECT_EQ (c.storedNumerator, transport.getBeatsPerBar()) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (c.storedDenominator, transport.getTimeSignatureDenominator())
            << c.numerator << "/" << c.denominator;
    }
}

TEST (TransportTest, SettingBeatsPerBarResetsTheDenominatorToFour)
{
    Transport transport;
    transport.setTimeSignature (6, 8);
    // The 8 of 6/8 must not survive this call: the result is 5/4, not 5/8.
    transport.setBeatsPerBar (5);
    EXPECT_EQ (5, transport.getBeatsPerBar());
    EXPECT_EQ (4, transport.getTimeSignatureDenominator());

    transport.setBeatsPerBar (20);
    EXPECT_EQ (12, transport.getBeatsPerBar());
    transport.setBeatsPerBar (0);
    EXPECT_EQ (1, transport.getBeatsPerBar());
}

TEST (TransportTest, MetreArithmetic)
{
    // A beat is 4 / denominator quarter notes and a bar is numerator times that, so 7/8 gives 7 *
    // 0.5 = 3.5. The whole number of quarter notes is rounded down but is at least 1: 3.5 gives 3,
    // 2.5 gives 2, and the 0.5 of 1/8 gives 1.
    const struct
    {
        int numerator, denominator;
        double ppqPerBeat, ppqPerBar;
        int quarterNotesPerBar;
    } cases[] = {
        {4, 4, 1.0, 4.0, 4}, {6, 8, 0.5, 3.0, 3},    {7, 8, 0.5, 3.5, 3}, {5, 8, 0.5, 2.5, 2},
        {1, 8, 0.5, 0.5, 1}, {12, 4, 1.0, 12.0, 12}, {3, 4, 1.0, 3.0, 3}, {12, 8, 0.5, 6.0, 6},
    };
    for (const auto& c : cases)
    {
        Transport transport;
        transport.setTimeSignature (c.numerator, c.denominator);
        EXPECT_DOUBLE_EQ (c.ppqPerBeat, transport.getPpqPerBeat()) << c.numerator << "/" << c.denominator;
        EXPECT_DOUBLE_EQ (c.ppqPerBar, transport.getPpqPerBar()) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (c.quarterNotesPerBar, transport.getQuarterNotesPerBar())
            << c.numerator << "/" << c.denominator;
    }
}

TEST (TransportTest, NoPositionBeforeTheFirstPrepare)
{
    Transport transport;
    EXPECT_FALSE (transport.getPosition().hasValue());

    // Without a sample rate a block has no duration, so it must leave the position at zero.
    transport.advance (512);
    EXPECT_DOUBLE_EQ (0.0, transport.getPpqPosition());
}

TEST (TransportTest, PositionAfterPrepareReportsOnlyWhatTheClockKnows)
{
    Transport transport;
    // Tempo and metre are set before prepare() on purpose: they have to survive it and show up in
    // the first position.
    transport.setBpm (97.0);
    transport.setTimeSignature (7, 8);
    transport.prepare (44100.0);

    const auto position = transport.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (0, *position->getTimeInSamples());
    EXPECT_DOUBLE_EQ (0.0, *position->getTimeInSeconds());
    EXPECT_DOUBLE_EQ (0.0, *position->getPpqPosition());
    EXPECT_DOUBLE_EQ (0.0, *position->getPpqPositionOfLastBarStart());
    EXPECT_DOUBLE_EQ (97.0, *position->getBpm());
    EXPECT_EQ (7, position->getTimeSignature()->numerator);
    EXPECT_EQ (8, position->getTimeSignature()->denominator);
    EXPECT_TRUE (position->getIsPlaying());

    // The recording and looping flags are plain booleans and read false; the values below them are
    // optional and have to stay empty.
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getIsLooping());
    EXPECT_FALSE (position->getLoopPoints().hasValue());
    EXPECT_FALSE (position->getBarCount().hasValue());
    EXPECT_FALSE (position->getFrameRate().hasValue());
    EXPECT_FALSE (position->getHostTimeNs().hasValue());
    EXPECT_FALSE (position->getEditOriginTime().hasValue());
}

TEST (TransportTest, AdvanceMovesBothPositionsByTheTempoOfTheMoment)
{
    Transport transport;
    transport.prepare (48000.0);
    transport.advance (512);

    // Quarter notes are samples * BPM / (sample rate * 60). No tempo was set, so this also fixes
    // the default at 120 BPM: 512 samples make about 0.0213.
    EXPECT_NEAR (512.0 * 120.0 / (48000.0 * 60.0), transport.getPpqPosition(), 1e-12);
    EXPECT_EQ (512, *transport.getPosition()->getTimeInSamples());
    EXPECT_DOUBLE_EQ (512.0 / 48000.0, *transport.getPosition()->getTimeInSeconds());

    // One second at 120 BPM is two quarter notes in any metre.
    transport.setTimeSignature (6, 8);
    transport.rewind();
    advanceInBlocks (transport, 48000);
    EXPECT_NEAR (2.0, transport.getPpqPosition(), 1e-9);

    // A new tempo counts only for samples that follow. The 2 quarter notes already played stay,
    // and one second at 60 BPM adds 1, giving 3; working out the whole 96000 samples at the new
    // tempo would give 2.
    transport.setBpm (60.0);
    advanceInBlocks (transport, 48000);
    EXPECT_NEAR (3.0, transport.getPpqPosition(), 1e-9);
    EXPECT_EQ (96000, *transport.getPosition()->getTimeInSamples());
}

TEST (TransportTest, AdvanceIgnoresEmptyBlocksAndAStoppedClock)
{
    Transport transport;
    transport.prepare (48000.0);
    transport.advance (0);
    transport.advance (-64);
    transport.setPlaying (false);
    transport.advance (512);

    EXPECT_DOUBLE_EQ (0.0, transport.getPpqPosition());
    EXPECT_EQ (0, *transport.getPosition()->getTimeInSamples());
    EXPECT_FALSE (transport.getPosition()->getIsPlaying());

    // The clock resumes where it stopped: only these 480 samples count, not the 512 offered while
    // it was stopped.
    transport.setPlaying (true);
    transport.advance (480);
    EXPECT_EQ (480, *transport.getPosition()->getTimeInSamples());
}

TEST (TransportTest, PrepareAndRewindRestartThePositionButKeepTempoAndMetre)
{
    Transport transport;
    transport.setBpm (90.0);
    transport.setTimeSignature (3, 4);
    transport.prepare (48000.0);
    advanceInBlocks (transport, 10000);

    transport.rewind();
    EXPECT_DOUBLE_EQ (0.0, transport.getPpqPosition());
    EXPECT_EQ (0, *transport.getPosition()->getTimeInSamples());

    // Moves away from zero again, since otherwise the checks after prepare() would pass even if it
    // reset nothing.
    advanceInBlocks (transport, 10000);
    transport.prepare (44100.0);
    EXPECT_DOUBLE_EQ (0.0, transport.getPpqPosition());
    EXPECT_EQ (0, *transport.getPosition()->getTimeInSamples());
    EXPECT_DOUBLE_EQ (90.0, transport.getBpm());
    EXPECT_EQ (3, transport.getBeatsPerBar());
}

TEST (TransportTest, LastBarStartFollowsTheCurrentMetreFromPositionZero)
{
    Transport transport;
    transport.prepare (48000.0);
    // At 120 BPM and 48 kHz a quarter note lasts 24000 samples.
    advanceInBlocks (transport, (int)(7.9 * 24000));
    ASSERT_NEAR (7.9, transport.getPpqPosition(), 1e-9);

    // The bar start is the last whole multiple of the bar length at or below 7.9. Bars of 4 give
    // 4, bars of 3 give 6, and bars of 3.5 give 7. The position does not move between the checks,
    // so changing the metre redraws all bars from zero.
    EXPECT_DOUBLE_EQ (4.0, *transport.getPosition()->getPpqPositionOfLastBarStart());
    transport.setTimeSignature (3, 4);
    EXPECT_DOUBLE_EQ (6.0, *transport.getPosition()->getPpqPositionOfLastBarStart());
    transport.setTimeSignature (7, 8);
    EXPECT_DOUBLE_EQ (7.0, *transport.getPosition()->getPpqPositionOfLastBarStart());
}
