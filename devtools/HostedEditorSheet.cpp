// Renders the FX's hosted editor windows, as they open for real LV2 plug-ins, into PNG sheets for
// review: a plug-in without an editor of its own gets the generic one, and a window opened a
// second time comes back as it was.
//   HostedEditorSheet <output folder>
#include "ReviewSheet.h"
#include "fx/HostedEditorWindows.h"

#include <iostream>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> lv2Instance (juce::AudioPluginFormatManager& formats,
                                                        const juce::String& uri)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == "LV2")
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, uri);
            juce::String error;
            if (!found.isEmpty())
                if (auto instance = formats.createPluginInstance (*found.getFirst(), 48000.0, 128, error))
                    return instance;
            std::cerr << uri << ": " << error << "\n";
        }
    std::cerr << "LV2 plug-in not found: " << uri << "\n";
    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    const auto folder = ReviewSheet::outputFolder (argc, argv, "HostedEditorSheet");
    if (folder == juce::File())
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::LV2PluginFormat());
        auto delay = lv2Instance (formats, "http://drobilla.net/plugins/mda/Delay");
        auto overdrive = lv2Instance (formats, "http://drobilla.net/plugins/mda/Overdrive");
        if (delay == nullptr || overdrive == nullptr)
            return 1;
        delay->prepareToPlay (48000.0, 128);
        overdrive->prepareToPlay (48000.0, 128);

        HostedEditorWindows windows;
        const auto render = [&] (juce::AudioProcessor& plugin, const juce::String& title, const char* name)
        {
            if (const auto error = windows.show (plugin, title, nullptr); error.isNotEmpty())
            {
                std::cerr << title << ": " << error << "\n";
                result = 1;
                return;
            }
            auto* window = windows.windowFor (&plugin);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            if (!ReviewSheet::write (*window, folder.getChildFile (juce::String (name) + ".png")))
                result = 1;
        };
        render (*delay, "MDA Delay", "hosted-delay");
        render (*overdrive, "Crunch", "hosted-overdrive");
        // Closed and asked for again: the same window returns.
        windows.windowFor (delay.get())->closeButtonPressed();
        render (*delay, "MDA Delay", "hosted-delay-again");
        windows.closeAll();
    }
    return result;
}
