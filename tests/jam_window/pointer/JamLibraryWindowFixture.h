#pragma once

#include "../JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "storage/UserProfileManager.h"
#include "support/Waits.h"

// The Jam page over a real jam library, in a window wide enough for the sidebar and settled on
// the display, for the tests that use the real pointer on the sidebar.
class JamLibraryWindowTest : public JamWindowTest
{
protected:
    RiffRecorderComponent& openWithLibrary()
    {
        UserProfileManager::ensureInitialised();
        library = std::make_unique<RiffManager>();
        auto& w = open();
        w.attachLibrary (*library);
        // As wide as the display allows (1600 px): a window manager treats a window wider than
        // the display its own way.
        w.setSize (1560, 700);
        window->setSize (1560, 740);
        EXPECT_TRUE (tonvik::test::waitUntilSettled (*window));
        return w;
    }

    std::unique_ptr<RiffManager> library;
};
