#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <ostream>

// Readable failure messages for JUCE's text types.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo (const StringArray& texts, std::ostream* os)
{
    *os << "{ " << texts.joinIntoString (" | ").toStdString() << " }";
}
} // namespace juce

// Real plug-ins for the rig tests: the built fixtures and Debian's LV2 plug-ins.
namespace rigtest
{
// VST3 and LV2, with the fixtures' LV2 folder made known to the LV2 world.
juce::AudioPluginFormatManager& formats();

// The plug-in of that format at a file or URI; a failed look-up fails the calling test.
juce::PluginDescription find (const juce::String& format, const juce::String& identifier);

// format is "VST3" or "LV2"; a failed look-up fails the calling test.
juce::PluginDescription testFx (const juce::String& format = "VST3");
juce::PluginDescription testSynth (const juce::String& format = "VST3");
juce::PluginDescription systemLv2 (const juce::String& uri);

// Behaviours of the test effect, chosen by its state.
enum FxBehaviour
{
    plainGain = 0,
    reportsLatency = 1,
    writesNaN = 2,
    throwsOnRestore = 3,
    refusesLayouts = 4,
    slowPrepare = 5,
    drone = 6,
    crashesOnRestore = 7,
    crashesWhilePlaying = 8
};
// The behaviour parameter's last value: a behaviour's normalised value is behaviour / this.
constexpr float lastFxBehaviour = 8.0f;
// The plug-in's state as a host saves it, after setting the named parameters (normalised values).
juce::MemoryBlock stateWith (const juce::PluginDescription& description,
                             const std::map<juce::String, float>& parameters);
// A state of the test effect in the given format, as a host saves it.
juce::MemoryBlock fxState (float gain, FxBehaviour behaviour = plainGain,
                           const juce::String& format = "VST3");

constexpr const char* guitarixAmp = "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX";
constexpr const char* lspLimiter = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
constexpr const char* mdaDelay = "http://drobilla.net/plugins/mda/Delay";
constexpr const char* mdaPiano = "http://drobilla.net/plugins/mda/Piano";

// Fills every channel with a sine that continues from startSample.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, float amplitude, int64_t startSample,
               double sampleRate = 48000.0);
} // namespace rigtest
