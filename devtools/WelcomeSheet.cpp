// Renders the Welcome's four steps, the floating rig bar and the user guide's HTML page for
// review:
//   WelcomeSheet <output folder>
// writes welcome-modes.png, welcome-audio.png, welcome-plugins.png, welcome-finish.png,
// floating-bar.png and user-guide.html (tests/help/render-guide.sh turns it into a PNG).
#include "app/FloatingRigBar.h"
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "help/UserGuide.h"
#include "help/WelcomeComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/MainComponent.h"
#include "ReviewSheet.h"

namespace
{
// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        PluginManager manager;
        AudioEngine engine;
        // A steady level stands in for a guitar on the meter.
        WelcomeComponent welcome (engine.getDeviceManager(), manager, [] { return 0.2f; });
        welcome.setShowAtStartup (true);
        const char* const names[] = {"welcome-modes", "welcome-audio", "welcome-plugins", "welcome-finish"};
        for (int step = 0; step < 4; ++step)
        {
            welcome.showStep (step);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            result |= ReviewSheet::write (welcome, folder.getChildFile (juce::String (names[step]) + ".png"))
                          ? 0
                          : 1;
        }

        MainComponent main (engine, manager, false);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        FloatingRigBar bar (&main);
        bar.refresh();
        result |= ReviewSheet::write (bar, folder.getChildFile ("floating-bar.png")) ? 0 : 1;
    }
    const auto page = folder.getChildFile ("user-guide.html");
    if (page.replaceWithText (UserGuide::toHtml (UserGuide::markdown())))
        std::cout << page.getFullPathName() << "\n";
    else
        result |= 1;
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "WelcomeSheet", renderSheets);
}
