// Renders the SIGNAL CHAIN panel in its states, with real LV2 plug-ins, into PNG sheets for review:
//   ChainPanelSheet <output folder>
#include "chain/PluginChainComponent.h"
#include "engine/PluginChain.h"
#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"

#include <cstdlib>
#include <iostream>

namespace
{
using LF = CorvaleLookAndFeel;

juce::PluginDescription lv2 (juce::AudioPluginFormatManager& formats, const juce::String& uri)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == "LV2")
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, uri);
            if (!found.isEmpty())
                return *found.getFirst();
        }
    std::cerr << "LV2 plug-in not found: " << uri << "\n";
    return {};
}

bool writeSheet (PluginChainComponent& panel, const juce::File& file)
{
    panel.setSize (520, panel.getPreferredHeight());
    juce::Image sheet (juce::Image::ARGB, panel.getWidth() + 24, panel.getHeight() + 24, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (LF::panel);
        g.drawImageAt (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f), 12, 12);
    }
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (sheet, stream))
    {
        std::cerr << "Cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ChainPanelSheet <output folder>\n";
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::cerr << created.getErrorMessage() << "\n";
        return 1;
    }
    // The plug-in manager keeps its lists in the profile: a profile of the sheet's own.
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    LF lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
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
        panel.sceneDiffersForSlot = [] (int slot, int scene) { return scene <= slot; };
        panel.getActiveScene = [] { return 1; };
        panel.refresh();
        if (!writeSheet (panel, folder.getChildFile ("chain-six.png")))
            result = 1;

        chain.unloadToPlaceholder (2, "Not installed");
        panel.refresh();
        if (!writeSheet (panel, folder.getChildFile ("chain-placeholder.png")))
            result = 1;

        chain.unloadToPlaceholder (2, "Disabled");
        panel.refresh();
        if (!writeSheet (panel, folder.getChildFile ("chain-disabled.png")))
            result = 1;

        panel.setDragInsertIndex (4);
        if (!writeSheet (panel, folder.getChildFile ("chain-dragging.png")))
            result = 1;
        panel.setDragInsertIndex (-1);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
