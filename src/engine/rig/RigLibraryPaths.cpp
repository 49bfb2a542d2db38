#include "engine/rig/RigLibraryPaths.h"

#include "core/AtomicFile.h"
#include "core/SettingsRoot.h"
#include "engine/rig/RigLibraryFile.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace RigLibraryPaths
{
namespace
{
const char* const executableName = "Tonvik";
const char* const systemInstallFolder = "/usr/local/bin";
const char* const userInstallFolder = ".local/bin"; // inside the home folder

juce::File locationFile()
{
    return settingsRoot().getChildFile ("app_location.txt");
}

juce::String readTrimmed (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
}

// The real file behind a path named Tonvik, when it is an executable regular file also named
// Tonvik; else an empty File. Resolving first means a link to some other program is refused.
juce::File acceptedExecutable (const juce::File& candidate)
{
    if (candidate.getFullPathName().isEmpty() || candidate.getFileName() != executableName)
        return {};

    char resolved[PATH_MAX];
    if (::realpath (candidate.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    struct stat info
    {
    };
    if (::stat (resolved, &info) != 0 || !S_ISREG (info.st_mode) || ::access (resolved, X_OK) != 0)
        return {};

    const juce::File target (juce::String::fromUTF8 (resolved));
    return target.getFileName() == executableName ? target : juce::File();
}
} // namespace

juce::File applicationDataBase()
{
    return SettingsRoot::applicationDataBase();
}

juce::File settingsRoot()
{
    return SettingsRoot::folder();
}

juce::File activeProfileDirectory()
{
    return SettingsRoot::activeProfileDirectory();
}

juce::File presetLibraryFile()
{
    return activeProfileDirectory().getChildFile (RigLibraryFile::fileName);
}

juce::File pluginListFile()
{
    return activeProfileDirectory().getChildFile ("plugin_list.xml");
}

juce::File pluginPrefsFile()
{
    return activeProfileDirectory().getChildFile ("plugin_prefs.xml");
}

juce::File logsFolder()
{
    return SettingsRoot::logsFolder();
}

juce::File standaloneExecutable()
{
    const auto recorded = readTrimmed (locationFile());
    if (juce::File::isAbsolutePath (recorded))
        if (auto found = acceptedExecutable (juce::File (recorded)); found != juce::File())
            return found;

    if (auto found = acceptedExecutable (juce::File (systemInstallFolder).getChildFile (executableName));
        found != juce::File())
        return found;

    return acceptedExecutable (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                   .getChildFile (userInstallFolder)
                                   .getChildFile (executableName));
}

void recordStandaloneExecutable (const juce::File& executable)
{
    if (!executable.existsAsFile())
        return;

    const auto target = locationFile();
    const auto path = executable.getFullPathName();
    if (readTrimmed (target) == path)
        return;

    settingsRoot().createDirectory();

    // Replaced in one step, so the FX plug-in reads either the old or the new path, never half of one.
    if (!AtomicFile::replaceWithText (target, path))
        juce::Logger::writeToLog ("Could not record the Tonvik location for Tonvik FX.");
}
} // namespace RigLibraryPaths
