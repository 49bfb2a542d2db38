#pragma once

#include "controls/MidiManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginChain;
namespace juce
{
class AudioPluginInstance;
}

// The MIDI DEVICES page: each known MIDI input with its Host and Plugins switches and its guided
// setup, and each plug-in slot of the guitar and keys chains with its Receive MIDI switch. Rows
// are rebuilt at every refresh, so they always show the manager and the chains as they are now.
class MidiSettingsComponent : public juce::Component
{
public:
    struct DeviceRow : public juce::Component
    {
        juce::String id, name;
        juce::Label label;
        juce::TextButton host{"Host"}, plugins{"Plugins"}, setUp{"Set up..."};
        void resized() override;
    };

    struct RouteRow : public juce::Component
    {
        PluginChain* chain = nullptr;
        int slot = -1;
        // The plug-in the row was made for, compared only: its instance (none for a placeholder)
        // and the name the row shows.
        const juce::AudioPluginInstance* plugin = nullptr;
        juce::String pluginName;
        // False when the chain changed under the row and its slot now holds another plug-in.
        bool showsItsSlot() const;
        juce::Label label;
        juce::TextButton receive{"Receive MIDI"};
        void resized() override;
    };

    MidiSettingsComponent (MidiManager& midi, PluginChain& guitarChain, PluginChain* keysChain);
    ~MidiSettingsComponent() override;

    std::function<void()> onRoutingChanged;
    std::function<void()> onOpenControls;
    std::function<void (const juce::String& id, const juce::String& name)> onSetUpDevice;
    // The "show extra ports" preference; a value kept by the page while these are not set.
    std::function<bool()> loadShowExtraPorts;
    std::function<void (bool)> saveShowExtraPorts;

    void refresh();

    // For tests and the review sheets.
    const juce::OwnedArray<DeviceRow>& deviceRows() const { return devices; }
    const juce::OwnedArray<RouteRow>& guitarRows() const { return guitarRoutes; }
    const juce::OwnedArray<RouteRow>& keysRows() const { return keysRoutes; }
    juce::TextButton& extraPortsButton() { return extraPorts; }
    juce::String deviceEmptyText() const { return deviceEmpty.getText(); }
    juce::String statusText() const { return status.getText(); }
    bool instrumentHeadingShown() const { return instrumentHeading.isVisible(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool showsExtraPorts() const;
    // Rebuilds the rows on the next message-loop turn, unless the page is gone by then: a row's own
    // click cannot rebuild the rows at once, as that would delete the row while it runs.
    void refreshLater();
    void layoutList();
    RouteRow* addRouteRow (PluginChain& chain, int slot, juce::OwnedArray<RouteRow>& into);

    MidiManager& midi;
    PluginChain& guitar;
    PluginChain* keys;
    bool extraPortsFallback = false;
    int hiddenPorts = 0;

    juce::Label title, description;
    juce::TextButton refreshDevices, openControls, extraPorts;
    juce::Viewport viewport;
    juce::Component list;
    juce::Label inputHeading, enableHeading, guitarHeading, instrumentHeading, deviceEmpty, guitarEmpty,
        status;
    juce::OwnedArray<DeviceRow> devices;
    juce::OwnedArray<RouteRow> guitarRoutes, keysRoutes;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiSettingsComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};
