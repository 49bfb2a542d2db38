// The peer of the start-up and idle benchmarks: a JUCE application built like Tonvik (the same
// JUCE build, flags and X11 code) that only shows a window of the main window's size filled with
// one colour, and otherwise waits. Started with --audio it first opens the JACK server's system
// ports, as Tonvik's benchmark profile does, and plays silence through them: the least that any
// JUCE application that shows its window once its audio device runs costs at start-up and at rest.
#include <juce_audio_devices/juce_audio_devices.h>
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

    void initialise (const juce::String& commandLine) override
    {
        if (commandLine.contains ("--audio"))
        {
            const auto setup =
                juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                "audioInputDeviceName=\"system\"/>");
            const auto error = devices.initialise (2, 2, setup.get(), false);
            if (error.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
            {
                std::fprintf (stderr, "No audio device: %s\n", error.toRawUTF8());
                quit(); // no window: the bench counts a failed start
                return;
            }
            devices.addAudioCallback (&silence);
        }
        window = std::make_unique<Window>();
    }

    void shutdown() override
    {
        devices.removeAudioCallback (&silence);
        devices.closeAudioDevice();
        window.reset();
    }

private:
    juce::AudioDeviceManager devices;
    juce::AudioSourcePlayer silence; // without a source it plays silence
    std::unique_ptr<Window> window;
};
} // namespace

START_JUCE_APPLICATION (BareApplication)
