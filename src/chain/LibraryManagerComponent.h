#pragma once

#include "chain/PresetEditorComponent.h"
#include "chain/SetlistEditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManager;
class SetlistManager;

// The library manager window's content: the Preset Manager and the Setlist Manager as two pages
// under a PRESET/SETLIST toggle. The owner creates it once and only hides and shows its window,
// so both pages keep their state between openings.
class LibraryManagerComponent : public juce::Component
{
public:
    enum Page
    {
        presetsPage = 0,
        setlistsPage = 1
    };

    LibraryManagerComponent (PresetManager& presets, SetlistManager& setlists);
    ~LibraryManagerComponent() override;

    // Shows the page and names the enclosing window after it.
    void showPage (int page);
    void showPreset (int presetIndex);
    int getPage() const { return page; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    PresetEditorComponent presetPage;
    SetlistEditorComponent setlistPage;
    juce::TextButton presetToggle{"PRESET"}, setlistToggle{"SETLIST"};

private:
    void updateToggleColours();

    int page = presetsPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManagerComponent)
};
