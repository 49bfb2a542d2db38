/*
 * Puts themed alert windows on a real display and compares their texts, answers to keys, pixel
 * colours and layout distances with expected values. The fixture installs the look and feel as
 * JUCE's default for the length of a test. Some tests show a dialog through ThemedDialogs, pick it
 * up from the modal manager and answer it or leave it to TearDown. Others build an AlertWindow on
 * the stack, have it laid out and read the bounds back. Text heights are measured in the finished
 * window, so the expected positions follow the font.
 */
#include "look/CorvaleLookAndFeel.h"
#include "look/DialogTextPanel.h"
#include "look/LookRenderProbe.h"
#include "look/ThemedDialogs.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <cmath>

using namespace lookprobe;
using LF = CorvaleLookAndFeel;

namespace
{
// Looks at direct children and skips those that are not TextButtons, such as text editors. The
// result keeps the child order, and the tests rely on the confirming button being at index 0.
juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& window)
{
    juce::Array<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);
    return buttons;
}

// Measures at the window's current width, so it has to be called after the layout has set that
// width, which decides where lines wrap. The fractional height is rounded up to whole pixels.
int textHeight (juce::AlertWindow& window)
{
    return (int)std::ceil (ThemedDialogs::textLayout (window, window.getWidth()).getHeight());
}

// The primary display without the space taken by the desktop's own bars. getPrimaryDisplay() gives
// null when there is no display, so the caller has TONVIK_REQUIRE_DISPLAY first.
juce::Rectangle<int> usableArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

// Every themed dialog is drawn by the application's look and feel, as in the running app.
class ThemedDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&laf); }

    void TearDown() override
    {
        // Close whatever a failed test left open before the look and feel goes.
        auto& modal = *juce::ModalComponentManager::getInstance();
        // Index 0 is the frontmost modal component. Leaving the modal state finishes
        // asynchronously, so messages are drained after each exit to let callbacks and deletions
        // run while laf still exists.
        while (modal.getNumModalComponents() > 0)
        {
            modal.getModalComponent (0)->exitModalState (-1);
            tonvik::test::drainMessages();
        }
        tonvik::test::drainMessages();
        // laf is a member and dies with the fixture right after this, so the default must stop
        // pointing to it first.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Waits up to two seconds for a modal component. Gives null if none appeared or if the
    // frontmost one is no AlertWindow, so callers assert on the result before using it.
    juce::AlertWindow* openDialog()
    {
        tonvik::test::pumpUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 2000);
        auto& modal = *juce::ModalComponentManager::getInstance();
        return modal.getNumModalComponents() > 0
                   ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                   : nullptr;
    }

    CorvaleLookAndFeel laf;
};
} // namespace

TEST_F (ThemedDialogsTest, ConfirmButtonIsTheFirstWordOfTheTitle)
{
    TONVIK_REQUIRE_DISPLAY();
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, "Delete preset",
                                "Crunch will be removed.", nullptr, nullptr);
    auto* window = openDialog();
    ASSERT_NE (nullptr, window);
    EXPECT_TRUE (window->isShowing());

    const auto buttons = buttonsOf (*window);
    ASSERT_EQ (2, buttons.size());
    EXPECT_EQ (juce::String ("Delete"), buttons[0]->getButtonText());
    EXPECT_EQ (juce::String ("Cancel"), buttons[1]->getButtonText());
    EXPECT_LT (buttons[0]->getRight(), buttons[1]->getX()) << "confirm first, then cancel";
    EXPECT_EQ (buttons[0]->getY(), buttons[1]->getY());
    // The gap right of the last button is compared with the gap left of the first. One pixel of
    // tolerance covers an odd remainder that cannot be halved.
    EXPECT_NEAR (window->getWidth() - buttons[1]->getRight(), buttons[0]->getX(), 1) << "the row is centred";
    EXPECT_EQ (16, window->getHeight() - buttons[0]->getBottom());
    EXPECT_EQ (juce::String ("Crunch will be removed."), ThemedDialogs::messageOf (*window));

    // What the user sees: the panel colour inside a 2 px accent frame, no icon on the left, the
    // button texts in capitals on the field colour.
    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    // The accent is drawn at 65 % over the panel, so the snapshot holds the blend of both and not
    // the accent itself.
    const auto frame = LF::panel.overlaidWith (LF::accent.withAlpha (0.65f));
    EXPECT_TRUE (pixelNear (image, 0, window->getHeight() / 2, frame, 6));
    EXPECT_TRUE (pixelNear (image, 1, window->getHeight() / 2, frame, 6));
    EXPECT_TRUE (pixelNear (image, 5, window->getHeight() / 2, LF::panel));
    // The searched strip starts inside the frame and ends 2 px above the buttons: y 2 plus a
    // height of the button top less 4.
    EXPECT_EQ (0, countHue (image, {2, 2, 60, buttons[0]->getY() - 4}, LF::textPrimary, 40));
    const auto confirmArea = buttons[0]->getBounds().reduced (8, 4);
    EXPECT_GT (countHue (image, confirmArea, LF::textPrimary, 30), 5);
    // 4 px in from the button's edge lies outside the area searched for text above, which starts 8
    // px in, so this reads the background.
    EXPECT_TRUE (
        pixelNear (image, buttons[0]->getX() + 4, buttons[0]->getBounds().getCentreY(), LF::field, 6));
}

TEST_F (ThemedDialogsTest, ReturnAndEscapeAnswerTheDialogs)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        bool confirm;
        int key;
        int expected;
    };
    // A message answers 0 to both keys. A confirmation tells them apart: 1 for Return, 0 for
    // Escape.
    for (auto c : {Case{false, juce::KeyPress::returnKey, 0}, Case{false, juce::KeyPress::escapeKey, 0},
                   Case{true, juce::KeyPress::returnKey, 1}, Case{true, juce::KeyPress::escapeKey, 0}})
    {
        // None of the cases expects -2, so this value means that the callback has not run yet.
        int result = -2;
        auto* callback = juce::ModalCallbackFunction::create ([&result] (int r) { result = r; });
        if (c.confirm)
            ThemedDialogs::showConfirm (juce::MessageBoxIconType::QuestionIcon, "Replace library", "Sure?",
                                        nullptr, callback);
        else
            ThemedDialogs::showMessage (juce::MessageBoxIconType::InfoIcon, "Saved", "All good.", nullptr,
                                        callback);

        auto* window = openDialog();
        ASSERT_NE (nullptr, window);
        // Turns null when the window is deleted. Waiting for that as well as for the result keeps
        // the next round's openDialog() from picking up this round's window.
        juce::Component::SafePointer<juce::Component> alive (window);
        ASSERT_NE (nullptr, window->getPeer());
        // The key enters at the native window's peer and takes JUCE's normal key routing from
        // there, without a key event from the X server.
        window->getPeer()->handleKeyPress (juce::KeyPress (c.key));

        EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return result != -2 && alive == nullptr; }, 3000))
            << (c.confirm ? "confirm" : "message") << " key " << c.key;
        EXPECT_EQ (c.expected, result) << (c.confirm ? "confirm" : "message") << " key " << c.key;
    }
}

TEST_F (ThemedDialogsTest, ConfirmTitleWithoutSpaceOrStartingWithOne)
{
    TONVIK_REQUIRE_DISPLAY();
    // The button takes the title up to its first space. "Quit" has none and is used whole; "
    // Leading" has nothing before its space, so the button text is empty.
    for (auto [title, expected] : {std::pair{"Quit", "Quit"}, std::pair{" Leading", ""}})
    {
        ThemedDialogs::showConfirm (juce::MessageBoxIconType::NoIcon, title, "", nullptr, nullptr);
        auto* window = openDialog();
        ASSERT_NE (nullptr, window);
        EXPECT_EQ (juce::String (expected), buttonsOf (*window)[0]->getButtonText()) << title;
        window->exitModalState (0);
        // The next dialog must not find this one still on its way out.
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    }
}

TEST_F (ThemedDialogsTest, MessageLayoutStacksTextPanelAndButtons)
{
    TONVIK_REQUIRE_DISPLAY();
    // Title alone: text from y 14, 18 px to the buttons, 16 px below them.
    juce::AlertWindow titleOnly ("Scan finished", "", juce::MessageBoxIconType::NoIcon);
    titleOnly.addButton ("OK", 0);
    ThemedDialogs::compact (titleOnly, {}, {});
    const auto t = textHeight (titleOnly);
    const auto b = buttonsOf (titleOnly)[0]->getHeight();
    // 14 px above the text and 18 px below it make t + 32. The button height and 16 px under it
    // then give the window height, b + t + 48.
    EXPECT_EQ (t + 32, buttonsOf (titleOnly)[0]->getY());
    EXPECT_EQ (b + t + 48, titleOnly.getHeight());

    // With a text panel: 12 px above it, 18 px between it and the buttons.
    juce::AlertWindow update ("Update available", "Version 2 is ready.", juce::MessageBoxIconType::NoIcon);
    auto& panel = DialogTextPanel::addTo (update, 280);
    // The text goes in before compact(), which gives the panel the height that its text needs at
    // the final width.
    panel.addText ("What's new\n- Faster plug-in scans\n- A spectrum in the header");
    update.addButton ("Install", 1);
    update.addButton ("Later", 0);
    ThemedDialogs::compact (update, {}, {});
    const auto width = update.getWidth();
    const auto tu = textHeight (update);
    // The top is 14 + tu + 12, and 20 px stay free on both sides. With a text height of 40 and a
    // panel 60 high, the panel starts at 66, ends at 126 and the buttons start at 144.
    EXPECT_EQ (juce::Point<int> (20, tu + 26), panel.getPosition());
    EXPECT_EQ (width - 40, panel.getWidth());
    EXPECT_EQ (panel.getTextHeight (width - 40), panel.getHeight());
    const auto buttonTop = tu + 26 + panel.getHeight() + 18;
    EXPECT_EQ (buttonTop, buttonsOf (update)[0]->getY());
    EXPECT_EQ (buttonTop + buttonsOf (update)[0]->getHeight() + 16, update.getHeight());
}

TEST_F (ThemedDialogsTest, FormFieldsStackBelowTheText)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::AlertWindow form ("New setlist", "", juce::MessageBoxIconType::NoIcon);
    form.addTextEditor ("name", "", "Name");
    form.addTextEditor ("venue", "", "Venue");
    form.addButton ("Create", 1);
    form.addButton ("Cancel", 0);
    ThemedDialogs::compactForm (form, 360);

    EXPECT_EQ (360, form.getWidth());
    const auto t = textHeight (form);
    const auto b = buttonsOf (form)[0]->getHeight();
    // 18 px on both sides leave 324 of 360. The first field starts 26 px below the text (14 + t +
    // 26), the second 54 px further down: 28 for the field and 26 for the next gap. It ends at t +
    // 122, and 18 px later come the buttons.
    EXPECT_EQ (juce::Rectangle<int> (18, t + 40, 324, 28), form.getTextEditor ("name")->getBounds());
    EXPECT_EQ (juce::Rectangle<int> (18, t + 94, 324, 28), form.getTextEditor ("venue")->getBounds());
    EXPECT_EQ (t + 140, buttonsOf (form)[0]->getY());
    EXPECT_EQ (b + t + 156, form.getHeight());

    // Buttons wider than the minimum width widen the form to the row plus 36 px.
    juce::AlertWindow narrow ("Rename", "", juce::MessageBoxIconType::NoIcon);
    narrow.addTextEditor ("name", "Crunch");
    narrow.addButton ("Rename everywhere", 1);
    narrow.addButton ("Cancel", 0);
    ThemedDialogs::compactForm (narrow, 100);
    const auto buttons = buttonsOf (narrow);
    // The 12 is the gap between the two buttons and the 36 is 18 px at either end. Buttons of 180
    // and 84 px would make a form of 312 px, although 100 was asked for.
    EXPECT_EQ (buttons[0]->getWidth() + buttons[1]->getWidth() + 12 + 36, narrow.getWidth());
    EXPECT_EQ (18, buttons[0]->getX());
}

TEST_F (ThemedDialogsTest, WindowsStayOnTheirDisplay)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto area = usableArea();
    struct Case
    {
        const char* name;
        juce::Rectangle<int> start;
        juce::Point<int> size;
        juce::Rectangle<int> expected;
    };
    // The new size is laid around the old centre and then moved or cut to fit the display. A 100
    // by 100 window at offset 200, 200 has its centre at 250, 250, so 200 by 50 starts at 150,
    // 225. A window reaching 200 px past the right edge moves left by 200.
    const Case cases[] = {
        {"fits",
         {area.getX() + 100, area.getY() + 100, 300, 200},
         {300, 200},
         {area.getX() + 100, area.getY() + 100, 300, 200}},
        {"off the right edge",
         {area.getRight() - 100, area.getY() + 50, 300, 200},
         {300, 200},
         {area.getRight() - 300, area.getY() + 50, 300, 200}},
        {"grows about its centre",
         {area.getX() + 200, area.getY() + 200, 100, 100},
         {200, 50},
         {area.getX() + 150, area.getY() + 225, 200, 50}},
        {"larger than the display",
         area.withSizeKeepingCentre (200, 200),
         {area.getWidth() + 400, area.getHeight() + 400},
         area},
    };
    for (const auto& c : cases)
    {
        juce::AlertWindow window ("Placed", "", juce::MessageBoxIconType::NoIcon);
        // The starting bounds must be set first, as they supply the centre that the new size is
        // placed around.
        window.setBounds (c.start);
        ThemedDialogs::setSizeOnScreen (window, c.size.x, c.size.y);
        EXPECT_EQ (c.expected, window.getBounds()) << c.name;
    }

    // Inside a parent component the bounds are taken as they are.
    juce::Component parent;
    parent.setSize (100, 100);
    juce::AlertWindow inner ("Inner", "", juce::MessageBoxIconType::NoIcon);
    // An AlertWindow puts itself on the desktop when constructed, so it is taken off before it
    // becomes a child.
    inner.removeFromDesktop();
    parent.addChildComponent (inner);
    inner.setBounds (0, 0, 50, 50);
    ThemedDialogs::setSizeOnScreen (inner, 5000, 10);
    // The centre stays at 25, 25: 25 - 2500 is -2475 and 25 - 5 is 20. Neither the position nor
    // the 5000 px width is limited by the 100 px parent.
    EXPECT_EQ (juce::Rectangle<int> (-2475, 20, 5000, 10), inner.getBounds());
}

TEST_F (ThemedDialogsTest, AlertButtonWidthsAndButtonTextInCapitals)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::AlertWindow window ("Save", "", juce::MessageBoxIconType::NoIcon);
    juce::TextButton ok ("OK"), longer ("Replace the whole library");
    const auto widths = laf.getWidthsForTextButtons (window, {&ok, &longer});
    ASSERT_EQ (2, widths.size());
    EXPECT_EQ (84, widths[0]);
    // Measured in capitals, as the button is drawn, because they are wider than the text given.
    // The short "OK" gets 84 px, while the long text gets its own width plus 36.
    const auto textWidth =
        (int)std::ceil (LF::displayFont (12.5f, 1).getStringWidthFloat ("REPLACE THE WHOLE LIBRARY"));
    EXPECT_EQ (textWidth + 36, widths[1]);

    // Inside an alert window a button's id loses its icon drawing: "presetSave" shows its text.
    juce::TextButton save ("Save");
    save.setComponentID ("presetSave");
    save.setSize (120, 28);
    // The button has to be a child of the alert window before it is drawn, since its parent
    // decides between text and icon.
    window.addAndMakeVisible (save);
    auto image = blank (120, 28);
    {
        juce::Graphics g (image);
        laf.drawButtonText (g, save, false, false);
    }
    EXPECT_GT (litBounds (image).getWidth(), 24) << "a word, wider than the 18 px save icon";
    window.removeChildComponent (&save);
}
