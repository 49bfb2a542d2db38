#pragma once

#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Jam Manager that the JAM window shows over its body. This is the part of it that the
// window relies on: the loaded-jam record, the automatic save into the jam library, loading a
// library entry into the looper, its status line and the scene pickers' shared routines. Its
// lists and editors arrive with the sessions sidebar. Message thread only.
class RiffEditorComponent : public juce::Component
{
public:
    using Jam = RiffManager::Jam;

    RiffEditorComponent (RiffManager& library, RiffRecorder& looper);
    ~RiffEditorComponent() override;

    std::function<void()> onChanged;
    std::function<void()> onLoaded;
    std::function<bool()> onBeforeLoad;
    std::function<void (Jam&)> onCaptureJamSetup;
    std::function<void (const Jam&)> onRestoreJamSetup;
    std::function<juce::StringArray()> getHostSceneNames;
    std::function<juce::StringArray (juce::String)> getPresetSceneNames;
    std::function<juce::StringArray()> getPresetNames;
    std::function<bool (juce::String)> onLoadPreset;
    std::function<juce::String()> getCurrentPresetName;
    std::function<void (int)> onDeleteJam;
    std::function<void (juce::String, juce::String)> onMoveJamToGroup;
    std::function<void (juce::String)> onNewJamGroup;

    int findLoadedJam() const;
    void noteJamRenamed (const juce::String& oldName, const juce::String& newName);
    // The window empties the record when it starts a new jam or deletes the loaded one.
    void forgetLoadedJam();

    bool autoSaveJam (const Jam& jam, bool audioChanged);
    void loadLibraryEntry (bool jams, int index);
    void editLibraryEntry (bool jams, int index);
    void refreshLibrary();
    void refreshJamGroupChoices();
    void refreshHostPresetChoices();
    void refreshHostSceneChoices();

    juce::String getStatusText() const { return status.getText(); }

    static int sceneFromBox (const juce::ComboBox& box);
    static void populateSceneBox (juce::ComboBox& box, const juce::StringArray& names, int selectedScene);
    static void applySceneLook (juce::ComboBox& box, int scene);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    bool isCapturing() const;
    void markLoaded (int index);
    void setStatus (const juce::String& text);

    RiffManager& library;
    RiffRecorder& looper;
    juce::String loadedStorageId, loadedName;
    juce::Label status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffEditorComponent)
};
