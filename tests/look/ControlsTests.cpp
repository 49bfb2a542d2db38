/*
 * Paints JUCE controls through the look and feel and finds their parts by colour: a predicate
 * picks the pixels of a chevron, value bar or icon, and their bounds or count are compared with
 * the expected layout. Variants are switched on by component properties or a component ID, which
 * the look reads when it lays out or draws. A control is therefore rendered again after each
 * change of state. Where a control would not pass a wanted size or position by itself, the tests
 * call the look's own method directly.
 */
#include "look/CorvaleLookAndFeel.h"
#include "look/LookTestImages.h"

#include <gtest/gtest.h>

using LF = CorvaleLookAndFeel;
using namespace looktest;

namespace
{
// Components styled by the look and feel, as the panels use them.
class ControlsTest : public ::testing::Test
{
protected:
    LF lookAndFeel;

    // Only sets the pointer. A test that uses this sets it back to nullptr at its end; Combo does
    // the same in its destructor.
    void style (juce::Component& component) { component.setLookAndFeel (&lookAndFeel); }

    // The combo boxes below draw their chevron in pure red, so it cannot be mistaken for text.
    static juce::Rectangle<int> chevron (const juce::Image& image)
    {
        // The limits are loose so that blended edge pixels of the chevron still count, while light
        // text drops out because its green is high as well.
        return boundsWhere (image, [] (juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 90; });
    }

    struct Combo
    {
        // The size comes last because setSize makes the box lay out its label through the look,
        // which must be in place by then. Properties set after construction miss that first
        // layout.
        explicit Combo (LF& lookAndFeel, int width, const juce::String& text = "Crunch")
        {
            box.setLookAndFeel (&lookAndFeel);
            box.addItem (text, 1);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
            box.setSize (width, 30);
        }
        ~Combo() { box.setLookAndFeel (nullptr); }
        juce::ComboBox box;
    };
};
} // namespace

TEST_F (ControlsTest, ComboChevronMovesInOnNarrowBoxes)
{
    // Hide the text so only the chevron is in the arrow colour.
    for (auto [width, inset] : {std::pair{79, 12}, {80, 18}, {200, 18}})
    {
        // The inset changes at 80 pixels: a 79-pixel box has its chevron centred near 78.5 - 12 =
        // 66.5, an 80-pixel box near 79.5 - 18 = 61.5.
        Combo combo (lookAndFeel, width, " ");
        const auto arrow = chevron (renderComponent (combo.box));
        EXPECT_NEAR (arrow.getCentreX(), width - 0.5f - inset, 1.0f) << width;
        EXPECT_NEAR (arrow.getCentreY(), 15, 2) << width;
    }
}

TEST_F (ControlsTest, CentredNarrowComboKeepsTheChevronBesideItsText)
{
    Combo narrow (lookAndFeel, 119, "Ab");
    narrow.box.getProperties().set ("centred", true);
    const auto textWidth = LF::groupedTextFont (narrow.box).getStringWidthFloat ("Ab");
    // The text is centred in the width less 16, so its middle is at 51.5. Half the text width
    // leads to its right end and 12 more to the chevron's centre; a text 14 pixels wide would give
    // 51.5 + 7 + 12 = 70.5.
    const auto expected = (119 - 16) / 2.0f + textWidth / 2.0f + 12.0f;
    // "centred" was set after the constructor's layout, so the label is placed again by hand
    // before drawing.
    narrow.box.resized();
    const auto image = renderComponent (narrow.box);
    EXPECT_NEAR (chevron (image).getCentreX(), expected, 1.0f);

    // From 120 pixels on, centred text no longer draws the chevron along: it sits 18 pixels in
    // from the right, as in a plain box of that width.
    Combo wide (lookAndFeel, 120, "Ab");
    wide.box.getProperties().set ("centred", true);
    EXPECT_NEAR (chevron (renderComponent (wide.box)).getCentreX(), 119.5f - 18.0f, 1.0f);

    // A long text never pushes the chevron closer than 8 pixels to the edge.
    Combo crowded (lookAndFeel, 110, "Very long preset name");
    crowded.box.getProperties().set ("centred", true);
    // The bound is 102 + 5 = 107, so the 8 pixels are counted from further inside than the
    // chevron's last lit column.
    EXPECT_LE (chevron (renderComponent (crowded.box)).getRight(), 110 - 8 + 5);
}

TEST_F (ControlsTest, CyclingComboShowsArrowsOnlyWhileEnabledAndHovered)
{
    // The blank text leaves the arrows as the only thing drawn in the primary text colour, so
    // their bounds are not widened by letters.
    Combo combo (lookAndFeel, 200, " ");
    combo.box.getProperties().set ("hoverCycle", true);
    const auto arrows = [&]
    {
        return boundsWhere (renderComponent (combo.box),
                            [] (juce::Colour c) { return near (c, LF::textPrimary, 40); });
    };
    EXPECT_TRUE (arrows().isEmpty());
    EXPECT_FALSE (chevron (renderComponent (combo.box)).isEmpty());

    // Hovering is read from this property, not from the mouse, so whoever tracks the pointer has
    // to set it. The arrows then replace the chevron instead of joining it.
    combo.box.getProperties().set ("cycleHovered", true);
    const auto shown = arrows();
    const auto left = LF::comboCycleButtonBounds (combo.box, -1);
    const auto right = LF::comboCycleButtonBounds (combo.box, 1);
    EXPECT_GE (shown.getX(), (int)left.getX());
    EXPECT_LE (shown.getRight(), (int)right.getRight() + 1);
    EXPECT_TRUE (chevron (renderComponent (combo.box)).isEmpty());

    // cycleHovered is still true here: being disabled wins over it and brings the chevron back.
    combo.box.setEnabled (false);
    EXPECT_TRUE (arrows().isEmpty());
    EXPECT_FALSE (chevron (renderComponent (combo.box)).isEmpty());
}

TEST_F (ControlsTest, ComboTextPlacementByProperties)
{
    struct Case
    {
        const char* name;
        int width;
        std::function<void (juce::ComboBox&)> setUp;
        juce::Rectangle<int> bounds;
    };
    // Each height is the box's 30 less one pixel above and below. A plain 200-pixel box keeps 40
    // pixels free on the right (12 + 148 = 160), a narrow one 18 (6 + 55 = 61 of 79). Wide centred
    // text gives up 40 on both sides to stay in the middle. The 60-pixel cycling box has next to
    // no room left, and its label ends up 1 pixel wide, not zero or negative.
    const Case cases[] = {
        {"plain", 200, {}, {12, 1, 148, 28}},
        {"narrow", 79, {}, {6, 1, 55, 28}},
        {"hoverCycle 60",
         60,
         [] (juce::ComboBox& b) { b.getProperties().set ("hoverCycle", true); },
         {33, 1, 1, 28}},
        {"centred narrow",
         100,
         [] (juce::ComboBox& b) { b.getProperties().set ("centred", true); },
         {0, 1, 84, 28}},
        {"centred wide",
         200,
         [] (juce::ComboBox& b) { b.getProperties().set ("centred", true); },
         {40, 1, 120, 28}},
        {"nameDropdown",
         200,
         [] (juce::ComboBox& b) { b.getProperties().set ("nameDropdown", true); },
         {8, 1, 152, 28}},
        {"jamScene", 200, [] (juce::ComboBox& b) { b.setComponentID ("jamScene"); }, {6, 1, 166, 28}},
        {"drumPattern",
         200,
         [] (juce::ComboBox& b) { b.getProperties().set ("drumPattern", true); },
         {12, 1, 162, 28}},
    };
    for (const auto& c : cases)
    {
        Combo combo (lookAndFeel, c.width);
        if (c.setUp)
            c.setUp (combo.box);
        juce::Label label;
        // Called directly on a separate label, so the properties set just above count without
        // another resize of the box.
        lookAndFeel.positionComboBoxText (combo.box, label);
        EXPECT_EQ (label.getBounds(), c.bounds) << c.name;
        if (juce::String (c.name) == "nameDropdown")
        {
            EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
            EXPECT_NEAR (label.getFont().getHeight(), 18.515f, 0.01f);
        }
    }
}

TEST_F (ControlsTest, RotaryValueArcFromTheMiddleOrFromTheStart)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    style (knob);
    // The range goes first because setValue limits the value to the current range.
    knob.setRange (0.0, 1.0);
    knob.setSize (80, 80);
    const auto accentPixels = [&]
    { return countWhere (renderComponent (knob), [] (juce::Colour c) { return near (c, LF::accent, 30); }); };

    knob.setValue (0.5);
    EXPECT_EQ (accentPixels(), 0); // exactly in the middle: no value arc
    // From the start, the same value of 0.5 fills half the sweep, where the default arc has length
    // zero.
    knob.getProperties().set ("rotaryFillFromStart", true);
    EXPECT_GT (accentPixels(), 60);

    // The property's value counts, not its presence: false goes back to the arc from the middle.
    // At 0.8 that arc covers 0.3 of the range, hence the lower count expected.
    knob.getProperties().set ("rotaryFillFromStart", false);
    knob.setValue (0.8);
    EXPECT_GT (accentPixels(), 20);
    knob.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, SmallRotaryStillDrawsItsKnob)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    style (knob);
    knob.setSize (20, 20);
    // On a transparent background only what the knob itself paints is lit. Of the 20 pixels, at
    // least 16 must be used, so margins that suit a large knob may not eat up a small one.
    const auto image = renderComponent (knob, juce::Colours::transparentBlack);
    const auto lit = litBounds (image, 60);
    EXPECT_GE (lit.getWidth(), 16);
    EXPECT_TRUE (juce::Rectangle<int> (20, 20).contains (lit));
    knob.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, ValueBarFillsUpToTheValue)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    style (slider);
    slider.getProperties().set ("valueBar", true);
    slider.setRange (0.0, 100.0);
    slider.setSize (200, 24);
    // The bar is the accent at 0.32 alpha over the field, so the blended colour is searched for;
    // plain accent would not match it.
    const auto bar = [&]
    {
        return boundsWhere (renderComponent (slider), [] (juce::Colour c)
                            { return near (c, LF::field.overlaidWith (LF::accent.withAlpha (0.32f)), 6); });
    };

    slider.setValue (0.0);
    EXPECT_TRUE (bar().isEmpty());
    slider.setValue (50.0);
    // The expected edge is asked from the slider, so the bar has to end where JUCE puts the value.
    EXPECT_NEAR (bar().getRight(), slider.getPositionOfValue (50.0), 1.0f);
    slider.setValue (100.0);
    EXPECT_NEAR (bar().getRight(), slider.getPositionOfValue (100.0), 1.0f);

    // A position past the track's end stops at the body's edge.
    const auto beyond = render (200, 24,
                                [&] (juce::Graphics& g)
                                {
                                    // The position of 500 lies far outside the 0 to 200 track. A
                                    // slider does not produce this by itself, so the painter is
                                    // called with it directly.
                                    lookAndFeel.drawLinearSlider (g, 0, 0, 200, 24, 500.0f, 0.0f, 200.0f,
                                                                  juce::Slider::LinearHorizontal, slider);
                                });
    const auto fill =
        boundsWhere (beyond, [] (juce::Colour c)
                     { return near (c, LF::field.overlaidWith (LF::accent.withAlpha (0.32f)), 6); });
    EXPECT_GE (fill.getRight(), 195);
    EXPECT_LE (fill.getRight(), 200);
    slider.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, StepperDrawsMinusAndPlusCells)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    style (slider);
    slider.getProperties().set ("stepper", true);
    slider.setSize (200, 28);
    // The body as the slider hands it to the painter.
    const auto image = render (160, 28,
                               [&] (juce::Graphics& g)
                               {
                                   lookAndFeel.drawLinearSlider (g, 0, 0, 160, 28, 80.0f, 0.0f, 160.0f,
                                                                 juce::Slider::LinearHorizontal, slider);
                               });
    const auto signs = [] (juce::Colour c) { return c.getBrightness() > 0.3f; };
    // Each cell is 22 pixels wide, at either end of the 160-pixel body. A clipped image has its
    // own origin, so the plus centred at 11 sits at 138 + 11 = 149 in the body.
    const auto minus = boundsWhere (image.getClippedImage ({0, 0, 22, 28}), signs);
    const auto plus = boundsWhere (image.getClippedImage ({138, 0, 22, 28}), signs);
    EXPECT_NEAR (minus.getCentreX(), 11, 1);
    // Height tells the signs apart: a minus is a single flat stroke, a plus also has an upright
    // one.
    EXPECT_LE (minus.getHeight(), 2);
    EXPECT_NEAR (plus.getCentreX(), 11, 1);
    EXPECT_GE (plus.getHeight(), 8);
    slider.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, ModeIconLabelShowsTheIconAloneWhenNarrow)
{
    juce::Label label;
    style (label);
    label.setText ("Practice", juce::dontSendNotification);
    label.setFont (LF::displayFont (13.0f, 1));
    label.getProperties().set ("modeIcon", "practice");
    const auto isText = [] (juce::Colour c) { return near (c, LF::textPrimary, 40); };
    const auto isIcon = [] (juce::Colour c) { return near (c, LF::accent, 40); };

    // At 59 pixels the text is left out entirely and the icon moves to the middle, 59 / 2 = 29.5.
    label.setSize (59, 30);
    auto image = renderComponent (label);
    EXPECT_TRUE (boundsWhere (image, isText).isEmpty());
    EXPECT_NEAR (boundsWhere (image, isIcon).getCentreX(), 29.5f, 1.5f);

    label.setSize (160, 30);
    image = renderComponent (label);
    const auto icon = boundsWhere (image, isIcon);
    const auto text = boundsWhere (image, isText);
    // With room for both, the icon ends by x 24 and the text keeps a gap of 8 from there, starting
    // at 32 or later.
    EXPECT_LE (icon.getRight(), 24 + 1);
    EXPECT_GE (text.getX(), 24 + 8);

    // Disabling takes the accent colour away from the icon.
    label.setEnabled (false);
    EXPECT_TRUE (boundsWhere (renderComponent (label), isIcon).isEmpty());
    label.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, TextEditorOutlineFollowsStateAndSearchFieldsShowAMagnifier)
{
    juce::TextEditor editor;
    style (editor);
    editor.setSize (160, 30);
    EXPECT_TRUE (near (pixel (renderComponent (editor), 80, 0), LF::panelOutline, 12));
    EXPECT_TRUE (near (pixel (renderComponent (editor), 80, 15), LF::field, 2));

    editor.setEnabled (false);
    // A disabled editor's edge has the colour of its field, so no outline shows.
    EXPECT_TRUE (near (pixel (renderComponent (editor), 80, 0), LF::field, 4));

    editor.setEnabled (true);
    editor.getProperties().set ("searchIcon", true);
    const auto image = renderComponent (editor);
    // The brightness limit drops darker pixels that are still within the colour tolerance of
    // textDim, which would stretch the bounds.
    const auto glass = boundsWhere (image, [] (juce::Colour c)
                                    { return near (c, LF::textDim, 30) && c.getBrightness() > 0.35f; });
    EXPECT_TRUE (juce::Rectangle<int> (9, 7, 16, 16).contains (glass)) << glass.toString();
    editor.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, SortedTableColumnShowsAnAccentTriangle)
{
    juce::TableHeaderComponent header;
    style (header);
    header.addColumn ("Tempo", 1, 120);
    header.setSize (120, 24);
    const auto triangle = [&] {
        return boundsWhere (renderComponent (header),
                            [] (juce::Colour c) { return near (c, LF::accent, 30); });
    };
    EXPECT_TRUE (triangle().isEmpty());
    header.setSortColumnId (1, true);
    const auto shown = triangle();
    // The left edge comes out at 102 in a 120-pixel column, and the centre at half of the 24-pixel
    // height.
    EXPECT_NEAR (shown.getX(), 120 - 16 - 10 + 8, 1);
    EXPECT_NEAR (shown.getCentreY(), 12, 1);
    header.setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, SliderTextBoxIsAFieldUnlessTheStepperIsVertical)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    style (slider);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 28);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::red);
    slider.getProperties().set ("stepper", true);
    slider.setSize (220, 28);
    slider.setValue (5.0);
    // Fetched only now because JUCE's slider rebuilds its text box when the look, the box style or
    // a colour changes; a pointer taken earlier would dangle. The property set further down does
    // not rebuild it.
    auto* box = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    // Asserted, not just expected, because the box is dereferenced below.
    ASSERT_NE (box, nullptr);

    // x 30 is the middle of the 60-pixel box, and y 3 is above the digits, so the fill is read and
    // not the text.
    const auto boxFill = [&] { return pixel (renderComponent (slider), 30, 3); };
    EXPECT_TRUE (near (boxFill(), juce::Colours::red, 2));

    // The vertical stepper shows its value on the slider's own field, in the 14-point display font.
    slider.getProperties().set ("verticalStepper", true);
    EXPECT_FALSE (near (boxFill(), juce::Colours::red, 60));
    EXPECT_NEAR (lookAndFeel.getLabelFont (*box).getHeight(), LF::displayFont (14.0f, 1).getHeight(), 0.01f);
    slider.setLookAndFeel (nullptr);
}
