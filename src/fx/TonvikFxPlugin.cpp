#include "fx/TonvikFxProcessor.h"

// The plug-in wrapper's factory: one processor per plug-in instance, owned by the wrapper.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvikFxProcessor();
}
