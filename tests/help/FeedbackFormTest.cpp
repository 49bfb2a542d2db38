// The feedback form in a window: typed, clicked and sent to a real server on 127.0.0.1.
#include "help/FeedbackComponent.h"
#include "help/HelpUiTestSupport.h"
#include "help/SiteServer.h"

namespace
{
using Response = SiteServer::Response;

// Skipping in SetUp keeps the test body from running at all, so the tests can assume a display.
class FeedbackFormTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base goes first because TearDown runs even for a skipped test and must find its
        // setup done.
        TempHomeTest::SetUp();
        if (!tonvik::test::displayAvailable())
            GTEST_SKIP() << "no X display";
    }

    // The window only gets a reference to the form. Callers declare the form first and keep the
    // returned window in a later local, so the window goes before the form does.
    std::unique_ptr<juce::DocumentWindow> show (FeedbackComponent& form)
    {
        return tonvik::test::openTestWindow (form, false, {120, 80});
    }
};
} // namespace

TEST_F (FeedbackFormTest, ASentMessageArrivesWithCleanedDetailsAndTheFormSaysThanks)
{
    SiteServer server ([] (const SiteServer::Request&) { return Response{200, R"({"ok":true})"}; });
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // The details hold two things that must not leave as they are: a \r\n line end and the full
    // home path. In the expected body they have become \n and ~.
    FeedbackComponent form (
        FeedbackPrompt::Moment::userRequest,
        [home] { return "Output: Scarlett\r\nPreset: " + home + "/Rig.xml"; }, server.root());
    auto window = show (form);

    ASSERT_TRUE (helptest::type (*helptest::editor (form, "Message"), "Pedal pops"));
    // Looked up by its title, since helptest::button compares the button text.
    auto* includeSwitch = helptest::find<juce::Button> (form, [] (juce::Button& t)
                                                        { return t.getTitle() == "Include setup details"; });
    ASSERT_NE (includeSwitch, nullptr);
    // clickUntil tests the effect before each click, so a switch that is already on is not clicked
    // off again.
    ASSERT_TRUE (helptest::clickUntil (*includeSwitch, [&] { return includeSwitch->getToggleState(); }));
    // This wait ends when the request reaches the server, which is before the form has handled the
    // answer. The thanks therefore need a wait of their own.
    ASSERT_TRUE (helptest::clickUntil (*helptest::button (form, "SEND FEEDBACK"),
                                       [&] { return !server.requests().empty(); }));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return form.isShowingThanks(); }, 30000)) << form.getStatus();

    // clickUntil may press up to three times, yet one message must arrive once.
    ASSERT_EQ (server.requests().size(), 1u);
    // No topic was picked, so "bug" is the form's own choice for a user request. The address field
    // stayed empty and leaves no "email" key.
    EXPECT_EQ (server.requests()[0].body,
               R"({"kind":"bug","message":"Pedal pops","details":"Output: Scarlett\nPreset: ~/Rig.xml"})");
    EXPECT_TRUE (helptest::find<juce::Label> (
        form, [] (juce::Label& l) { return l.isVisible() && l.getText() == "We read every message."; }));
    // helptest::editor also finds hidden editors, unlike helptest::button, so the lookup still
    // works while the thanks are showing.
    EXPECT_FALSE (helptest::editor (form, "Message")->isVisible());

    // SEND ANOTHER: an empty message, the topic and the switch as they were.
    // The pointer leaves first: the same button under a resting pointer a moment after the last
    // click would make this press the second half of a double click.
    tonvik::test::xdotool ({"mousemove", "5", "5"});
    auto* another = helptest::button (form, "SEND ANOTHER");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !another->isOver(); }, 10000));
    ASSERT_TRUE (helptest::clickUntil (*another, [&] { return !form.isShowingThanks(); }));
    EXPECT_TRUE (helptest::editor (form, "Message")->getText().isEmpty());
    EXPECT_EQ (form.topic(), "bug");
    EXPECT_TRUE (includeSwitch->getToggleState());
}

TEST_F (FeedbackFormTest, AFailedSendKeepsTheMessageAndOffersTheMailApp)
{
    // The body is HTML with no JSON error to show, so the form has to fall back to its general
    // notSentMessage.
    SiteServer server ([] (const SiteServer::Request&) { return Response{500, "<h1>oops</h1>"}; });
    FeedbackComponent form (FeedbackPrompt::Moment::afterCrash, {}, server.root());
    juce::StringArray mails, clips;
    // Captured by reference: changing it later decides whether the next openMail call reports
    // success.
    bool mailOpens = true;
    // The link is recorded even when the call then returns false, so failed attempts count in
    // mails too.
    form.openMail = [&] (const juce::String& link)
    {
        mails.add (link);
        return mailOpens;
    };
    form.copyToClipboard = [&] (const juce::String& text) { clips.add (text); };
    auto window = show (form);
    EXPECT_TRUE (helptest::find<juce::Label> (form, [] (juce::Label& l)
                                              { return l.getText() == "Tell us what happened"; }));

    ASSERT_TRUE (helptest::click (*helptest::button (form, "IDEA")));
    ASSERT_TRUE (helptest::type (*helptest::editor (form, "Message"), "Crashed on load"));
    // Return in the address field sends.
    auto& email = *helptest::editor (form, "Email (optional)");
    ASSERT_TRUE (helptest::type (email, "me@x.io"));
    ASSERT_TRUE (tonvik::test::pressKeyUntil (email, "Return", [&] { return !server.requests().empty(); }));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return form.getStatus() == FeedbackPrompt::notSentMessage; }, 30000));
    EXPECT_EQ (helptest::editor (form, "Message")->getText(), "Crashed on load");
    // The form was built without a details source, so the body has no "details" key.
    EXPECT_EQ (server.requests()[0].body, R"({"kind":"idea","message":"Crashed on load","email":"me@x.io"})");

    auto* emailInstead = helptest::button (form, "EMAIL INSTEAD");
    ASSERT_NE (emailInstead, nullptr);
    ASSERT_TRUE (helptest::click (*emailInstead));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return mails.size() == 1; }, 10000));
    // Only the start is compared, because more text follows the message in the mail body. In the
    // link %3A is the colon and %0A a line end.
    EXPECT_TRUE (
        mails[0].startsWith ("mailto:" + FeedbackPrompt::address() +
                             "?subject=Tonvik%20feedback&body=Topic%3A%20Idea%0A%0ACrashed%20on%20load"));
    // A mail app that opened with the whole message leaves the user's clipboard alone.
    EXPECT_TRUE (clips.isEmpty());
    EXPECT_EQ (form.getStatus(), "Your mail app opened with the message: press Send there. Thank you!");

    // No mail app: the whole message goes to the clipboard and the line names the address.
    mailOpens = false;
    form.emailInstead();
    ASSERT_EQ (clips.size(), 1);
    EXPECT_TRUE (clips[0].startsWith ("To: " + FeedbackPrompt::address() +
                                      "\nSubject: Tonvik feedback\n\nTopic: Idea"));
    EXPECT_TRUE (form.getStatus().contains (FeedbackPrompt::address()));

    // Too long for a link: the clipboard holds it and the mail app gets the paste note.
    mailOpens = true;
    // 500 * 5 = 2500 characters, well over the 1900 that a whole link may have.
    helptest::editor (form, "Message")->setText (juce::String::repeatedString ("long ", 500), true);
    form.emailInstead();
    EXPECT_EQ (clips.size(), 2);
    // Index 2, because the attempt without a mail app was recorded as mails[1]. The note's
    // brackets may be escaped as %28 and %29 or stand as they are; both forms are accepted.
    EXPECT_TRUE (mails[2].endsWith (
                     "&body=%28Tonvik%20copied%20the%20full%20feedback%20to%20the%20clipboard%3A%20paste%"
                     "20it%20here.%29") ||
                 mails[2].contains ("(Tonvik%20copied"));
    EXPECT_TRUE (form.getStatus().startsWith ("Your mail app opened. The feedback is on the clipboard"));
}

TEST_F (FeedbackFormTest, NothingGoesOutWithoutAMessageOrWithAnImplausibleAddress)
{
    SiteServer server ([] (const SiteServer::Request&) { return Response{200, R"({"ok":true})"}; });
    FeedbackComponent form (FeedbackPrompt::Moment::userRequest, {}, server.root());
    auto window = show (form);
    auto& message = *helptest::editor (form, "Message");

    // Blanks alone count as no message. The true reports the change to the form as typing would.
    message.setText ("   ", true);
    ASSERT_TRUE (helptest::click (*helptest::button (form, "SEND FEEDBACK")));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return form.getStatus() == "Please write a message."; }, 10000));
    // The refusal also puts the keyboard back where the text is missing; the true counts focus
    // held by a child of the editor.
    EXPECT_TRUE (message.hasKeyboardFocus (true));

    message.setText ("Hum on input 2", true);
    auto& email = *helptest::editor (form, "Email (optional)");
    // Refused because the part after the @ has no dot.
    email.setText ("me@localhost", true);
    // The address is checked inside send() itself, so the status can be read on the next line
    // without pumping messages.
    form.send();
    EXPECT_TRUE (form.getStatus().startsWith ("That email address doesn"));
    // Typing clears the complaint.
    ASSERT_TRUE (helptest::type (email, "x"));
    EXPECT_TRUE (form.getStatus().isEmpty());
    // Pending messages run before the count, so a post queued by a refused send would not be
    // missed.
    EXPECT_TRUE (tonvik::test::drainMessages());
    EXPECT_TRUE (server.requests().empty());

    // Two quick sends post once.
    email.setText ("  ", true);
    form.send();
    // No messages are pumped between the two calls, so the second one comes while the first is
    // still under way.
    form.send();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return form.isShowingThanks(); }, 30000));
    EXPECT_EQ (server.requests().size(), 1u);
}

TEST_F (FeedbackFormTest, TheDetailsRowAndItsPreviewSizeTheForm)
{
    // Without a details source the form has no details row and no preview button. The row makes up
    // the difference in height: 556 - 504 = 52.
    FeedbackComponent plain (FeedbackPrompt::Moment::userRequest, {});
    EXPECT_EQ (plain.getHeight(), 504);
    EXPECT_EQ (helptest::button (plain, "SHOW WHAT'S SENT"), nullptr);

    FeedbackComponent form (FeedbackPrompt::Moment::userRequest, [] { return juce::String ("Buffer: 128"); });
    EXPECT_EQ (form.getHeight(), 556);
    auto window = show (form);
    // Looks the label up anew at each call and treats a missing one like a hidden one, so it can
    // serve as a wait condition.
    auto hint = [&form]
    {
        auto* label = helptest::find<juce::Label> (
            form, [] (juce::Label& l) { return l.getText() == "Setup details help us find bugs faster."; });
        return label != nullptr && label->isVisible();
    };
    EXPECT_TRUE (hint());
    ASSERT_TRUE (helptest::clickUntil (*helptest::button (form, "OTHER"), [&] { return !hint(); }));
    EXPECT_EQ (helptest::editor (form, "Message")->getTextToShowWhenEmpty(),
               juce::String (juce::CharPointer_UTF8 ("What\xe2\x80\x99s on your mind?")));

    // The preview shows what the switch would add, and the window grows with it.
    ASSERT_TRUE (helptest::clickUntil (*helptest::button (form, "SHOW WHAT'S SENT"),
                                       [&] { return form.getHeight() == 692; }));
    EXPECT_EQ (helptest::editor (form, "Setup details")->getText(), "Buffer: 128");
    // Looking at the details does not agree to sending them: the switch is still off, so the
    // request carries none.
    EXPECT_TRUE (form.request().details.isEmpty());
    // The preview button changes its text when pressed, so it has to be looked up again under the
    // new one.
    ASSERT_TRUE (helptest::clickUntil (*helptest::button (form, "HIDE WHAT'S SENT"),
                                       [&] { return form.getHeight() == 556; }));
}
