// Renders the JAM window's FILE menu, the audio-assign dialog and drop target, and the export
// dialogs into PNG sheets for review:
//   JamFileMenuSheet <output folder>
// jam-file-menu (the FILE menu open over a take), jam-drop-target (a file dragged over the empty
// second part), jam-add-audio (the file dialog of "Add audio...") and jam-export-dialogs (the
// "Name this jam" prompt, the "Export loops" question and the "Clear all loops" confirmation).
#include "audio_bus/Transport.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/UserMediaPaths.h"
#include "tools/Metronome.h"
#include "JamSheet.h"
#include "ReviewSheet.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
using LF = CorvaleLookAndFeel;
using R = RiffRecorder;
using JamSheet::putTake;
using JamSheet::rate;

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

// Pictures side by side on the panel colour, 12 px apart.
bool writeRow (const std::vector<juce::Image>& images, const juce::File& file)
{
    int width = 12, height = 0;
    for (const auto& image : images)
    {
        width += image.getWidth() + 12;
        height = juce::jmax (height, image.getHeight());
    }
    juce::Image sheet (juce::Image::ARGB, width, height + 24, true);
    juce::Graphics g (sheet);
    g.fillAll (LF::panel);
    int x = 12;
    for (const auto& image : images)
    {
        g.drawImageAt (image, x, 12);
        x += image.getWidth() + 12;
    }
    return ReviewSheet::writePng (sheet, file);
}

juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        JamSheet::Rig rig;
        auto& looper = rig.looper;
        auto& transport = rig.transport;
        auto& metronome = rig.metronome;

        juce::Component frame;
        RiffRecorderComponent jam (looper, transport, metronome);
        jam.onSendMixToPractice = [] (const juce::File&, const juce::String&, const juce::String&)
        { return true; };
        jam.setFormHasSectionB (true);
        putTake (looper, R::sectionA, 2, 96.0, 0.6f, 7.0);
        frame.setSize (1400, jam.getPreferredContentHeight());
        frame.addAndMakeVisible (jam);
        jam.setBounds (frame.getLocalBounds());
        frame.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        frame.setVisible (true);
        jam.tick();
        pump (150);

        // The FILE menu, drawn into the window's picture where it opens.
        // The window manager places the new window a moment later, and JUCE closes an open menu
        // when its window is configured: open it again if a late configure closed it. JUCE also
        // closes it at once while none of the process's windows has had the keyboard focus (a
        // window the window manager did not activate as it mapped it): the window is activated
        // first.
        juce::Component* menu = nullptr;
        for (int attempt = 0; attempt < 5 && menu == nullptr; ++attempt)
        {
            pump (500);
            frame.toFront (true);
            if (auto* peer = frame.getPeer())
                peer->grabFocus();
            pump (50);
            jam.showFileMenu();
            for (int wait = 0; wait < 20 && menu == nullptr; ++wait)
            {
                pump (50);
                auto& desktop = juce::Desktop::getInstance();
                for (int i = 0; i < desktop.getNumComponents(); ++i)
                    if (auto* c = desktop.getComponent (i); c != &frame && c->isShowing())
                        menu = c;
            }
        }
        if (menu == nullptr)
            std::cerr << "The FILE menu did not open\n";
        if (menu != nullptr)
        {
            // The menu opens where the screen has room, often past the window's edge: both are
            // drawn on one canvas at their places on the screen.
            const auto windowArea = frame.getScreenBounds();
            const auto area = windowArea.getUnion (menu->getScreenBounds());
            juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            {
                juce::Graphics g (picture);
                g.fillAll (LF::panel);
                g.drawImageAt (snapshotOf (frame), windowArea.getX() - area.getX(),
                               windowArea.getY() - area.getY());
                g.drawImageAt (snapshotOf (*menu), menu->getScreenX() - area.getX(),
                               menu->getScreenY() - area.getY());
            }
            if (!writeRow ({picture}, folder.getChildFile ("jam-file-menu.png")))
                result = 1;
        }
        else
            result = 1;
        juce::PopupMenu::dismissAllActiveMenus();
        pump (150);

        // A file dragged over the empty second part.
        for (int y = 0; y < jam.getHeight() && jam.dropTargetPart < 0; y += 8)
            for (int x = 0; x < jam.getWidth() && jam.dropTargetPart < 0; x += 8)
                if (jam.sectionIndexAt ({x, y}) == 1)
                    jam.fileDragMove ({"/tmp/riff.wav"}, x, y);
        jam.tick();
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-drop-target.png")))
            result = 1;
        jam.fileDragExit ({});

        // "Add audio..." offers the framework's file dialog where no desktop one is installed.
        {
            const auto loops = looper.getLoopsDirectory();
            loops.createDirectory();
            for (auto* name : {"Riff 7-Verse.wav", "Riff 7-Chorus.wav", "Sunday Jam-mix.wav"})
                loops.getChildFile (name).replaceWithText ("RIFF");
            juce::WildcardFileFilter filter ("*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", "*", "Audio files");
            juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode |
                                                    juce::FileBrowserComponent::canSelectFiles,
                                                loops, &filter, nullptr);
            juce::FileChooserDialogBox box ("Add audio to the Verse", {}, browser, false, LF::panel);
            box.setSize (600, 440);
            box.setVisible (true);
            pump (400);
            if (!writeRow ({snapshotOf (box)}, folder.getChildFile ("jam-add-audio.png")))
                result = 1;
        }

        // The export dialogs as they open over the window.
        std::vector<juce::Image> dialogs;
        jam.chooseFile = [] (const RiffRecorderComponent::FileRequest&,
                             std::function<void (juce::File)> answer) { answer ({}); };
        putTake (looper, R::sectionB, 2, 96.0, 0.6f, 7.0);
        jam.saveLoop();
        pump (200);
        if (auto* prompt = dynamic_cast<juce::AlertWindow*> (topModal()))
        {
            dialogs.push_back (snapshotOf (*prompt));
            prompt->getTextEditor ("name")->setText ("Riff 7");
            prompt->exitModalState (1);
        }
        pump (200);
        if (auto* question = topModal())
        {
            dialogs.push_back (snapshotOf (*question));
            question->exitModalState (0);
        }
        pump (200);
        jam.confirmClearEverything();
        pump (200);
        if (auto* confirm = topModal())
        {
            dialogs.push_back (snapshotOf (*confirm));
            confirm->exitModalState (0);
        }
        ReviewSheet::settle();
        if (dialogs.size() != 3 || !writeRow (dialogs, folder.getChildFile ("jam-export-dialogs.png")))
            result = 1;
        frame.removeFromDesktop();
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "JamFileMenuSheet", renderSheets);
}
