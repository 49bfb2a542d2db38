#pragma once

#include "HostWindowStandIn.h"
#include "fx/FxTestRig.h"
#include "support/Waits.h"
#include "fx/TonvikFxEditor.h"
#include "engine/rig/RigLibraryWriter.h"

// The FX editor over a prepared processor, in a real window on the test display, with a library of
// real presets of the test effect in a temporary profile.
// A menu's items as lines: "# heading", "--", "text=id" with " (off)" when disabled, and the items
// of a submenu as "submenu > text=id".
juce::StringArray describeMenu (const juce::PopupMenu& menu);

class FxEditorTest : public TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a preset of test effects with these gains into the library.
    static void savePreset (const juce::String& name, const juce::String& group,
                            std::initializer_list<float> gains);
    // A rig of n test effects named "Fx 1" .. "Fx n", loaded as if from a project.
    void loadSlots (int n);
    void openEditor();
    // Opens the editor and waits until its window has the X focus: its peer, or null if it never
    // got the focus.
    juce::ComponentPeer* openFocusedEditor();
    // Opens the editor inside the stand-in host's window, as a host embeds a plug-in's window: its
    // peer, or null if the stand-in's windows did not show.
    juce::ComponentPeer* openEditorInHostWindow();
    void closeEditor();

    TonvikFxEditor& editor() { return *editorComponent; }
    TonvikFxProcessor& fx() { return *processor; }
    juce::StringArray slotNames();
    // Hands the processor's pending change message to the editor now (a loaded machine may hold
    // it back past any wait, and the rows rebuilt then replace those a test holds), then lets
    // what it started run.
    void settle()
    {
        processor->changes.dispatchPendingMessages();
        tonvik::test::drainMessages();
    }
    // Waits for the posted answer of a prompt, then for the change it caused.
    bool waitForNoPrompt();
    bool waitForPrompt();

    // Real input through the X server.
    static bool click (juce::Component& target, juce::Point<int> local, int button = 1);
    static bool clickCentre (juce::Component& target, int button = 1);
    static bool drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to);

    std::unique_ptr<TonvikFxProcessor> processor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<HostWindowStandIn> hostStandIn;
    std::unique_ptr<TonvikFxEditor> embeddedEditor;
    TonvikFxEditor* editorComponent = nullptr;
};
