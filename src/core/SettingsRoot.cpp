/*
 * Builds the paths under the settings root and decides which profile is in use. The path functions
 * build on one another from applicationDataBase(), and activeProfileName() passes the stored name
 * through legalProfileName() and safeWindowsComponent() before using it. Paths are only computed,
 * so a returned folder need not exist.
 */
#include "core/SettingsRoot.h"

namespace SettingsRoot
{
juce::File applicationDataBase()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File folder()
{
    return applicationDataBase().getChildFile ("Tonvik");
}

juce::File profilesFolder()
{
    return folder().getChildFile ("Profiles");
}

juce::File activeNameFile()
{
    return folder().getChildFile ("active_profile.txt");
}

juce::File logsFolder()
{
    return folder().getChildFile ("Logs");
}

const juce::String& defaultProfileName()
{
    static const juce::String name{"Default"};
    return name;
}

bool safeWindowsComponent (const juce::String& component)
{
    if (component.isEmpty() || component == "." || component == ".." || component.endsWithChar ('.') ||
        component.endsWithChar (' '))
        return false;

    // Windows reserves device names with an extension too, so only the part before the first dot
    // counts: "nul.tar.gz" gives "NUL" and is refused.
    const auto stem = component.upToFirstOccurrenceOf (".", false, false).toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$")
        return false;
    // Refuses "COM1" to "COM9" and the same for LPT; "COM10" has five characters and passes.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem[3] >= '1' &&
        stem[3] <= '9')
        return false;
    return true;
}

juce::String legalProfileName (const juce::String& name)
{
    const auto trimmed = name.trim();
    // A name that would need changing is refused, not repaired, so two different names cannot end
    // up sharing one folder.
    if (name != trimmed || juce::File::createLegalFileName (trimmed) != trimmed ||
        !safeWindowsComponent (trimmed))
        return {};
    return trimmed;
}

juce::String activeProfileName()
{
    const auto file = activeNameFile();
    // A name is a line of text; anything larger is not a name.
    const auto name = file.existsAsFile() && file.getSize() <= 4096
                          ? legalProfileName (file.loadFileAsString().trim())
                          : juce::String();
    if (name.isNotEmpty() && profilesFolder().getChildFile (name).isDirectory())
        return name;
    return defaultProfileName();
}

juce::File activeProfileDirectory()
{
    return profilesFolder().getChildFile (activeProfileName());
}
} // namespace SettingsRoot
