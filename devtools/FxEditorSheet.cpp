// Renders the Tonvik FX editor in its states, with real LV2 plug-ins, into PNG sheets for review:
//   FxEditorSheet <output folder>
#include "engine/rig/RigLibraryPaths.h"
#include "engine/rig/RigLibraryWriter.h"
#include "fx/TonvikFxEditor.h"
#include "ReviewSheet.h"

#include <cstdlib>
#include <iostream>

namespace
{
using ReviewSheet::lv2;

// Runs the message loop for a fixed 150 ms, so that queued repaints, timers and asynchronous
// clicks are handled before the next step looks at the editor.
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
}

// Settles first, then takes the snapshot at scale 1.0, so one editor unit is one pixel in the PNG.
// Callers turn a false result into exit code 1 and carry on with the next sheet.
bool writeSheet (TonvikFxEditor& editor, const juce::File& file)
{
    settle();
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    return ReviewSheet::writePng (image, file);
}
} // namespace

int main (int argc, char* argv[])
{
    // The library and the logs live in a profile of the sheet's own.
    const auto folder = ReviewSheet::outputFolder (argc, argv, "FxEditorSheet");
    if (folder == juce::File())
        return 2;

    // Declared outside the block below, so processors, editors and plug-in formats are all
    // destroyed while JUCE is still running.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        TonvikFxProcessor fx;
        fx.setRateAndBufferSizeDetails (48000.0, 256);
        fx.prepareToPlay (48000.0, 256);
        auto editor = std::make_unique<TonvikFxEditor> (fx);
        if (!writeSheet (*editor, folder.getChildFile ("fx-no-library.png")))
            result = 1;

        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        RigLibraryPaths::activeProfileDirectory().createDirectory();
        RigPreset lead;
        lead.name = "Lead";
        lead.group = "Live";
        // The order fixes the slot numbers used further down: 0 is the amp, 1 the delay, 2 the
        // limiter.
        for (const auto* uri :
             {"http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX",
              "http://drobilla.net/plugins/mda/Delay", "http://lsp-plug.in/plugins/lv2/limiter_stereo"})
        {
            RigPreset::Slot slot;
            slot.description = lv2 (formats, uri);
            lead.slots.add (slot);
        }
        lead.slots.getReference (0).displayName = "Lead amp";
        // Copied after the slots and the display name are set, so both presets share them and
        // differ only in name and group.
        auto clean = lead;
        clean.name = "Clean";
        clean.group = {};
        for (const auto& preset : {lead, clean})
            if (const auto error = RigLibraryWriter::savePreset (preset); error.isNotEmpty())
                std::cerr << error << "\n";

        fx.loadLibraryPreset ("Lead");
        fx.setSceneName (0, "VS");
        fx.setSceneName (1, "CH");
        fx.setSlotBypassed (2, true);
        if (!writeSheet (*editor, folder.getChildFile ("fx-preset-loaded.png")))
            result = 1;

        editor->showSaveAsDialog();
        if (!writeSheet (*editor, folder.getChildFile ("fx-prompt.png")))
            result = 1;
        // triggerClick() only posts the click. The settle() after it lets the click be delivered
        // before the row is dragged.
        if (auto* prompt = editor->getPrompt())
            prompt->cancelButton.triggerClick();
        settle();

        // A row held 64 pixels below where it was picked up, over the last place.
        auto& row = editor->getRow (0);
        const juce::Point<float> start (200.0f, 21.0f);
        const auto at = start.translated (0.0f, 64.0f);
        // Both positions are relative to the row: pressed at (200, 21), now at (200, 85). The
        // final true marks the mouse as having moved since the press. No mouseUp follows, so the
        // sheet catches the drag still in progress.
        row.mouseDrag (juce::MouseEvent (
            juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row,
            juce::Time::getCurrentTime(), start, juce::Time::getCurrentTime(), 1, true));
        if (!writeSheet (*editor, folder.getChildFile ("fx-dragging.png")))
            result = 1;
        editor.reset();

        // A project saved by a newer Tonvik FX, kept unread, and + ADD PLUGIN refused over it.
        TonvikFxProcessor kept;
        kept.setRateAndBufferSizeDetails (48000.0, 256);
        kept.prepareToPlay (48000.0, 256);
        juce::MemoryBlock newer;
        // Wraps the XML in JUCE's binary state format, the form in which setStateInformation() is
        // handed a saved project.
        juce::AudioProcessor::copyXmlToBinary (
            *juce::parseXML ("<TONVIK_FX minReaderVersion=\"2\" version=\"2.0\"><PRESET/></TONVIK_FX>"),
            newer);
        kept.setStateInformation (newer.getData(), (int)newer.getSize());
        auto keptEditor = std::make_unique<TonvikFxEditor> (kept);
        // Called once the editor is open, so the refusal happens in front of an existing editor.
        kept.addPlugin (lv2 (formats, "http://drobilla.net/plugins/mda/Delay"), -1);
        if (!writeSheet (*keptEditor, folder.getChildFile ("fx-kept-refused.png")))
            result = 1;
        // The editor refers to the processor, so it is destroyed first.
        keptEditor.reset();
    }
    return result;
}
