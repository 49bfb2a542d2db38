// A second process for the storage tests: runs one media operation and kills itself with
// SIGKILL at a chosen step, where a step is a rename, a file removal or a copied file. The
// test then checks that the next start rolls the operation forward or back.
//
//   tonvik_storage_crash_helper <step> save <folder> <recordFile>
//   tonvik_storage_crash_helper <step> migrate <mediaRoot>
//   tonvik_storage_crash_helper <step> move <fromRoot> <toRoot>
//
// A step of 0 never kills.

#include "core/AtomicFile.h"
#include "storage/JamMediaMigration.h"
#include "storage/MediaFolderMover.h"
#include "storage/MediaSaveTransaction.h"
#include "storage/UserMediaPaths.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
int killAtStep = 0;
int stepsTaken = 0;

void countStep()
{
    if (killAtStep > 0 && ++stepsTaken == killAtStep)
        ::kill (::getpid(), SIGKILL);
}

template <typename Function> Function realFunction (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

int save (const juce::StringArray& args)
{
    const juce::File folder (args[0]);
    const juce::File record (args[1]);

    MediaSaveTransaction transaction (folder);
    for (auto name : {"A.wav", "B.wav"})
        if (!transaction.stageFileFor (folder.getChildFile (name))
                 .replaceWithText (juce::String ("new ") + name))
            return 2;
    if (!transaction.commitFiles())
        return 3;
    if (!AtomicFile::replaceWithText (record, transaction.getGeneration()))
    {
        transaction.rollback();
        return 4;
    }
    transaction.finish();
    return 0;
}
// The settings page's order: copy, store the new root, then delete the sources.
int move (const juce::StringArray& args)
{
    const juce::File from (args[0]);
    const juce::File to (args[1]);
    auto result = MediaFolderMover::copyForMove (from, to, [] (double) { countStep(); });
    if (!result.failed.isEmpty() || !result.conflicts.isEmpty())
        return 2;
    if (!UserMediaPaths::setChosenRoot (to))
    {
        MediaFolderMover::discardCopy (to, result);
        return 3;
    }
    MediaFolderMover::completeMove (from, to, result);
    return result.leftBehind == 0 ? 0 : 4;
}
} // namespace

extern "C" int rename (const char* from, const char* to) noexcept
{
    countStep();
    static auto real = realFunction<int (*) (const char*, const char*)> ("rename");
    return real (from, to);
}

extern "C" int remove (const char* path) noexcept
{
    countStep();
    static auto real = realFunction<int (*) (const char*)> ("remove");
    return real (path);
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return 64;
    killAtStep = juce::String (argv[1]).getIntValue();
    const juce::String command (argv[2]);
    juce::StringArray args;
    for (int i = 3; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (command == "save")
        return save (args);
    if (command == "migrate")
        return UserProfileManager::reorganiseJamMedia (juce::File (args[0])) ? 0 : 2;
    if (command == "move")
        return move (args);
    return 64;
}
