// The prompt overlay inside the editor: what each kind shows, how its keys answer, what it hands over.
#include "FxEditorHarness.h"

namespace
{
juce::StringArray visibleButtons (TonvikFxPrompt& prompt)
{
    juce::StringArray texts;
    for (auto* button : {&prompt.confirmButton, &prompt.cancelButton})
        if (button->isVisible())
            texts.add (button->getButtonText());
    return texts;
}
} // namespace

TEST_F (FxEditorTest, NoticesAndQuestionsAnswerReturnAndEscape)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    struct Case
    {
        bool question;
        int key;
        bool actionRuns;
    };
    const Case cases[] = {
        {false, juce::KeyPress::escapeKey, true}, // a notice: Escape answers like OK
        {false, juce::KeyPress::returnKey, true},
        {true, juce::KeyPress::escapeKey, false},
        {true, juce::KeyPress::returnKey, true},
    };
    for (const auto& c : cases)
    {
        bool ran = false;
        if (c.question)
            editor().confirm ("Remove Fx?", "It goes.", "REMOVE", [&ran] { ran = true; });
        else
            editor().showPrompt (std::make_unique<TonvikFxPrompt> ("Open Tonvik", "Not found.", "OK", ""),
                                 [&ran] (const juce::String&, const juce::String&) { ran = true; });
        auto* prompt = editor().getPrompt();
        ASSERT_NE (prompt, nullptr);
        EXPECT_EQ (visibleButtons (*prompt),
                   c.question ? juce::StringArray ("REMOVE", "CANCEL") : juce::StringArray ("OK"));
        EXPECT_EQ (prompt->getBounds(), editor().getLocalBounds());
        EXPECT_TRUE (prompt->keyPressed (juce::KeyPress (c.key)));
        EXPECT_FALSE (ran) << "answers arrive on a later turn of the loop";
        EXPECT_TRUE (waitForNoPrompt());
        EXPECT_EQ (ran, c.actionRuns) << c.question << " " << c.key;
    }
}

TEST_F (FxEditorTest, NameFieldsHandOverTrimmedNameAndGroupAndSizeThePanel)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    ASSERT_EQ (editor().getWidth(), 460);
    struct Case
    {
        juce::String typed;
        juce::StringArray groups;
        int group;
        int key; // 0 = click the confirm button
        bool answered;
        juce::String name, groupOut;
        int panelHeight;
    };
    const Case cases[] = {
        {"  Lead  ", {"Ungrouped", "Live", "Home"}, 2, 0, true, "Lead", "Home", 274},
        {"   ", {"Ungrouped", "Live"}, 1, 0, true, "", "Live", 274},
        {"Clean", {"Ungrouped", "Live"}, 0, juce::KeyPress::returnKey, true, "Clean", "", 274},
        {"Clean", {}, 0, juce::KeyPress::escapeKey, false, "", "", 216},
    };
    for (const auto& c : cases)
    {
        bool answered = false;
        juce::String name, group;
        auto prompt = std::make_unique<TonvikFxPrompt> ("Save to Tonvik", "Save it.", "SAVE", "CANCEL");
        prompt->addNameFields ("Rig", c.groups, c.group, 0);
        editor().showPrompt (std::move (prompt),
                             [&] (const juce::String& n, const juce::String& g)
                             {
                                 answered = true;
                                 name = n;
                                 group = g;
                             });
        auto* shown = editor().getPrompt();
        EXPECT_TRUE (shown->nameEditor.hasKeyboardFocus (true));
        EXPECT_EQ (shown->getPanelBounds().getWidth(), 380);
        EXPECT_EQ (shown->getPanelBounds().getHeight(), c.panelHeight);
        shown->nameEditor.setText (c.typed);
        if (c.key == 0)
            shown->confirmButton.triggerClick();
        else
            shown->nameEditor.keyPressed (juce::KeyPress (c.key));
        EXPECT_TRUE (waitForNoPrompt());
        EXPECT_EQ (answered, c.answered) << c.typed;
        EXPECT_EQ (name, c.name);
        EXPECT_EQ (group, c.groupOut);
    }

    editor().confirm ("Question", "Short.", "YES", [] {});
    EXPECT_EQ (editor().getPrompt()->getPanelBounds(),
               juce::Rectangle<int> (40, (editor().getHeight() - 158) / 2, 380, 158));
}

TEST_F (FxEditorTest, ANewerPromptReplacesTheOldOneAndLateAnswersAreDropped)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    int firstRuns = 0, secondRuns = 0;
    editor().confirm ("First", "", "OK", [&] { ++firstRuns; });
    editor().confirm ("Second", "", "OK", [&] { ++secondRuns; });
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Second");
    editor().getPrompt()->confirmButton.triggerClick();
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (firstRuns, 0);
    EXPECT_EQ (secondRuns, 1);

    // Clicked, then the window closes before the answer is delivered.
    editor().confirm ("Third", "", "OK", [&] { ++firstRuns; });
    editor().getPrompt()->confirmButton.triggerClick();
    closeEditor();
    tonvik::test::drainMessages();
    EXPECT_EQ (firstRuns, 0);
}

TEST_F (FxEditorTest, WhileAPromptShowsClicksDoNotReachTheEditor)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    editor().inform ("Notice", "Read me.");
    ASSERT_TRUE (clickCentre (editor().getButton ("SETTINGS")));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "the settings menu opened under the prompt";
    EXPECT_EQ (editor().getPrompt()->getTitle(), "Notice");
    ASSERT_TRUE (clickCentre (editor().getPrompt()->confirmButton));
    EXPECT_TRUE (waitForNoPrompt());
}

// A host that embeds the FX's window (jalv, Ardour) takes the X focus as a click lands, and the
// window takes it back while the click opens a prompt: the X server's FocusOut and FocusIn then
// reach the window around the prompt's own focus change. Typed keys must still reach its field.
TEST_F (FxEditorTest, APromptKeepsTheKeyboardWhenTheWindowsFocusComesBack)
{
    TONVIK_REQUIRE_DISPLAY();
    auto* peer = openFocusedEditor();
    ASSERT_NE (peer, nullptr);
    editor().getPresetBox().grabKeyboardFocus();
    ASSERT_TRUE (editor().getPresetBox().hasKeyboardFocus (false));
    peer->handleFocusLoss(); // the host took the X focus: the window records the preset box

    juce::String typed;
    bool answered = false;
    auto prompt = std::make_unique<TonvikFxPrompt> ("Add a scene", "Name it.", "ADD", "CANCEL");
    prompt->addNameFields ("A", {}, 0, 3);
    editor().showPrompt (std::move (prompt),
                         [&] (const juce::String& name, const juce::String&)
                         {
                             answered = true;
                             typed = name;
                         });
    auto& field = editor().getPrompt()->nameEditor;
    peer->handleFocusGain(); // the X focus is back: the framework restores what it recorded
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "the keyboard went back under the prompt";

    // Something else hands the keyboard to a control under the prompt: it comes back at once.
    editor().getPresetBox().grabKeyboardFocus();
    tonvik::test::drainMessages();
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    // Real keys through the X server: the text replaces the selected initial name, Return confirms.
    ASSERT_TRUE (tonvik::test::xdotool ({"type", "--delay", "60", "VS"}));
    EXPECT_EQ (field.getText(), "VS");
    ASSERT_TRUE (tonvik::test::xdotool ({"key", "Return"}));
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_TRUE (answered);
    EXPECT_EQ (typed, "VS");
}

// Ardour keeps the X focus on its own window after the user comes back to the plug-in's window by
// its title bar, and hands typed keys on to the FX's window, where nothing has the keyboard then.
// The first such key brings the window's focus back: the X server's FocusIn follows it. No typed
// letter is lost, none is typed over by a second selection of the name.
TEST_F (FxEditorTest, KeysAHostHandsOnWhileItHasTheFocusAllReachThePromptsField)
{
    TONVIK_REQUIRE_DISPLAY();
    auto* peer = openFocusedEditor();
    ASSERT_NE (peer, nullptr);

    juce::String typed;
    auto prompt = std::make_unique<TonvikFxPrompt> ("Add a scene", "Name it.", "ADD", "CANCEL");
    prompt->addNameFields ("A", {}, 0, 3);
    editor().showPrompt (std::move (prompt),
                         [&] (const juce::String& name, const juce::String&) { typed = name; });
    auto& field = editor().getPrompt()->nameEditor;
    ASSERT_TRUE (field.hasKeyboardFocus (false));

    peer->handleFocusLoss(); // the host's window took the X focus
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    const auto shift = juce::ModifierKeys::shiftModifier;
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('S', shift, 'S'))); // handed on by the host
    EXPECT_EQ (field.getText(), "S") << "the key replaces the proposed name";
    peer->handleFocusGain(); // the X focus the key took back arrives
    EXPECT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('O', shift, 'O')));
    EXPECT_EQ (field.getText(), "SO");

    peer->handleFocusLoss();
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (typed, "SO");
}

// A host that embeds the FX's window keeps the X focus on its own window when the user comes back
// to it by its title bar, and keeps the keys it binds itself (Ardour's space and X start and stop
// its transport): the stand-in host keeps every key. While a prompt shows, the FX takes the
// keyboard as its host's window is activated again, so the first key typed reaches the field.
TEST_F (FxEditorTest, APromptTakesTheKeyboardWhenTheUserComesBackToTheHostsWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    auto* peer = openEditorInHostWindow();
    ASSERT_NE (peer, nullptr);
    const auto fxFocused = [&] { return tonvik::test::hasServerFocus (editor()); };
    // Through the window manager, as a click on the window's title bar.
    const auto activate = [] (const juce::String& id) {
        return tonvik::test::xdotool ({"windowactivate", "--sync", id});
    };
    ASSERT_TRUE (activate (hostStandIn->hostId()));
    // The pointer rests on the host's window beside the FX's: keys typed while the host's window
    // has the focus go there, not to the window under the pointer.
    ASSERT_TRUE (tonvik::test::xdotool ({"mousemove", "--window", hostStandIn->hostId(), "505", "740"}));

    juce::String typed;
    auto prompt = std::make_unique<TonvikFxPrompt> ("Add a scene", "Name it.", "ADD", "CANCEL");
    prompt->addNameFields ("A", {}, 0, 8);
    editor().showPrompt (std::move (prompt),
                         [&] (const juce::String& name, const juce::String&) { typed = name; });
    auto& field = editor().getPrompt()->nameEditor;
    ASSERT_TRUE (tonvik::test::pumpUntil (fxFocused, 5000)) << "the prompt did not take the X focus";
    ASSERT_TRUE (tonvik::test::xdotool ({"type", "--delay", "60", "V"}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return field.getText() == "V"; }, 5000));

    ASSERT_TRUE (activate (hostStandIn->elsewhereId()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !fxFocused(); }, 5000));
    ASSERT_TRUE (activate (hostStandIn->hostId()));
    EXPECT_TRUE (tonvik::test::pumpUntil (fxFocused, 5000)) << "the host's window kept the keyboard";

    ASSERT_TRUE (tonvik::test::xdotool ({"type", "--delay", "60", " X"}));
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return field.getText() == "V X"; }, 5000)) << field.getText();
    ASSERT_TRUE (tonvik::test::xdotool ({"key", "Return"}));
    EXPECT_TRUE (waitForNoPrompt());
    EXPECT_EQ (typed, "V X");
}

// The user leaves for another window as the prompt opens, before the editor has heard that its
// window took the X focus: it then hears of no loss either and still counts the field as holding
// the keyboard. Coming back to the host's window still brings the first key to the field.
TEST_F (FxEditorTest, APromptOpenedAsTheUserLeftTakesTheKeyboardWhenTheUserComesBack)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_NE (openEditorInHostWindow(), nullptr);
    const auto fxFocused = [&] { return tonvik::test::hasServerFocus (editor()); };
    ASSERT_TRUE (tonvik::test::xdotool ({"windowactivate", "--sync", hostStandIn->hostId()}));
    ASSERT_TRUE (tonvik::test::xdotool ({"mousemove", "--window", hostStandIn->hostId(), "505", "740"}));

    auto prompt = std::make_unique<TonvikFxPrompt> ("Add a scene", "Name it.", "ADD", "CANCEL");
    prompt->addNameFields ("A", {}, 0, 8);
    editor().showPrompt (std::move (prompt), [] (const juce::String&, const juce::String&) {});
    auto& field = editor().getPrompt()->nameEditor;
    // No turn of the message loop until the other window has the focus: the editor's focus events
    // wait in its connection until then.
    juce::ChildProcess leave;
    ASSERT_TRUE (leave.start (
        juce::StringArray{"xdotool", "windowactivate", "--sync", hostStandIn->elsewhereId()}, 0));
    ASSERT_TRUE (leave.waitForProcessToFinish (10000));
    ASSERT_TRUE (tonvik::test::drainMessages());
    ASSERT_FALSE (fxFocused());

    ASSERT_TRUE (tonvik::test::xdotool ({"windowactivate", "--sync", hostStandIn->hostId()}));
    EXPECT_TRUE (tonvik::test::pumpUntil (fxFocused, 5000)) << "the host's window kept the keyboard";
    ASSERT_TRUE (tonvik::test::xdotool ({"type", "--delay", "60", "ab"}));
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return field.getText() == "ab"; }, 5000)) << field.getText();
}
