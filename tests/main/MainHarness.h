#pragma once

#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "engine/RigFixturePlugins.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/MainComponent.h"
#include "main/UtilityWindow.h"
#include "storage/PresetManager.h"
#include "support/TestSupport.h"

// The component of type T among the descendants of the parent, if any.
template <typename T> T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* deeper = findChild<T> (*child))
            return deeper;
    }
    return nullptr;
}

// The first component of type T among the descendants of the parent that the test accepts.
template <typename T, typename Test> T* findChildWhere (juce::Component& parent, Test&& accepts)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && accepts (*found))
            return found;
        if (auto* deeper = findChildWhere<T> (*child, accepts))
            return deeper;
    }
    return nullptr;
}

// The button among the descendants of the parent that shows the text, if any.
inline juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    return findChildWhere<juce::Button> (parent, [&] (juce::Button& b) { return b.getButtonText() == text; });
}

// The showing descendant of the parent with the component ID, if any.
inline juce::Component* showingWithId (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id && child->isShowing())
            return child;
        if (auto* found = showingWithId (*child, id))
            return found;
    }
    return nullptr;
}

// The showing utility window with the title, if any.
inline UtilityWindow* shownUtilityWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<UtilityWindow*> (desktop.getComponent (i));
            window != nullptr && window->getName() == title && window->isShowing())
            return window;
    return nullptr;
}

// The main component in a real window on the test display, over a real engine and plug-in
// manager in a temporary profile, with presets of real LV2 plug-ins in its presets.xml.
class PracticeComponent;

class MainComponentTest : public TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main component (again) in its window; the session restore runs in it.
    void buildMain (MainComponent::ShellHooks hooks = {});
    // The interface preferences in a file of the profile, as the application keeps them: a backup
    // holds them and a restore brings them back.
    static MainComponent::ShellHooks profileFlagHooks();
    // Destroys the main component and its window, as a quit does.
    void closeMain();
    MainComponent& main() { return *mainComponent; }

    // A slot of a preset: the plug-in with its state, the same state in every named scene.
    static RigPreset::Slot slotOf (const juce::PluginDescription& description,
                                   const juce::MemoryBlock& state);
    // The plug-in's state after setting the named parameters (normalised values).
    static juce::MemoryBlock stateWith (const juce::PluginDescription& description,
                                        const std::map<juce::String, float>& parameters);
    // Saves the presets to the profile's presets.xml as the FX plug-in or another run would.
    static void savePresets (const juce::Array<RigPreset>& presets);
    // A three-plug-in rig (amp, delay, limiter); scene B turns the delay's output down.
    RigPreset threePluginRig (const juce::String& name) const;
    // A practice.xml with one song, "Backing", over four seconds of a quiet tone; false when the
    // audio or the library could not be written.
    bool saveBackingSong();
    // The row of that song in the Practice page's library (the starter profile brings songs of its
    // own), or -1.
    static int backingSongRow (const PracticeComponent& practice);

    // The library index of the preset of that name (the starter profile holds presets too).
    int indexOf (const juce::String& name);
    juce::StringArray chainNames();
    void waitForLoad();
    juce::AlertWindow* waitForDialog (int timeoutMs = 3000);
    // Waits for the dialog of this title, fills its named text fields and closes it with the
    // result; false when no such dialog opened.
    bool answerDialog (const juce::String& title, int result,
                       const std::map<juce::String, juce::String>& fields = {});

    void closeDialogs();
    juce::File sessionFile() const;
    // A real click on a mode button of the main window, until that mode is the one shown (in JAM,
    // until the Jam window shows).
    bool clickMode (MainComponent::AppMode mode);

    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<AudioEngine> engine;
    CorvaleLookAndFeel laf;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<MainComponent> mainComponent;
    juce::PluginDescription amp, delay, limiter, fx;
    juce::MemoryBlock delayLoud, delayQuiet;
};
