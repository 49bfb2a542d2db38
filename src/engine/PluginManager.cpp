/*
 * Keeps the known plug-ins and the user's choices about them in memory and mirrors both to XML
 * files. Construction registers the formats, loads the list, merges the default folders into the
 * stored scan path and reads the preferences. From then on a change message from the list writes
 * it out, while the setters write the preferences themselves. Choices are held as identifier
 * strings, which getFavorites and getRecents look up in the current list. A scan crash goes into
 * the blacklist first, and its record is emptied only once that list is saved.
 */
#include "engine/PluginManager.h"

#include "core/AtomicFile.h"
#include "core/FileAside.h"
#include "core/Log.h"
#include "core/SettingsRoot.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "engine/PluginFormatsAhead.h"
#include "engine/PluginScanner.h"
#include "engine/rig/RigLibraryPaths.h"

namespace
{
// The format's name is appended, giving lastPluginScanPath_VST3. With a changed prefix, paths
// already stored would no longer be found.
const char* const scanPathKeyPrefix = "lastPluginScanPath_";

// Plug-ins of this maker pop when their state changes under audio, so scene changes fade them.
const char* const smoothingMaker = "Neural DSP";

// Written to a temporary sibling and moved over the target; a failure leaves the target alone
// and is logged, since the caller goes on with the list in memory.
bool writeXmlReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    target.getParentDirectory().createDirectory();
    if (AtomicFile::replace (target,
                             [&xml] (juce::OutputStream& out)
                             {
                                 xml.writeTo (out);
                                 return true;
                             }))
        return true;
    CrashReporter::note ("Could not save " + target.getFullPathName());
    return false;
}

// The document of a file of at most maxBytes; null when it is missing, too large or refused.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    std::unique_ptr<juce::XmlElement> xml;
    XmlFile::read (file, maxBytes, xml);
    return xml;
}

// Appends in file order and drops duplicates, keeping the first. That order carries meaning:
// recents are stored newest first. A missing section leaves the ids as they were.
void addIdsFrom (const juce::XmlElement* list, juce::StringArray& ids)
{
    if (list == nullptr)
        return;
    for (auto* id : list->getChildWithTagNameIterator ("Id"))
        ids.addIfNotAlreadyThere (id->getAllSubText());
}

void writeIds (juce::XmlElement& root, const char* name, const juce::StringArray& ids)
{
    auto* list = root.createNewChildElement (name);
    for (auto& id : ids)
        list->createNewChildElement ("Id")->addTextElement (id);
}

// The key for the stored choices. JUCE builds it from the format name among other things, so the
// VST3 and LV2 builds of one plug-in are separate entries.
juce::String idOf (const juce::PluginDescription& description)
{
    return description.createIdentifierString();
}
} // namespace

PluginManager::PluginManager()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    PluginFormatsAhead::addTo (formatManager);
    loadPluginList();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    SettingsRoot::folder().createDirectory();
    scanProperties = std::make_unique<juce::PropertiesFile> (
        SettingsRoot::folder().getChildFile ("plugin_scan.settings"), options);
    // Needs both the registered formats and the open properties file, so it cannot move further
    // up.
    repairScanPath();

    // Registered only after loadPluginList, since filling the list sends change messages too and
    // would have the file just read written straight back.
    knownPlugins.addChangeListener (this);
    knownPlugins.setCustomScanner (std::make_unique<PluginScanner>());
    loadPluginPrefs();
}

PluginManager::~PluginManager()
{
    // Change messages arrive asynchronously, so one may still be pending here. Listening stops
    // first, and the explicit save then covers a change that was never delivered.
    knownPlugins.removeChangeListener (this);
    savePluginList();
}

juce::File PluginManager::getDeadMansPedalFile() const
{
    return SettingsRoot::folder().getChildFile ("plugin_scan_crash.tmp");
}

juce::File PluginManager::getPluginListFile()
{
    return RigLibraryPaths::pluginListFile();
}

juce::File PluginManager::getPluginPrefsFile()
{
    return RigLibraryPaths::pluginPrefsFile();
}

void PluginManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    savePluginList();
}

void PluginManager::persistPluginList()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    savePluginList();
}

void PluginManager::reloadPluginList()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // loadPluginList returns early when the file is missing or unreadable and leaves the list
    // alone, so without this the entries from before would survive the reload.
    knownPlugins.clear();
    loadPluginList();
    // The preferences belong to the profile too: kept from before, they would be written over
    // the ones just restored with it.
    loadPluginPrefs();
}

void PluginManager::loadPluginList()
{
    const auto file = getPluginListFile();
    if (!file.existsAsFile())
        return;

    const auto xml = readXmlFile (file, maximumListBytes);
    if (xml == nullptr)
    {
        // Kept aside once, so the user's list is not lost when the next save overwrites it.
        FileAside::keep (file, file.getSiblingFile (file.getFileNameWithoutExtension() + "_unreadable.xml"),
                         maximumListBytes, FileAside::Earlier::keep, FileAside::OverLimit::moveAside);
        return;
    }
    knownPlugins.recreateFromXml (*xml);
}

// True only when the list reached the disk. takeScanCrash depends on this result to decide whether
// the crash record may be emptied.
bool PluginManager::savePluginList()
{
    if (const auto xml = knownPlugins.createXml())
        return writeXmlReplacing (*xml, getPluginListFile());
    return false;
}

void PluginManager::loadPluginPrefs()
{
    favorites.clear();
    recents.clear();
    disabled.clear();
    smoothSceneChanges.clear();
    bothFormats = PluginInventory::BothFormats::vst3;

    const auto file = getPluginPrefsFile();
    if (!file.existsAsFile())
    {
        // No file yet is the normal first run, and the first save creates it. This also lifts the
        // write lock that an unreadable file may have set before a reload.
        prefsWritable = true;
        return;
    }

    const auto xml = readXmlFile (file, maximumPrefsBytes);
    if (xml == nullptr || !xml->hasTagName ("PluginPrefs"))
    {
        // Left untouched for the whole run; the preferences work in memory only.
        prefsWritable = false;
        return;
    }
    prefsWritable = true;

    bothFormats = PluginInventory::bothFormatsFromString (xml->getStringAttribute ("bothFormats"));
    addIdsFrom (xml->getChildByName ("Favorites"), favorites);
    addIdsFrom (xml->getChildByName ("Recents"), recents);
    addIdsFrom (xml->getChildByName ("Disabled"), disabled);

    // An entry without the "on" attribute counts as on, and one without an id is skipped.
    if (auto* smooth = xml->getChildByName ("SmoothSceneChanges"))
        for (auto* id : smooth->getChildWithTagNameIterator ("Id"))
            if (const auto text = id->getAllSubText(); text.isNotEmpty())
                smoothSceneChanges[text] = id->getBoolAttribute ("on", true);

    // Holds a longer list from the file to the limit addRecent keeps. The end is the oldest: a, b,
    // c, d, e becomes a, b, c.
    while (recents.size() > 3)
        recents.remove (recents.size() - 1);
}

void PluginManager::savePluginPrefs()
{
    if (!prefsWritable)
        return;

    juce::XmlElement root ("PluginPrefs");
    // Left out for vst3, the value loadPluginPrefs starts from.
    if (bothFormats != PluginInventory::BothFormats::vst3)
        root.setAttribute ("bothFormats", PluginInventory::toString (bothFormats));
    writeIds (root, "Favorites", favorites);
    writeIds (root, "Recents", recents);
    writeIds (root, "Disabled", disabled);

    // An "off" is written as well as an "on", because it may override a default of on and would be
    // lost if only the enabled ids were stored.
    auto* smooth = root.createNewChildElement ("SmoothSceneChanges");
    for (auto& [id, on] : smoothSceneChanges)
    {
        auto* element = smooth->createNewChildElement ("Id");
        element->setAttribute ("on", on ? "1" : "0");
        element->addTextElement (id);
    }
    // A failure is logged; the preferences stay in memory and the next change tries again.
    (void)writeXmlReplacing (root, getPluginPrefsFile());
}

// Adds the format's default folders to a scan path stored earlier. Stored folders keep their place
// and missing defaults go to the end: a stored A;B with defaults B and C becomes A;B;C. Without a
// stored path there is nothing to mend, and the key stays absent.
void PluginManager::repairScanPath()
{
    for (auto* format : formatManager.getFormats())
    {
        if (format->getName() != "VST3")
            continue;

        const juce::String key = scanPathKeyPrefix + format->getName();
        if (!scanProperties->containsKey (key))
            continue;

        const auto stored = scanProperties->getValue (key);
        juce::FileSearchPath path (stored);
        const auto defaults = format->getDefaultLocationsToSearch();
        for (int i = 0; i < defaults.getNumPaths(); ++i)
            path.addIfNotAlreadyThere (defaults[i]);

        // Saved at once instead of after the three-second delay, and only when the text differs,
        // so a complete path causes no write.
        if (path.toString() != stored)
        {
            scanProperties->setValue (key, path.toString());
            scanProperties->saveIfNeeded();
        }
    }
}

// Turns the record of an interrupted scan into blacklist entries and returns its lines, empty when
// there was no crash. They are read up front because the file may be emptied below. If saving the
// list fails, the record stays and the next call reports the same lines again.
juce::StringArray PluginManager::takeScanCrash()
{
    const auto pedal = getDeadMansPedalFile();
    juce::StringArray lines;
    if (pedal.existsAsFile())
        pedal.readLines (lines);
    lines.trim();
    lines.removeEmptyStrings();
    if (lines.isEmpty())
        return {};

    juce::PluginDirectoryScanner::applyBlacklistingsFromDeadMansPedal (knownPlugins, pedal);
    // The pedal is the only record of the crash until the blacklist is on disk: emptied before,
    // a failed save would let the next scan load the crashing plug-in again.
    if (!savePluginList())
        CrashReporter::note ("The plugin blacklist could not be saved; the scan crash stays recorded");
    else if (!AtomicFile::replaceWithText (pedal, {}))
        CrashReporter::note ("Could not empty the plugin scan crash record " + pedal.getFullPathName());
    return lines;
}

bool PluginManager::isFavorite (const juce::PluginDescription& description) const
{
    return favorites.contains (idOf (description));
}

void PluginManager::toggleFavorite (const juce::PluginDescription& description)
{
    const auto id = idOf (description);
    // A new favourite goes to the end, so getFavorites returns them in the order they were added.
    if (favorites.contains (id))
        favorites.removeString (id);
    else
        favorites.add (id);
    savePluginPrefs();
}

juce::Array<juce::PluginDescription> PluginManager::getFavorites() const
{
    return descriptionsFromIds (favorites);
}

void PluginManager::addRecent (const juce::PluginDescription& description)
{
    const auto id = idOf (description);
    // Removing the id first makes a repeat move to the front instead of appearing twice. With a,
    // b, c stored, adding b gives b, a, c, while adding d gives d, a, b and drops c.
    recents.removeString (id);
    recents.insert (0, id);
    while (recents.size() >= 4)
        recents.remove (recents.size() - 1);
    savePluginPrefs();
}

juce::Array<juce::PluginDescription> PluginManager::getRecents() const
{
    return descriptionsFromIds (recents);
}

bool PluginManager::isDisabled (const juce::PluginDescription& description) const
{
    return disabled.contains (idOf (description));
}

void PluginManager::setDisabled (const juce::PluginDescription& description, bool shouldBeDisabled)
{
    const auto id = idOf (description);
    // Setting the state it already has neither adds a second copy of the id nor writes the file.
    if (disabled.contains (id) == shouldBeDisabled)
        return;
    if (shouldBeDisabled)
        disabled.add (id);
    else
        disabled.removeString (id);
    savePluginPrefs();
}

bool PluginManager::smoothsSceneChangesByDefault (const juce::PluginDescription& description)
{
    // Matches part of the maker's name in any case, so a longer company name containing it counts
    // too.
    return description.manufacturerName.containsIgnoreCase (smoothingMaker);
}

bool PluginManager::smoothsSceneChanges (const juce::PluginDescription& description) const
{
    // A stored choice wins over the default, whichever way it points.
    const auto found = smoothSceneChanges.find (idOf (description));
    if (found != smoothSceneChanges.end())
        return found->second;
    return smoothsSceneChangesByDefault (description);
}

void PluginManager::setSmoothsSceneChanges (const juce::PluginDescription& description, bool on)
{
    if (on == smoothsSceneChanges (description))
        return;
    // Only departures from the default are stored. For a plug-in that smooths by default, turning
    // it off stores false, and turning it on again erases the entry, so the plug-in follows the
    // default rule once more.
    if (on == smoothsSceneChangesByDefault (description))
        smoothSceneChanges.erase (idOf (description));
    else
        smoothSceneChanges[idOf (description)] = on;
    savePluginPrefs();
}

void PluginManager::setBothFormats (PluginInventory::BothFormats choice)
{
    if (choice == bothFormats)
        return;
    bothFormats = choice;
    savePluginPrefs();
}

juce::Array<juce::PluginDescription>
PluginManager::forMenus (const juce::Array<juce::PluginDescription>& list) const
{
    return PluginInventory::forMenus (list, bothFormats);
}

// The result follows the order of the ids, not that of the known list. An id with no known plug-in
// is skipped here but stays stored, so the entry shows again once a scan finds the plug-in: x, y,
// z with y gone gives x, z.
juce::Array<juce::PluginDescription> PluginManager::descriptionsFromIds (const juce::StringArray& ids) const
{
    const auto types = knownPlugins.getTypes();
    juce::Array<juce::PluginDescription> result;
    for (auto& id : ids)
    {
        for (auto& type : types)
        {
            if (type.createIdentifierString() == id)
            {
                result.add (type);
                // The first match is enough and keeps the result to one description per id.
                break;
            }
        }
    }
    return result;
}
