// Renders the SIGNAL CHAIN panel in its states, with real LV2 plug-ins, into PNG sheets for review:
//   ChainPanelSheet <output folder>
#include "chain/PluginChainComponent.h"
#include "engine/rig/PluginChain.h"
#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"
#include "ReviewSheet.h"

#include <cstdlib>
#include <iostream>

namespace
{
using ReviewSheet::lv2;

// Takes the preferred height anew for each sheet, so a sheet always has the height the panel asks
// for in its current state; the width stays at 520.
bool writeSheet (PluginChainComponent& panel, const juce::File& file)
{
    panel.setSize (520, panel.getPreferredHeight());
    return ReviewSheet::write (panel, file);
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    // A sheet that can't be written sets this to 1 and the later ones are still rendered, so one
    // run gives as many sheets as it can.
    int result = 0;
    {
        PluginManager manager;
        PluginChain chain;
        chain.prepare (48000.0, 128, 2);
        auto& formats = manager.getFormatManager();
        const juce::PluginDescription plugins[] = {
            lv2 (formats, "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX"),
            lv2 (formats, "http://drobilla.net/plugins/mda/Overdrive"),
            lv2 (formats, "http://drobilla.net/plugins/mda/Delay"),
            lv2 (formats, "http://lsp-plug.in/plugins/lv2/limiter_stereo"),
            lv2 (formats, "http://drobilla.net/plugins/mda/Leslie"),
            lv2 (formats, "http://drobilla.net/plugins/mda/Ambience"),
        };
        const char* icons[] = {"amp", "pedal", "delay", "dynamics", "modulation", "reverb"};

        // Built on the still empty chain for the first sheet. Declared after the manager and the
        // chain it is given, so it is destroyed before them.
        PluginChainComponent panel (chain, manager);
        if (!writeSheet (panel, folder.getChildFile ("chain-empty.png")))
            result = 1;

        for (auto& d : plugins)
            manager.getKnownPluginList().addType (d);
        for (int i = 0; i < 6; ++i)
        {
            if (const auto error = chain.addPlugin (plugins[i], formats, {}, false, -1); error.isNotEmpty())
                std::cerr << plugins[i].name << ": " << error << "\n";
            chain.setPluginIcon (i, icons[i]);
        }
        chain.setPluginDisplayName (0, "Lead amp");
        chain.setBypassed (4, true);
        panel.hasDistinctScenes = [] (int slot) { return slot < 3; };
        panel.isSceneShown = [] (int scene) { return scene < 3; };
        // With the rule above, slots 0 to 2 get a growing number of marks: slot 0 differs in scene
        // 0 only, slot 1 in scenes 0 and 1, slot 2 in scenes 0 to 2. The active scene, 1,
        // therefore differs for slots 1 and 2 but not for slot 0.
        panel.sceneDiffersForSlot = [] (int slot, int scene) { return scene <= slot; };
        panel.getActiveScene = [] { return 1; };
        panel.refresh();
        if (!writeSheet (panel, folder.getChildFile ("chain-six.png")))
            result = 1;

        chain.unloadToPlaceholder (2, "Not installed");
        panel.refresh();
        if (!writeSheet (panel, folder.getChildFile ("chain-placeholder.png")))
            result = 1;

        // Slot 2, the delay, is already a placeholder from the sheet before; this call only gives
        // it another reason to show.
        chain.unloadToPlaceholder (2, "Disabled");
        panel.refresh();
        if (!writeSheet (panel, folder.getChildFile ("chain-disabled.png")))
            result = 1;

        // No drag takes place: the index alone puts the panel into this state. 4 lies inside the
        // six slots rather than at either end.
        panel.setDragInsertIndex (4);
        if (!writeSheet (panel, folder.getChildFile ("chain-dragging.png")))
            result = 1;
        panel.setDragInsertIndex (-1);
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    // The plug-in manager keeps its lists in the profile: a profile of the sheet's own.
    return ReviewSheet::run (argc, argv, "ChainPanelSheet", renderSheets);
}
