// The built Tonvik FX's own window, opened by a host as a DAW opens it, in a real window on the
// test display and used with the real pointer and keyboard.
#include "engine/rig/RigLibraryPaths.h"
#include "engine/rig/RigLibraryWriter.h"
#include "fx/FxTestRig.h"
#include "support/Waits.h"

namespace
{
class FxEditorHostTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        fxtest::makeProfile();
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        fx.reset();
        tonvik::test::drainMessages();
        TempHomeTest::TearDown();
    }

    // The VST3 bundle, prepared, with its editor in a window that has come to rest.
    void openInHost()
    {
        const auto bundle = juce::File (TONVIK_FX_PLUGIN_DIR).getChildFile ("VST3/Tonvik FX.vst3");
        const auto description = rigtest::find ("VST3", bundle.getFullPathName());
        juce::String error;
        fx = rigtest::formats().createPluginInstance (description, 48000.0, 256, error);
        ASSERT_NE (fx, nullptr) << error;
        fx->prepareToPlay (48000.0, 256);
        editor.reset (fx->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = tonvik::test::openTestWindow (*editor, false, {120, 60});
    }

    bool clickAt (juce::Point<int> local)
    {
        const auto p = editor->localPointToGlobal (local);
        return tonvik::test::xdotool ({"mousemove", juce::String (p.x), juce::String (p.y), "sleep", "0.3",
                                       "mousedown", "1", "sleep", "0.05", "mouseup", "1"});
    }

    // The plug-in's own log tells what it did.
    static juce::String fxLog()
    {
        return RigLibraryPaths::logsFolder().getChildFile ("tonvikfx.log").loadFileAsString();
    }

    std::unique_ptr<juce::AudioPluginInstance> fx;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (FxEditorHostTest, TheWindowChoosesAPresetAndOpensTonvik)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (RigLibraryWriter::savePreset (fxtest::gainRig ({1.0f}, "Crunch")), "");
    const auto marker = home().getChildFile ("argv.txt");
    const auto tonvik = home().getChildFile ("apps/Tonvik");
    tonvik.getParentDirectory().createDirectory();
    tonvik.replaceWithText ("#!/bin/sh\nprintf 'ran %s\\n' \"$#\" > '" + marker.getFullPathName() + "'\n",
                            false, false, "\n");
    tonvik.setExecutePermission (true);
    RigLibraryPaths::settingsRoot()
        .getChildFile ("app_location.txt")
        .replaceWithText (tonvik.getFullPathName());

    openInHost();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 460);
    EXPECT_EQ (editor->getHeight(), 400) << "no rig: the smallest window";

    // The preset box (below the header and the PRESET label), then the list with the keyboard:
    // the empty rig, then the first preset.
    // The list opens in a window of its own; on a busy machine the keys may come before it, so the
    // choice is tried again after closing whatever opened.
    const auto chosen = [] { return fxLog().contains ("rig activated: \"Crunch\""); };
    for (int attempt = 0; attempt < 3 && !chosen(); ++attempt)
    {
        ASSERT_TRUE (clickAt ({230, 97}));
        tonvik::test::pumpMessages (500);
        ASSERT_TRUE (tonvik::test::xdotool (
            {"key", "Down", "sleep", "0.2", "key", "Down", "sleep", "0.2", "key", "Return"}));
        if (!tonvik::test::pumpUntil (chosen, 3000))
            tonvik::test::xdotool ({"key", "Escape"});
    }
    EXPECT_TRUE (chosen()) << fxLog();

    // OPEN TONVIK, in the bottom bar.
    ASSERT_TRUE (clickAt ({16 + 68, editor->getHeight() - 48 + 24}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&marker] { return marker.existsAsFile(); }, 5000));
    EXPECT_EQ (marker.loadFileAsString(), "ran 0\n");
}
