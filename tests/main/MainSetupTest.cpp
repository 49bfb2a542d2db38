// A new user's way to a sounding rig, by clicks only, on the running JACK server: the Plugin
// Manager scans the VST3 folder (with a plug-in that crashes and one that hangs as they load) and
// then the system's LV2 plug-ins, and the add menu then offers what was found.
#include "MainJackHarness.h"
#include "chain/PluginStarMenuItem.h"
#include "engine/PluginScanner.h"
#include "help/WelcomeComponent.h"
#include "main/PluginListPanel.h"
#include "main/UtilityWindow.h"
#include "support/PointerInput.h"

using tonvik::test::clickAt;
using tonvik::test::hoverUntil;
using tonvik::test::JackTestClient;
using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

namespace
{
template <typename T> T* findOnDesktop (std::function<bool (T&)> matches)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = dynamic_cast<T*> (desktop.getComponent (i)); found != nullptr && matches (*found))
            return found;
    return nullptr;
}

juce::AlertWindow* modalAlert (const juce::String& title)
{
    return findOnDesktop<juce::AlertWindow> (
        [&] (juce::AlertWindow& alert) { return alert.getName() == title && alert.isCurrentlyModal(); });
}

bool click (juce::Component& component)
{
    return tonvik::test::waitUntilUnderPointer (component) &&
           clickAt (component.getScreenBounds().getCentre());
}

// Waits for the modal dialog of that title and clicks its button.
bool answerByClick (const juce::String& title, const juce::String& buttonText)
{
    juce::AlertWindow* alert = nullptr;
    if (!pumpUntil ([&] { return (alert = modalAlert (title)) != nullptr; }, 10000))
        return false;
    auto* button = buttonWithText (*alert, buttonText);
    if (button == nullptr)
        return false;
    // A click not taken leaves the dialog open, and only then is the button clicked again.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (!click (*button) || pumpUntil ([&] { return modalAlert (title) == nullptr; }, 5000))
            break;
    return modalAlert (title) == nullptr;
}

// The first showing component of type T in the open menus that the test accepts.
template <typename T, typename Test> T* inOpenMenus (Test&& accepts)
{
    for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
        if (menu != nullptr)
            if (auto* found = findChildWhere<T> (*menu, [&] (T& c) { return c.isShowing() && accepts (c); }))
                return found;
    return nullptr;
}

using tonvik::test::menuRow;

PluginStarMenuItem* pluginRow (const juce::PluginDescription& plugin)
{
    return inOpenMenus<PluginStarMenuItem> (
        [&] (PluginStarMenuItem& item)
        {
            return item.getDescription().name == plugin.name &&
                   item.getDescription().pluginFormatName == plugin.pluginFormatName;
        });
}

// What the scan's progress window said, sampled on the message thread as the scan runs.
struct ProgressWatch : juce::Timer
{
    ProgressWatch() { startTimer (5); }
    ~ProgressWatch() override { stopTimer(); }
    void timerCallback() override
    {
        if (auto* progress = modalAlert ("Scanning for plug-ins..."))
            seen.addIfNotAlreadyThere (progress->getDescription());
    }
    juce::StringArray seen;
};

class MainSetupTest : public MainJackTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        // The scan child is the test's helper, and a hang costs seconds, not a minute.
        manager->getKnownPluginList().setCustomScanner (
            std::make_unique<PluginScanner> (tonvik::test::helperExecutable ("tonvik_scan_helper"), 3000));
        if (tonvik::test::jackAvailable())
            client = std::make_unique<JackTestClient> (196.0f, 0.25f, 2);
    }

    // The user's own VST3 folder: the test effect beside a module that crashes and one that hangs.
    void installUserVst3Plugins()
    {
        const auto folder = home().getChildFile (".vst3");
        folder.createDirectory();
        const auto fixtures = tonvik::test::fixturePluginFolder();
        const auto good = fixtures.getChildFile ("VST3/Tonvik Test Fx.vst3");
        ASSERT_TRUE (good.isDirectory());
        good.copyDirectoryTo (folder.getChildFile (good.getFileName()));
        for (auto name : {"TonvikBadCrashOnLoad", "TonvikBadHangOnLoad"})
            fixtures.getChildFile ("VST3-bad")
                .getChildFile (juce::String (name) + ".vst3")
                .copyDirectoryTo (folder.getChildFile (juce::String (name) + ".vst3"));
    }

    PluginChainComponent& guitarPanel()
    {
        std::function<PluginChainComponent*(juce::Component&)> find =
            [&] (juce::Component& c) -> PluginChainComponent*
        {
            if (auto* panel = dynamic_cast<PluginChainComponent*> (&c);
                panel != nullptr && panel->isShowing())
                return panel;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        auto* panel = find (main());
        EXPECT_NE (panel, nullptr);
        return *panel;
    }

    // Opens the add menu and rests on the plug-in maker's row until the plug-in's row shows. A
    // menu closes when its application loses the focus, as it does when the window manager hands
    // the focus around late after another window closed: the menu is then opened again.
    bool showPluginRow (const juce::PluginDescription& plugin, juce::String& missing)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            if (!pumpUntil ([] { return CorvaleLookAndFeel::openMenuWindows().empty(); }, 3000) ||
                !click (guitarPanel().getAddButton()))
                continue;
            juce::Component* maker = nullptr;
            if (!pumpUntil ([&] { return (maker = menuRow (plugin.manufacturerName)) != nullptr; }, 5000))
            {
                missing = "no submenu for " + plugin.manufacturerName;
                continue;
            }
            // Resting on the maker's row opens its submenu, as a hand does.
            if (hoverUntil (maker->getScreenBounds().getCentre(),
                            [&] {
                                return pluginRow (plugin) != nullptr ||
                                       CorvaleLookAndFeel::openMenuWindows().empty();
                            }) &&
                pluginRow (plugin) != nullptr)
                return true;
            missing = "no row for " + plugin.name;
        }
        return false;
    }

    // Opens the add menu and picks the plug-in from its maker's submenu, by clicks.
    void addByClicks (const juce::PluginDescription& plugin)
    {
        const auto before = engine->getPluginChain().getNumPlugins();
        const auto added = [&] { return engine->getPluginChain().getNumPlugins() > before; };
        juce::String missing;
        for (int attempt = 0; attempt < 3 && !added(); ++attempt)
        {
            if (!showPluginRow (plugin, missing))
                continue;
            // The row's left column is its favourite star; the name is further right.
            tonvik::test::chooseMenuRow (
                [&] { return pluginRow (plugin); }, added,
                [] (juce::Component& row)
                {
                    const auto bounds = row.getScreenBounds();
                    return juce::Point<int> (bounds.getX() + bounds.getWidth() * 2 / 3, bounds.getCentreY());
                });
        }
        ASSERT_TRUE (pumpUntil (added, 10000)) << plugin.name << " was not added " << missing;
        EXPECT_EQ (engine->getPluginChain().getNumPlugins(), before + 1) << plugin.name;
    }
};
} // namespace

TEST_F (MainSetupTest, AFreshProfileGetsFromNoPluginsToASoundingRigByClicksOnly)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    installUserVst3Plugins();
    ASSERT_TRUE (manager->getKnownPluginList().getTypes().isEmpty());
    ASSERT_TRUE (client->isOpen());
    ASSERT_TRUE (client->startEngine (*engine));
    buildMain();
    engine->setOutputMuted (false);

    juce::Component* manageButton = nullptr;
    std::function<void (juce::Component&)> findManage = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (child->getComponentID() == "managePlugins")
                manageButton = child;
            findManage (*child);
        }
    };
    findManage (main());
    ASSERT_NE (manageButton, nullptr);
    ASSERT_TRUE (click (*manageButton));

    UtilityWindow* window = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            window =
                findOnDesktop<UtilityWindow> ([] (UtilityWindow& w) { return w.getName() == "Plugins"; });
            return window != nullptr && window->isShowing();
        },
        5000));
    auto* panel = dynamic_cast<PluginListPanel*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);

    // VST3 first: the folder dialog, then the progress window names the plug-in being tested.
    ProgressWatch progress;
    auto* scan = buttonWithText (*panel, "SCAN FOR PLUGINS");
    ASSERT_NE (scan, nullptr);
    ASSERT_TRUE (click (*scan));
    ASSERT_TRUE (answerByClick ("Scan for VST3 plugins", "Scan"));
    // The scan runs on the message thread between the test's own steps: a timer watches it.
    ASSERT_TRUE (pumpUntil (
        [&] { return modalAlert ("Scan complete") != nullptr || progress.seen.size() > 1; }, 30000))
        << "progress: " << progress.seen.joinIntoString (" / ") << "; scanning " << (int)panel->isScanning();
    const auto progressTexts = progress.seen.joinIntoString ("\n");
    EXPECT_TRUE (progressTexts.contains ("Testing:")) << progressTexts;
    EXPECT_TRUE (progressTexts.contains ("Tonvik"))
        << "the plug-in being scanned is named: " << progressTexts;

    // The crashing and the hanging module are skipped and named; the scan went on past them.
    juce::AlertWindow* report = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (report = modalAlert ("Scan complete")) != nullptr; }, 30000));
    EXPECT_TRUE (report->getDescription().contains ("TonvikBadCrashOnLoad")) << report->getDescription();
    EXPECT_TRUE (report->getDescription().contains ("TonvikBadHangOnLoad")) << report->getDescription();
    ASSERT_TRUE (answerByClick ("Scan complete", "OK"));
    EXPECT_TRUE (panel->isScanning()) << "LV2 follows the VST3 scan";

    // Then LV2, by itself once the VST3 scan's dialogs are gone.
    ASSERT_TRUE (answerByClick ("Scan for LV2 plugins", "Scan"));
    ASSERT_TRUE (pumpUntil ([&] { return !panel->isScanning(); }, 240000));
    pumpMessages (100);
    if (modalAlert ("Scan complete") != nullptr)
    {
        ASSERT_TRUE (answerByClick ("Scan complete", "OK"));
    }

    auto& known = manager->getKnownPluginList();
    const auto testFx = rigtest::testFx();
    const auto overdrive = rigtest::systemLv2 ("http://drobilla.net/plugins/mda/Overdrive");
    const auto mdaDelay = rigtest::systemLv2 (rigtest::mdaDelay);
    EXPECT_NE (known.getTypeForFile (home().getChildFile (".vst3/Tonvik Test Fx.vst3").getFullPathName()),
               nullptr);
    for (auto* uri : {rigtest::guitarixAmp, rigtest::lspLimiter, rigtest::mdaDelay})
        EXPECT_TRUE (known.getTypeForFile (uri) != nullptr) << uri;
    const auto blacklisted = known.getBlacklistedFiles();
    EXPECT_TRUE (blacklisted.joinIntoString ("\n").contains ("TonvikBadCrashOnLoad"))
        << blacklisted.joinIntoString ("\n");
    EXPECT_TRUE (blacklisted.joinIntoString ("\n").contains ("TonvikBadHangOnLoad"));
    // The table lists the skipped modules below the plug-ins.
    EXPECT_GT (panel->getListComponent().getTableListBox().getNumRows(), known.getNumTypes());

    // The add menu now offers them: three picked by clicks make a rig that sounds.
    window->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([&] { return !window->isShowing(); }, 3000));
    for (const auto& plugin : {overdrive, mdaDelay, testFx})
    {
        SCOPED_TRACE (plugin.name.toStdString());
        addByClicks (plugin);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ (chainNames(), juce::StringArray (overdrive.name, mdaDelay.name, testFx.name));
    ASSERT_TRUE (client->waitForAudio (300));
    ASSERT_TRUE (client->record (500));
    EXPECT_GT (client->recordedPeak(), 0.02f) << "the rig is silent";
}

// The Welcome on a fresh profile: the audio check hears the tone played into Tonvik's input, the
// scan finds the user's VST3 effect and the system's LV2 plug-ins (the crashing module skipped,
// the scan going on past it), START PLAYING lands in PLAY whose add menu offers them, and the
// next start opens no Welcome.
TEST_F (MainSetupTest, TheWelcomeChecksTheAudioScansAndIsNotShownAgain)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    installUserVst3Plugins();
    ASSERT_TRUE (client->startEngine (*engine));
    std::map<juce::String, bool> flags;
    MainComponent::ShellHooks hooks;
    hooks.loadFlag = [&flags] (const char* key, bool fallback)
    { return flags.count (key) > 0 ? flags[key] : fallback; };
    hooks.saveFlag = [&flags] (const char* key, bool value) { flags[key] = value; };
    buildMain (hooks);
    engine->setOutputMuted (false);

    main().showWelcomeIfFirstRun();
    UtilityWindow* welcomeWindow = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&] { return (welcomeWindow = shownUtilityWindow ("Welcome to Tonvik")) != nullptr; }, 5000));
    auto* welcome = dynamic_cast<WelcomeComponent*> (welcomeWindow->getContentComponent());
    ASSERT_NE (welcome, nullptr);
    auto& next = *buttonWithText (*welcome, "CONTINUE");
    EXPECT_TRUE (buttonWithText (*welcome, "SKIP SETUP")->isVisible());
    EXPECT_FALSE (buttonWithText (*welcome, "BACK")->isVisible());

    // The audio check: the JACK device is open and the tone reaches the meter.
    ASSERT_TRUE (click (next));
    ASSERT_TRUE (pumpUntil ([&] { return welcome->getStep() == 1; }, 3000));
    EXPECT_TRUE (welcome->getStatusText().startsWith ("Audio ready: ")) << welcome->getStatusText();
    EXPECT_TRUE (pumpUntil ([&] { return welcome->hasSeenSignal(); }, 5000))
        << "the meter never heard the tone";

    // The scan: VST3 folders, then LV2, sliced on the message thread.
    ASSERT_TRUE (click (next));
    ASSERT_TRUE (pumpUntil ([&] { return welcome->getStep() == 2; }, 3000));
    auto* scan = buttonWithText (*welcome, "SCAN FOR PLUGINS");
    ASSERT_NE (scan, nullptr);
    ASSERT_TRUE (click (*scan));
    ASSERT_TRUE (pumpUntil ([&] { return welcome->isScanning(); }, 3000));
    EXPECT_FALSE (scan->isEnabled()) << "a second press cannot start a second scan";
    ASSERT_TRUE (pumpUntil ([&] { return !welcome->isScanning(); }, 240000));

    auto& known = manager->getKnownPluginList();
    EXPECT_NE (known.getTypeForFile (home().getChildFile (".vst3/Tonvik Test Fx.vst3").getFullPathName()),
               nullptr);
    for (auto* uri : {rigtest::guitarixAmp, rigtest::lspLimiter, rigtest::mdaDelay})
        EXPECT_TRUE (known.getTypeForFile (uri) != nullptr) << uri;
    EXPECT_TRUE (known.getBlacklistedFiles().joinIntoString ("\n").contains ("TonvikBadCrashOnLoad"));
    const auto found = juce::String (known.getNumTypes()) + " plugins found";
    EXPECT_NE (findChildWhere<juce::Label> (*welcome, [&] (juce::Label& l) { return l.getText() == found; }),
               nullptr)
        << found;
    EXPECT_NE (findChildWhere<juce::Label> (
                   *welcome, [] (juce::Label& l)
                   { return l.getText().endsWith ("skipped. Plugin Manager lists them."); }),
               nullptr);
    EXPECT_TRUE (PluginManager::getPluginListFile().existsAsFile()) << "the list is saved when the scan ends";
    EXPECT_EQ (scan->getButtonText(), "RESCAN");

    ASSERT_TRUE (click (next));
    ASSERT_TRUE (pumpUntil ([&] { return next.getButtonText() == "START PLAYING"; }, 3000));
    ASSERT_TRUE (click (next));
    ASSERT_TRUE (pumpUntil ([&] { return main().getWelcomeWindow() == nullptr; }, 5000));
    EXPECT_TRUE (flags["welcomeCompleted"]);
    // The main window takes the focus back; a menu opened before that would close with the move.
    ASSERT_TRUE (pumpUntil ([&] { return window->isActiveWindow(); }, 5000));

    addByClicks (rigtest::systemLv2 ("http://drobilla.net/plugins/mda/Overdrive"));
    if (HasFatalFailure())
        return;
    // The VST3 effect the scan found is offered too, under its maker.
    const auto testFx = rigtest::testFx();
    juce::String missing;
    EXPECT_TRUE (showPluginRow (testFx, missing)) << missing;
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return CorvaleLookAndFeel::openMenuWindows().empty(); }, 3000));

    buildMain (hooks);
    main().showWelcomeIfFirstRun();
    tonvik::test::pumpMessages (300);
    EXPECT_EQ (main().getWelcomeWindow(), nullptr);
    EXPECT_EQ (shownUtilityWindow ("Welcome to Tonvik"), nullptr);

    // Asked for with "Show Welcome at startup", it comes again.
    flags["showWelcomeAtStartup"] = true;
    buildMain (hooks);
    main().showWelcomeIfFirstRun();
    EXPECT_TRUE (pumpUntil ([&] { return shownUtilityWindow ("Welcome to Tonvik") != nullptr; }, 5000));
}
