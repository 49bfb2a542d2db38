// The floating bar under the window manager: minimising the window that holds the PLAY page
// shows it with the preset and its scenes, a click on a scene switches the rig, restoring the
// window hides it again.
#include "app/FloatingRigBar.h"
#include "look/ComponentIds.h"
#include "main/MainHarness.h"
#include "support/PointerInput.h"

using tonvik::test::clickAt;
using tonvik::test::pumpUntil;

namespace
{
// Forwards the minimisation to the bar as the application's main window does.
struct MinimisingWindow : juce::DocumentWindow
{
    MinimisingWindow() : juce::DocumentWindow ("Tonvik test", CorvaleLookAndFeel::background, allButtons) {}
    void minimisationStateChanged (bool minimised) override
    {
        if (bar != nullptr)
            bar->followMinimisation (minimised);
    }
    FloatingRigBar* bar = nullptr;
};

class FloatingRigBarTest : public MainComponentTest
{
protected:
    // The PLAY page in a window that forwards its minimisation to a bar of its own.
    void buildWithBar()
    {
        buildMain();
        window->clearContentComponent();
        auto forwarding = std::make_unique<MinimisingWindow>();
        bar = std::make_unique<FloatingRigBar> (mainComponent.get());
        forwarding->bar = bar.get();
        forwarding->setUsingNativeTitleBar (true);
        forwarding->setContentNonOwned (mainComponent.get(), true);
        forwarding->setTopLeftPosition (40, 40);
        forwarding->setVisible (true);
        window = std::move (forwarding);
        ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        bar.reset();
        MainComponentTest::TearDown();
    }

    std::unique_ptr<FloatingRigBar> bar;
};
} // namespace

TEST_F (FloatingRigBarTest, AppearsWhenMinimisedSwitchesScenesAndGoesWhenRestored)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildWithBar();
    main().loadPreset (indexOf ("Lead"));
    ASSERT_EQ (main().getActiveScene(), 0);

    window->setMinimised (true);
    ASSERT_TRUE (pumpUntil ([&] { return bar->isShowing(); }, 5000)) << "no bar after minimising";
    EXPECT_TRUE (bar->isAlwaysOnTop());
    EXPECT_EQ (bar->getPresetButton().getButtonText(), "Lead");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (bar->getSceneButton (i).isVisible(), main().getSceneButton (i).isVisible()) << i;
    ASSERT_TRUE (bar->getSceneButton (1).isVisible());

    // A real click on B: the rig plays scene B and the bar shows it at once.
    auto& sceneB = bar->getSceneButton (1);
    // The bar never takes the focus, so the test waits for it to be found at the place alone.
    const auto centre = sceneB.getScreenBounds().getCentre();
    ASSERT_TRUE (
        pumpUntil ([&] { return juce::Desktop::getInstance().findComponentAt (centre) == &sceneB; }, 5000));
    ASSERT_TRUE (clickAt (centre));
    ASSERT_TRUE (pumpUntil ([&] { return main().getActiveScene() == 1; }, 3000));
    juce::MemoryBlock delayState;
    engine->getPluginChain().getPluginState (1, delayState);
    EXPECT_EQ (delayState, delayQuiet) << "the delay did not take scene B's state";
    EXPECT_TRUE ((bool)sceneB.getProperties()[PropertyKeys::sceneActive]);

    window->setMinimised (false);
    ASSERT_TRUE (pumpUntil ([&] { return !bar->isVisible(); }, 5000)) << "the bar stayed after the restore";
}

TEST_F (FloatingRigBarTest, ClosedStaysHiddenUntilTheNextShowAndComesBackOnScreen)
{
    TONVIK_REQUIRE_DISPLAY();
    buildWithBar();
    bar->show();
    bar->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !bar->isVisible(); }, 3000));
    bar->refresh();
    EXPECT_FALSE (bar->isVisible());

    // Dragged far off screen, the constrainer brings it back at the next show.
    bar->setTopLeftPosition (-5000, -5000);
    bar->show();
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto onScreen = screen.getIntersection (bar->getBounds());
    EXPECT_EQ (onScreen.getHeight(), FloatingRigBar::height) << bar->getBounds().toString();
    EXPECT_GE (onScreen.getWidth(), 80) << bar->getBounds().toString();
}
