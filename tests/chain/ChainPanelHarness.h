#pragma once

#include "chain/PluginChainComponent.h"
#include "engine/rig/PluginChain.h"
#include "engine/PluginManager.h"
#include "engine/RigFixturePlugins.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

// The panel in a real window on the test display, over a live chain and a plug-in manager in a
// temporary profile, with real plug-ins known to it.
class ChainPanelTest : public TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the panel (again) over the chain, in a window as tall as the panel wants.
    void buildPanel (bool instrumentChain = false);
    PluginChainComponent& panel() { return *panelComponent; }
    PluginChain& chain() { return *pluginChain; }

    juce::String add (const juce::PluginDescription& description, const juce::MemoryBlock& state = {});
    juce::StringArray names();
    // Lays the window out again after the chain grew or shrank.
    void fitWindow();

    // The modal dialog now open (waits for it), or null.
    juce::AlertWindow* waitForDialog();
    juce::String dialogText();
    void answerDialog (int result);
    void closeDialogs();

    // Real input through the X server.
    static bool xdotool (const juce::StringArray& arguments);
    static bool clickAt (juce::Point<int> screen, int button = 1, bool ctrl = false);
    static bool dragFromTo (juce::Point<int> from, juce::Point<int> to);
    // The popup-menu windows open now.
    static juce::Array<juce::Component*> openMenus();

    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginChain> pluginChain;
    CorvaleLookAndFeel laf;
    std::unique_ptr<juce::DocumentWindow> window;
    PluginChainComponent* panelComponent = nullptr;

    juce::PluginDescription fx, delay, limiter, amp, piano, synth;
};
