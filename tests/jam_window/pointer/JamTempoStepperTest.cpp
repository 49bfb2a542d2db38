// The Jam tempo used with the real pointer and keys: a click on the number lets the user type a
// tempo, the step buttons change it by one BPM, and it is never dragged or reset by a double-click.
#include "../JamWindowFixture.h"
#include "audio_bus/Transport.h"
#include "support/PointerInput.h"
#include "support/Waits.h"

namespace
{
class JamTempoStepperTest : public JamWindowTest
{
protected:
    StepperSlider& openStepper()
    {
        auto& w = open();
        transport.setBpm (120.0);
        w.updateFromState();
        EXPECT_TRUE (tonvik::test::waitUntilUnderPointer (w.tempoStepper));
        return w.tempoStepper;
    }

    juce::Point<int> on (StepperSlider& stepper, juce::Point<int> local)
    {
        return stepper.localPointToGlobal (local);
    }

    static juce::TextEditor* editorOf (StepperSlider& stepper)
    {
        for (auto* child : stepper.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (auto* editor = label->getCurrentTextEditor())
                    return editor;
        return nullptr;
    }
};
} // namespace

TEST_F (JamTempoStepperTest, AClickOnTheNumberTypesATempoAndTheButtonsStepByOne)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& stepper = openStepper();
    const auto value = juce::Point<int> (30, stepper.getHeight() / 2);

    // A right-click and a Ctrl+click open nothing.
    for (const bool ctrl : {false, true})
    {
        ASSERT_TRUE (tonvik::test::clickAt (on (stepper, value), ctrl ? 1 : 3, ctrl));
        tonvik::test::drainMessages();
        EXPECT_EQ (editorOf (stepper), nullptr) << (ctrl ? "ctrl+click" : "right-click");
    }

    // A plain click opens the number for typing; Return sets the tempo.
    ASSERT_TRUE (tonvik::test::clickAt (on (stepper, value)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return editorOf (stepper) != nullptr; }, 5000));
    auto* editor = editorOf (stepper);
    ASSERT_TRUE (tonvik::test::typeAndReturn (*editor, "96", [&] { return transport.getBpm() == 96.0; }));
    EXPECT_EQ (editorOf (stepper), nullptr);
    EXPECT_EQ (stepper.getTextFromValue (stepper.getValue()), "96 BPM");

    // Out of range is held at the limit.
    ASSERT_TRUE (tonvik::test::clickAt (on (stepper, value)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return editorOf (stepper) != nullptr; }, 5000));
    ASSERT_TRUE (tonvik::test::typeAndReturn (*editorOf (stepper), "500",
                                              [&] { return transport.getBpm() == 300.0; }));

    // The upper half of the button strip adds one BPM, the lower half takes one away.
    const auto strip = stepper.getWidth() - 8;
    ASSERT_TRUE (tonvik::test::clickAt (on (stepper, {strip, stepper.getHeight() - 6})));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return transport.getBpm() == 299.0; }, 5000));
    ASSERT_TRUE (tonvik::test::clickAt (on (stepper, {strip, 6})));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return transport.getBpm() == 300.0; }, 5000));
    if (auto* open = editorOf (stepper))
        open->unfocusAllComponents();

    // A drag over the number never moves the tempo.
    ASSERT_TRUE (
        tonvik::test::dragFromTo (on (stepper, value), on (stepper, value) + juce::Point<int> (-80, 40)));
    tonvik::test::drainMessages();
    EXPECT_EQ (transport.getBpm(), 300.0);
}
