// The last session, the last scene and the save snapshots of the preset store.
#include "storage/PresetManager.h"

#include "core/AtomicFile.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "storage/UserProfileManager.h"

namespace
{
constexpr juce::int64 maxSessionBytes = 1073741824;
// A missing scene file counts as 0 bytes in the load, so it falls below this just as an empty one
// does and is not parsed.
constexpr juce::int64 minSceneBytes = 1;
constexpr juce::int64 maxSceneBytes = 2048;

juce::File sceneFileBeside (const juce::File& session)
{
    return session.getSiblingFile ("last_scene.xml");
}
} // namespace

juce::File PresetManager::sessionFile() const
{
    return folderForFiles().getChildFile ("last_session.xml");
}

juce::File PresetManager::getLastSessionFile()
{
    return UserProfileManager::currentDirectory().getChildFile ("last_session.xml");
}

// Builds the whole text in memory and tests it for size and for reading back before it touches the
// files already there, so a rig that could not be restored leaves the previous session and its
// scene choice in place.
bool PresetManager::saveLastSession (const RigPreset& rig, bool outputMuted,
                                     const juce::String& selectedPreset, bool presetModified)
{
    juce::XmlElement session ("SESSION");
    session.setAttribute ("version", 1);
    session.setAttribute ("outputMuted", outputMuted ? "1" : "0");
    session.setAttribute ("selectedPreset", selectedPreset);
    // Read by this version only; older ones ignore it and show the restored rig as saved.
    if (presetModified)
        session.setAttribute ("presetModified", "1");
    RigPreset::writeXml (session, rig);

    const auto file = sessionFile();
    file.getParentDirectory().createDirectory();
    const auto text = session.toString(); // CR LF line ends, no byte-order mark

    // loadLastSession reads with the same limit, so a longer text must not replace a session that
    // still loads.
    if ((juce::int64)text.getNumBytesAsUTF8() > maxSessionBytes)
    {
        juce::Logger::writeToLog ("Last session exceeds the supported size; previous session was preserved.");
        return false;
    }

    auto* written = session.getChildByName ("PRESET");
    RigPreset readBack;
    // Runs the same readXml that loadLastSession will run; only its success counts and the preset
    // it fills is dropped.
    if (written == nullptr || !RigPreset::readXml (*written, readBack))
    {
        juce::Logger::writeToLog ("Last session contains unsupported data; previous session was preserved.");
        return false;
    }

    // The scene file goes before the session is replaced, so an old scene choice never stands
    // beside a new session.
    const auto scene = sceneFileBeside (file);
    if (scene.exists() && !scene.deleteFile())
    {
        juce::Logger::writeToLog ("Could not reset saved scene selection; previous session preserved.");
        return false;
    }

    if (!AtomicFile::replaceWithText (file, text))
    {
        juce::Logger::writeToLog ("Could not save the last session: " + file.getFullPathName());
        return false;
    }
    return true;
}

// Keeps a scene change cheap: a tiny file beside the session instead of a rewrite of the whole
// rig. Scenes run from 0 to 3, and without a session file there is nothing to tie the choice to.
bool PresetManager::saveLastSceneSelection (int scene)
{
    const auto session = sessionFile();
    if (!juce::isPositiveAndBelow (scene, 4) || !session.existsAsFile())
        return false;

    juce::XmlElement selection ("SCENE_SELECTION");
    selection.setAttribute ("scene", scene);
    // Time and size bind the choice to one exact session file. If a session of 5000 bytes is later
    // replaced by one of 5010, the load finds the sizes unequal and ignores this scene.
    selection.setAttribute ("sessionModified",
                            juce::String (session.getLastModificationTime().toMilliseconds()));
    selection.setAttribute ("sessionBytes", juce::String (session.getSize()));
    return AtomicFile::replaceWithText (sceneFileBeside (session), selection.toString());
}

// The preset is read into a local and moved to rig at the end, so rig and presetModified change
// only when the load succeeds. A missing version counts as 1; 2 and above are refused.
bool PresetManager::loadLastSession (RigPreset& rig, bool& outputMuted, juce::String& selectedPreset,
                                     bool* presetModified)
{
    const auto file = sessionFile();
    std::unique_ptr<juce::XmlElement> session;
    if (XmlFile::read (file, maxSessionBytes, session) != XmlFile::ReadResult::ok ||
        !session->hasTagName ("SESSION") || session->getIntAttribute ("version", 1) >= 2)
        return false;

    outputMuted = session->getBoolAttribute ("outputMuted", false);
    selectedPreset = session->getStringAttribute ("selectedPreset");

    auto* element = session->getChildByName ("PRESET");
    RigPreset read;
    if (element == nullptr || !RigPreset::readXml (*element, read))
        return false;

    const auto sceneFile = sceneFileBeside (file);
    const auto sceneSize = sceneFile.existsAsFile() ? sceneFile.getSize() : (juce::int64)0;
    std::unique_ptr<juce::XmlElement> selection;
    if (sceneSize >= minSceneBytes && sceneSize <= maxSceneBytes &&
        XmlFile::read (sceneFile, maxSceneBytes, selection) == XmlFile::ReadResult::ok &&
        selection->hasTagName ("SCENE_SELECTION") &&
        selection->getStringAttribute ("sessionModified") ==
            juce::String (file.getLastModificationTime().toMilliseconds()) &&
        selection->getStringAttribute ("sessionBytes") == juce::String (file.getSize()))
    {
        const auto scene = selection->getIntAttribute ("scene", -1);
        // A missing or out-of-range scene leaves the active scene as the session's own PRESET gave
        // it.
        if (juce::isPositiveAndBelow (scene, 4))
            read.activeScene = scene;
    }

    rig = std::move (read);
    if (presetModified != nullptr)
        *presetModified = session->getBoolAttribute ("presetModified", false);
    return true;
}

std::unique_ptr<PresetManager> PresetManager::createSaveSnapshot()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The folder is fixed here, since an empty one would be looked up again during the save and
    // could by then mean another profile. Nothing is loaded, because the lists are copied below.
    auto snapshot = std::make_unique<PresetManager> (libraryFile().getParentDirectory(), false);
    snapshot->presets = presets;
    snapshot->groups = groups;
    snapshot->favorites = favorites;
    snapshot->recents = recents;
    snapshot->ungroupedLabel = ungroupedLabel;
    snapshot->writable = writable;
    // The disk stamp and the hashes below go along so that the snapshot's merge compares the file
    // with what this store last read or wrote.
    snapshot->diskModified = diskModified;
    snapshot->diskSize = diskSize;
    snapshot->textCache = textCache;
    // Sharing the token raises its use count for as long as the snapshot lives, which is how this
    // store knows of it.
    snapshot->snapshotToken = snapshotToken;
    snapshot->fileHashes = fileHashes;
    return snapshot;
}

void PresetManager::adoptSavedLibrary (PresetManager& snapshot)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    presets = std::move (snapshot.presets);
    snapshot.presets.clear();
    groups = snapshot.groups;
    favorites = snapshot.favorites;
    recents = snapshot.recents;
    ungroupedLabel = snapshot.ungroupedLabel;
    writable = snapshot.writable;
    diskModified = snapshot.diskModified;
    diskSize = snapshot.diskSize;
    fileHashes = snapshot.fileHashes;
    // These stamps describe this store's own last write, while the file now holds the snapshot's.
    // Once cleared they can vouch for no preset's text.
    writtenStamps.clear();
}
