/*
 * Puts a real plug-in chain panel in a desktop window and lets tests work it with X pointer input
 * and by answering its dialogs. SetUp() fills the plug-in list and calls buildPanel(), which can
 * be called again to swap in a fresh chain and window. The panel runs in the test's own process,
 * so the helpers that wait keep the message loop turning; a plain blocking wait would freeze the
 * window they are waiting for.
 */
#include "ChainPanelHarness.h"

#include "support/PointerInput.h"

void ChainPanelTest::SetUp()
{
    TempHomeTest::SetUp();
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // The profile folder outlives a test's HOME in this process: every test starts without
    // favourites, recents or disabled plug-ins.
    PluginManager::getPluginPrefsFile().deleteFile();
    PluginManager::getPluginListFile().deleteFile();
    manager = std::make_unique<PluginManager>();
    fx = rigtest::testFx ("VST3");
    synth = rigtest::testSynth ("VST3");
    delay = rigtest::systemLv2 (rigtest::mdaDelay);
    limiter = rigtest::systemLv2 (rigtest::lspLimiter);
    amp = rigtest::systemLv2 (rigtest::guitarixAmp);
    piano = rigtest::systemLv2 (rigtest::mdaPiano);
    // The descriptions go straight into the known list, so no plug-in scan is needed.
    for (auto* d : {&fx, &synth, &delay, &limiter, &amp, &piano})
        manager->getKnownPluginList().addType (*d);
    buildPanel();
}

void ChainPanelTest::TearDown()
{
    // Order matters from here on. Dialogs and menus go while the panel still exists, then the
    // window with the panel it owns, and only then the chain and the manager, which the panel was
    // given by reference.
    closeDialogs();
    juce::PopupMenu::dismissAllActiveMenus();
    window.reset();
    pluginChain.reset();
    manager.reset();
    tonvik::test::drainMessages();
    // The default look and feel is a member of this fixture, so it must be unset before the
    // fixture is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    TempHomeTest::TearDown();
}

void ChainPanelTest::buildPanel (bool instrumentChain)
{
    // The old panel refers to the old chain, so its window has to go before the chain is replaced.
    window.reset();
    pluginChain = std::make_unique<PluginChain> (instrumentChain);
    pluginChain->prepare (48000.0, 128, 2);
    window = std::make_unique<juce::DocumentWindow> ("Chain", CorvaleLookAndFeel::panel, 0, false);
    window->setUsingNativeTitleBar (true);
    panelComponent = new PluginChainComponent (*pluginChain, *manager);
    // The window takes ownership of the panel and deletes it. The false keeps the window from
    // following the panel's size; fitWindow() sets it instead.
    window->setContentOwned (panelComponent, false);
    window->setTopLeftPosition (100, 80);
    fitWindow();
    tonvik::test::showOnDesktop (*window);
    // Clicks land only once the window manager has framed and placed the window.
    tonvik::test::waitUntilSettled (*window);
}

void ChainPanelTest::fitWindow()
{
    if (panelComponent != nullptr && window != nullptr)
        window->setSize (560, panelComponent->getPreferredHeight());
}

// Adds to the chain directly, not through the panel, so the panel is refreshed and the window
// refitted here. Both also happen when adding failed; the caller has to check the returned error.
juce::String ChainPanelTest::add (const juce::PluginDescription& description, const juce::MemoryBlock& state)
{
    const auto error = pluginChain->addPlugin (description, manager->getFormatManager(), state, false, -1);
    panelComponent->refresh();
    fitWindow();
    return error;
}

juce::StringArray ChainPanelTest::names()
{
    juce::StringArray list;
    for (int i = 0; i < pluginChain->getNumPlugins(); ++i)
        list.add (pluginChain->getPluginName (i));
    return list;
}

// Returns null after three seconds without a dialog, and also when the front modal component is
// not an AlertWindow.
juce::AlertWindow* ChainPanelTest::waitForDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    tonvik::test::pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000);
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                                             : nullptr;
}

juce::String ChainPanelTest::dialogText()
{
    auto* dialog = waitForDialog();
    return dialog == nullptr ? juce::String ("(no dialog)")
                             : dialog->getName() + " | " + ThemedDialogs::messageOf (*dialog);
}

void ChainPanelTest::answerDialog (int result)
{
    if (auto* dialog = waitForDialog())
    {
        // The dialog is deleted later, from the message loop. Waiting until this pointer turns
        // null keeps the next waitForDialog() from finding the dialog just answered.
        juce::Component::SafePointer<juce::Component> alive (dialog);
        dialog->exitModalState (result);
        tonvik::test::pumpUntil ([&alive] { return alive == nullptr; }, 3000);
    }
}

void ChainPanelTest::closeDialogs()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Counted afresh each time round, because closing one dialog may open another.
    while (modal.getNumModalComponents() > 0)
    {
        modal.getModalComponent (0)->exitModalState (0);
        tonvik::test::drainMessages();
    }
}

bool ChainPanelTest::xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;
    // The 0 asks for none of the child's output, so nothing has to be read from it.
    if (!process.start (command, 0))
        return false;
    // The window answers X events while xdotool works, so the message loop keeps running.
    const auto finished = tonvik::test::pumpUntil ([&process] { return !process.isRunning(); }, 10000);
    return finished && process.getExitCode() == 0;
}

bool ChainPanelTest::clickAt (juce::Point<int> screen, int button, bool ctrl)
{
    // A pointer already in place makes "mousemove --sync" wait for ever, so it only moves.
    juce::StringArray args{"mousemove", juce::String (screen.x), juce::String (screen.y), "sleep", "0.1"};
    // Ctrl goes down and up in the same xdotool run as the click, giving for example: mousemove
    // 200 150 sleep 0.1 keydown ctrl click 1 keyup ctrl.
    if (ctrl)
        args.addArray ({"keydown", "ctrl"});
    args.addArray ({"click", juce::String (button)});
    if (ctrl)
        args.addArray ({"keyup", "ctrl"});
    return xdotool (args);
}

bool ChainPanelTest::dragFromTo (juce::Point<int> from, juce::Point<int> to)
{
    return tonvik::test::dragFromTo (from, to);
}

juce::Array<juce::Component*> ChainPanelTest::openMenus()
{
    // These are raw pointers: use them before the message loop runs again, as it may delete a
    // closed menu.
    juce::Array<juce::Component*> menus;
    for (auto& window : CorvaleLookAndFeel::openMenuWindows())
        if (window != nullptr)
            menus.add (window.getComponent());
    return menus;
}
