/*
 * Builds, drives and tears down a main component in a real window for the tests that derive from
 * it. SetUp makes the plug-in manager and the engine but no window, so a test first writes its
 * presets or practice song and then calls buildMain, which passes both on to the component. From
 * there input goes in as clicks and as answers to alert windows found on the desktop, with the
 * message loop pumped until the result shows. Helpers that go through main() dereference the
 * component, so they need buildMain first.
 */
#include "MainHarness.h"

#include "look/ThemedDialogs.h"
#include "main/AppModes.h"
#include "main/JamWindow.h"
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"

void MainComponentTest::SetUp()
{
    TempHomeTest::SetUp();
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    amp = rigtest::systemLv2 (rigtest::guitarixAmp);
    delay = rigtest::systemLv2 (rigtest::mdaDelay);
    limiter = rigtest::systemLv2 (rigtest::lspLimiter);
    fx = rigtest::testFx();
    // Only Output differs, 0.5 against 0.1, while FX Mix is 0 in both, so the two states tell
    // scene A from scene B by level alone.
    delayLoud = stateWith (delay, {{"Output", 0.5f}, {"FX Mix", 0.0f}});
    delayQuiet = stateWith (delay, {{"Output", 0.1f}, {"FX Mix", 0.0f}});
    manager = std::make_unique<PluginManager>();
    engine = std::make_unique<AudioEngine>();
}

void MainComponentTest::TearDown()
{
    // Alert windows stand on the desktop apart from the main window, so they are dismissed, and
    // the loop pumped for their callbacks, while the component they may refer to still exists.
    closeDialogs();
    closeMain();
    engine.reset();
    manager.reset();
    // JUCE keeps a plain pointer to the default look and feel; it is cleared before the laf member
    // dies with the fixture.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    TempHomeTest::TearDown();
}

MainComponent::ShellHooks MainComponentTest::profileFlagHooks()
{
    MainComponent::ShellHooks shellHooks;
    // Resolved at each call, not once here, so the flags follow whichever profile directory is
    // current when a hook runs.
    auto file = [] { return UserProfileManager::currentDirectory().getChildFile ("test_ui_flags.xml"); };
    shellHooks.loadFlag = [file] (const char* key, bool fallback)
    {
        const auto xml = juce::parseXML (file());
        return xml != nullptr ? xml->getBoolAttribute (key, fallback) : fallback;
    };
    shellHooks.saveFlag = [file] (const char* key, bool value)
    {
        // The file is read again before each write, so setting one flag keeps the others already
        // stored there.
        auto xml = juce::parseXML (file());
        if (xml == nullptr)
            xml = std::make_unique<juce::XmlElement> ("FLAGS");
        xml->setAttribute (key, value);
        xml->writeTo (file());
    };
    return shellHooks;
}

void MainComponentTest::buildMain (MainComponent::ShellHooks hooks)
{
    closeMain();
    mainComponent = std::make_unique<MainComponent> (*engine, *manager, false, std::move (hooks));
    window = std::make_unique<juce::DocumentWindow> ("Tonvik test", CorvaleLookAndFeel::background, 0, false);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (mainComponent.get(), true);
    window->setTopLeftPosition (40, 40);
    tonvik::test::showOnDesktop (*window);
    tonvik::test::pumpMessages (50);
}

void MainComponentTest::closeMain()
{
    // The window lets go of its content before either is destroyed. Nothing is built yet at the
    // first buildMain, hence the null check.
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    mainComponent.reset();
}

RigPreset::Slot MainComponentTest::slotOf (const juce::PluginDescription& description,
                                           const juce::MemoryBlock& state)
{
    RigPreset::Slot slot;
    slot.description = description;
    slot.state = state;
    slot.scenesEnabled = true;
    return slot;
}

juce::MemoryBlock MainComponentTest::stateWith (const juce::PluginDescription& description,
                                                const std::map<juce::String, float>& parameters)
{
    return rigtest::stateWith (description, parameters);
}

void MainComponentTest::savePresets (const juce::Array<RigPreset>& presets)
{
    PresetManager store (juce::File{});
    for (const auto& preset : presets)
        ASSERT_GE (store.savePreset (preset), 0) << preset.name;
}

bool MainComponentTest::saveBackingSong()
{
    const auto audio = home().getChildFile ("backing.wav");
    // 44100 * 4 frames at 44100 Hz last four seconds; a step of 0.05 radians per frame gives about
    // 351 Hz at a peak of 0.2.
    if (!tonvik::test::writeWav (audio, 44100.0, 2, 44100 * 4,
                                 [] (int, int i) { return 0.2f * std::sin ((float)i * 0.05f); }))
        return false;
    PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    PracticeSong song;
    song.title = "Backing";
    song.audio = audio.getFullPathName();
    library.songs.push_back (song);
    return library.save();
}

int MainComponentTest::backingSongRow (const PracticeComponent& practice)
{
    const auto& songs = practice.library.songs;
    for (size_t i = 0; i < songs.size(); ++i)
        if (songs[i].title == "Backing")
            return (int)i;
    return -1;
}

RigPreset MainComponentTest::threePluginRig (const juce::String& name) const
{
    RigPreset rig;
    rig.name = name;
    rig.slots.add (slotOf (amp, stateWith (amp, {})));
    auto delaySlot = slotOf (delay, delayLoud);
    delaySlot.sceneStates = {delayLoud, delayQuiet, {}, {}};
    rig.slots.add (delaySlot);
    rig.slots.add (slotOf (limiter, stateWith (limiter, {})));
    rig.sceneNames = {"A", "B", "", ""};
    // slotOf does not fill the scene states. The amp and the limiter get their own state for A and
    // B here; the delay's first entry is filled already, so its loud and quiet states stay.
    for (auto& slot : rig.slots)
        if (slot.sceneStates[0].isEmpty())
            slot.sceneStates = {slot.state, slot.state, {}, {}};
    return rig;
}

int MainComponentTest::indexOf (const juce::String& name)
{
    auto& store = main().getPresetManager();
    for (int i = 0; i < store.getNumPresets(); ++i)
        if (store.getPresetName (i) == name)
            return i;
    ADD_FAILURE() << "No preset " << name;
    return -1;
}

juce::StringArray MainComponentTest::chainNames()
{
    juce::StringArray names;
    auto& chain = engine->getPluginChain();
    // A missing plug-in reads as its name with the reason in brackets, so comparing the list also
    // checks that the chain loaded.
    for (int i = 0; i < chain.getNumPlugins(); ++i)
        names.add (chain.getPluginName (i) +
                   (chain.isMissing (i) ? " [" + chain.getMissingReason (i) + "]" : ""));
    return names;
}

void MainComponentTest::waitForLoad()
{
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return !main().isBackgroundLoading(); }, 10000));
}

juce::AlertWindow* MainComponentTest::waitForDialog (int timeoutMs)
{
    juce::AlertWindow* found = nullptr;
    tonvik::test::pumpUntil (
        [&found]
        {
            // The loop does not stop at a match, so of several alerts the one with the lowest
            // desktop index is returned, whatever its title and whether modal or not.
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                if (auto* alert =
                        dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                    found = alert;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

bool MainComponentTest::clickMode (MainComponent::AppMode mode)
{
    auto& button = main().getModeButton (mode);
    // The Jam window beside takes the focus as it opens; a click reaches the main window anyway.
    if (!tonvik::test::waitUntilSettled (*window))
        return false;
    // A click that does not bring the mode within two seconds is repeated, up to four in all; a
    // mode already shown needs none.
    for (int attempt = 0; attempt < 4 && main().getAppMode() != mode; ++attempt)
        if (tonvik::test::clickAt (button.getScreenBounds().getCentre()))
            tonvik::test::pumpUntil ([&] { return main().getAppMode() == mode; }, 2000);
    if (main().getAppMode() != mode)
        return false;
    auto* jamWindow = main().getModes().getJamWindow();
    return mode != MainComponent::AppMode::Jam ||
           tonvik::test::pumpUntil ([&] { return jamWindow != nullptr && jamWindow->isShowing(); }, 5000);
}

bool MainComponentTest::answerDialog (const juce::String& title, int result,
                                      const std::map<juce::String, juce::String>& fields)
{
    juce::AlertWindow* found = nullptr;
    tonvik::test::pumpUntil (
        [&]
        {
            // By default isCurrentlyModal holds only for the foremost modal component, so an alert
            // that lies under another, or was answered but not yet deleted, is passed over.
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                if (auto* alert =
                        dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
                    alert != nullptr && alert->getName() == title && alert->isCurrentlyModal())
                    found = alert;
            return found != nullptr;
        },
        3000);
    if (found == nullptr)
        return false;
    for (const auto& [name, text] : fields)
    {
        auto* editor = found->getTextEditor (name);
        if (editor == nullptr)
            return false;
        editor->setText (text);
    }
    // The modal callback arrives later as a message, so the loop is pumped for 30 ms before the
    // caller checks what the answer did.
    found->exitModalState (result);
    tonvik::test::pumpMessages (30);
    return true;
}

void MainComponentTest::closeDialogs()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            alert->exitModalState (0);
    tonvik::test::pumpMessages (50);
}

juce::File MainComponentTest::sessionFile() const
{
    return PresetManager::getLastSessionFile();
}
