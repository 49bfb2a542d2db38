// Renders the library manager window's two pages over a small real library (groups, presets with
// scene names, setlists with linked songs, one link to a preset that is gone) into PNG sheets:
//   LibraryManagerSheet <output folder>
#include "chain/LibraryManagerComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/PresetManager.h"
#include "storage/SetlistManager.h"
#include "ReviewSheet.h"

#include <iostream>

namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void addPreset (PresetManager& library, const juce::String& name, const juce::String& group,
                const juce::StringArray& scenes)
{
    RigPreset preset;
    preset.name = name;
    preset.group = group;
    preset.sceneNames = scenes;
    RigPreset::ensureSceneNameList (preset.sceneNames);
    if (library.savePreset (preset) < 0)
        std::cerr << "The preset was not saved: " << name << "\n";
}

SetlistManager::Song song (const juce::String& title, const juce::String& band, const juce::String& preset)
{
    SetlistManager::Song made;
    made.name = title;
    made.band = band;
    made.preset = preset;
    return made;
}

void fillLibrary (PresetManager& library, SetlistManager& setlists)
{
    library.addGroup ("Blues");
    library.addGroup ("Metal");
    library.addGroup ("Worship");
    addPreset (library, "Texas Crunch", "Blues", {"RHY", "SOL", "", ""});
    addPreset (library, "Slow Burn", "Blues", {"A", "B", "", ""});
    addPreset (library, "Chicago Clean", "Blues", {});
    addPreset (library, "Drop C Chug", "Metal", {"CHG", "LD", "AMB", "CLN"});
    addPreset (library, "Pad Swells", "Worship", {});
    addPreset (library, "Practice DI", "", {});

    const auto friday = setlists.addSetlist ("Friday at the Anchor");
    const auto church = setlists.addSetlist ("Sunday service");
    setlists.addSetlist ("Wedding set");
    setlists.setSongs (friday,
                       {song ("Pride and Joy", "Stevie Ray Vaughan", "Texas Crunch"),
                        song ("The Thrill Is Gone", "B.B. King", "Slow Burn"),
                        song ("Sweet Home Chicago", "Robert Johnson", "Chicago Clean"),
                        song ("Walk Don't Run  (instrumental)", "", "Old Surf Preset"), song ("", "", "")});
    setlists.setSongs (church, {song ("Oceans", "Hillsong United", "Pad Swells")});
}

bool writePage (LibraryManagerComponent& manager, const juce::File& file)
{
    pump (150);
    return ReviewSheet::write (manager, file);
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    bool ok = true;
    {
        PresetManager library ({});
        SetlistManager setlists;
        fillLibrary (library, setlists);

        juce::DialogWindow window ("Preset Manager", CorvaleLookAndFeel::panel, true, true);
        window.setUsingNativeTitleBar (true);
        auto* manager = new LibraryManagerComponent (library, setlists);
        window.setContentOwned (manager, true);
        window.setVisible (true);

        manager->showPreset (library.findPreset ("Drop C Chug"));
        ok = writePage (*manager, folder.getChildFile ("library-presets.png")) && ok;

        manager->showPage (LibraryManagerComponent::setlistsPage);
        manager->setlistPage.getSetlistList().selectRow (setlists.findSetlistIndex ("Friday at the Anchor"));
        manager->setlistPage.getSongList().selectRow (1);
        // The song stands in a second setlist too, which ADD TO SETLIST names.
        if (const auto* friday = setlists.getSetlist (setlists.findSetlistIndex ("Friday at the Anchor")))
            setlists.addSongToSetlist (setlists.findSetlistIndex ("Wedding set"), friday->songs[1]);
        pump (100);
        ok = writePage (*manager, folder.getChildFile ("library-setlists.png")) && ok;

        // A song whose link names a preset that is gone keeps the link and shows it.
        manager->setlistPage.getSongList().selectRow (3);
        ok = writePage (*manager, folder.getChildFile ("library-setlists-missing-link.png")) && ok;
        window.setVisible (false);
    }
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "LibraryManagerSheet", renderSheets);
}
