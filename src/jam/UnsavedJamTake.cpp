#include "jam/UnsavedJamTake.h"

#include "core/AtomicFile.h"
#include "core/XmlFile.h"
#include "storage/UserProfileManager.h"

namespace
{
const char* const rootTag = "UNSAVED_JAM_TAKE";
const char* const infoName = "take.xml";
const char* const stagingName = ".writing";

juce::String partFileName (int section)
{
    return section == RiffRecorder::sectionB ? "Loop B.wav" : "Loop A.wav";
}
} // namespace

namespace UnsavedJamTake
{
juce::File root()
{
    return UserProfileManager::currentDirectory().getChildFile ("Unsaved jam takes");
}

juce::String keep (RiffRecorder& looper, const juce::String& storageId, const juce::String& jamName,
                   int emptiedParts, int missingParts)
{
    if (!root().createDirectory())
        return "could not make " + root().getFullPathName();
    // Written whole beside the kept takes first: a take cut short by a crash is never offered.
    const auto staging = root().getNonexistentChildFile (stagingName, {}, false);
    if (!staging.createDirectory())
        return "could not make " + staging.getFullPathName();
    juce::XmlElement info (rootTag);
    info.setAttribute ("storageId", storageId);
    info.setAttribute ("name", jamName);
    info.setAttribute ("emptied", emptiedParts & 3);
    info.setAttribute ("missing", missingParts & 3);
    int parts = 0;
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        if (!looper.hasSection (section))
            continue;
        // Each part on the disk before the description that offers it: a quit is often followed by
        // a shutdown, and a take offered with short or empty audio would be lost at its save.
        if (!AtomicFile::replaceLargeFile (staging.getChildFile (partFileName (section)),
                                           [&] (const juce::File& temporary)
                                           { return looper.writeSectionAudio (section, temporary, true); }))
        {
            staging.deleteRecursively();
            return "could not write its loop " + juce::String (section == RiffRecorder::sectionB ? "B" : "A");
        }
        info.setAttribute (section == RiffRecorder::sectionB ? "barsB" : "barsA", looper.getBars (section));
        // The bars hold at the tempo of the quit only: the length comes back whole at any tempo.
        if (!looper.freeMode.load())
            info.setAttribute (section == RiffRecorder::sectionB ? "keptB" : "keptA",
                               juce::String (looper.getKeptSeconds (section), 6));
        ++parts;
    }
    if (parts == 0 || !AtomicFile::replaceWithText (staging.getChildFile (infoName), info.toString()))
    {
        staging.deleteRecursively();
        return parts == 0 ? "no take to keep" : "could not write its description";
    }
    const auto target = root().getNonexistentChildFile (
        "Take " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S"), {}, false);
    // The take is whole beside the others now, and offered from there too: it stays where it is.
    if (!AtomicFile::moveDurably (staging, target))
        return "could not put it in place at " + target.getFullPathName() + "; it is kept at " +
               staging.getFullPathName();
    return {};
}

bool readOldest (Kept& kept)
{
    // A take whose folder could not be renamed once written is offered from where it was written;
    // one cut short before its description is not.
    auto folders =
        root().findChildFiles (juce::File::findDirectories, false,
                               juce::String ("Take *;") + stagingName + "*", juce::File::FollowSymlinks::no);
    folders.sort();
    for (const auto& folder : folders)
    {
        std::unique_ptr<juce::XmlElement> info;
        if (XmlFile::read (folder.getChildFile (infoName), 64 * 1024, info) != XmlFile::ReadResult::ok ||
            info == nullptr || !info->hasTagName (rootTag))
            continue;
        Kept found;
        found.folder = folder;
        found.storageId = info->getStringAttribute ("storageId");
        found.jamName = info->getStringAttribute ("name");
        found.emptiedParts = info->getIntAttribute ("emptied") & 3;
        found.missingParts = info->hasAttribute ("missing") ? info->getIntAttribute ("missing") & 3 : -1;
        for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
        {
            const auto file = folder.getChildFile (partFileName (section));
            if (file.existsAsFile())
                found.parts[section] = file;
            found.bars[section] = juce::jlimit (
                1, 12, info->getIntAttribute (section == RiffRecorder::sectionB ? "barsB" : "barsA", 4));
            found.keptSeconds[section] = juce::jlimit (
                0.0, 600.0, info->getDoubleAttribute (section == RiffRecorder::sectionB ? "keptB" : "keptA"));
        }
        if (found.parts[0] == juce::File() && found.parts[1] == juce::File())
            continue;
        kept = found;
        return true;
    }
    return false;
}

void discard (const Kept& kept)
{
    if (kept.folder.isAChildOf (root()))
        kept.folder.deleteRecursively();
}

juce::File setAside (const Kept& kept)
{
    if (!kept.folder.isAChildOf (root()) || !kept.folder.isDirectory())
        return {};
    const auto target = root().getNonexistentChildFile ("Failed " + kept.folder.getFileName(), {}, false);
    return kept.folder.moveFileTo (target) ? target : juce::File();
}
} // namespace UnsavedJamTake
