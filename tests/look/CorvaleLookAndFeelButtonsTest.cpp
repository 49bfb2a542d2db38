/*
 * Paints text buttons with the look and feel into blank images and checks single pixels, lit areas
 * and colour counts. A fixture builds each button from an ID, a text, a set of properties and its
 * state, then calls the background painter, the text painter or both with chosen pointer flags, so
 * no window or mouse is needed. Most rules sit in tables where one row is one button and its
 * expected look. Fonts, key caps and title bar buttons are checked through the look's own methods.
 */
#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/LookRenderProbe.h"

using namespace lookprobe;
using LF = CorvaleLookAndFeel;

namespace
{
// The record glow and the muted LED are compared with these literals rather than with a constant
// of the look.
const juce::Colour recordRed{0xffe25555};
const juce::Colour muteRed{0xffe5484d};

using Properties = std::initializer_list<std::pair<const char*, juce::var>>;

// The enums are nested so that call sites read Look::over or Look::textOnly. Layer chooses which
// painters run; Pointer becomes the two flags they receive.
struct Look
{
    enum Layer
    {
        backgroundOnly,
        textOnly,
        both
    };
    enum Pointer
    {
        away,
        over,
        down
    };
};

class ButtonLookTest : public ::testing::Test
{
protected:
    // The look is not reset on the button: tests hold the result in a local, which is destroyed
    // before the fixture and its laf. A button kept longer than the test would break that order.
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& id, const juce::String& text, int w,
                                                  int h, Properties properties = {}, bool toggled = false,
                                                  bool enabled = true)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setLookAndFeel (&laf);
        button->setComponentID (id);
        button->setSize (w, h);
        // Properties is an initializer_list and does not own its pairs. They are copied into the
        // button here, while the caller's list or table is still alive.
        for (const auto& [key, value] : properties)
            button->getProperties().set (key, value);
        // Sets the state as it stands, without telling listeners and without the button having to
        // be one that toggles on a click.
        button->setToggleState (toggled, juce::dontSendNotification);
        button->setEnabled (enabled);
        return button;
    }

    juce::Image draw (juce::TextButton& button, Look::Layer layer, Look::Pointer pointer = Look::away)
    {
        auto image = blank (button.getWidth(), button.getHeight());
        juce::Graphics g (image);
        // A pressed button is also reported as hovered, so Look::down gives both flags.
        const auto over = pointer != Look::away;
        const auto down = pointer == Look::down;
        // The background goes first, since text painted before it would be covered. Red is only
        // the colour argument: no row expects plain red, so a painter that used it unchanged would
        // fail.
        if (layer != Look::textOnly)
            laf.drawButtonBackground (g, button, juce::Colours::red, over, down);
        if (layer != Look::backgroundOnly)
            laf.drawButtonText (g, button, over, down);
        return image;
    }

    // Shared by the buttons of one test; each test gets a new fixture and so a new look.
    CorvaleLookAndFeel laf;
};
} // namespace

//==============================================================================
TEST_F (ButtonLookTest, BackgroundIsChosenByIdAndProperties)
{
    // Given to each button below as its off text colour. The practice loop rows expect it back as
    // outline and as an 18% tint of the field.
    const auto gold = juce::Colour (0xffe8a54b);
    struct Case
    {
        const char* name;
        juce::String id;
        Properties properties;
        bool toggled;
        bool enabled;
        Look::Pointer pointer;
        // {40, 15} is the middle of the 80 x 30 button and {0, 15} its left edge, where the
        // outline runs. Other points avoid or hit a detail, such as {40, 26} on the sidebar tab's
        // underline.
        juce::Point<int> probe;
        juce::Colour expected;
    };
    // Several rows fix which rule wins. An explicit glowColour beats the red that the record ID
    // would give. A stateFill looks the same hovered or not, always 30% of the way from the field
    // to the given colour. Scene indices 4 and -1 have no scene colour and fall back to faint
    // textDim. A disabled loop chip is a plain field though it is toggled. Colours are cast to
    // int64 because an opaque ARGB value does not fit a signed 32-bit int.
    const Case cases[] = {
        {"default fill", "anything", {}, false, true, Look::away, {40, 15}, LF::field},
        {"default outline", "anything", {}, false, true, Look::away, {0, 15}, LF::panelOutline},
        {"default hovered", "anything", {}, false, true, Look::over, {40, 15}, LF::field.brighter (0.03f)},
        {"default pressed", "anything", {}, false, true, Look::down, {40, 15}, LF::field.brighter (0.06f)},
        {"glow outline", "anything", {{"glow", true}}, false, true, Look::away, {0, 15}, LF::accent},
        {"record glow", "recorderRecBtn", {{"glow", true}}, false, true, Look::away, {0, 15}, recordRed},
        {"recGlow", "x", {{"glow", true}, {"recGlow", true}}, false, true, Look::away, {0, 15}, recordRed},
        {"glowColour",
         "recorderRecBtn",
         {{"glow", true}, {"glowColour", (juce::int64)0xff00ff00}},
         false,
         true,
         Look::away,
         {0, 15},
         juce::Colour (0xff00ff00)},
        {"stateFill",
         "x",
         {{"stateFill", (juce::int64)0xffff0000}},
         false,
         true,
         Look::away,
         {40, 15},
         LF::field.interpolatedWith (juce::Colours::red, 0.3f)},
        {"stateFill hovered",
         "x",
         {{"stateFill", (juce::int64)0xffff0000}},
         false,
         true,
         Look::over,
         {40, 15},
         LF::field.interpolatedWith (juce::Colours::red, 0.3f)},
        {"scene chip active",
         "sceneLetter",
         {{"sceneBar", true}, {"sceneActive", true}, {"sceneIndex", 2}},
         false,
         true,
         Look::away,
         {40, 15},
         LF::sceneC},
        {"scene chip pressed",
         "sceneLetter",
         {{"sceneBar", true}, {"sceneActive", true}, {"sceneIndex", 0}},
         false,
         true,
         Look::down,
         {40, 15},
         LF::sceneA.brighter (0.08f)},
        {"scene chip index 4",
         "sceneLetter",
         {{"sceneBar", true}, {"sceneIndex", 4}},
         false,
         true,
         Look::away,
         {40, 15},
         LF::textDim.withAlpha (0.16f)},
        {"scene chip index -1 hovered",
         "sceneLetter",
         {{"sceneBar", true}, {"sceneIndex", -1}},
         false,
         true,
         Look::over,
         {40, 15},
         LF::textDim.withAlpha (0.28f)},
        {"loop chip on",
         "x",
         {{"practiceLoop", true}},
         true,
         true,
         Look::away,
         {40, 15},
         LF::field.interpolatedWith (gold, 0.18f)},
        {"loop chip outline", "x", {{"practiceLoop", true}}, true, true, Look::away, {0, 15}, gold},
        {"disabled loop chip", "x", {{"practiceLoop", true}}, true, false, Look::away, {40, 15}, LF::field},
        {"power button body", "pluginPower", {}, true, true, Look::away, {3, 15}, LF::field},
        {"path dot", "rigPathDot", {}, false, true, Look::away, {40, 15}, LF::statusOk.withAlpha (0.8f)},
        {"muted path dot",
         "rigPathDot",
         {{"pathMuted", true}},
         false,
         true,
         Look::away,
         {40, 15},
         LF::textDim.withAlpha (0.18f)},
        {"app mode link on", "appModeLink", {}, true, true, Look::away, {40, 15}, LF::field},
        {"app mode link hovered", "appModeLink", {}, false, true, Look::over, {40, 15}, LF::panel},
        {"sidebar tab on", "sidebarTab", {}, true, true, Look::away, {40, 10}, LF::accent.withAlpha (0.1f)},
        {"sidebar tab underline", "sidebarTab", {}, true, true, Look::away, {40, 26}, LF::accent},
        {"rig tab off hovered", "rigTab", {}, false, true, Look::over, {40, 15}, LF::field.withAlpha (0.5f)},
        {"part name pressed", "partName", {}, false, true, Look::down, {40, 15}, LF::field.brighter (0.08f)},
        {"fit button", "practiceFit", {}, false, true, Look::away, {40, 15}, LF::field.withAlpha (0.7f)},
    };

    for (const auto& c : cases)
    {
        // The text can stay empty, as only the background is painted.
        auto button = makeButton (c.id, "", 80, 30, c.properties, c.toggled, c.enabled);
        button->setColour (juce::TextButton::textColourOffId, gold);
        const auto image = draw (*button, Look::backgroundOnly, c.pointer);
        // The image starts out blank, so translucent fills are expected with their alpha and not
        // blended over a panel.
        EXPECT_TRUE (pixelNear (image, c.probe.x, c.probe.y, c.expected, 5)) << c.name;
    }
}

TEST_F (ButtonLookTest, SomeIdsDrawNoBackgroundAtAll)
{
    struct Case
    {
        const char* name;
        juce::String id;
        Properties properties;
        bool toggled;
        Look::Pointer pointer;
    };
    // The first row turns on all that might bring a background, active scene, loop, toggle and
    // hover, and still gets none: without sceneBar the scene letter's ID decides. The part name
    // and the app mode link are blank just in these states; pressed or hovered they do have a
    // fill.
    const Case cases[] = {
        {"scene letter outside the bar",
         "sceneLetter",
         {{"sceneActive", true}, {"practiceLoop", true}},
         true,
         Look::over},
        {"mode toggle", "modeToggle", {}, true, Look::down},
        {"setlist expand", "setlistExpand", {}, false, Look::over},
        {"mute label", "controlMuteLabel", {}, false, Look::over},
        {"mute LED", "controlMuteLed", {}, true, Look::away},
        {"device link", "statusDeviceLink", {}, false, Look::down},
        {"part name at rest", "partName", {}, false, Look::away},
        {"app mode link off", "appModeLink", {}, false, Look::away},
    };
    for (const auto& c : cases)
    {
        auto button = makeButton (c.id, "", 80, 30, c.properties, c.toggled);
        // The whole button is searched, not one probe point, so an outline or a faint corner would
        // fail too.
        EXPECT_FALSE (anythingLit (draw (*button, Look::backgroundOnly, c.pointer), {0, 0, 80, 30}))
            << c.name;
    }
}

TEST_F (ButtonLookTest, SwitchThumbSitsAtTheEndOfItsCentredTrack)
{
    // The track is centred, (60 - 37.6) / 2 = 11.2, and ends at 48.8. The thumb's centre is half
    // the track's height from that end: 48.8 - 10 = 38.8. It covers about 31.3 to 46.3, so x 39
    // hits the thumb and x 15 bare track.
    auto on = makeButton ("toggleSwitch", "", 60, 22, {}, true);
    auto image = draw (*on, Look::both);
    // Track 37.6 x 20 from x 11.2; thumb of diameter 15 centred at x 38.8 when on, 21.2 when off.
    EXPECT_TRUE (pixelNear (image, 39, 11, juce::Colours::white));
    EXPECT_TRUE (pixelNear (image, 15, 11, LF::accent));

    auto off = makeButton ("toggleSwitch", "", 60, 22, {}, false);
    image = draw (*off, Look::both);
    // Off, the thumb is translucent, so the expected colour is its 0.75 alpha laid over the track.
    // The same x 39 now shows plain track.
    EXPECT_TRUE (pixelNear (image, 21, 11,
                            LF::field.brighter (0.06f).overlaidWith (LF::textPrimary.withAlpha (0.75f))));
    EXPECT_TRUE (pixelNear (image, 39, 11, LF::field.brighter (0.06f)));

    // Wider than 1.8 times its height: the track stays in the middle.
    auto wide = makeButton ("toggleSwitch", "", 100, 22, {}, true);
    EXPECT_NEAR (50, litBounds (draw (*wide, Look::both)).getCentreX(), 1);

    // Disabled: the whole switch at 0.4 alpha.
    auto disabled = makeButton ("toggleSwitch", "", 60, 22, {}, true, false);
    EXPECT_TRUE (pixelNear (draw (*disabled, Look::both), 15, 11, LF::accent.withAlpha (0.4f)));
}

TEST_F (ButtonLookTest, PowerSymbolLightsInAccentWhenOn)
{
    auto on = makeButton ("pluginPower", "", 30, 30, {}, true);
    auto off = makeButton ("pluginPower", "", 30, 30, {}, false);
    // The middle 16 x 16 pixels of the button, which keeps its outline out of the counts.
    const auto symbolArea = juce::Rectangle<int> (7, 7, 16, 16);
    EXPECT_GT (countHue (draw (*on, Look::both), symbolArea, LF::accent, 10, 0.9f), 10);
    // None at all may be left when off; the symbol is then found in textDim instead.
    EXPECT_EQ (0, countHue (draw (*off, Look::both), symbolArea, LF::accent, 10, 0.9f));
    EXPECT_GT (countNear (draw (*off, Look::both), symbolArea, LF::textDim, 10), 10);
    // The power button draws no text.
    EXPECT_FALSE (anythingLit (draw (*on, Look::textOnly), {0, 0, 30, 30}));
}

//==============================================================================
TEST_F (ButtonLookTest, TextFontFollowsCaseAndProperties)
{
    struct Case
    {
        const char* name;
        juce::String text;
        Properties properties;
        const char* style;
        float height;
    };
    // "123" equals its own upper-case form but has no letters, and must not get the capitals'
    // size. Capitals come out at 12.5 x 1.15 x 1.15 = 16.53, mixed case at 14 x 1.15 x 0.89 =
    // 14.33. A compact shortcut replaces both size and weight, even for capitals.
    const Case cases[] = {
        {"mixed case", "Save", {}, "Bold", 14.0f * 1.15f * 0.89f},
        {"capitals", "SAVE", {}, "Bold", 12.5f * 1.15f * 1.15f},
        {"no letters", "123", {}, "Bold", 14.0f * 1.15f * 0.89f},
        {"compact shortcut", "SAVE", {{"compactShortcut", true}}, "SemiBold", 15.87f},
        {"jam control", "Save", {{"jamControl", true}}, "Bold", 14.0f * 1.15f * 1.15f},
    };
    for (const auto& c : cases)
    {
        auto button = makeButton ("x", c.text, 80, 30, c.properties);
        const auto font = laf.getTextButtonFont (*button, 30);
        EXPECT_NEAR (c.height, font.getHeight(), 0.01f) << c.name;
        // Typefaces are compared by address, so this holds only while BarlowFonts returns the same
        // object that the look puts into its fonts.
        EXPECT_EQ (BarlowFonts::typeface (c.style).get(), font.getTypefacePtr().get()) << c.name;
    }

    // Short buttons scale the capitals down.
    auto small = makeButton ("x", "OK", 40, 20);
    // At a height of 20 the base is 10 instead of 12.5, which gives 13.2 in place of 16.5.
    EXPECT_NEAR (10.0f * 1.15f * 1.15f, laf.getTextButtonFont (*small, 20).getHeight(), 0.01f);
}

TEST_F (ButtonLookTest, KeyHintNeedsFiftySixPixelsAndMovesTheTextLeft)
{
    // The last 40 pixels of the button, where a key cap would be.
    const auto hintArea = [] (int w) { return juce::Rectangle<int> (w - 40, 0, 40, 30); };
    auto plain = makeButton ("x", "SAVE", 56, 30);
    // 56 and 55 pixels are the two sides of the limit. Each has a plain twin of the same width, so
    // text positions can be compared directly.
    auto hinted = makeButton ("x", "SAVE", 56, 30, {{"keyHint", "S"}});
    auto narrow = makeButton ("x", "SAVE", 55, 30, {{"keyHint", "S"}});
    auto narrowPlain = makeButton ("x", "SAVE", 55, 30);

    const auto capColour = LF::panelOutline.brighter (0.35f);
    const auto hintedImage = draw (*hinted, Look::textOnly);
    EXPECT_GT (countHue (hintedImage, hintArea (56), capColour, 6), 8) << "a key cap at the right end";
    EXPECT_EQ (0, countHue (draw (*narrow, Look::textOnly), hintArea (55), capColour, 6));

    // At 55 px the text is drawn as if there were no hint.
    const auto narrowText = litBounds (draw (*narrow, Look::textOnly));
    EXPECT_EQ (litBounds (draw (*narrowPlain, Look::textOnly)), narrowText);

    // At 56 px it moves left by half of (cap width + 4).
    const auto kw = LF::keycapWidth ("S");
    const auto plainText = litBounds (draw (*plain, Look::textOnly));
    // The search stops 6 pixels before the cap, or the cap itself would count as text. For a
    // 16-pixel cap that leaves x 0 to 34, and the expected shift is (16 + 4) / 2 = 10.
    const auto hintedText = litBounds (hintedImage, {0, 0, 56 - (int)kw - 6, 30});
    EXPECT_NEAR (plainText.getX() - (kw + 4.0f) / 2.0f, hintedText.getX(), 1.0f);
    // This flag lives in the look, which all buttons share, so it has to be false again once a
    // button is painted.
    EXPECT_FALSE (laf.drawingKeyHintText);

    // The floating bar's close cross is decided before the hint: no cap.
    auto close = makeButton ("floatingBarClose", "", 80, 30, {{"keyHint", "Esc"}});
    // The whole button is measured: a cap at the right end would widen the bounds beyond 10 and
    // pull their centre away from 40.
    const auto cross = litBounds (draw (*close, Look::textOnly));
    EXPECT_NEAR (40, cross.getCentreX(), 1);
    EXPECT_LE (cross.getWidth(), 10);
}

TEST_F (ButtonLookTest, KeycapOfAnEmptyTextDrawsNothing)
{
    auto image = blank (60, 20);
    juce::Graphics g (image);
    // An empty text gives width 0 and leaves the image untouched, although the 16-pixel minimum
    // applies to real keys.
    EXPECT_FLOAT_EQ (0.0f, LF::drawKeycap (g, {0, 0, 60, 20}, {}, true));
    EXPECT_FALSE (anythingLit (image, image.getBounds()));
    // A narrow key still gets a 16 px cap.
    EXPECT_FLOAT_EQ (16.0f, LF::keycapWidth ("I"));
}

TEST_F (ButtonLookTest, ForegroundColoursByIdAndState)
{
    struct Case
    {
        const char* name;
        juce::String id;
        juce::String text;
        Properties properties;
        bool toggled;
        bool enabled;
        Look::Pointer pointer;
        juce::Colour expected;
    };
    // The symbols and LEDs come from the text painter, so the text stays empty. Being disabled
    // beats glow and gives textDim. A toggled tool has the full accent and a hovered one 0.85 of
    // it, while the record button ignores hovering. The LED's colour depends on toggled for muted,
    // then the loading property, then neither for live, each brightened by 0.6.
    const Case cases[] = {
        {"record glow", "riffRecord", "", {{"glow", true}}, false, true, Look::away, recordRed},
        {"record at rest", "riffRecord", "", {}, false, true, Look::over, LF::textPrimary},
        {"tool toggled", "toolRecorder", "", {}, true, true, Look::away, LF::accent},
        {"tool hovered", "toolRecorder", "", {}, false, true, Look::over, LF::accent.withAlpha (0.85f)},
        {"tool at rest", "toolRecorder", "", {}, false, true, Look::away, LF::textPrimary},
        {"disabled glow", "toolRecorder", "", {{"glow", true}}, false, false, Look::away, LF::textDim},
        {"mute LED muted", "controlMuteLed", "", {}, true, true, Look::away, muteRed.brighter (0.6f)},
        {"mute LED loading",
         "controlMuteLed",
         "",
         {{"loading", true}},
         false,
         true,
         Look::away,
         LF::statusWarn.brighter (0.6f)},
        {"mute LED live", "controlMuteLed", "", {}, false, true, Look::away, LF::statusOk.brighter (0.6f)},
    };
    for (const auto& c : cases)
    {
        // At 40 x 40 the probe at 20, 20 is the centre, which each of these symbols covers.
        auto button = makeButton (c.id, c.text, 40, 40, c.properties, c.toggled, c.enabled);
        // LEDs are radial gradients: their centre pixel is close to, not exactly, the centre colour.
        EXPECT_TRUE (pixelNear (draw (*button, Look::textOnly, c.pointer), 20, 20, c.expected, 16)) << c.name;
    }
}

TEST_F (ButtonLookTest, SceneLettersTakeTheirSceneColour)
{
    auto active = makeButton ("sceneLetter", "C", 30, 24,
                              {{"sceneBar", true}, {"sceneActive", true}, {"sceneIndex", 2}});
    const auto image = draw (*active, Look::both);
    // The area stays within the chip, so dark pixels in it can come only from the letter and not
    // from unpainted corners.
    EXPECT_GT (countNear (image, {8, 4, 14, 16}, LF::background, 40), 3) << "dark letter on the scene colour";

    // One index past either end of the scene colours. The letter must turn textDim, although
    // sceneActive is set, and no colour may be looked up with such an index.
    for (auto index : {4, -1})
    {
        auto outside =
            makeButton ("sceneLetter", "E", 30, 24, {{"sceneIndex", index}, {"sceneActive", true}});
        const auto letter = draw (*outside, Look::both);
        EXPECT_GT (countHue (letter, letter.getBounds(), LF::textDim, 12), 3) << index;
    }
}

TEST_F (ButtonLookTest, IconSizesFollowTheButton)
{
    // The stop square: k = clamp(0.04 h, 1, 1.8), side 10 k.
    for (auto [height, side] : {std::pair{20, 10}, std::pair{60, 18}})
    {
        auto stop = makeButton ("riffStop", "", 60, height);
        const auto square = litBounds (draw (*stop, Look::textOnly));
        EXPECT_NEAR (side, square.getWidth(), 1) << height;
        EXPECT_NEAR (side, square.getHeight(), 1) << height;
    }

    // A rig tab narrower than 35 px has no room for the keys icon nor for text.
    auto keys = makeButton ("rigTab", "KEYS", 34, 30, {}, true);
    EXPECT_FALSE (anythingLit (draw (*keys, Look::textOnly), {0, 0, 34, 30}));
}

TEST_F (ButtonLookTest, DropdownsAndNamesDrawTheirExtras)
{
    auto dropdown = makeButton ("x", "Clean", 150, 30, {{"dropdown", true}});
    const auto image = draw (*dropdown, Look::textOnly);
    // The chevron in the combo-box arrow colour, 18 px from the right end.
    EXPECT_GT (countHue (image, {126, 8, 16, 14}, laf.findColour (juce::ComboBox::arrowColourId), 12), 3);
    // The label has to appear in the space left of the chevron.
    EXPECT_TRUE (anythingLit (image, {12, 0, 98, 30}));

    auto name = makeButton ("presetName", "Crunch", 200, 36, {{"accentSuffix", " *"}});
    const auto nameImage = draw (*name, Look::textOnly);
    const auto namePixels = litBounds (nameImage, {0, 0, 200, 36});
    EXPECT_NEAR (14, namePixels.getX(), 2);
    // The search starts 20 pixels into the name, since the accent belongs to the suffix that
    // follows it.
    EXPECT_GT (countHue (nameImage, {namePixels.getX() + 20, 0, 100, 36}, LF::accent, 16), 0);

    auto subtitle =
        makeButton ("presetName", "Crunch", 200, 40, {{"subtitle", "edited"}, {"subtitleWarn", true}});
    // The subtitle is looked for in the lower half only, and subtitleWarn is what gives it the
    // warning colour.
    EXPECT_GT (countHue (draw (*subtitle, Look::textOnly), {0, 20, 200, 20}, LF::statusWarn, 16), 0);
}

TEST_F (ButtonLookTest, LessonLinksAreLitUnlessTheyHaveNoLink)
{
    // Without a hasLink property the button counts as linked; only an explicit false dims it.
    auto linked = makeButton ("linkLesson", "", 24, 24);
    EXPECT_GT (countHue (draw (*linked, Look::textOnly), {0, 0, 24, 24}, LF::lessonRed, 8), 20);

    auto unlinked = makeButton ("linkLesson", "", 24, 24, {{"hasLink", false}});
    EXPECT_EQ (0, countHue (draw (*unlinked, Look::textOnly), {0, 0, 24, 24}, LF::lessonRed, 8));
    // Hovering lights the symbol even when there is no link.
    EXPECT_GT (countHue (draw (*unlinked, Look::textOnly, Look::over), {0, 0, 24, 24}, LF::lessonRed, 8), 20);
}

//==============================================================================
TEST_F (ButtonLookTest, TitleBarButtonsSitAtTheRightEnd)
{
    // JUCE hands over a new button that the caller owns, hence the unique_ptr. The window below
    // gets only plain pointers to place and must not delete them.
    std::unique_ptr<juce::Button> close (laf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> maximise (
        laf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    std::unique_ptr<juce::Button> minimise (
        laf.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    EXPECT_EQ (juce::String ("Close"), close->getName());
    EXPECT_EQ (juce::String ("Maximize"), maximise->getName());
    EXPECT_EQ (juce::String ("Minimize"), minimise->getName());
    EXPECT_FALSE (close->getWantsKeyboardFocus());

    // The last false keeps the window off the desktop, so no native window is opened.
    juce::DocumentWindow window ("Tonvik", LF::background, juce::DocumentWindow::allButtons, false);
    // Missing buttons are passed as null and take no space. The final true asks for buttons on the
    // left, which this look ignores: the title bar ends at 10 + 400 = 410, so close starts at 410
    // - 46 = 364.
    laf.positionDocumentWindowButtons (window, 10, 2, 400, 30, nullptr, nullptr, close.get(), true);
    EXPECT_EQ (juce::Rectangle<int> (364, 2, 46, 30), close->getBounds());

    // The others line up leftwards from close in steps of 46: maximise at 318, minimise at 272.
    laf.positionDocumentWindowButtons (window, 10, 2, 400, 30, minimise.get(), maximise.get(), close.get(),
                                       true);
    EXPECT_EQ (juce::Rectangle<int> (364, 2, 46, 30), close->getBounds());
    EXPECT_EQ (juce::Rectangle<int> (318, 2, 46, 30), maximise->getBounds());
    EXPECT_EQ (juce::Rectangle<int> (272, 2, 46, 30), minimise->getBounds());

    // Hovering the close button turns it red with a white cross.
    close->setSize (46, 30);
    // Sets the hover state directly, without a mouse event. The pixel at 2, 2 then shows the fill,
    // and the cross is sought around the centre at 23, 15.
    close->setState (juce::Button::buttonOver);
    auto image = render (*close);
    EXPECT_TRUE (pixelNear (image, 2, 2, juce::Colour (0xffc42b1c)));
    EXPECT_GT (countNear (image, {18, 10, 10, 10}, juce::Colours::white, 40), 3);

    minimise->setSize (46, 30);
    minimise->setState (juce::Button::buttonOver);
    image = render (*minimise);
    // Minimise gets only a faint 0.1 alpha highlight; the red is for close alone.
    EXPECT_TRUE (pixelNear (image, 2, 2, LF::textPrimary.withAlpha (0.1f), 6));
}
