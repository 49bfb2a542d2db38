// Renders the JAM window's sessions side over a real library into PNG sheets for review:
//   JamSessionsSheet <output folder>
// jam-sessions (the SESSIONS list with a saved take, the starter jams and a group),
// jam-load-refused (the reason a jam whose take cannot be read was not loaded), jam-loops (the
// LOOPS tree opened on the jams and a loop folder), jam-manager (the Jam
// Manager editing a saved jam), jam-manager-open-slot (a part without audio, a drag over the
// other) and jam-sidebar-scaled (the sidebar a third bigger, its corner grip lit under the
// pointer).
#include "audio_bus/Transport.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "tools/Metronome.h"
#include "JamSheet.h"
#include "ReviewSheet.h"

#include <cmath>
#include <vector>

namespace
{
using R = RiffRecorder;
using JamSheet::putTake;
using JamSheet::rate;
using JamSheet::settle;

void openAll (juce::TreeViewItem& item, int depth)
{
    item.setOpen (true);
    for (int i = 0; depth > 0 && i < item.getNumSubItems(); ++i)
        openAll (*item.getSubItem (i), depth - 1);
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        UserProfileManager::ensureInitialised(); // the starter jams
        RiffManager library;
        JamSheet::Rig rig;
        auto& looper = rig.looper;
        auto& transport = rig.transport;
        auto& metronome = rig.metronome;
        const auto loops = UserMediaPaths::root().getChildFile ("Loops/Funk");
        loops.createDirectory();
        for (const auto* name : {"Clav groove.wav", "Slap bass 96.wav"})
            loops.getChildFile (name).replaceWithText ("RIFF");

        juce::Component frame;
        RiffRecorderComponent jam (looper, transport, metronome);
        jam.attachLibrary (library);
        frame.setSize (1700, jam.getPreferredContentHeight());
        frame.addAndMakeVisible (jam);
        jam.setBounds (frame.getLocalBounds());
        frame.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        frame.setVisible (true);

        // A take saved as a jam, renamed and grouped, then loaded from the list.
        jam.setFormHasSectionB (true);
        looper.setBars (R::sectionA, 2);
        looper.setBars (R::sectionB, 4);
        putTake (looper, R::sectionA, 2, 96.0, 0.6f, 6.0);
        putTake (looper, R::sectionB, 4, 96.0, 0.8f, 6.0);
        jam.pollJamAutoSave (juce::Time::getMillisecondCounter(), true);
        library.renameJam (library.findJamIndex ("Jam 1"), "Sunday Funk");
        jam.getJamManager()->noteJamRenamed ("Jam 1", "Sunday Funk");
        auto named = *library.getJam (library.findJamIndex ("Sunday Funk"));
        named.partNames = {"Verse", "Chorus"};
        library.updateJam (library.findJamIndex ("Sunday Funk"), named);
        jam.moveJamToGroup ("Sunday Funk", "Live");
        jam.moveJamToGroup ("Slow Blues", "Live");
        jam.refreshLibraryBrowser();
        jam.loadSidebarEntry (true, library.findJamIndex ("Sunday Funk"));
        // The side window opens at the page's minimum width.
        frame.setSize (jam.getMinimumContentWidth(), jam.getPreferredContentHeight());
        jam.setBounds (frame.getLocalBounds());
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-sessions.png")))
            result = 1;

        // A jam whose take cannot be read any more, chosen from the list: the reason the window
        // gives is wider than the state texts and takes the status row's width and two lines.
        jam.loadSidebarEntry (true, library.findJamIndex ("Slow Blues"));
        library.getJamSectionFile ("Sunday Funk", R::sectionA).replaceWithText ("not audio any more");
        jam.loadSidebarEntry (true, library.findJamIndex ("Sunday Funk"));
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-load-refused.png")))
            result = 1;

        auto* sidebar = jam.getSidebar();
        sidebar->showSidebarTab (true);
        if (auto* root = sidebar->loops.tree.getRootItem())
            openAll (*root, 2);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-loops.png")))
            result = 1;
        sidebar->showSidebarTab (false);

        jam.showManager (true);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-manager.png")))
            result = 1;
        // Part B's audio cleared (its open button and hint show) and a file dragged over part A.
        auto* manager = jam.getJamManager();
        manager->clearLibrarySection (R::sectionB);
        manager->setDragOverSection (0);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-manager-open-slot.png")))
            result = 1;
        manager->setDragOverSection (-1);
        jam.showManager (false);

        // The grip dragged a third bigger and still under the pointer, so it is drawn lit.
        jam.setSidebarScale (1.3f);
        frame.setSize (jam.getMinimumContentWidth(), jam.getPreferredContentHeight());
        jam.setBounds (frame.getLocalBounds());
        auto& grip = jam.getSidebarResizer();
        const auto centre = grip.getLocalBounds().getCentre().toFloat();
        grip.mouseEnter (juce::MouseEvent (
            juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            &grip, &grip, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 0, false));
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-sidebar-scaled.png")))
            result = 1;
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "JamSessionsSheet", renderSheets);
}
