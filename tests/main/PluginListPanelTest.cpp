// The Plugin Manager's own controls: the selected plug-in's SMOOTH SCENE CHANGES switch and the
// choice of version for plug-ins installed in both formats.
#include "engine/PluginManager.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "main/PluginListPanel.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"

namespace
{
juce::PluginDescription described (const juce::String& name, const juce::String& maker)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/usr/lib/vst3/" + name + ".vst3";
    d.uniqueId = name.hashCode();
    d.deprecatedUid = d.uniqueId;
    return d;
}

template <typename T> T* withText (juce::Component& parent, const juce::String& prefix)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<T*> (child))
        {
            if constexpr (std::is_base_of_v<juce::Button, T>)
            {
                if (c->getButtonText().startsWith (prefix))
                    return c;
            }
            else if (c->getText().startsWith (prefix))
                return c;
        }
        if (auto* found = withText<T> (*child, prefix))
            return found;
    }
    return nullptr;
}

class PluginListPanelTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        manager = std::make_unique<PluginManager>();
        auto& list = manager->getKnownPluginList();
        list.addType (described ("Amp One", "Neural DSP"));
        list.addType (described ("Chorus Two", "Someone Else"));
        list.addToBlacklist ("/usr/lib/vst3/Broken.vst3");
        panel = std::make_unique<PluginListPanel> (*manager);
        panel->setSize (600, 540);
        // The table sorts the list once it has shown; rows are read after that.
        tonvik::test::pumpMessages (100);
    }

    void TearDown() override
    {
        panel.reset();
        manager.reset();
        TempHomeTest::TearDown();
    }

    void select (int row)
    {
        panel->getListComponent().getTableListBox().selectRow (row);
        panel->refreshSmoothSceneChanges();
    }

    int rowOf (const juce::String& name)
    {
        const auto types = manager->getKnownPluginList().getTypes();
        for (int i = 0; i < types.size(); ++i)
            if (types[i].name == name)
                return i;
        return -1;
    }

    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginListPanel> panel;
};
} // namespace

TEST_F (PluginListPanelTest, SmoothSceneChangesFollowsTheSelectedPluginAndStoresOnlyOverrides)
{
    auto* toggle = withText<juce::TextButton> (*panel, "SMOOTH SCENE CHANGES");
    ASSERT_NE (toggle, nullptr);
    EXPECT_FALSE (toggle->isEnabled());
    EXPECT_NE (withText<juce::Label> (*panel, "Select a plugin in the list"), nullptr);

    // A maker whose plug-ins smooth by default: on, glowing; off and on again stores and removes
    // the override.
    const auto amp = manager->getKnownPluginList().getTypes()[rowOf ("Amp One")];
    select (rowOf ("Amp One"));
    EXPECT_TRUE (toggle->isEnabled());
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: ON");
    EXPECT_TRUE ((bool)toggle->getProperties()[PropertyKeys::glow]);
    EXPECT_NE (withText<juce::Label> (*panel, "Amp One"), nullptr);
    toggle->triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !manager->smoothsSceneChanges (amp); }, 2000));
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: OFF");
    EXPECT_TRUE (
        PluginManager::getPluginPrefsFile().loadFileAsString().contains (amp.createIdentifierString()));
    toggle->triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return manager->smoothsSceneChanges (amp); }, 2000));
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: ON");
    EXPECT_FALSE (
        PluginManager::getPluginPrefsFile().loadFileAsString().contains (amp.createIdentifierString()));

    select (rowOf ("Chorus Two"));
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: OFF");

    // The row of a file that failed to scan selects no plug-in.
    select (manager->getKnownPluginList().getNumTypes());
    EXPECT_FALSE (toggle->isEnabled());
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: OFF");
    toggle->triggerClick();
    tonvik::test::pumpMessages (50);
    EXPECT_NE (withText<juce::Label> (*panel, "Select a plugin in the list"), nullptr);
}

TEST_F (PluginListPanelTest, TheBothFormatsChoiceShowsTheStoredOneAndChangesTheMenus)
{
    auto* box = withText<juce::ComboBox> (*panel, "OFFER VST3 WHEN BOTH");
    ASSERT_NE (box, nullptr);
    box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (manager->getBothFormats(), PluginInventory::BothFormats::au);

    PluginListPanel again (*manager);
    EXPECT_NE (withText<juce::ComboBox> (again, "OFFER LV2 WHEN BOTH"), nullptr);
}

// In a real window in the application's look: OPTIONS opens its menu under the real pointer, and
// SCAN FOR PLUGINS asks for the VST3 folders and then the LV2 folders, each dialog saying which
// format's folders it lists, in the panel's look.
TEST_F (PluginListPanelTest, OptionsOpensItsMenuAndEachFolderDialogNamesItsFormat)
{
    TONVIK_REQUIRE_DISPLAY();
    CorvaleLookAndFeel laf;
    panel->setLookAndFeel (&laf);
    auto window = tonvik::test::openTestWindow (*panel, false, {60, 60});
    auto& options = panel->getListComponent().getOptionsButton();
    auto menuShowing = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
                return true;
        return false;
    };
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (options));
    ASSERT_TRUE (tonvik::test::clickAt (options.getScreenBounds().getCentre()));
    EXPECT_TRUE (tonvik::test::pumpUntil (menuShowing, 5000)) << "OPTIONS opened no menu";
    juce::PopupMenu::dismissAllActiveMenus();

    panel->startScan();
    for (const auto* format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        juce::AlertWindow* dialog = nullptr;
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                return dialog != nullptr && dialog->isShowing();
            },
            5000));
        EXPECT_EQ (dialog->getName(), juce::String ("Scan for ") + format + " plugins");
        EXPECT_EQ (ThemedDialogs::messageOf (*dialog),
                   juce::String ("Tonvik looks for ") + format + " plugins in these folders.");
        EXPECT_EQ (&dialog->getLookAndFeel(), &laf);
        dialog->exitModalState (0);
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return juce::Component::getCurrentlyModalComponent() != dialog; }, 3000));
    }
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return !panel->isScanning(); }, 3000));
    window.reset();
    panel->setLookAndFeel (nullptr);
}
