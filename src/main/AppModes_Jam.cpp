// The Jam page's callbacks that reach the Practice page, the metronome panel and the presets.
#include "main/AppModes.h"

#include "jam_window/RiffRecorderComponent.h"
#include "practice_window/PracticeComponent.h"

void AppModes::wireJamExchanges (RiffRecorderComponent& page)
{
    page.onSendMixToPractice =
        [this] (const juce::File& mix, const juce::String& jamName, const juce::String& presetName)
    {
        ensurePracticeComponent();
        return practiceComponent->addJamMix (mix, jamName, presetName).isNotEmpty();
    };
    // The metronome panel shows the shared tempo, which the Jam page has just changed; while the
    // jam plays or records the click is the jam's, so the panel's click switch rests.
    page.onJamTempoChanged = [this, &page]
    {
        host.syncMetronomePanel();
        if (host.setMetronomeClickControlEnabled)
            host.setMetronomeClickControlEnabled (!page.locksMetronomePlay());
        host.updateMetronomeButton();
    };
    page.getPresetSceneNames = [this] (const juce::String& presetName)
    {
        auto& presets = main.getPresetManager();
        for (int i = 0; i < presets.getNumPresets(); ++i)
            if (const auto* preset = presets.getPreset (i); preset != nullptr && preset->name == presetName)
                return preset->sceneNames;
        return juce::StringArray();
    };
}

void AppModes::refreshJamSceneChoices()
{
    if (jamPage != nullptr)
        jamPage->refreshHostSceneChoices();
}

void AppModes::refreshJamPresetChoices()
{
    if (jamPage != nullptr)
        jamPage->refreshHostPresetChoices();
}
