/*
 * Opens editor windows for the plug-ins of a small rig and checks when they appear, are reused,
 * hide and are deleted, and that edits made in them reach the project state. The tests open
 * windows through the processor by slot number, then find them in HostedEditorWindows by the
 * plug-in's address, so a slot number means another plug-in once a slot before it is removed.
 * Closing by the button finishes in the message loop, which a test has to pump. Edits are noticed
 * by checkEditorEdits, which the last test calls by hand at the moments it needs.
 */
#include "FxTestRig.h"

namespace
{
// A processor without an editor of its own, as some plug-ins are.
class NoEditorProcessor : public juce::AudioProcessor
{
public:
    NoEditorProcessor()
    {
        // Gives the generic editor a control to show. The processor owns the parameter once it is
        // added.
        addParameter (new juce::AudioParameterFloat ({"level", 1}, "Level", 0.0f, 1.0f, 0.5f));
    }
    const juce::String getName() const override { return "No Editor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Each test starts with two loaded test effects, gains 0.5 and 1.0, in slots 0 and 1 of a prepared
// processor.
class HostedEditorWindowsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        fx = fxtest::preparedFx();
        fx->loadRig (fxtest::gainRig ({0.5f, 1.0f}), {});
    }
    void TearDown() override
    {
        // Without this the processor would live until the fixture is destroyed, after the base
        // class has already run its TearDown.
        fx.reset();
        TempHomeTest::TearDown();
    }

    // Dereferences the chain's pointer, so the slot must hold a loaded plug-in.
    juce::AudioProcessor& plugin (int slot) { return *fx->getChain().getPlugin (slot); }
    HostedEditorWindows& windows() { return fx->getEditorWindows(); }

    std::unique_ptr<TonvikFxProcessor> fx;
};
} // namespace

TEST_F (HostedEditorWindowsTest, ASecondRequestBringsBackTheSameWindowWhereTheUserLeftIt)
{
    TONVIK_REQUIRE_DISPLAY();
    // The result is an error text; empty means the window opened.
    ASSERT_EQ (fx->showSlotEditor (0), "");
    ASSERT_EQ (windows().getNumWindows(), 1);
    auto* window = windows().windowFor (&plugin (0));
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getName(), fx->getSlotInfo (0).name + " - Tonvik FX");

    // Without an FX editor the window is centred on the primary display's user area.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE (std::abs (window->getBounds().getCentreX() - area.getCentreX()), 40);

    window->setTopLeftPosition (area.getX() + 20, area.getY() + 30);
    // Read back from the window, so the comparison below uses the position it really took.
    const auto moved = window->getPosition();
    EXPECT_EQ (fx->showSlotEditor (0), "");
    EXPECT_EQ (windows().getNumWindows(), 1);
    EXPECT_EQ (windows().windowFor (&plugin (0))->getPosition(), moved);
    EXPECT_TRUE (fx->isSlotEditorShowing (0));
    EXPECT_FALSE (fx->isSlotEditorShowing (1));
}

TEST_F (HostedEditorWindowsTest, ClosingHidesAtOnceAndDeletesOnTheNextTurn)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (fx->showSlotEditor (0), "");
    auto* window = dynamic_cast<HostedEditorWindows::Window*> (windows().windowFor (&plugin (0)));
    ASSERT_NE (window, nullptr);
    // A SafePointer turns null when its component is deleted, so it can still be asked once the
    // window is gone.
    juce::Component::SafePointer<juce::Component> editor (window->getContentComponent());

    window->closeButtonPressed();
    EXPECT_FALSE (fx->isSlotEditorShowing (0));
    // The window still exists because the close was asked for from its own member function.
    // Deleting it there would pull the object from under the running call.
    EXPECT_EQ (windows().getNumWindows(), 1);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return windows().getNumWindows() == 0; }, 2000));
    EXPECT_EQ (editor.getComponent(), nullptr);

    EXPECT_EQ (fx->showSlotEditor (0), "");
    EXPECT_TRUE (fx->isSlotEditorShowing (0));
}

TEST_F (HostedEditorWindowsTest, RemovingASlotOrReplacingTheRigDeletesItsWindows)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (fx->showSlotEditor (0), "");
    ASSERT_EQ (fx->showSlotEditor (1), "");
    fx->removeSlot (0);
    EXPECT_EQ (windows().getNumWindows(), 1);
    // The plug-in of slot 1 has moved down to slot 0, so this is the second window, which must
    // survive the removal.
    EXPECT_TRUE (fx->isSlotEditorShowing (0));
    fx->loadRig (fxtest::gainRig ({0.5f}), {});
    EXPECT_EQ (windows().getNumWindows(), 0);
}

TEST_F (HostedEditorWindowsTest, APluginWithoutAnEditorGetsAGenericOne)
{
    TONVIK_REQUIRE_DISPLAY();
    NoEditorProcessor processor;
    // Declared after the processor and so destroyed before it: a window left open never outlives
    // the processor it shows.
    HostedEditorWindows own;
    EXPECT_EQ (own.show (processor, "No Editor", nullptr), "");
    ASSERT_NE (own.windowFor (&processor), nullptr);
    EXPECT_NE (
        dynamic_cast<juce::GenericAudioProcessorEditor*> (own.windowFor (&processor)->getContentComponent()),
        nullptr);
    own.closeFor (&processor);
    EXPECT_FALSE (own.isShowing (&processor));
}

TEST_F (HostedEditorWindowsTest, EditsInAnOpenOrJustClosedWindowMarkTheRigEdited)
{
    TONVIK_REQUIRE_DISPLAY();
    auto setGain = [&] (float value)
    {
        for (auto* parameter : plugin (0).getParameters())
            if (parameter->getName (32) == "Gain")
                parameter->setValueNotifyingHost (value);
    };

    // A host asking from its own thread gets the edit as soon as the check has seen it.
    auto stateHoldsTheEdit = [&]
    {
        juce::MemoryBlock current;
        fx->getChain().getPluginState (0, current);
        // The helper joins the host thread, which blocks the message thread meanwhile. The state
        // must therefore come from what the last check stored.
        return fxtest::rigIn (fxtest::stateFromAnotherThread (*fx)).slots[0].state == current;
    };

    ASSERT_EQ (fx->showSlotEditor (0), "");
    // The first check with the window open sees the untouched state and must not take it for an
    // edit.
    fx->checkEditorEdits();
    EXPECT_FALSE (fx->isEdited());
    setGain (0.9f);
    fx->checkEditorEdits();
    EXPECT_TRUE (fx->isEdited());
    EXPECT_TRUE (stateHoldsTheEdit());

    // Changed just before the window closed: the last check after closing still finds it.
    fx->loadRig (fxtest::gainRig ({0.5f, 1.0f}), {});
    ASSERT_EQ (fx->showSlotEditor (0), "");
    fx->checkEditorEdits();
    setGain (0.1f);
    // Hidden before the next check runs, so the 0.1 set above has not been seen by a check while
    // the window was showing.
    windows().windowFor (&plugin (0))->setVisible (false);
    fx->checkEditorEdits();
    EXPECT_TRUE (fx->isEdited());
    EXPECT_TRUE (stateHoldsTheEdit());
}
