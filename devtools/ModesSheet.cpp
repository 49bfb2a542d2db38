// Renders the main window in each mode for review: PLAY alone, PRACTICE with the compact
// Practice card, PRACTICE with the full page in its side window, and JAM with the Jam window,
// each side window drawn beside the main window as it docks, the Jam Manager over the Jam page
// the JAM button's context menu, and JAM with the metronome shown on the main window while the
// jam plays (its click switch resting):
//   ModesSheet <output folder>
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "main/AppModes.h"
#include "practice_window/PracticeComponent.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "ReviewSheet.h"

#include <vector>

namespace
{
// The main component, and the side window's page to its right at the window's factor.
bool writeMode (MainComponent& main, JamWindow* side, const juce::File& file)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto mainImage = main.createComponentSnapshot (main.getLocalBounds(), true, 1.0f);
    juce::Image pageImage;
    if (side != nullptr && side->isVisible())
        if (auto* page = side->getContentComponent())
            pageImage = page->createComponentSnapshot (page->getLocalBounds(), true, side->getUiScale());
    const auto gap = pageImage.isValid() ? 12 : 0;
    juce::Image sheet (juce::Image::ARGB, mainImage.getWidth() + gap + pageImage.getWidth(),
                       juce::jmax (mainImage.getHeight(), pageImage.getHeight()), true);
    {
        juce::Graphics g (sheet);
        g.fillAll (CorvaleLookAndFeel::panel);
        g.drawImageAt (mainImage, 0, 0);
        if (pageImage.isValid())
            g.drawImageAt (pageImage, mainImage.getWidth() + gap, 0);
    }
    return ReviewSheet::writePng (sheet, file);
}

// The JAM button's context menu, with the learn items a controls window would add, drawn by the
// look as the menu window draws its rows (a real popup closes when another window takes the focus).
bool writeMenu (MainComponent& main, const juce::File& file)
{
    main.menuTargets.learnKeyboardShortcut = [] (ShortcutManager::Action) {};
    main.menuTargets.learnMidiControl = [] (ShortcutManager::Action) {};
    const auto menu = main.createAppModeContextMenu (main.getModeButton (MainComponent::AppMode::Jam));
    main.menuTargets = {};
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::PopupMenu::Options options;
    std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
    int width = 0, height = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSizeWithOptions (it.getItem().text, it.getItem().isSeparator, -1, w, h,
                                                   options);
        rows.emplace_back (&it.getItem(), h);
        width = juce::jmax (width, w + 24);
        height += h;
    }
    if (rows.empty())
        return false;
    const auto border = look.getPopupMenuBorderSizeWithOptions (options);
    juce::Image image (juce::Image::ARGB, width + 2 * border, height + 2 * border, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackgroundWithOptions (g, image.getWidth(), image.getHeight(), options);
    auto y = border;
    for (const auto& [item, h] : rows)
    {
        look.drawPopupMenuItemWithOptions (g, {border, y, width, h}, false, *item, options);
        y += h;
    }
    return ReviewSheet::writePng (image, file);
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        PluginManager manager;
        AudioEngine engine;
        MainComponent main (engine, manager, false);
        auto& modes = main.getModes();
        using Mode = MainComponent::AppMode;

        main.applyAppMode (Mode::Play);
        result |= writeMode (main, nullptr, folder.getChildFile ("mode-play.png")) ? 0 : 1;
        main.applyAppMode (Mode::Practice);
        result |= writeMode (main, nullptr, folder.getChildFile ("mode-practice.png")) ? 0 : 1;
        modes.openPracticeWindow (true);
        result |=
            writeMode (main, modes.getPracticeWindow(), folder.getChildFile ("mode-practice-window.png")) ? 0
                                                                                                          : 1;
        main.applyAppMode (Mode::Jam);
        result |= writeMode (main, modes.getJamWindow(), folder.getChildFile ("mode-jam.png")) ? 0 : 1;
        modes.openJamManager();
        result |=
            writeMode (main, modes.getJamWindow(), folder.getChildFile ("mode-jam-manager.png")) ? 0 : 1;
        modes.jamContent()->showManager (false);
        result |= writeMenu (main, folder.getChildFile ("mode-menu-jam.png")) ? 0 : 1;

        main.setToolVisible (MainComponent::ToolPanel::metronome, true);
        std::vector<float> take (96000, 0.3f);
        engine.getRiffRecorder().restoreSectionContent (RiffRecorder::sectionA, take.data(), take.data(),
                                                        (int)take.size(), 1);
        modes.jamContent()->handlePlay();
        modes.jamContent()->tick();
        result |=
            writeMode (main, modes.getJamWindow(), folder.getChildFile ("mode-jam-metronome.png")) ? 0 : 1;
        modes.jamContent()->handleStop();
        main.setToolVisible (MainComponent::ToolPanel::metronome, false);
        main.applyAppMode (Mode::Play);
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "ModesSheet", renderSheets);
}
