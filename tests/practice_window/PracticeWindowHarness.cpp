/*
 * Builds the Practice window for each test and gives the tests ways to drive it. A test first
 * writes its library to disk and then opens the window over a player it passes in; the other
 * helpers reach through the component pointer, so they need that window open. Waiting is done by
 * pumping messages up to a time limit, since tracks load and dialogs close while the test's own
 * thread handles the events. Teardown undoes all of it for the next test.
 */
#include "PracticeWindowHarness.h"

#include "practice/PracticeLibrary.h"
#include "storage/UserProfileManager.h"

void PracticeWindowTest::SetUp()
{
    TempHomeTest::SetUp();
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // The profile folder is fixed for the process: every test starts without the files of the last.
    const auto profile = UserProfileManager::currentDirectory();
    for (auto* name : {"practice.xml", "setlists.xml", "practice.before-shared-lists.xml",
                       "setlists.before-shared-lists.xml"})
        profile.getChildFile (name).deleteFile();
}

// The order matters. Dialogs and menus go while the window still exists; resetting the window
// deletes the component it owns, so the raw pointer is cleared with it. The setlists go after the
// component that was bound to them, and the default look is put back before the fixture's own one
// is destroyed.
void PracticeWindowTest::TearDown()
{
    closeDialogs();
    juce::PopupMenu::dismissAllActiveMenus();
    window.reset();
    component = nullptr;
    setlists.reset();
    tonvik::test::drainMessages();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    TempHomeTest::TearDown();
}

// A failed save ends only this helper, not the calling test, because ASSERT_TRUE just returns from
// the function it stands in.
void PracticeWindowTest::writeLibrary (const std::vector<PracticeSong>& songs, const juce::String& selectedId,
                                       double sidebarScale, bool collapsed)
{
    PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    library.songs = songs;
    library.selected = selectedId;
    library.sidebarScale = sidebarScale;
    library.listCollapsed = collapsed;
    ASSERT_TRUE (library.save());
}

void PracticeWindowTest::openWindow (PracticePlayer& player, bool bindSetlists)
{
    window = std::make_unique<juce::DocumentWindow> ("Practice", CorvaleLookAndFeel::background, 0, false);
    window->setUsingNativeTitleBar (true);
    component = new PracticeComponent (player);
    // Reads the fixture's list at each call, so a test may change the preset names after opening
    // the window.
    component->getPresetNames = [this] { return presetNames; };
    component->getHostSceneNames = [] { return juce::StringArray{"Verse", "Chorus", "", ""}; };
    component->getCurrentHostScene = [] { return 0; };
    if (bindSetlists)
    {
        setlists = std::make_unique<SetlistManager>();
        component->bindSetlists (*setlists);
    }
    // Records every request, but reports success only for a name in the preset list, so a test can
    // try a missing preset.
    component->onLoadPreset = [this] (const juce::String& name)
    {
        loadedPresets.add (name);
        return presetNames.contains (name);
    };
    component->onSwitchHostScene = [this] (int scene) { switchedScenes.add (scene); };
    component->setCompactMode (false);
    component->initialise();
    // The window takes ownership here and deletes the component later. The false keeps it from
    // sizing itself to the content, as the size is set next.
    window->setContentOwned (component, false);
    window->setSize (1040, 580);
    window->setTopLeftPosition (60, 40);
    tonvik::test::showOnDesktop (*window);
    tonvik::test::waitUntilUnderPointer (*component);
}

juce::File PracticeWindowTest::writeTone (const juce::String& name, double seconds, float frequency,
                                          double rate)
{
    const auto file = home().getChildFile (name);
    // The frame count is cut to a whole number: 4.0 s at 44100 Hz gives 176400 frames.
    tonvik::test::writeWav (file, rate, 2, (int)(rate * seconds),
                            [=] (int c, int i)
                            {
                                return c == 0 ? 0.5f * std::sin (juce::MathConstants<float>::twoPi *
                                                                 frequency * (float)i / (float)rate)
                                              : 0.1f;
                            });
    return file;
}

PracticeSong PracticeWindowTest::songWithTrack (const juce::String& title, const juce::File& audio)
{
    PracticeSong song;
    song.title = title;
    song.artist = "Test Band";
    song.audio = audio.getFullPathName();
    return song;
}

bool PracticeWindowTest::waitForTrack()
{
    return tonvik::test::pumpUntil (
        [this]
        {
            // Not loading is also true before a load has begun, so the duration must be above zero
            // too.
            return !component->player.loading && component->player.durationSeconds.load() > 0.0 &&
                   component->thumbnail.isFullyLoaded() && component->thumbnail.getTotalLength() > 0.0;
        },
        15000);
}

juce::AlertWindow* PracticeWindowTest::waitForDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    tonvik::test::pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000);
    // Null means that nothing modal came within 3 s, or that the front modal component is not an
    // alert window.
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                                             : nullptr;
}

void PracticeWindowTest::answerDialog (int result, const juce::String& text)
{
    if (auto* dialog = waitForDialog())
    {
        // An empty text leaves the field as it is, so this cannot clear a name.
        if (text.isNotEmpty())
            if (auto* editor = dialog->getTextEditor ("name"))
                editor->setText (text);
        // Turns null once the dialog is deleted, which is how the wait below knows it has gone.
        juce::Component::SafePointer<juce::Component> alive (dialog);
        dialog->exitModalState (result);
        tonvik::test::pumpUntil ([&alive] { return alive == nullptr; }, 3000);
    }
}

void PracticeWindowTest::closeDialogs()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // The limit of 20 keeps teardown from hanging if closing one dialog opens another.
    for (int i = 0; i < 20 && modal.getNumModalComponents() > 0; ++i)
    {
        modal.getModalComponent (0)->exitModalState (0);
        tonvik::test::drainMessages();
    }
}

// Takes y in the waveform's own coordinates and returns a screen point, ready for a click.
juce::Point<int> PracticeWindowTest::waveformPoint (double seconds, int y)
{
    auto& wave = *component->waveform;
    return wave.localPointToGlobal (juce::Point<int> (juce::roundToInt (wave.xOf (seconds)), y));
}

juce::Component* findMenuItem (const juce::String& text)
{
    // Held in a std::function so that it can call itself; it checks a component before its
    // children and stops at the first match.
    std::function<juce::Component*(juce::Component&)> search = [&] (juce::Component& c) -> juce::Component*
    {
        if (auto* handler = c.getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem &&
            handler->getTitle() == text && c.isShowing())
            return &c;
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };
    // An open menu can be a desktop window of its own, so the search covers every top-level
    // component, not just the test's window.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = search (*desktop.getComponent (i)))
            return found;
    return nullptr;
}
