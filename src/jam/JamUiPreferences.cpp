#include "jam/JamUiPreferences.h"
#include "core/ThreadContracts.h"

#include <map>

namespace JamUiPreferences
{
namespace
{
struct Memory
{
    juce::Array<int> favourites;
    std::map<juce::String, bool> flags;
    float sidebarScale = 1.0f;
};

Memory& memory()
{
    static Memory values;
    return values;
}

Store& installed()
{
    static Store store;
    return store;
}

// Favourites keep their order without negatives or repeats, as the stored list does.
juce::Array<int> cleaned (const juce::Array<int>& values)
{
    juce::Array<int> out;
    for (auto value : values)
        if (value >= 0 && !out.contains (value))
            out.add (value);
    return out;
}

constexpr const char* drumsKeys[2] = {"jamDrumsA", "jamDrumsB"};
} // namespace

void install (Store store)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    installed() = std::move (store);
}

void resetToMemory()
{
    installed() = {};
    memory() = {};
}

juce::Array<int> loadDrumFavorites()
{
    if (installed().loadDrumFavorites)
        return installed().loadDrumFavorites();
    return memory().favourites;
}

void saveDrumFavorites (const juce::Array<int>& favourites)
{
    if (installed().saveDrumFavorites)
        installed().saveDrumFavorites (favourites);
    else
        memory().favourites = cleaned (favourites);
}

static bool loadFlag (const juce::String& key, bool fallback)
{
    if (installed().loadFlag)
        return installed().loadFlag (key, fallback);
    const auto found = memory().flags.find (key);
    return found != memory().flags.end() ? found->second : fallback;
}

static void saveFlag (const juce::String& key, bool value)
{
    if (installed().saveFlag)
        installed().saveFlag (key, value);
    else
        memory().flags[key] = value;
}

bool loadSectionBEnabled()
{
    return loadFlag ("jamSectionBEnabled", false);
}
void saveSectionBEnabled (bool on)
{
    saveFlag ("jamSectionBEnabled", on);
}
bool loadDrumsEnabled (int section)
{
    return loadFlag (drumsKeys[section == 1 ? 1 : 0], true);
}
void saveDrumsEnabled (int section, bool on)
{
    saveFlag (drumsKeys[section == 1 ? 1 : 0], on);
}
bool loadDrumFills()
{
    return loadFlag ("jamDrumFills", true);
}
void saveDrumFills (bool on)
{
    saveFlag ("jamDrumFills", on);
}

float loadSidebarScale()
{
    const auto scale = installed().loadSidebarScale ? installed().loadSidebarScale() : memory().sidebarScale;
    return juce::jlimit (0.85f, 1.5f, scale);
}

void saveSidebarScale (float scale)
{
    scale = juce::jlimit (0.85f, 1.5f, scale);
    if (installed().saveSidebarScale)
        installed().saveSidebarScale (scale);
    else
        memory().sidebarScale = scale;
}
} // namespace JamUiPreferences
