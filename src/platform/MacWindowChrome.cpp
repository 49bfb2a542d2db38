/*
 * Both bodies are empty, so a call leaves the component untouched.
 */
#include "platform/MacWindowChrome.h"

namespace MacWindowChrome
{
void useDarkTitleBar (juce::Component&, juce::Colour) {}

void useMenuWindowLevel (juce::Component&) {}
} // namespace MacWindowChrome
