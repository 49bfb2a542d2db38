// The Audio Settings window on real devices: the running JACK server, and an ALSA device of the
// user's own ALSA configuration (a null PCM) where rates and buffer sizes can be chosen.
#include "MainJackHarness.h"
#include "support/Waits.h"
#include "help/AudioSetupAdvice.h"
#include "help/WelcomeComponent.h"
#include "main/AudioSettingsPanel.h"
#include "main/UtilityWindow.h"
#include "support/PointerInput.h"

using tonvik::test::JackTestClient;
using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

namespace
{
// Searches depth first for a label with exactly this text and returns the combo box that the label
// is attached to. Gives null if there is no such label, and also if the first one found belongs to
// something other than a combo box; the search does not go on past it.
juce::ComboBox* comboAfterLabel (juce::Component& parent, const juce::String& labelText)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child);
            label != nullptr && label->getText() == labelText)
            return dynamic_cast<juce::ComboBox*> (label->getAttachedComponent());
        if (auto* found = comboAfterLabel (*child, labelText))
            return found;
    }
    return nullptr;
}

// The ids in the order in which the box lists its items, so comparing arrays checks the order too.
juce::Array<int> itemIds (const juce::ComboBox& box)
{
    juce::Array<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.add (box.getItemId (i));
    return ids;
}

// The showing component of that id (the header's hidden UPDATE button shares the status line's).
juce::Component* childWithId (juce::Component& parent, const juce::String& id)
{
    // Depth first. A hidden component with the right id is passed over, but the search goes on
    // among its children and siblings. isShowing() also asks that the parents are visible.
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id && child->isShowing())
            return child;
        if (auto* found = childWithId (*child, id))
            return found;
    }
    return nullptr;
}

class MainAudioSettingsTest : public MainJackTest
{
protected:
    // Clicks the header's status line and waits for the window.
    AudioSettingsPanel* openByStatusLine()
    {
        juce::Component* status = nullptr;
        // The lookup is repeated on every pass and stores its result, so the pointer used below is
        // the one from the last, successful pass.
        if (!pumpUntil ([&] { return (status = childWithId (main(), "statusDeviceLink")) != nullptr; }, 5000))
        {
            ADD_FAILURE() << "no status line";
            return nullptr;
        }
        // The click is made at a screen position, so the status line must first be what lies under
        // the pointer there.
        EXPECT_TRUE (tonvik::test::waitUntilUnderPointer (*status));
        EXPECT_TRUE (tonvik::test::clickAt (status->getScreenBounds().getCentre()));
        UtilityWindow* window = nullptr;
        if (!pumpUntil ([&] { return (window = shownUtilityWindow ("Audio Settings")) != nullptr; }, 5000))
            return nullptr;
        // Null if the window holds some other content, which callers catch with their own
        // assertion.
        return dynamic_cast<AudioSettingsPanel*> (window->getContentComponent());
    }
};
} // namespace

TEST (AudioSetupAdvice, BufferSizesAreShortenedToTheStandardOnes)
{
    struct Case
    {
        juce::Array<int> available;
        int current;
        juce::Array<int> offered;
    };
    // Standard sizes run from 16 to 2048 in powers of two. 4096 and 441 are offered when they are
    // the current size, but a current size that the device does not list, such as 100 in the fifth
    // row, is not added. {100, 128, 200} comes back whole, 200 included, and an unsorted list
    // comes back ascending.
    const Case cases[] = {
        {{14, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096}, 128, {16, 32, 64, 128, 256, 512, 1024, 2048}},
        {{14, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096},
         4096,
         {16, 32, 64, 128, 256, 512, 1024, 2048, 4096}},
        {{64, 128, 256, 441}, 441, {64, 128, 256, 441}},
        {{64, 128, 256}, 100, {64, 128, 256}},
        {{100, 128, 200}, 100, {100, 128, 200}},
        {{2048, 1024, 512, 64}, 512, {64, 512, 1024, 2048}},
        {{}, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Onboarding::bufferSizeChoices (c.available, c.current), c.offered)
            << juce::String (c.available.size()) << " sizes, current " << c.current;
}

TEST (AudioSetupAdvice, DriverAdviceSpeaksOfTheLinuxDriversAndKeepsTheOtherRules)
{
    using Types = juce::Array<Onboarding::DeviceTypeInfo>;
    auto list = [] (std::initializer_list<Onboarding::DeviceTypeInfo> entries)
    {
        Types types;
        for (const auto& entry : entries)
            types.add (entry);
        return types;
    };
    // The number is how many devices a driver type lists. JACK with 0 devices stands for a server
    // that is not running, which is what changes the advice for both JACK and ALSA.
    const auto jackRunning = list ({{"ALSA", 2}, {"JACK", 3}});
    const auto jackStopped = list ({{"ALSA", 2}, {"JACK", 0}});
    struct Case
    {
        const char* type;
        const char* device;
        Types types;
        const char* advice;
    };
    // The chosen type is not enough: the same ALSA device gets a hint towards JACK while JACK
    // lists devices, and the general advice otherwise. Windows Audio gets its ASIO hint with an
    // ASIO type that lists no device.
    const Case cases[] = {
        {"JACK", "system", jackRunning,
         "The JACK server sets the sample rate and buffer size; change them in your JACK setup."},
        {"JACK", "", jackStopped, "The JACK server is not running. Start it, or choose ALSA."},
        {"ALSA", "hw:0", jackRunning,
         "JACK is running: choose JACK to share your interface with other audio programs."},
        {"ALSA", "hw:0", jackStopped,
         "Choose your interface for both output and input. A smaller buffer lowers latency."},
        {"CoreAudio", "x", list ({{"CoreAudio", 2}}),
         "Choose your interface for both output and input. A smaller buffer lowers latency."},
        {"ASIO", "ASIO4ALL v2", list ({{"ASIO", 1}}),
         "Generic ASIO driver. Use your interface's own ASIO driver if it has one."},
        {"Windows Audio", "x", list ({{"Windows Audio", 1}, {"ASIO", 0}}),
         "For the lowest latency, install your interface's ASIO driver."},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Onboarding::driverAdvice (c.type, c.device, c.types), juce::String (c.advice)) << c.type;
}

TEST_F (MainAudioSettingsTest, TheStatusLineOpensTheWindowAndTheInputChoiceReachesTheEngine)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    // No device yet: the status line says so, and a click on it opens the window.
    buildMain();
    auto* panel = openByStatusLine();
    ASSERT_NE (panel, nullptr);
    // The server's client starts after the panel is open, so the hint has to change in a window
    // that is already showing.
    client = std::make_unique<JackTestClient>();
    ASSERT_TRUE (client->startEngine (*engine));
    ASSERT_TRUE (pumpUntil ([&] { return panel->getHint().startsWith ("The JACK server sets"); }, 5000))
        << panel->getHint();
    EXPECT_EQ (panel->getHint(),
               "The JACK server sets the sample rate and buffer size; change them in your JACK setup.");
    EXPECT_GT (panel->getHeight(), 100);
    auto* midiOut = comboAfterLabel (panel->getSelector(), "MIDI Output:");
    ASSERT_NE (midiOut, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return midiOut->getText() == "No MIDI output"; }, 3000))
        << midiOut->getText();
    // The selector must end within the panel, or its lowest controls would be cut off.
    EXPECT_LE (panel->getSelector().getBottom(), panel->getHeight());

    // The server's own capture ports: two inputs, so the stereo pair is offered too; channel 2
    // alone is what the engine then records.
    auto& devices = engine->getDeviceManager();
    // A copy of the current setup: changing it does nothing until setAudioDeviceSetup() applies
    // it. That call returns an error text, so an empty string means success.
    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = "system";
    setup.outputDeviceName = "system";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    auto& inputs = panel->getInputChannelBox();
    // Two single channels with their 1-based numbers as ids, and the stereo pair under id 100.
    ASSERT_TRUE (pumpUntil ([&] { return inputs.getNumItems() == 3; }, 5000)) << inputs.getNumItems();
    EXPECT_EQ (itemIds (inputs), juce::Array<int> ({1, 2, 100}));
    EXPECT_EQ (inputs.getItemText (2), "1 + 2 (stereo)");
    // The combo box reports its change asynchronously, so the effect is waited for below and not
    // checked at once.
    inputs.setSelectedId (2);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // Fetched anew on each pass, because a changed channel choice can close the device and
            // open another. The wait ends when the device has the chosen channel active and the
            // engine runs again with one input.
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr &&
                   device->getActiveInputChannels() == Onboarding::inputChannelsForChoice (2) &&
                   engine->isDeviceRunning() && engine->getActiveInputChannelCount() == 1;
        },
        5000));
    EXPECT_EQ (inputs.getSelectedId(), 2);
    // A guitar on that input is what the engine hears.
    ASSERT_TRUE (pumpUntil ([&] { return client->connectWith ("Tonvik") > 0; }, 5000));
    // Level 0 is the engine's first active input. With channel 2 chosen alone, that is the
    // device's second channel.
    ASSERT_TRUE (pumpUntil ([&] { return engine->getInputLevel (0) > 0.1f; }, 5000))
        << engine->getInputLevel (0);

    // Closing hides; the status line shows the same window again.
    auto* window = shownUtilityWindow ("Audio Settings");
    window->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([&] { return shownUtilityWindow ("Audio Settings") == nullptr; }, 3000));
    EXPECT_EQ (openByStatusLine(), panel);
}

// A device open without any output: the header's NO AUDIO OUTPUT gives the Welcome's own advice.
TEST_F (MainAudioSettingsTest, ADeviceWithoutOutputGetsTheSameAdviceInTheHeaderAsInTheWelcome)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    client = std::make_unique<JackTestClient>();
    ASSERT_TRUE (client->startEngine (*engine));
    auto& devices = engine->getDeviceManager();
    auto setup = devices.getAudioDeviceSetup();
    // Without this the device manager would ignore the emptied channel set and open its default
    // outputs.
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_TRUE (pumpUntil (
        [&] { return engine->isDeviceRunning() && engine->getActiveOutputChannelCount() == 0; }, 5000));
    // Built after the device has opened without outputs, so the header meets that state from the
    // start.
    buildMain();

    main().openWelcome();
    UtilityWindow* shown = nullptr;
    ASSERT_TRUE (
        pumpUntil ([&] { return (shown = shownUtilityWindow ("Welcome to Tonvik")) != nullptr; }, 5000));
    auto* welcome = dynamic_cast<WelcomeComponent*> (shown->getContentComponent());
    ASSERT_NE (welcome, nullptr);
    welcome->showStep (1);
    // The welcome's text is the reference for the tooltip below, so it must have been filled in
    // first. Comparing the two, and not a fixed sentence, leaves the wording free to change in
    // both places together.
    ASSERT_TRUE (pumpUntil ([&] { return welcome->getStatusText().isNotEmpty(); }, 3000));

    auto& status = main().getStatusButton();
    ASSERT_TRUE (
        pumpUntil ([&] { return status.isShowing() && status.getButtonText() == "NO AUDIO OUTPUT"; }, 5000))
        << status.getButtonText();
    EXPECT_EQ (status.getTooltip(), welcome->getStatusText() + " Click to open audio settings.");
}

// The null PCM is written to .asoundrc before anything lists the ALSA devices. Its hint block
// makes it appear in that list, and its description is the name used in the setup below.
TEST_F (MainAudioSettingsTest, ChoosingSampleRateAndBufferSizeRestartsTheEngineAtThem)
{
    TONVIK_REQUIRE_DISPLAY();
    // The user's ALSA configuration names a device without hardware behind it.
    home()
        .getChildFile (".asoundrc")
        .replaceWithText (
            "pcm.tonviknull {\n type null\n hint {\n  show on\n  description \"Tonvik Null\"\n }\n}\n");
    buildMain();
    auto* panel = openByStatusLine();
    ASSERT_NE (panel, nullptr);
    auto& devices = engine->getDeviceManager();
    engine->initialise();
    // The type is switched before the setup is read, because device names belong to a driver type.
    devices.setCurrentAudioDeviceType ("ALSA", true);
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "Tonvik Null";
    setup.inputDeviceName = "Tonvik Null";
    // Starting at 48000 and 256 makes the later choices of 44100 and 1024 real changes that the
    // device must follow.
    setup.sampleRate = 48000;
    setup.bufferSize = 256;
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_TRUE (pumpUntil ([&] { return engine->isDeviceRunning(); }, tonvik::test::deviceStartWaitMs));
    pumpMessages (100);

    // This device lists well over a hundred inputs: the stereo choice is still the only id 100.
    auto& inputs = panel->getInputChannelBox();
    ASSERT_TRUE (pumpUntil ([&] { return inputs.getNumItems() > 2; }, 5000));
    // indexOf() finds the first match, so a match at the last index proves that id 100 occurs
    // once. If channel 100 used its own number as id, the match would be at index 99, ahead of the
    // stereo entry.
    EXPECT_EQ (itemIds (inputs).indexOf (100), inputs.getNumItems() - 1);
    EXPECT_EQ (inputs.getItemText (inputs.getNumItems() - 1), "1 + 2 (stereo)");
    EXPECT_EQ (inputs.getSelectedId(), 1);

    auto* rates = comboAfterLabel (panel->getSelector(), "Sample rate:");
    auto* sizes = comboAfterLabel (panel->getSelector(), "Audio buffer size:");
    ASSERT_NE (rates, nullptr);
    ASSERT_NE (sizes, nullptr);
    // With 0 as the current size, no size is let through for being in use. 16 and 32 go along as
    // standard companions, because a list poor in standard sizes, like {100, 128, 200}, comes back
    // uncut and would prove nothing.
    for (auto size : itemIds (*sizes))
        EXPECT_TRUE (Onboarding::bufferSizeChoices ({size, 16, 32}, 0).contains (size))
            << size << " is no standard size";

    // The item ids are the rates and sizes themselves, so the wanted value serves as the id.
    rates->setSelectedId (44100);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr && device->getCurrentSampleRate() == 44100.0 &&
                   engine->isDeviceRunning();
        },
        5000));
    // Looked up again because the panel may rebuild its controls after the device has changed, and
    // the earlier pointer could then be stale.
    sizes = comboAfterLabel (panel->getSelector(), "Audio buffer size:");
    ASSERT_NE (sizes, nullptr);
    ASSERT_TRUE (itemIds (*sizes).contains (1024));
    sizes->setSelectedId (1024);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr && device->getCurrentBufferSizeSamples() == 1024 &&
                   engine->isDeviceRunning();
        },
        5000));

    // The engine keeps the choice for the next start.
    engine->saveAudioSettings();
    // Read back from the file and not from the engine, so this checks what a next start would
    // find. parseXML() gives null if the file is missing or unreadable.
    const auto saved = juce::parseXML (AudioEngine::getAudioSettingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getDoubleAttribute ("audioDeviceRate"), 44100.0);
    EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize"), 1024);
}
