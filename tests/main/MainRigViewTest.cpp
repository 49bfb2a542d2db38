// The GUITAR and KEYS views of the main window's chain card, switched with real clicks in the
// window: the PLAY mode button's icon and the keys chain's add button follow the view and the
// keys chain's content.
#include "MainHarness.h"

#include "look/ComponentIds.h"
#include "support/PointerInput.h"

using tonvik::test::pumpUntil;

namespace
{
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

class MainRigViewTest : public MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        piano = rigtest::systemLv2 (rigtest::mdaPiano);
        // The add menu offers what the plug-in list knows; an empty list shows a scan prompt instead.
        manager->getKnownPluginList().addType (piano);
        manager->getKnownPluginList().addType (amp);
    }

    juce::Button& rigTab (const juce::String& text)
    {
        auto* tab = findChildWhere<juce::Button> (
            main(), [&] (juce::Button& b)
            { return b.getComponentID() == ComponentIds::rigTab && b.getButtonText() == text; });
        EXPECT_NE (tab, nullptr) << text;
        return *tab;
    }

    // Clicks the tab with the pointer until its view is the shown one.
    bool clickTab (const juce::String& text)
    {
        auto& tab = rigTab (text);
        if (!tonvik::test::waitUntilUnderPointer (tab))
            return false;
        for (int attempt = 0; attempt < 4 && !tab.getToggleState(); ++attempt)
            if (tonvik::test::clickAt (tab.getScreenBounds().getCentre()))
                pumpUntil ([&] { return tab.getToggleState(); }, 1500);
        return tab.getToggleState();
    }

    juce::String modeIcon()
    {
        return main()
            .getModeButton (MainComponent::AppMode::Play)
            .getProperties()[PropertyKeys::modeIcon]
            .toString();
    }

    juce::PluginDescription piano;
};

TEST_F (MainRigViewTest, TheKeysViewShowsTheKeysIconAndAsksForAnInstrumentUntilTheChainHoldsOne)
{
    TONVIK_REQUIRE_DISPLAY();
    MainComponent::ShellHooks hooks;
    hooks.loadFlag = [] (const char* key, bool fallback)
    { return juce::String (key) == MainComponent::Flags::keysRigEnabled || fallback; };
    buildMain (hooks);
    auto& playButton = main().getModeButton (MainComponent::AppMode::Play);
    auto& keysPanel = main().getKeysChainPanel();
    auto& keysAdd = keysPanel.getAddButton();
    EXPECT_EQ (modeIcon(), "play");

    ASSERT_TRUE (clickTab ("KEYS"));
    EXPECT_EQ (modeIcon(), "keys");
    const auto keysLook = snapshot (playButton);
    EXPECT_TRUE (keysAdd.isShowing());
    EXPECT_EQ (keysAdd.getButtonText(), "+   ADD INSTRUMENT");
    EXPECT_EQ (main().getGuitarChainPanel().getAddButton().getButtonText(), "+   ADD PLUGIN");

    // What choosing the piano in the add menu does; then the chain takes effects after it.
    keysPanel.addPlugin (piano);
    ASSERT_EQ (engine->keysChain.getNumPlugins(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return keysAdd.getButtonText() == "+   ADD PLUGIN"; }, 3000))
        << keysAdd.getButtonText();

    // Removed through its confirmation, the instrument is asked for again.
    keysPanel.requestRemovePlugin (0);
    ASSERT_TRUE (answerDialog ("Remove Plugin", 1));
    ASSERT_EQ (engine->keysChain.getNumPlugins(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return keysAdd.getButtonText() == "+   ADD INSTRUMENT"; }, 3000))
        << keysAdd.getButtonText();
    EXPECT_EQ (modeIcon(), "keys") << "the view stays on the keys";

    ASSERT_TRUE (clickTab ("GUITAR"));
    EXPECT_EQ (modeIcon(), "play");
    EXPECT_FALSE (samePixels (snapshot (playButton), keysLook)) << "the mode button draws the icon it names";
    EXPECT_FALSE (keysAdd.isShowing());
}
