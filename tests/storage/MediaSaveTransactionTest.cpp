/*
 * Puts MediaSaveTransaction through whole saves of a folder of part files and checks that the
 * folder ends up either fully old or fully new. A save stages new files, commits them over the old
 * ones while leaving a journal and backups, and then ends in finish, rollback or destruction.
 * Recovery after a crash is tested by writing the journal and backups by hand, by copying the
 * folder between commit and finish, and by killing a helper process part way. The generation
 * passed to recover decides the direction: a match with the journal keeps the new files, anything
 * else brings the old ones back. Many tests end by counting the folder's children, which catches
 * leftovers that no named check would find.
 */
#include "storage/MediaSaveTransaction.h"
#include "platform/Trash.h"
#include "support/TestSupport.h"
#include "support/TrashedFiles.h"

namespace
{
// Gives each test its own folder inside a temporary home. The base SetUp has to run first because
// the folder's path is built from home().
class MediaSaveTransactionTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder = home().getChildFile ("Jams/Sessions/entry-1");
        ASSERT_TRUE (folder.createDirectory());
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File journal() const { return file (MediaSaveTransaction::journalName); }

    // The content is written to the file that stageFileFor hands out, so the target itself keeps
    // its old content until commitFiles. A failed ASSERT_TRUE in here returns from this helper and
    // not from the calling test, though the test is still marked as failed.
    void stage (MediaSaveTransaction& transaction, const juce::String& name, const juce::String& content)
    {
        ASSERT_TRUE (transaction.stageFileFor (file (name)).replaceWithText (content));
    }

    // Both arguments go into the XML as they are, without escaping, so callers pass well-formed
    // FILE elements and a plain generation name.
    void writeJournal (const juce::String& generation, const juce::String& files)
    {
        ASSERT_TRUE (journal().replaceWithText ("<TONVIK_SAVE generation=\"" + generation + "\">" + files +
                                                "</TONVIK_SAVE>"));
    }

    juce::File folder;
};

// Only A.wav is staged, so B.wav must keep its content and get no backup. After the commit the
// journal and A's backup stay on disk, because up to finish the save can still be undone.
TEST_F (MediaSaveTransactionTest, SavingOnePartReplacesItAndKeepsItsBackupUntilFinish)
{
    file ("A.wav").replaceWithText ("old A");
    file ("B.wav").replaceWithText ("old B");

    MediaSaveTransaction transaction (folder);
    EXPECT_EQ (transaction.getGeneration().length(), 36);
    stage (transaction, "A.wav", "new A");
    ASSERT_TRUE (transaction.commitFiles());

    EXPECT_EQ (file ("A.wav").loadFileAsString(), "new A");
    EXPECT_EQ (file ("B.wav").loadFileAsString(), "old B");
    EXPECT_EQ (MediaSaveTransaction::backupFor (file ("A.wav")).loadFileAsString(), "old A");
    EXPECT_TRUE (journal().existsAsFile());
    EXPECT_FALSE (MediaSaveTransaction::backupFor (file ("B.wav")).exists());

    transaction.finish();
    EXPECT_FALSE (journal().exists());
    EXPECT_FALSE (MediaSaveTransaction::backupFor (file ("A.wav")).exists());
    // The two children are A.wav and B.wav, so a staged file left behind under some other name
    // would fail here too.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// The two parts need different undo steps: A.wav existed before and comes back from its backup,
// while B.wav had no earlier file and has to be deleted. One child is therefore left.
TEST_F (MediaSaveTransactionTest, RollbackRestoresOldFilesAndRemovesNewOnes)
{
    file ("A.wav").replaceWithText ("old A");

    MediaSaveTransaction transaction (folder);
    stage (transaction, "A.wav", "new A");
    stage (transaction, "B.wav", "new B");
    ASSERT_TRUE (transaction.commitFiles());
    transaction.rollback();

    EXPECT_EQ (file ("A.wav").loadFileAsString(), "old A");
    EXPECT_FALSE (file ("B.wav").exists());
    EXPECT_FALSE (journal().exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The inner block ends with neither finish nor rollback called, so the destructor has to undo the
// commit. Code that leaves early after commitFiles gets its old files back this way.
TEST_F (MediaSaveTransactionTest, DestroyingAnUnfinishedCommitRollsBack)
{
    file ("B.wav").replaceWithText ("old B");
    {
        MediaSaveTransaction transaction (folder);
        stage (transaction, "B.wav", "new B");
        ASSERT_TRUE (transaction.commitFiles());
    }
    EXPECT_EQ (file ("B.wav").loadFileAsString(), "old B");
    EXPECT_FALSE (journal().exists());
}

// Covers two transactions that never change a target: one with nothing staged, whose commit
// returns false, and one that stages a file but is destroyed without a commit. The count of 1
// shows that the second also took its staged file away.
TEST_F (MediaSaveTransactionTest, UncommittedOrEmptyTransactionsLeaveTheFolderAlone)
{
    file ("A.wav").replaceWithText ("old A");
    {
        MediaSaveTransaction empty (folder);
        EXPECT_FALSE (empty.commitFiles());
        MediaSaveTransaction staged (folder);
        stage (staged, "A.wav", "new A");
    }
    EXPECT_FALSE (journal().exists());
    EXPECT_EQ (file ("A.wav").loadFileAsString(), "old A");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A directory holds the name of the target, so the commit must refuse before it leaves a journal,
// and the directory must still be there afterwards.
TEST_F (MediaSaveTransactionTest, CommitRefusesAFolderInPlaceOfATarget)
{
    ASSERT_TRUE (file ("A.wav").createDirectory());
    MediaSaveTransaction transaction (folder);
    stage (transaction, "A.wav", "new A");
    EXPECT_FALSE (transaction.commitFiles());
    EXPECT_FALSE (journal().exists());
    EXPECT_TRUE (file ("A.wav").isDirectory());
}

TEST_F (MediaSaveTransactionTest, RecoveryRollsForwardOnlyForTheRecordedGeneration)
{
    // Each case pairs the generation that the caller had recorded with the content A.wav must have
    // after recovery.
    struct Case
    {
        const char* recorded;
        const char* expectedA;
    };
    for (const auto& c : {Case{"gen-1", "new A"}, Case{"", "old A"}, Case{"gen-2", "old A"}})
    {
        SCOPED_TRACE (c.recorded);
        file ("A.wav").replaceWithText ("new A");
        MediaSaveTransaction::backupFor (file ("A.wav")).replaceWithText ("old A");
        // The folder now looks as it does after a commit without a finish: new content in place,
        // old content in the backup, and hadPrevious="1" saying that an earlier file existed. For
        // gen-1 recovery keeps "new A" and drops the backup; for the other two values it puts "old
        // A" back. Either way backup and journal are gone.
        writeJournal ("gen-1", "<FILE name=\"A.wav\" hadPrevious=\"1\"/>");

        MediaSaveTransaction::recover (folder, c.recorded);

        EXPECT_EQ (file ("A.wav").loadFileAsString(), c.expectedA);
        EXPECT_FALSE (MediaSaveTransaction::backupFor (file ("A.wav")).exists());
        EXPECT_FALSE (journal().exists());
    }
}

TEST_F (MediaSaveTransactionTest, RecoveryTouchesOnlyThePartFiles)
{
    file ("notes.txt").replaceWithText ("keep me");
    file ("B.wav").replaceWithText ("new B");
    // An entry with hadPrevious="0" is undone by deleting the file, so acting on the first entry
    // would lose notes.txt. The second entry is a path that leads out of the folder. B.wav carries
    // no hadPrevious attribute and is handled as a file that did not exist before, which is why it
    // is gone at the end.
    writeJournal ("gen-1",
                  "<FILE name=\"notes.txt\" hadPrevious=\"0\"/><FILE name=\"../../x\" hadPrevious=\"0\"/>"
                  "<FILE name=\"B.wav\"/>");

    MediaSaveTransaction::recover (folder, {});

    EXPECT_EQ (file ("notes.txt").loadFileAsString(), "keep me");
    EXPECT_FALSE (file ("B.wav").exists());
    EXPECT_FALSE (journal().exists());
}

TEST_F (MediaSaveTransactionTest, AnOversizedOrForeignJournalIsNeverActedOnAndBlocksCommits)
{
    const juce::String padding = juce::String::repeatedString ("x", 65536);
    // Three texts that must not be followed: one made longer than 65536 characters by a trailing
    // comment, one that declares an entity in a DOCTYPE, and one with a different root element.
    // Each names A.wav as a file without a predecessor, so a recovery that obeyed it would delete
    // A.wav.
    const juce::StringArray journals{
        "<TONVIK_SAVE generation=\"g\"><FILE name=\"A.wav\" hadPrevious=\"0\"/></TONVIK_SAVE><!--" + padding +
            "-->",
        "<!DOCTYPE x [<!ENTITY e \"A.wav\">]><TONVIK_SAVE generation=\"g\"><FILE "
        "name=\"&e;\"/></TONVIK_SAVE>",
        "<OTHER><FILE name=\"A.wav\" hadPrevious=\"0\"/></OTHER>",
    };
    for (const auto& text : journals)
    {
        file ("A.wav").replaceWithText ("mine");
        ASSERT_TRUE (journal().replaceWithText (text));

        MediaSaveTransaction::recover (folder, {});
        EXPECT_EQ (file ("A.wav").loadFileAsString(), "mine");
        EXPECT_TRUE (journal().existsAsFile());

        MediaSaveTransaction transaction (folder);
        stage (transaction, "A.wav", "new A");
        // The journal that recovery left alone is still in place, and committing would have to
        // replace it, so the commit refuses and A.wav keeps its content.
        EXPECT_FALSE (transaction.commitFiles());
        EXPECT_EQ (file ("A.wav").loadFileAsString(), "mine");
        journal().deleteFile();
    }
}

TEST_F (MediaSaveTransactionTest, ANewSaveFirstUndoesAnInterruptedOne)
{
    file ("A.wav").replaceWithText ("half-saved A");
    MediaSaveTransaction::backupFor (file ("A.wav")).replaceWithText ("old A");
    writeJournal ("gen-1", "<FILE name=\"A.wav\" hadPrevious=\"1\"/>");

    MediaSaveTransaction transaction (folder);
    stage (transaction, "A.wav", "new A");
    ASSERT_TRUE (transaction.commitFiles());
    // The backup tells whether the interrupted save was undone first. Had the commit simply backed
    // up what it found, this would read "half-saved A", and a later rollback would restore a state
    // that was never completely saved.
    EXPECT_EQ (MediaSaveTransaction::backupFor (file ("A.wav")).loadFileAsString(), "old A");
    transaction.finish();
    EXPECT_EQ (file ("A.wav").loadFileAsString(), "new A");
}

// A part taken away with the save goes aside at the commit and changes with the rest: gone after
// finish, back after rollback, and a save cut short there (the folder copied as a crash leaves
// it) recovers to the old pair or to the new one by the recorded generation.
TEST_F (MediaSaveTransactionTest, ARemovedPartGoesAndComesBackWithTheRestOfTheSave)
{
    // The two crash values differ in whether the new generation had been recorded before the
    // crash.
    enum class End
    {
        finish,
        rollback,
        crashRecorded,
        crashUnrecorded
    };
    for (auto end : {End::finish, End::rollback, End::crashRecorded, End::crashUnrecorded})
    {
        SCOPED_TRACE ((int)end);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        file ("A.wav").replaceWithText ("old A");
        file ("B.wav").replaceWithText ("old B");

        MediaSaveTransaction transaction (folder);
        stage (transaction, "B.wav", "new B");
        transaction.stageRemovalOf (file ("A.wav"));
        ASSERT_TRUE (transaction.commitFiles());
        EXPECT_FALSE (file ("A.wav").exists());
        EXPECT_EQ (file ("B.wav").loadFileAsString(), "new B");

        // The folder that the checks below look at: the live one, or its copy in the crash rounds.
        auto where = folder;
        if (end == End::crashRecorded || end == End::crashUnrecorded)
        {
            where = home().getChildFile ("crashed");
            where.deleteRecursively();
            ASSERT_TRUE (folder.copyDirectoryTo (where));
            // The copy is taken between commit and finish, so it holds the journal and the
            // backups. Recovery runs on the copy because the transaction is still alive and will
            // undo its own commit in the live folder when the round ends.
            MediaSaveTransaction::recover (where,
                                           end == End::crashRecorded ? transaction.getGeneration() : "other");
        }
        else if (end == End::finish)
            transaction.finish();
        else
            transaction.rollback();

        const auto saved = end == End::finish || end == End::crashRecorded;
        EXPECT_EQ (where.getChildFile ("A.wav").exists(), !saved);
        if (end == End::finish)
        {
            EXPECT_EQ (Trash::homeTrash().getChildFile ("files/A.wav").loadFileAsString(), "old A")
                << "the removed file is in the Trash";
        }
        if (!saved)
        {
            EXPECT_EQ (where.getChildFile ("A.wav").loadFileAsString(), "old A");
        }
        EXPECT_EQ (where.getChildFile ("B.wav").loadFileAsString(), saved ? "new B" : "old B");
        // A completed save leaves only B.wav, an undone one leaves A.wav and B.wav.
        EXPECT_EQ (where.getNumberOfChildFiles (juce::File::findFilesAndDirectories), saved ? 1 : 2)
            << "no journal or backup is left";
    }
}

// A part file the jam did not claim (the looper never loaded it) that a save replaces goes to the
// Trash, also when the save is finished by the recovery after a crash; the looper's own file that
// a new take replaces is dropped as before.
TEST_F (MediaSaveTransactionTest, AReplacedFileTheJamDidNotClaimGoesToTheTrash)
{
    for (const bool crashed : {false, true})
        for (const bool unclaimed : {false, true})
        {
            SCOPED_TRACE (juce::String (crashed ? "crashed" : "finished") +
                          (unclaimed ? ", unclaimed" : ", claimed"));
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());
            // Without this, a copy trashed in an earlier round could be mistaken for the result of
            // this one.
            Trash::homeTrash().deleteRecursively();
            file ("A.wav").replaceWithText ("old A");

            MediaSaveTransaction transaction (folder);
            // The second argument marks the file being replaced as unclaimed. In the crash rounds
            // recovery must still know this, although it gets only the folder and the generation.
            ASSERT_TRUE (transaction.stageFileFor (file ("A.wav"), unclaimed).replaceWithText ("new A"));
            ASSERT_TRUE (transaction.commitFiles());
            auto where = folder;
            if (crashed)
            {
                where = home().getChildFile ("crashed");
                where.deleteRecursively();
                ASSERT_TRUE (folder.copyDirectoryTo (where));
                MediaSaveTransaction::recover (where, transaction.getGeneration());
            }
            else
                transaction.finish();

            EXPECT_EQ (where.getChildFile ("A.wav").loadFileAsString(), "new A");
            EXPECT_EQ (where.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
                << "no journal or backup is left";
            // In the crash rounds it was recovery in the copied folder that replaced the file, so
            // the Trash is searched for that path and not for the live one.
            const auto trashed = tonvik::test::trashedCopyOf (where.getChildFile ("A.wav"));
            EXPECT_EQ (trashed.loadFileAsString(), unclaimed ? "old A" : "");
        }
}

// A real second process saves A and B, records the generation and finishes; it is killed at
// every rename and removal in turn. After each kill, recovery with what was recorded must give
// either the complete old pair or the complete new pair.
TEST_F (MediaSaveTransactionTest, AKilledSaveRecoversToOneCompletePair)
{
    const auto helper = tonvik::test::helperExecutable ("tonvik_storage_crash_helper");
    ASSERT_TRUE (helper.existsAsFile()) << helper.getFullPathName();
    const auto record = home().getChildFile ("record.txt");

    int kills = 0;
    // The step tells the helper at which rename or removal to kill itself. Once the step lies
    // beyond the last of them the helper completes and exits with 0, which ends the loop.
    for (int step = 1; step < 40; ++step)
    {
        SCOPED_TRACE (step);
        file ("A.wav").replaceWithText ("old A");
        file ("B.wav").replaceWithText ("old B");
        record.replaceWithText ("old generation");

        tonvik::test::Process process;
        ASSERT_TRUE (process.start ({helper.getFullPathName(), juce::String (step), "save",
                                     folder.getFullPathName(), record.getFullPathName()}));
        ASSERT_TRUE (process.waitForExit (10000));
        if (process.exitCode() == 0)
            break;
        // A process ended by SIGKILL is expected to report 128 plus the signal number, 137 on
        // Linux. Any other code means the helper failed by itself, and the checks below would
        // prove nothing.
        ASSERT_EQ (process.exitCode(), 128 + SIGKILL);
        ++kills;

        const auto recorded = record.loadFileAsString();
        MediaSaveTransaction::recover (folder, recorded);

        // The record file shows which pair is due: if it still holds the text written at the start
        // of the round, the kill came before the new generation was recorded, and the old pair
        // must return.
        const bool saved = recorded != "old generation";
        EXPECT_EQ (file ("A.wav").loadFileAsString(), saved ? "new A.wav" : "old A");
        EXPECT_EQ (file ("B.wav").loadFileAsString(), saved ? "new B.wav" : "old B");
        EXPECT_FALSE (journal().exists());

        // Whatever a crash left (stale backups, temporary files) must not stop the next save.
        MediaSaveTransaction next (folder);
        stage (next, "A.wav", "next A");
        ASSERT_TRUE (next.commitFiles());
        next.finish();
        EXPECT_FALSE (MediaSaveTransaction::backupFor (file ("A.wav")).exists());
        // Temporary files of the killed helper are cleared so that they do not pile up from step
        // to step.
        for (auto& leftover : folder.findChildFiles (juce::File::findFiles, false, "*_temp*"))
            leftover.deleteFile();
    }
    // Guards against an empty pass: a helper that exits with 0 at the first step would end the
    // loop before anything had been killed.
    EXPECT_GE (kills, 6);
}
} // namespace
