/*
 * Keeps an in-memory copy of the plug-in list and preferences and answers questions about them.
 * refresh compares file times and reloads only what changed, and the query methods read the result
 * under the same lock, so they can run beside a refresh. They see nothing but defaults until
 * refresh has been called. forMenus and the text conversions are static and use no shared state.
 */
#include "engine/rig/PluginInventory.h"

#include "core/XmlFile.h"
#include "engine/rig/RigLibraryPaths.h"

namespace
{
// The application refuses a larger preferences file, so the FX plug-in does too; the list has no
// limit of its own, so it gets a bound far above any real catalogue.
constexpr juce::int64 maxPrefsBytes = 4194304;
constexpr juce::int64 maxListBytes = 67108864;

// A missing file gives the default time. That equals the initial stored time, so a file that never
// existed triggers no read, while one that is deleted later counts as changed and empties its
// data.
juce::Time modificationTime (const juce::File& file)
{
    return file.existsAsFile() ? file.getLastModificationTime() : juce::Time();
}

// Files written by another program, through the one bounded XML read.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    std::unique_ptr<juce::XmlElement> xml;
    XmlFile::read (file, maxBytes, xml);
    return xml;
}

// On this platform the second format's place is taken by LV2, which also counts as "au".
bool isSecondFormat (const juce::String& formatName)
{
    return formatName == "AudioUnit" || formatName == "LV2";
}

// Only meant for the two single-format choices: both would be treated like vst3 here, which is why
// forMenus returns before it gets this far.
bool isPreferredFormat (const juce::String& formatName, PluginInventory::BothFormats choice)
{
    return choice == PluginInventory::BothFormats::au ? isSecondFormat (formatName) : formatName == "VST3";
}

// Not simply the opposite of isPreferredFormat: a format outside the pair is neither, so forMenus
// never drops it.
bool isOtherFormat (const juce::String& formatName, PluginInventory::BothFormats choice)
{
    return choice == PluginInventory::BothFormats::au ? formatName == "VST3" : isSecondFormat (formatName);
}
} // namespace

void PluginInventory::refresh()
{
    const auto listFile = RigLibraryPaths::pluginListFile();
    const auto prefsFile = RigLibraryPaths::pluginPrefsFile();
    // Both times are taken before the contents are read. A file written in between is stored with
    // its older time and so gets read again at the next refresh.
    const auto listTime = modificationTime (listFile);
    const auto prefsTime = modificationTime (prefsFile);

    const juce::ScopedLock lock (inventoryLock);
    if (listTime != listFileTime)
    {
        // Stored before the read, so a file that cannot be read leaves the list empty and is not
        // tried again until its time changes.
        listFileTime = listTime;
        knownPlugins.clear();
        if (auto xml = readXmlFile (listFile, maxListBytes))
        {
            juce::KnownPluginList list;
            list.recreateFromXml (*xml);
            knownPlugins = list.getTypes();
        }
    }

    if (prefsTime != prefsFileTime)
    {
        prefsFileTime = prefsTime;
        // Back to the defaults first, so that missing or unusable preferences mean nothing
        // disabled and VST3 chosen, not leftovers from the previous file.
        disabledIds.clear();
        bothFormats = BothFormats::vst3;
        auto xml = readXmlFile (prefsFile, maxPrefsBytes);
        if (xml != nullptr && xml->hasTagName ("PluginPrefs"))
        {
            bothFormats = bothFormatsFromString (xml->getStringAttribute ("bothFormats"));
            if (auto* disabled = xml->getChildByName ("Disabled"))
                for (auto* id : disabled->getChildWithTagNameIterator ("Id"))
                    disabledIds.addIfNotAlreadyThere (id->getAllSubText());
        }
    }
}

int PluginInventory::getNumKnownPlugins() const
{
    const juce::ScopedLock lock (inventoryLock);
    return knownPlugins.size();
}

juce::Array<juce::PluginDescription> PluginInventory::getKnownPlugins() const
{
    const juce::ScopedLock lock (inventoryLock);
    // Returns a copy, so the caller can go through it without holding the lock while a refresh
    // replaces the original.
    return knownPlugins;
}

bool PluginInventory::isDisabled (const juce::PluginDescription& description) const
{
    const auto id = description.createIdentifierString();
    const juce::ScopedLock lock (inventoryLock);
    return disabledIds.contains (id);
}

PluginInventory::BothFormats PluginInventory::getBothFormats() const
{
    const juce::ScopedLock lock (inventoryLock);
    return bothFormats;
}

juce::PluginDescription PluginInventory::relocate (const juce::PluginDescription& description) const
{
    const auto& path = description.fileOrIdentifier;
    // An identifier that is not an absolute path cannot be checked on disk, so its description
    // comes back unchanged, as does one whose file is still there.
    if (!juce::File::isAbsolutePath (path) || juce::File (path).exists())
        return description;

    const juce::ScopedLock lock (inventoryLock);
    for (const auto& known : knownPlugins)
    {
        if (known.pluginFormatName != description.pluginFormatName)
            continue;
        if (!juce::File::isAbsolutePath (known.fileOrIdentifier) ||
            !juce::File (known.fileOrIdentifier).exists())
            continue;
        // An id of 0 means that none is known, so two zeros are not a match. Either id may match,
        // but the name has to agree as well.
        const auto idMatches =
            (description.uniqueId != 0 && description.uniqueId == known.uniqueId) ||
            (description.deprecatedUid != 0 && description.deprecatedUid == known.deprecatedUid);
        if (idMatches && known.name.equalsIgnoreCase (description.name))
            return known;
    }
    return description;
}

// Drops an entry only when its counterpart in the chosen format is in the list too. If one effect
// is listed as VST3 and LV2, vst3 keeps the first and au the second; an LV2 plug-in without a VST3
// counterpart stays under either choice. The order of the list is kept.
juce::Array<juce::PluginDescription>
PluginInventory::forMenus (const juce::Array<juce::PluginDescription>& list, BothFormats choice)
{
    if (choice == BothFormats::both)
        return list;

    juce::Array<juce::PluginDescription> result;
    for (const auto& entry : list)
    {
        bool hasPreferredTwin = false;
        if (isOtherFormat (entry.pluginFormatName, choice))
        {
            for (const auto& twin : list)
            {
                // Name and maker are compared without regard to case. The instrument flag must
                // match too, so an effect and an instrument that share a name both stay.
                if (isPreferredFormat (twin.pluginFormatName, choice) &&
                    twin.isInstrument == entry.isInstrument && twin.name.equalsIgnoreCase (entry.name) &&
                    twin.manufacturerName.equalsIgnoreCase (entry.manufacturerName))
                {
                    hasPreferredTwin = true;
                    break;
                }
            }
        }
        if (!hasPreferredTwin)
            result.add (entry);
    }
    return result;
}

// The comparison is exact, and missing or unknown text falls back to vst3, the same default
// refresh uses.
PluginInventory::BothFormats PluginInventory::bothFormatsFromString (const juce::String& text)
{
    if (text == "au")
        return BothFormats::au;
    if (text == "both")
        return BothFormats::both;
    return BothFormats::vst3;
}

// Gives the texts bothFormatsFromString reads, so a choice survives the round trip; the two have
// to be changed together.
juce::String PluginInventory::toString (BothFormats choice)
{
    switch (choice)
    {
    case BothFormats::au:
        return "au";
    case BothFormats::both:
        return "both";
    case BothFormats::vst3:
        break;
    }
    return "vst3";
}
