// journal.xml: a file the journal reads must save, and the saved file must read again with the
// same routines, goals and log; nothing may crash, hang or grow without bound on the way.
#include "FuzzTarget.h"

#include "journal/PracticeJournal.h"

namespace
{
juce::File scratchFile()
{
    return fuzzScratchFile ("journal", "journal.xml");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = scratchFile();
    // The path is the same for every input, so a journal saved by the input before must go first.
    // What is loaded then depends on this input's bytes alone.
    file.deleteFile();
    // An empty input writes nothing, so the journal is opened on a path where no file exists,
    // which it has to cope with too.
    if (size > 0 && !file.replaceWithData (data, size))
        return 0;
    PracticeJournal journal (file);
    // A refused file is a fine outcome and ends the run here. The round trip is asked of journals
    // that loaded without an error and could be saved.
    if (journal.loadError.isNotEmpty() || !journal.save())
        return 0;
    PracticeJournal again (file);
    // The three lists are compared by their number of entries, the timer and tracking settings by
    // value.
    TONVIK_FUZZ_CHECK (again.loadError.isEmpty() && again.routines.size() == journal.routines.size() &&
                       again.goals.size() == journal.goals.size() && again.log.size() == journal.log.size() &&
                       again.timerSeconds == journal.timerSeconds && again.tracking == journal.tracking);
    return 0;
}

std::vector<juce::MemoryBlock> fuzzSeeds()
{
    const auto file = scratchFile();
    file.deleteFile();
    PracticeJournal journal (file);
    JournalRoutine routine;
    routine.name = "Warm up \xc3\xa9";
    JournalRoutine::Step step;
    // The ampersand and quotes need escaping in XML, so the seed gives the fuzzer escapes to
    // alter.
    step.name = "Spider & \"friends\"";
    step.metronome = true;
    step.meterNumerator = 6;
    step.meterDenominator = 8;
    JournalRoutine::Step song;
    song.name = "Riff";
    song.songId = PracticeJournal::newId();
    song.speed = 0.75;
    song.from = 1.5;
    routine.steps = {step, song};
    journal.routines.push_back (routine);
    JournalGoal goal;
    goal.id = PracticeJournal::newId();
    goal.title = "Play it clean";
    goal.kind = JournalGoal::Kind::setlist;
    goal.setlist = "Gig";
    // Months count from 0 in juce::Time, so 11 is December: this is 31 December 2025, 23:00 local
    // time.
    goal.created = juce::Time (2025, 11, 31, 23, 0, 0, 0, true);
    journal.goals.push_back (goal);
    journal.addManual (JournalSession::Kind::other, {}, "Lesson", juce::Time (2026, 0, 2, 10, 0, 0, 0, true),
                       3600);
    journal.addPractice (JournalSession::Kind::routine, routine.id, routine.name,
                         juce::Time (2026, 0, 3, 10, 0, 0, 0, true), 600);
    journal.extraElements.add (new juce::XmlElement ("Day"));

    std::vector<juce::MemoryBlock> seeds;
    juce::MemoryBlock bytes;
    // If the save or the read back fails, the hand-written seed below is still returned.
    if (journal.save() && file.loadFileAsData (bytes))
        seeds.push_back (bytes);
    const juce::String legacy =
        "<TonvikJournal><Exercises><Exercise name=\"Scales\" seconds=\"5\"/></Exercises>"
        "<Log><Session id=\"x\" start=\"2024-03-05T18:07:00\" seconds=\"90\"/></Log>"
        "</TonvikJournal>";
    seeds.emplace_back (legacy.toRawUTF8(), legacy.getNumBytesAsUTF8());
    return seeds;
}
