// The Welcome's steps and its audio check over a device type of the test's own: the channel
// choices it offers, what it switches on, the status it shows and the signal threshold.
#include "engine/PluginManager.h"
#include "engine/PluginScanner.h"
#include "help/WelcomeComponent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A device whose channels are named "Out n" / "In n" and that switches on what it is asked for,
// within the channels it has.
class TestDevice : public juce::AudioIODevice
{
public:
    TestDevice (const juce::String& name, int inputs, int outputs)
        : AudioIODevice (name, "Test"), inputCount (inputs), outputCount (outputs)
    {
    }
    juce::StringArray getOutputChannelNames() override { return names ("Out", outputCount); }
    juce::StringArray getInputChannelNames() override { return names ("In", inputCount); }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {256}; }
    int getDefaultBufferSize() override { return 256; }
    // Ignores the requested rate and buffer size, since the getters report a fixed 48000 Hz and
    // 256 samples. The empty string it returns is how a JUCE device reports success.
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        // Each mask is cut to the channels the device has. A request for output bits 2 and 3
        // (value 12) on a device with three outputs keeps bit 2 alone, so the active mask reads 4.
        activeInputs = ins.getBitRange (0, inputCount);
        activeOutputs = outs.getBitRange (0, outputCount);
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    // Follows the open state because start and stop do nothing here; no audio callback is run by
    // this device.
    bool isPlaying() override { return opened; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // Numbers from 1, so a count of 3 gives "Out 1", "Out 2", "Out 3", and a count of 0 gives an
    // empty list. The tests look for these names in the Welcome's channel choices.
    static juce::StringArray names (const juce::String& prefix, int count)
    {
        juce::StringArray result;
        for (int i = 1; i <= count; ++i)
            result.add (prefix + " " + juce::String (i));
        return result;
    }
    int inputCount, outputCount;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
};

// A driver with a fixed list of device names, each device having the same channel counts. An empty
// list stands for a driver that is installed but finds no hardware.
class TestDeviceType : public juce::AudioIODeviceType
{
public:
    TestDeviceType (const juce::String& name, juce::StringArray deviceNames, int inputs, int outputs)
        : AudioIODeviceType (name), devices (std::move (deviceNames)), inputCount (inputs),
          outputCount (outputs)
    {
    }
    // Nothing to scan: the names are fixed by the constructor.
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return devices; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        // A device this type does not list gives -1 as well, because indexOf returns that for an
        // absent name.
        return device != nullptr ? devices.indexOf (device->getName()) : -1;
    }
    // One name covers both directions, so a single TestDevice carries the inputs and the outputs
    // together.
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        // The output name decides and the input name is used when no output is named. An unlisted
        // name gives nullptr, so no device is made for it.
        const auto name = output.isNotEmpty() ? output : input;
        return devices.contains (name) ? new TestDevice (name, inputCount, outputCount) : nullptr;
    }

private:
    juce::StringArray devices;
    int inputCount, outputCount;
};

// Holds what a WelcomeComponent refers to: the device manager, the plug-in manager and the level
// its callback reports. A test calls openDevices first, then makeWelcome, and keeps the component
// as a local so that it is gone before TearDown resets the plug-in manager.
class WelcomeTest : public TempHomeTest
{
protected:
    // The plug-in list lives in the profile: made once the temporary home is in place.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        plugins = std::make_unique<PluginManager>();
    }

    void TearDown() override
    {
        // Reverse of SetUp: the manager goes while the temporary home is still in place.
        plugins.reset();
        TempHomeTest::TearDown();
    }

    // A device manager whose types are the test's; the first type's first device opens.
    void openDevices (int inputs, int outputs, bool secondTypeWithoutDevices = false)
    {
        // Added before initialise because JUCE creates the platform's own device types when its
        // list is still empty; with this one present, the machine's real hardware stays out of the
        // test.
        devices.addAudioDeviceType (
            std::make_unique<TestDeviceType> ("Test", juce::StringArray{"Box"}, inputs, outputs));
        if (secondTypeWithoutDevices)
            devices.addAudioDeviceType (
                std::make_unique<TestDeviceType> ("Empty", juce::StringArray{}, 0, 0));
        // An empty string means the device opened. The assertions stop this helper on failure,
        // which is possible because it returns void.
        ASSERT_EQ (devices.initialise (inputs, outputs, nullptr, false, "Box"), juce::String());
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    }

    // Builds the component on step 1 over the fixture's devices. The level callback captures the
    // fixture, so a test can change level while the component exists and see the new value at the
    // next read.
    std::unique_ptr<WelcomeComponent> makeWelcome()
    {
        auto welcome = std::make_unique<WelcomeComponent> (devices, *plugins,
                                                           [this]
                                                           {
                                                               // Counting the reads lets a test wait until the
                                                               // component has really polled the level, instead of
                                                               // sleeping for a guessed time.
                                                               ++levelReads;
                                                               return level;
                                                           });
        welcome->showStep (1);
        return welcome;
    }

    // Searches the direct children, not deeper ones, and returns the first that has the type and
    // satisfies the predicate. It returns a reference, so a missing child throws, which GoogleTest
    // reports as a failure of the running test.
    template <typename T> static T& child (juce::Component& parent, std::function<bool (T&)> matches)
    {
        for (auto* c : parent.getChildren())
            if (auto* found = dynamic_cast<T*> (c); found != nullptr && matches (*found))
                return *found;
        throw std::runtime_error ("no such child");
    }

    // Matches the exact text whether or not the button is visible, so a test can find a hidden
    // button and check its visibility.
    static juce::TextButton& button (juce::Component& parent, const juce::String& text)
    {
        return child<juce::TextButton> (parent,
                                        [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    }

    // The combo box whose first item reads as given.
    static juce::ComboBox& boxStartingWith (juce::Component& parent, const juce::String& firstItem)
    {
        // The first item tells the boxes apart, since they share one type. An empty box has an
        // empty first text and so does not match a real label.
        return child<juce::ComboBox> (parent,
                                      [&] (juce::ComboBox& b) { return b.getItemText (0) == firstItem; });
    }

    juce::AudioDeviceManager devices;
    std::unique_ptr<PluginManager> plugins;
    float level = 0.0f;
    int levelReads = 0;
};
} // namespace

// Steps run from 0 to 3: a request for -1 shows 0 and one for 7 shows 3. BACK is hidden on the
// first step, and SKIP SETUP is shown there alone.
TEST_F (WelcomeTest, StepsClampAndTheButtonsFollowTheStep)
{
    openDevices (1, 2);
    auto welcome = makeWelcome();
    int finished = 0;
    welcome->onFinish = [&] { ++finished; };

    const struct
    {
        int asked, shown;
        bool back, skip;
        const char* next;
    } steps[] = {{-1, 0, false, true, "CONTINUE"},
                 {1, 1, true, false, "CONTINUE"},
                 {2, 2, true, false, "CONTINUE"},
                 {7, 3, true, false, "START PLAYING"}};
    for (auto& s : steps)
    {
        welcome->showStep (s.asked);
        EXPECT_EQ (welcome->getStep(), s.shown) << s.asked;
        EXPECT_EQ (button (*welcome, "BACK").isVisible(), s.back) << s.asked;
        EXPECT_EQ (button (*welcome, "SKIP SETUP").isVisible(), s.skip) << s.asked;
        // Looking the button up by its expected text also checks the label, as a wrong label would
        // make the search throw.
        EXPECT_TRUE (button (*welcome, s.next).isVisible()) << s.asked;
    }
    // triggerClick posts the click as a message instead of running it at once, so the test pumps
    // until onFinish has counted it.
    button (*welcome, "START PLAYING").triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return finished == 1; }, 2000));
    EXPECT_EQ (welcome->getStep(), 3) << "the last CONTINUE finishes instead of moving on";
}

// Three outputs make two choices: channels 1 and 2 as a pair, and channel 3 alone. Item ids are
// the index plus one, as id 0 means "nothing selected" in a JUCE combo box.
TEST_F (WelcomeTest, OutputPairsAreOfferedAndTheChosenPairIsSwitchedOn)
{
    openDevices (2, 3);
    auto welcome = makeWelcome();
    auto& outputs = boxStartingWith (*welcome, "1 + 2: Out 1");
    ASSERT_EQ (outputs.getNumItems(), 2);
    EXPECT_EQ (outputs.getItemText (1), "3: Out 3");
    EXPECT_EQ (outputs.getItemId (1), 2);
    EXPECT_EQ (outputs.getSelectedId(), 1);

    // The synchronous notification runs the change handler before this call returns, so the device
    // can be checked on the next line.
    outputs.setSelectedId (2, juce::sendNotificationSync);
    // Channels 3 and 4 are asked for; the device has only channel 3, which alone plays.
    EXPECT_EQ (devices.getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 4);
    // Rebuilt from the device: the lowest active output (channel 3) selects the second pair.
    EXPECT_EQ (boxStartingWith (*welcome, "1 + 2: Out 1").getSelectedId(), 2);
}

// Starts from a working device, then switches channels off and finally closes it. With both
// directions off, the output message wins over the input one.
TEST_F (WelcomeTest, TheStatusNamesWhatKeepsTheGuitarFromBeingHeard)
{
    openDevices (1, 2);
    auto welcome = makeWelcome();
    EXPECT_EQ (welcome->getStatusText(), "Audio ready: Box (Test)");

    auto setup = devices.getAudioDeviceSetup();
    const struct
    {
        int inputs, outputs;
        const char* status;
    } cases[] = {
        {0, 3, "No input is switched on, so your guitar can't be heard. Choose an INPUT."},
        {1, 0,
         "Your interface is open but no output is switched on. Choose an OUTPUT, or open Audio Settings."},
        {0, 0,
         "Your interface is open but no output is switched on. Choose an OUTPUT, or open Audio Settings."},
    };
    for (auto& c : cases)
    {
        // The integers are bit masks: 3 sets bits 0 and 1, hence channels 1 and 2, while 0
        // switches the whole direction off.
        setup.inputChannels = c.inputs;
        setup.outputChannels = c.outputs;
        // With these flags left on, JUCE would replace the masks above with its default channels
        // and no direction would be off.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
        // Refreshes directly, so the status is current without waiting for a change message.
        welcome->refreshAudio();
        EXPECT_EQ (welcome->getStatusText(), c.status) << c.inputs << " " << c.outputs;
    }

    devices.closeAudioDevice();
    welcome->refreshAudio();
    EXPECT_TRUE (welcome->getStatusText().startsWith ("No audio device is open."))
        << welcome->getStatusText();
}

// The second driver has no devices but is still offered, and its text carries no mark.
TEST_F (WelcomeTest, OnlyTheRecommendedOfSeveralDriversIsMarked)
{
    openDevices (1, 2, true);
    auto welcome = makeWelcome();
    auto& drivers = boxStartingWith (*welcome, "Test  (recommended)");
    ASSERT_EQ (drivers.getNumItems(), 2);
    EXPECT_EQ (drivers.getItemText (1), "Empty");
}

// The limits are amplitudes: -48 dB is 10^(-2.4), about 0.00398, and -47.9 dB is about 0.00403.
// The first must not count and the second must, so the comparison is strict. Once seen, a signal
// stays seen when the level falls to 0.
TEST_F (WelcomeTest, ASignalCountsOnlyAboveMinus48DecibelsAndStaysCounted)
{
    openDevices (1, 2);
    auto welcome = makeWelcome();
    auto readsAfter = [&] (int more)
    {
        // The target is fixed before pumping, so the wait covers further reads: with 5 reads made
        // and 3 more asked for, it ends at 8.
        const auto target = levelReads + more;
        return tonvik::test::pumpUntil ([&] { return levelReads >= target; }, 3000);
    };

    level = std::pow (10.0f, -48.0f / 20.0f);
    ASSERT_TRUE (readsAfter (3));
    EXPECT_FALSE (welcome->hasSeenSignal()) << "exactly -48 dBFS is not a signal";

    level = std::pow (10.0f, -47.9f / 20.0f);
    ASSERT_TRUE (readsAfter (2));
    EXPECT_TRUE (welcome->hasSeenSignal());
    level = 0.0f;
    ASSERT_TRUE (readsAfter (2));
    EXPECT_TRUE (welcome->hasSeenSignal());
}

// A module skipped before this scan is not counted again; the one this scan skips reads in the
// singular, and the scan goes on to the system's LV2 plug-ins and saves the list.
TEST_F (WelcomeTest, TheScanCountsOnlyTheFilesItSkippedItself)
{
    openDevices (1, 2);
    // Must be in place before the scan starts, since the list hands each module to its custom
    // scanner. The list takes ownership of it.
    plugins->getKnownPluginList().setCustomScanner (
        std::make_unique<PluginScanner> (tonvik::test::helperExecutable ("tonvik_scan_helper"), 3000));
    const auto folder = home().getChildFile ("vst3");
    const auto bad = tonvik::test::fixturePluginFolder().getChildFile ("VST3-bad");
    for (auto name : {"TonvikBadCrashOnLoad", "TonvikBadHangOnLoad"})
        ASSERT_TRUE (bad.getChildFile (juce::String (name) + ".vst3")
                         .copyDirectoryTo (folder.getChildFile (juce::String (name) + ".vst3")));
    // Blacklisted by the path of the copy, because that is the path the scan will meet. Of the two
    // bad modules, this leaves the crashing one to be skipped by the scan itself, hence "1 file"
    // below.
    plugins->getKnownPluginList().addToBlacklist (
        folder.getChildFile ("TonvikBadHangOnLoad.vst3").getFullPathName());

    auto welcome = makeWelcome();
    welcome->showStep (2);
    welcome->startPluginScan (juce::FileSearchPath (folder.getFullPathName()));
    ASSERT_TRUE (welcome->isScanning());
    // The button is disabled while a scan runs, so a second scan can't be started from it.
    EXPECT_FALSE (button (*welcome, "SCAN FOR PLUGINS").isEnabled());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !welcome->isScanning(); }, 240000));

    EXPECT_TRUE (plugins->getKnownPluginList().getBlacklistedFiles().joinIntoString ("\n").contains (
        "TonvikBadCrashOnLoad"));
    // The label is found by part of its text, then compared in full, so a wrong count shows up as
    // a readable difference.
    const auto& detail = child<juce::Label> (*welcome, [] (juce::Label& l)
                                             { return l.getText().contains ("could not be read"); });
    EXPECT_EQ (detail.getText(), "1 file could not be read and was skipped. Plugin Manager lists them.");
    EXPECT_TRUE (PluginManager::getPluginListFile().existsAsFile());
    // The button now reads RESCAN. The scanned folder holds just the two bad modules, so the
    // plug-ins found came from the later LV2 pass.
    EXPECT_EQ (button (*welcome, "RESCAN").isEnabled(), true) << "LV2 plug-ins were found";
}
