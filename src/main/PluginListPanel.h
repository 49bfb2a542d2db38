#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PluginManager;

// The Plugin Manager: the catalogue of known plug-ins in the framework's list (with its OPTIONS
// menu), SCAN FOR PLUGINS (VST3 folders, then LV2), which version the menus offer for plug-ins
// installed in both formats, and the selected plug-in's SMOOTH SCENE CHANGES switch. Each file is
// scanned by the plug-in manager's scanner, so a plug-in that crashes or hangs is skipped and
// listed as deactivated while the scan goes on. Message thread only.
class PluginListPanel : public juce::Component, private juce::Timer
{
public:
    explicit PluginListPanel (PluginManager& manager);
    ~PluginListPanel() override;

    // Scans every hosted format in turn, one format after the other's dialogs closed. Ignored
    // while a scan sequence is under way.
    void startScan();
    bool isScanning() const;

    void refreshSmoothSceneChanges();
    // The plug-in of the table's selected row; empty for none or a row of a failed file.
    juce::PluginDescription selectedPlugin() const;

    juce::PluginListComponent& getListComponent() { return list; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void startNextQueuedScan();
    void nameFolderDialog (const juce::String& formatName);
    juce::PopupMenu withSafeReveal (juce::PopupMenu menu, int row) const;

    PluginManager& manager;
    juce::AudioPluginFormatManager& formats;
    // Made after the list, and destroyed after it: the list's table points to it.
    std::unique_ptr<juce::TableListBoxModel> rowMenuModel;
    juce::PluginListComponent list;
    juce::TextButton scanButton{"SCAN FOR PLUGINS"};
    juce::ComboBox bothFormatsBox;
    juce::StringArray scanQueue;
    juce::Label selectedTitle, selectedName;
    juce::TextButton smoothButton;
    juce::String lastSelectedId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListPanel)
};
