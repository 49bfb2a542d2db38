/*
 * Routes each preference either to the callback the application installed or to a value held in
 * process memory. The choice is made on every call and for each callback separately, so a store
 * with only some members set works, with the rest falling back to memory. The boolean preferences
 * share loadFlag and saveFlag, which pass the flag's attribute as key. Nothing here locks, and
 * only install asserts the message thread.
 */
#include "jam/JamUiPreferences.h"
#include "core/ThreadContracts.h"

#include "core/UiFlags.h"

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
    juce::String loopFolder;
};

Memory& memory()
{
    static Memory values;
    return values;
}

// A function-local static is built on first use, so calls made during other objects' static
// initialisation still find a valid store.
Store& installed()
{
    static Store store;
    return store;
}

// Favourites keep their order without negatives or repeats, as the stored list does.
juce::Array<int> cleaned (const juce::Array<int>& values)
{
    // The first of each repeat keeps its place: {3, -1, 3, 5} becomes {3, 5}.
    juce::Array<int> out;
    for (auto value : values)
        if (value >= 0 && !out.contains (value))
            out.add (value);
    return out;
}

constexpr const UiFlags::Flag* drumsFlags[2] = {&UiFlags::JamDrumsA, &UiFlags::JamDrumsB};
} // namespace

// Values saved in memory before this call are not copied into the new store.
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

static bool loadFlag (const UiFlags::Flag& flag)
{
    if (installed().loadFlag)
        return installed().loadFlag (flag.attribute, flag.defaultValue);
    // A flag never saved has no map entry and so reads as its table default; loading does not add
    // one.
    const auto found = memory().flags.find (flag.attribute);
    return found != memory().flags.end() ? found->second : flag.defaultValue;
}

static void saveFlag (const UiFlags::Flag& flag, bool value)
{
    if (installed().saveFlag)
        installed().saveFlag (flag.attribute, value);
    else
        memory().flags[flag.attribute] = value;
}

bool loadSectionBEnabled()
{
    return loadFlag (UiFlags::JamSectionBEnabled);
}
void saveSectionBEnabled (bool on)
{
    saveFlag (UiFlags::JamSectionBEnabled, on);
}
// Section 1 picks the second flag; any other number, negative ones included, picks the first, so
// the array index stays in range.
bool loadDrumsEnabled (int section)
{
    return loadFlag (*drumsFlags[section == 1 ? 1 : 0]);
}
void saveDrumsEnabled (int section, bool on)
{
    saveFlag (*drumsFlags[section == 1 ? 1 : 0], on);
}
bool loadDrumFills()
{
    return loadFlag (UiFlags::JamDrumFills);
}
void saveDrumFills (bool on)
{
    saveFlag (UiFlags::JamDrumFills, on);
}

// Clamped on load as well as on save, because an installed store may return a number that never
// went through saveSidebarScale: 2.0 reads as 1.5.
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

bool loadSidebarCollapsed()
{
    return loadFlag (UiFlags::JamSidebarCollapsed);
}
void saveSidebarCollapsed (bool collapsed)
{
    saveFlag (UiFlags::JamSidebarCollapsed, collapsed);
}
bool loadSidebarShowsLoops()
{
    return loadFlag (UiFlags::JamSidebarShowsLoops);
}
void saveSidebarShowsLoops (bool loops)
{
    saveFlag (UiFlags::JamSidebarShowsLoops, loops);
}

juce::String loadLoopFolder()
{
    return installed().loadLoopFolder ? installed().loadLoopFolder() : memory().loopFolder;
}

void saveLoopFolder (const juce::String& folder)
{
    if (installed().saveLoopFolder)
        installed().saveLoopFolder (folder);
    else
        memory().loopFolder = folder;
}
} // namespace JamUiPreferences
