// Renders a window strip of action buttons with the key-hint overlay into PNG sheets for review:
//   KeyHintsSheet <output folder>
// Its key map lives in the sheets' own profile, never the user's.
#include "controls_window/KeyHints.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "ReviewSheet.h"

#include <cstdlib>
#include <iostream>

namespace
{
using LF = CorvaleLookAndFeel;

// The buttons a header and a transport bar show, each marked the way the windows mark them.
struct Strip : public juce::Component
{
    juce::OwnedArray<juce::TextButton> buttons;

    Strip()
    {
        auto add = [this] (const juce::String& text, int action, const juce::String& id = {})
        {
            auto* button = buttons.add (new juce::TextButton (text));
            if (action >= 0)
                button->getProperties().set (PropertyKeys::shortcutAction, action);
            button->setComponentID (id);
            addAndMakeVisible (button);
            return button;
        };
        add ("PLAY", ShortcutManager::showPlay);
        add ("PRACTICE", ShortcutManager::togglePractice);
        add ("JAM", ShortcutManager::toggleJam);
        for (int scene = 0; scene < 4; ++scene)
            add (juce::String::charToString ((juce::juce_wchar) ('A' + scene)),
                 ShortcutManager::sceneAction (scene));
        add ("TUNER", ShortcutManager::toggleTuner);
        add ("METRO", ShortcutManager::toggleMetronome);
        add ("", -1, ComponentIds::metronomePlay);
        add ("TAP", -1, ComponentIds::metronomeTap);
        add ("REC", -1, ComponentIds::recorderRecBtn);
        add ("SAVE", ShortcutManager::savePreset);
        add ("CLEAR", ShortcutManager::clearLoop); // unassigned: no badge
        add ("MUTE", ShortcutManager::mute)->setEnabled (false);
        add ("SETTINGS", ShortcutManager::openSettings);
        setSize (1040, 64);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (8).withTrimmedTop (14);
        for (auto* button : buttons)
            button->setBounds (
                area.removeFromLeft (juce::jmax (38, button->getButtonText().length() * 10 + 22))
                    .withTrimmedRight (4));
    }

    void paint (juce::Graphics& g) override { g.fillAll (LF::panel.brighter (0.05f)); }
    void paintOverChildren (juce::Graphics& g) override { KeyHints::paint (g, *this); }
};

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    ShortcutManager::load();
    Strip strip;
    auto ok = true;
    ShortcutManager::setShowsKeyHints (true);
    ok = ReviewSheet::write (strip, folder.getChildFile ("key-hints-default.png")) && ok;
    // A user's own keys, one of them long, and a badge pushed in at the right edge.
    ShortcutManager::set (ShortcutManager::sceneA, juce::KeyPress (juce::KeyPress::F1Key));
    ShortcutManager::set (ShortcutManager::openSettings,
                          juce::KeyPress (juce::KeyPress::pageDownKey, juce::ModifierKeys::shiftModifier, 0));
    ok = ReviewSheet::write (strip, folder.getChildFile ("key-hints-custom.png")) && ok;
    ShortcutManager::setShowsKeyHints (false);
    ok = ReviewSheet::write (strip, folder.getChildFile ("key-hints-off.png")) && ok;

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "KeyHintsSheet", renderSheets);
}
