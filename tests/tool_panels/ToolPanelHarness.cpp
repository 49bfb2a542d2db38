/*
 * Runs a tool panel in a real desktop window and drives it with real X input. show() hands the
 * panel to the window and pumps messages until the window has settled, and clicks then go out
 * through an xdotool process. Dialogs are found through JUCE's modal component manager, so a test
 * needs no pointer to them. Each wait pumps the message loop with a time limit.
 */
#include "ToolPanelHarness.h"

#include "support/PointerInput.h"

void ToolPanelTest::SetUp()
{
    TempHomeTest::SetUp();
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
}

void ToolPanelTest::TearDown()
{
    // Dialogs, menus and the window go while laf is still the default look, and pending messages
    // are drained before it is cleared, since laf dies with the fixture.
    closeDialogs();
    juce::PopupMenu::dismissAllActiveMenus();
    window.reset();
    tonvik::test::drainMessages();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    TempHomeTest::TearDown();
}

void ToolPanelTest::show (juce::Component* panel, int width, int height)
{
    window = std::make_unique<juce::DocumentWindow> ("Tool", CorvaleLookAndFeel::panel, 0, false);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (panel, false);
    window->setTopLeftPosition (100, 80);
    window->setSize (width, height);
    tonvik::test::showOnDesktop (*window);
    // The window manager places and maps the window; clicks land only after that.
    tonvik::test::waitUntilSettled (*window);
}

void ToolPanelTest::resizeWindow (int width, int height)
{
    window->setSize (width, height);
}

juce::AlertWindow* ToolPanelTest::waitForDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    tonvik::test::pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000);
    // The wait can time out, so the count is checked again. A modal component that is no
    // AlertWindow also gives null.
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                                             : nullptr;
}

juce::String ToolPanelTest::dialogText()
{
    auto* dialog = waitForDialog();
    return dialog == nullptr ? juce::String ("(no dialog)")
                             : dialog->getName() + " | " + ThemedDialogs::messageOf (*dialog);
}

void ToolPanelTest::answerDialog (int result)
{
    if (auto* dialog = waitForDialog())
    {
        // The SafePointer turns null once the dialog is deleted. Waiting for that keeps the next
        // waitForDialog() from finding the dialog just answered.
        juce::Component::SafePointer<juce::Component> alive (dialog);
        dialog->exitModalState (result);
        tonvik::test::pumpUntil ([&alive] { return alive == nullptr; }, 3000);
    }
}

void ToolPanelTest::closeDialogs()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // The limit of 20 rounds ends the loop even if closing one dialog opens another.
    for (int i = 0; i < 20 && modal.getNumModalComponents() > 0; ++i)
    {
        modal.getModalComponent (0)->exitModalState (0);
        tonvik::test::drainMessages();
    }
}

bool ToolPanelTest::xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;
    if (!process.start (command, 0))
        return false;
    // The window answers X events while xdotool works, so the message loop keeps running.
    const auto finished = tonvik::test::pumpUntil ([&process] { return !process.isRunning(); }, 15000);
    // A timeout counts as failure, and the exit code is read only after the process has ended.
    return finished && process.getExitCode() == 0;
}

bool ToolPanelTest::clickAt (juce::Point<int> screen, int button, const juce::String& modifier)
{
    // xdotool runs chained commands in order, so a modified click is one process: move, sleep 0.1
    // s, keydown, click, keyup.
    juce::StringArray args{"mousemove", juce::String (screen.x), juce::String (screen.y), "sleep", "0.1"};
    if (modifier.isNotEmpty())
        args.addArray ({"keydown", modifier});
    args.addArray ({"click", juce::String (button)});
    if (modifier.isNotEmpty())
        args.addArray ({"keyup", modifier});
    return xdotool (args);
}

bool ToolPanelTest::clickOn (juce::Component& component, int button, const juce::String& modifier)
{
    // The window manager may still be framing, placing or focusing the window: a click aimed
    // before that lands elsewhere.
    return tonvik::test::waitUntilUnderPointer (component) &&
           clickAt (component.getScreenBounds().getCentre(), button, modifier);
}
