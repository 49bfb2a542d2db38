// The peer of the start-up and idle benchmarks: a JUCE application built like Tonvik (the same
// JUCE build, flags and X11 code) that only shows a window of the main window's size filled with
// one colour, and otherwise waits.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class Fill : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff10161f)); }
};

class Window : public juce::DocumentWindow
{
public:
    Window()
        : juce::DocumentWindow ("Bare JUCE window", juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new Fill(), false);
        centreWithSize (1280, 800);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class BareApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "BareJuceWindow"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String&) override { window = std::make_unique<Window>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<Window> window;
};
} // namespace

START_JUCE_APPLICATION (BareApplication)
