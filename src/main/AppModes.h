#pragma once

#include "jam/RiffManager.h"
#include "main/JamWindow.h"
#include "main/MainComponent.h"
#include "main/SideWindowDocking.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class PracticeComponent;
class RiffRecorderComponent;

// The main window's three modes. PLAY is the main window alone; PRACTICE shows the Practice page
// as a compact card in the main window or as the full page in its own side window; JAM shows the
// Jam page in its side window. This class owns both pages and both side windows, wires the pages
// to the rig, and routes links and files opened from outside to the page that imports them.
// Message thread only.
class AppModes
{
public:
    using AppMode = MainComponent::AppMode;
    static constexpr int compactCardHeight = 146;
    static constexpr int compactCardHeightWithTrack = 254;

    // What the modes ask of the main window beyond its public operations; set once by it.
    struct Host
    {
        std::function<void (AppMode)> setMode;
        std::function<void (bool shown)> setJamShown;
        // The preset bar's setlist and song, without loading anything.
        std::function<void (int setlist, int song)> setSongSelection;
        // A page changed the metronome: its panel and header button follow.
        std::function<void()> syncMetronomePanel;
        std::function<void()> updateMetronomeButton;
        // The metronome panel's own click switch; off while the Jam page holds the click.
        std::function<void (bool enabled)> setMetronomeClickControlEnabled;
        std::function<float()> mainWindowScale; // empty: the side windows' saved scale
        std::function<bool()> isPinnedOnTop;
        std::function<bool (const char* key, bool defaultValue)> loadFlag;
        std::function<void (const char* key, bool value)> saveFlag;
        std::function<void()> repaintModeStrip;
        // Batches the layout changes until set back; answers the previous setting.
        std::function<bool (bool batch)> setLayoutBatch;
        SideWindowDocking::Host docking;
    };

    AppModes (MainComponent& owner, Host host, JamWindow::Preferences preferences);
    ~AppModes();

    void applyAppMode (AppMode mode);
    void ensurePracticeComponent();
    PracticeComponent* practiceContent() const { return practiceComponent.get(); }
    RiffRecorderComponent* jamContent() const { return jamPage.get(); }
    JamWindow* getPracticeWindow() const { return practiceWindow.get(); }
    JamWindow* getJamWindow() const { return jamWindow.get(); }
    SideWindowDocking& getDocking() { return docking; }
    const SideWindowDocking& getDocking() const { return docking; }
    const RiffManager& getJamLibrary() const { return jamLibrary; }

    void openPracticeWindow (bool showManager);
    void returnPracticeToMain();
    void revealPracticeWindow();
    void revealRiffMachineWindow();
    void openRiffMachineWindow (bool reveal);
    void syncRiffMachineWindowSize();
    void setRiffVisible (bool visible, bool reveal);
    void dockAndRevealJamIfVisible();
    // Brings JAM forward when its window is not meant to be shown, and shows the Jam Manager.
    void openJamManager();
    void syncJamWindowMinimised (bool minimised);
    // While the main window moves, the docked side windows that show do only light work.
    void setDockedWindowsNativeInteraction (bool on);
    // The Jam page's scene pickers and its Manager's preset list follow the rig and the library.
    void refreshJamSceneChoices();
    void refreshJamPresetChoices();

    // A backup restored into the profile: the Practice page and its window go (they belong to
    // the old profile), the jam library is read again, the Jam page opens its jam again as the
    // restored library holds it, and the mode follows the restored preferences once the rig is back.
    void closePracticeForProfileReload();
    void reloadJamLibrary();
    void reopenJamAfterProfileReload();
    void restoreModeAfterProfileReload();

    // Beat links go to the Jam page; other links and absolute file paths to the Practice page.
    void importPracticeRequest (const juce::String& text);
    // Keeps the preset links of Practice songs after a preset got a new name.
    void rewritePracticePresetLinks (const juce::String& oldName, const juce::String& newName);
    // Keeps the preset links of jams after a preset got a new name; the Jam page shows it.
    void rewriteJamPresetLinks (const juce::String& oldName, const juce::String& newName);
    // The media folder moved: Practice songs follow their files, through the page when it exists.
    void followMovedMedia (const juce::File& from, const juce::File& to);

    // The compact Practice card: its expected height and the place the main layout gave it.
    int expectedCompactHeight() const;
    void placeCompactPractice (juce::Rectangle<int> card);

private:
    void ensureJamPage();
    void wirePracticePage (PracticeComponent& page);
    void wireJamPage (RiffRecorderComponent& page);
    void wireJamExchanges (RiffRecorderComponent& page);
    void onLoadedSongChanged (const juce::String& songId);
    void updateAppModeButtons();
    std::array<std::pair<juce::TextButton*, AppMode>, 3> modeButtons() const;
    float mainScale() const;
    bool loadPresetNamed (const juce::String& name);
    juce::StringArray presetNames() const;
    std::unique_ptr<JamWindow> createWindow (JamWindow::Role role);

    MainComponent& main;
    Host host;
    JamWindow::Preferences prefs;
    RiffManager jamLibrary;
    std::unique_ptr<RiffRecorderComponent> jamPage;
    std::unique_ptr<PracticeComponent> practiceComponent;
    std::unique_ptr<JamWindow> practiceWindow, jamWindow;
    SideWindowDocking docking;
    juce::String practicePresetName;
    bool practiceHiddenByMinimise = false;
    bool jamHiddenByMinimise = false;
    int compactHeightUsed = 0;

    JUCE_DECLARE_NON_COPYABLE (AppModes)
};
