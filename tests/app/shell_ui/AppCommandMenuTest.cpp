// The application's commands without a global menu bar: their keys leave the shortcut map alone,
// Ctrl+W closes side windows but never the main window, and a click on the header's logo opens
// the View, Window and Help menus whose items run the commands.
#include "app/AppCommandMenu.h"
#include "controls_window/ShortcutManager.h"
#include "help/UserGuide.h"
#include "main/MainHarness.h"
#include "support/PointerInput.h"

using tonvik::test::clickAt;
using tonvik::test::pumpUntil;

namespace
{
struct CountingWindow : juce::DocumentWindow
{
    CountingWindow() : juce::DocumentWindow ("Tonvik test", CorvaleLookAndFeel::background, allButtons) {}
    void closeButtonPressed() override { ++closes; }
    // As the application's main window: keys the focused child leaves go to the main component.
    bool keyPressed (const juce::KeyPress& key) override
    {
        auto* content = getContentComponent();
        return content != nullptr && !content->hasKeyboardFocus (true) && content->keyPressed (key);
    }
    int closes = 0;
};

using tonvik::test::menuRow;

class AppCommandMenuTest : public MainComponentTest
{
protected:
    void buildWithMenu()
    {
        buildMain();
        window->clearContentComponent();
        auto counting = std::make_unique<CountingWindow>();
        counting->setUsingNativeTitleBar (true);
        counting->setContentNonOwned (mainComponent.get(), true);
        counting->setTopLeftPosition (40, 40);
        counting->setVisible (true);
        mainWindow = counting.get();
        window = std::move (counting);
        menu = std::make_unique<AppCommandMenu> ([this] { return mainComponent.get(); });
        menu->listenForKeysIn (*window);
        main().onLogoMenu = [this] (juce::Component& logo) { menu->showMenu (logo); };
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        UserGuide::launcher = nullptr;
        menu.reset();
        MainComponentTest::TearDown();
    }

    std::unique_ptr<AppCommandMenu> menu;
    CountingWindow* mainWindow = nullptr;
};
} // namespace

TEST_F (AppCommandMenuTest, CommandKeysAreCtrlCommaWAndMAndNoneTakesAShortcutsKey)
{
    AppCommandMenu commands ([]() -> MainComponent* { return nullptr; });
    auto& mappings = *commands.getCommandManager().getKeyMappings();
    const std::pair<juce::CommandID, juce::KeyPress> keys[] = {
        {AppCommandMenu::settings, juce::KeyPress (',', juce::ModifierKeys::commandModifier, 0)},
        {AppCommandMenu::closeWindow, juce::KeyPress ('W', juce::ModifierKeys::commandModifier, 0)},
        {AppCommandMenu::minimise, juce::KeyPress ('M', juce::ModifierKeys::commandModifier, 0)}};
    for (auto& [command, key] : keys)
    {
        EXPECT_TRUE (mappings.containsMapping (command, key)) << key.getTextDescription();
        EXPECT_EQ (ShortcutManager::actionFor (key), ShortcutManager::none)
            << key.getTextDescription() << " is also a shortcut";
    }
    for (auto command : {AppCommandMenu::about, AppCommandMenu::userGuide, AppCommandMenu::miniView})
        EXPECT_TRUE (mappings.getKeyPressesAssignedToCommand (command).isEmpty());
}

TEST_F (AppCommandMenuTest, CtrlWClosesTheFrontSideWindowButNeverTheMainWindowAndCtrlMMinimises)
{
    TONVIK_REQUIRE_DISPLAY();
    buildWithMenu();
    main().openWelcome();
    UtilityWindow* side = nullptr;
    ASSERT_TRUE (
        pumpUntil ([&] { return (side = main().getWelcomeWindow()) != nullptr && side->isShowing(); }, 5000));
    ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (
        *side, "ctrl+w", [&] { return main().getWelcomeWindow() == nullptr; }));
    EXPECT_TRUE (pumpUntil ([&] { return tonvik::test::hasServerFocus (*window); }, 5000))
        << "the keyboard comes back to the main window";

    // With the main window in front the command does nothing: its close would quit.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            if (!window->isActiveWindow())
                window->toFront (true);
            return window->isActiveWindow();
        },
        5000));
    menu->getCommandManager().invokeDirectly (AppCommandMenu::closeWindow, false);
    EXPECT_EQ (mainWindow->closes, 0);

    // Ctrl+M minimises the window in front.
    ASSERT_TRUE (
        tonvik::test::pressKeyIntoWindowUntil (*window, "ctrl+m", [&] { return window->isMinimised(); }));
    window->setMinimised (false);
}

// A plug-in editor closed with Ctrl+W gives the keyboard back to the main window, not to the side
// window that had it before the editor: the next Ctrl+Z, pressed without clicking anything, undoes
// the chain edit made before the editor opened.
TEST_F (AppCommandMenuTest, CtrlZUndoesInTheMainWindowRightAfterCtrlWClosedAPluginEditor)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildWithMenu();
    main().loadPreset (indexOf ("Lead"));
    auto& chain = engine->getPluginChain();
    ASSERT_TRUE (pumpUntil ([&] { return chain.getNumPlugins() == 3; }, 10000));
    main().getGuitarChainPanel().removePlugin (2, true);
    ASSERT_EQ (chain.getNumPlugins(), 2);

    main().openWelcome();
    UtilityWindow* side = nullptr;
    ASSERT_TRUE (
        pumpUntil ([&] { return (side = main().getWelcomeWindow()) != nullptr && side->isShowing(); }, 5000));
    ASSERT_TRUE (pumpUntil ([&] { return tonvik::test::hasServerFocus (*side); }, 5000));

    // The delay has no editor of its own: the framework's editor takes the keys.
    main().getGuitarChainPanel().showEditor (1);
    auto* editor = main().getGuitarChainPanel().findEditorWindow (chain.getPlugin (1));
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (
        tonvik::test::pressKeyIntoWindowUntil (*editor, "ctrl+w", [&] { return !editor->isVisible(); }));
    ASSERT_TRUE (pumpUntil ([&] { return tonvik::test::hasServerFocus (*window); }, 5000))
        << "the keyboard comes back to the main window";
    ASSERT_TRUE (tonvik::test::xdotool ({"key", "ctrl+z"}));
    EXPECT_TRUE (pumpUntil ([&] { return chain.getNumPlugins() == 3; }, 5000));
}

// Escape in a utility window hides it and hands the keyboard to the main window, not to the
// side window behind it.
TEST_F (AppCommandMenuTest, EscapeInAUtilityWindowGivesTheKeyboardBackToTheMainWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    buildWithMenu();
    main().openWelcome();
    UtilityWindow* welcome = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&] {
            return (welcome = main().getWelcomeWindow()) != nullptr &&
                   tonvik::test::hasServerFocus (*welcome);
        },
        5000));
    main().openSettings();
    UtilityWindow* settings = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (settings = shownUtilityWindow ("Settings")) != nullptr; }, 5000));
    ASSERT_TRUE (
        tonvik::test::pressKeyIntoWindowUntil (*settings, "Escape", [&] { return !settings->isVisible(); }));
    EXPECT_TRUE (pumpUntil ([&] { return tonvik::test::hasServerFocus (*window); }, 5000))
        << "the keyboard comes back to the main window";
}

TEST_F (AppCommandMenuTest, TheLogoOpensViewWindowAndHelpAndTheGuideOpensFromHelp)
{
    TONVIK_REQUIRE_DISPLAY();
    buildWithMenu();
    juce::File opened;
    UserGuide::launcher = [&] (const juce::File& page)
    {
        opened = page;
        return true;
    };
    auto* logo = findChildWhere<juce::Label> (main(), [] (juce::Label& l)
                                              { return l.getTitle().startsWith ("Tonvik ("); });
    ASSERT_NE (logo, nullptr);
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (*logo));
    ASSERT_TRUE (clickAt (logo->getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([] { return menuRow ("Help") != nullptr; }, 5000)) << "no menu at the logo";
    EXPECT_NE (menuRow ("View"), nullptr);
    EXPECT_NE (menuRow ("Window"), nullptr);
    EXPECT_NE (menuRow ("Settings..."), nullptr);
    EXPECT_EQ (menuRow ("About Tonvik"), nullptr) << "About is offered only with its window";

    ASSERT_TRUE (clickAt (menuRow ("Help")->getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return menuRow ("Tonvik User Guide") != nullptr; }, 5000));
    ASSERT_TRUE (tonvik::test::chooseMenuRow ([] { return menuRow ("Tonvik User Guide"); },
                                              [&] { return opened.existsAsFile(); }));
    EXPECT_EQ (opened, UserGuide::pageFile());
}

TEST_F (AppCommandMenuTest, F1OpensTheGuideFromTheMainWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    buildWithMenu();
    int opens = 0;
    UserGuide::launcher = [&] (const juce::File& page)
    {
        opens += page.existsAsFile() ? 1 : 0;
        return true;
    };
    ASSERT_TRUE (tonvik::test::pressKeyUntil (main(), "F1", [&] { return opens == 1; }));
}
