// The header's status line when the chosen media folder is gone (a disk not mounted): it says
// where to choose another, and a click on it opens that place.
#include "MainJackHarness.h"
#include "storage/UserMediaPaths.h"
#include "support/PointerInput.h"

using tonvik::test::pumpUntil;

namespace
{
juce::Component* showingWithText (juce::Component& parent, const juce::String& text)
{
    return findChildWhere<juce::Component> (parent,
                                            [&] (juce::Component& c)
                                            {
                                                if (!c.isShowing())
                                                    return false;
                                                if (auto* label = dynamic_cast<juce::Label*> (&c))
                                                    return label->getText() == text;
                                                if (auto* button = dynamic_cast<juce::Button*> (&c))
                                                    return button->getButtonText() == text;
                                                return false;
                                            });
}
} // namespace

class MainMediaStatusTest : public MainJackTest
{
protected:
};

TEST_F (MainMediaStatusTest, AMissingMediaFolderSendsTheClickToTheSettingsWhereItIsChosen)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    // The drive was unmounted: its mount point stays, an empty folder that is not the media folder.
    const auto mountPoint = home().getChildFile ("Unplugged/Tonvik");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (mountPoint));
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());
    buildMain();
    // The device's own problems come first on the status line: a running device leaves this one.
    client = std::make_unique<tonvik::test::JackTestClient>();
    ASSERT_TRUE (client->startEngine (*engine));

    juce::Button* status = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            status = dynamic_cast<juce::Button*> (showingWithText (main(), "MEDIA FOLDER MISSING"));
            return status != nullptr;
        },
        10000));
    EXPECT_TRUE (status->getTooltip().contains ("Settings > FILES & BACKUP")) << status->getTooltip();

    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (*status));
    ASSERT_TRUE (tonvik::test::clickAt (status->getScreenBounds().getCentre()));
    UtilityWindow* settings = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (settings = shownUtilityWindow ("Settings")) != nullptr; }, 5000));
    EXPECT_NE (showingWithText (*settings, "FILES & BACKUP"), nullptr) << "the place the status line names";
    EXPECT_NE (showingWithText (*settings, "CHANGE..."), nullptr) << "and the button that chooses the folder";
    EXPECT_EQ (mountPoint.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "nothing is made where the drive was";
}
