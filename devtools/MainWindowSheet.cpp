// Renders the main window's PLAY page with a loaded six-plug-in rig of real LV2 plug-ins, in its
// full view, mini view, start-up state and keys view (with and without an instrument), its
// preset browser menu and setlist mode, into PNG sheets for review:
//   MainWindowSheet <output folder>
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/MainComponent.h"
#include "main/PresetBrowserItems.h"
#include "storage/PresetManager.h"
#include "storage/SetlistManager.h"
#include "ReviewSheet.h"

#include <cstdlib>
#include <iostream>
#include <tuple>

namespace
{
using ReviewSheet::lv2;

bool writeSheet (juce::Component& component, const juce::File& file)
{
    return ReviewSheet::writePng (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f),
                                  file);
}

// The plug-in's state with one parameter set (a normalised value).
juce::MemoryBlock stateWith (PluginManager& manager, const juce::PluginDescription& description,
                             const juce::String& parameterName, float value)
{
    juce::String error;
    auto plugin = manager.getFormatManager().createPluginInstance (description, 48000.0, 128, error);
    if (plugin == nullptr)
        return {};
    plugin->prepareToPlay (48000.0, 128);
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == parameterName)
            parameter->setValue (value);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi); // the host hands the value to the plug-in's port here
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

// The top-level window that holds an open preset browser, once it shows.
juce::Component* openBrowserMenu()
{
    std::function<bool (juce::Component&)> holdsRow = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (dynamic_cast<PresetStarMenuItem*> (child) != nullptr || holdsRow (*child))
                return true;
        return false;
    };
    for (int wait = 0; wait < 40; ++wait)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window->isShowing() && holdsRow (*window))
                return window;
    }
    return nullptr;
}

RigPreset sixPluginRig (PluginManager& manager)
{
    auto& formats = manager.getFormatManager();
    const juce::String uris[] = {
        "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX",
        "http://drobilla.net/plugins/mda/Overdrive",
        "http://drobilla.net/plugins/mda/Delay",
        "http://lsp-plug.in/plugins/lv2/limiter_stereo",
        "http://drobilla.net/plugins/mda/Leslie",
        "http://drobilla.net/plugins/mda/Ambience",
    };
    const char* icons[] = {"amp", "pedal", "delay", "dynamics", "modulation", "reverb"};
    RigPreset rig;
    rig.name = "Friday Lead";
    rig.sceneNames = {"A", "B", "C", ""};
    rig.activeScene = 1;
    for (int i = 0; i < 6; ++i)
    {
        RigPreset::Slot slot;
        slot.description = lv2 (formats, uris[i]);
        slot.icon = icons[i];
        slot.scenesEnabled = true;
        slot.bypassed = i == 4;
        slot.sceneBypassed = {i == 4, i == 4 || i == 1, i == 4, false};
        rig.slots.add (slot);
    }
    rig.slots.getReference (0).displayName = "Lead amp";
    // The delay differs in scenes B and C, the overdrive only in C.
    auto& delay = rig.slots.getReference (2);
    delay.sceneStates = {stateWith (manager, delay.description, "FX Mix", 0.2f),
                         stateWith (manager, delay.description, "FX Mix", 0.5f),
                         stateWith (manager, delay.description, "FX Mix", 0.8f),
                         {}};
    auto& drive = rig.slots.getReference (1);
    const auto lowDrive = stateWith (manager, drive.description, "Drive", 0.2f);
    drive.sceneStates = {lowDrive, lowDrive, stateWith (manager, drive.description, "Drive", 0.9f), {}};
    drive.sceneBypassed = {false, false, false, false};
    return rig;
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        PluginManager manager;
        AudioEngine engine;
        const auto rig = sixPluginRig (manager);
        for (const auto& slot : rig.slots)
            manager.getKnownPluginList().addType (slot.description);
        int index = -1;
        {
            PresetManager store (juce::File{});
            index = store.savePreset (rig);
            // A few more presets in groups, two of them starred, for the browser menu.
            for (const auto& [name, group] : {std::pair<const char*, const char*>{"Clean Verse", "Live"},
                                              {"Crunch Chorus", "Live"},
                                              {"Ambient Swells", "Studio"},
                                              {"Late Night Blues", ""}})
            {
                RigPreset extra;
                extra.name = name;
                extra.group = group;
                store.savePreset (extra);
            }
            store.toggleFavorite (store.findPreset ("Crunch Chorus"));
            store.toggleFavorite (index);
        }
        {
            MainComponent starting (engine, manager, true);
            starting.setStatusText ("Starting audio...");
            if (!writeSheet (starting, folder.getChildFile ("main-starting.png")))
                result = 1;
        }
        MainComponent main (engine, manager, false);
        main.loadPreset (index);
        if (main.getCurrentPresetIndex() != index || engine.getPluginChain().getNumPlugins() != 6)
        {
            std::cerr << "The six-plug-in rig did not load\n";
            result = 1;
        }
        if (!writeSheet (main, folder.getChildFile ("main-play.png")))
            result = 1;
        main.setMiniMode (true);
        if (!writeSheet (main, folder.getChildFile ("main-mini.png")))
            result = 1;
        main.setMiniMode (false);
        // The three tool panels open above the preset bar.
        for (auto tool : {MainComponent::ToolPanel::tuner, MainComponent::ToolPanel::metronome,
                          MainComponent::ToolPanel::recorder})
            main.setToolVisible (tool, true);
        if (!writeSheet (main, folder.getChildFile ("main-tools.png")))
            result = 1;

        // The preset browser, opened from the preset name in a window on the display.
        juce::DocumentWindow window ("Tonvik", CorvaleLookAndFeel::background, 0);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&main, true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        main.loadPreset (main.getPresetManager().findPreset ("Clean Verse"));
        main.loadPreset (index);
        // The window manager places and sizes the new window a moment later, and JUCE closes an
        // open menu when its window is configured: let that settle, and open the menu again if a
        // late configure closed it.
        juce::Component* menu = nullptr;
        for (int attempt = 0; attempt < 5 && menu == nullptr; ++attempt)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
            main.showPresetBrowser();
            menu = openBrowserMenu();
        }
        if (menu == nullptr)
        {
            std::cerr << "The preset browser did not open\n";
            result = 1;
        }
        else if (!writeSheet (*menu, folder.getChildFile ("main-browser.png")))
            result = 1;
        juce::PopupMenu::dismissAllActiveMenus();

        // Setlist mode with its songs open; the selected song's preset was swapped for another.
        auto& setlists = main.getSetlistManager();
        const auto gig = setlists.addSetlist ("Friday Gig");
        juce::Array<SetlistManager::Song> songs;
        for (const auto& [band, name, preset] : {std::tuple<const char*, const char*, const char*>{
                                                     "The Regulars", "Opening Shuffle", "Friday Lead"},
                                                 {"", "Slow Blues", "Late Night Blues"},
                                                 {"", "Encore", ""}})
        {
            SetlistManager::Song song;
            song.band = band;
            song.name = name;
            song.preset = preset;
            songs.add (song);
        }
        setlists.setSongs (gig, songs);
        main.setSetlistMode (true);
        main.loadSong (gig, 1);
        main.loadPreset (index);
        main.setSetlistExpanded (true);
        if (!writeSheet (main, folder.getChildFile ("main-setlist.png")))
            result = 1;
        window.clearContentComponent();
    }
    {
        // The KEYS view with its MIDI source button, just after a footswitch switched the
        // control set.
        PluginManager manager;
        AudioEngine engine;
        RigPreset rig;
        rig.name = "Keys Pad";
        RigPreset::Slot piano;
        piano.description = lv2 (manager.getFormatManager(), "http://drobilla.net/plugins/mda/Piano");
        piano.icon = "keys";
        rig.instrumentSlots.add (piano);
        rig.instrumentEnabled = true;
        rig.instrumentChannel = 3;
        manager.getKnownPluginList().addType (piano.description);
        int index = -1;
        {
            PresetManager store (juce::File{});
            index = store.savePreset (rig);
        }
        MainComponent::ShellHooks hooks;
        hooks.loadFlag = [] (const char* key, bool fallback)
        { return juce::String (key) == MainComponent::Flags::keysRigEnabled || fallback; };
        MainComponent main (engine, manager, false, hooks);
        main.loadPreset (index);
        for (auto* child : main.getChildren())
            if (auto* tab = dynamic_cast<juce::Button*> (child);
                tab != nullptr && tab->getButtonText() == "KEYS")
                tab->onClick();
        main.showControlSetNotice (2);
        if (engine.keysChain.getNumPlugins() != 1 || !main.getKeysMidiButton().isVisible() ||
            !writeSheet (main, folder.getChildFile ("main-keys.png")))
        {
            std::cerr << "The keys view did not render\n";
            result = 1;
        }
        // The same view once the instrument is removed: its add button asks for one.
        main.getKeysChainPanel().removePlugin (0, false);
        if (engine.keysChain.getNumPlugins() != 0 ||
            !writeSheet (main, folder.getChildFile ("main-keys-empty.png")))
        {
            std::cerr << "The empty keys view did not render\n";
            result = 1;
        }
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    // The stores keep their files in the profile: a profile of the sheet's own.
    return ReviewSheet::run (argc, argv, "MainWindowSheet", renderSheets);
}
