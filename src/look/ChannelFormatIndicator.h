#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shows a signal as mono (one ring) or stereo (two overlapping rings): the host input alone,
// or a plug-in's input format, an arrow and its output format.
class ChannelFormatIndicator : public juce::Component
{
public:
    enum class Style
    {
        hostInput = 0,
        pluginInOut = 1
    };

    ~ChannelFormatIndicator() override = default;

    void setStyle (Style newStyle);
    void setHostInputStereo (bool stereo);
    // Negative counts read as 0.
    void setPluginChannels (int inputs, int outputs);

    Style getStyle() const { return style; }
    bool isHostInputStereo() const { return hostInputStereo; }
    int getPluginInputs() const { return pluginInputs; }
    int getPluginOutputs() const { return pluginOutputs; }

    static int preferredWidth (Style);

    static void drawMonoGlyph (juce::Graphics&, juce::Rectangle<float> area, juce::Colour);
    static void drawStereoGlyph (juce::Graphics&, juce::Rectangle<float> area, juce::Colour);
    static void drawFormatGlyph (juce::Graphics&, juce::Rectangle<float> area, bool stereo, juce::Colour);

    void paint (juce::Graphics&) override;

private:
    Style style = Style::hostInput;
    bool hostInputStereo = false;
    int pluginInputs = 0;
    int pluginOutputs = 0;
};
