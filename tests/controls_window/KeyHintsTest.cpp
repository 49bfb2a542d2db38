/*
 * Checks which buttons get a key badge by looking at pixels and repainted areas, not at the
 * overlay's internals. The tests of placement call KeyHints::paint on a small component tree and
 * search the resulting image, so they need no display. The overlay test puts a real window on the
 * desktop and waits for its paint calls. The key table and the hint switch belong to
 * ShortcutManager and are shared, so the fixture loads the one and turns on the other before each
 * test.
 */
#include "controls_window/KeyHintOverlay.h"
#include "controls_window/KeyHints.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "support/TestSupport.h"

namespace SM = ShortcutManager;

namespace
{
// Both lie on one row, 60 px apart. badgeOver looks at most 4 px past a button's right end, so the
// search for the first stops at x 104 and cannot find the badge of the second, which begins at
// 160.
const juce::Rectangle<int> first (40, 40, 60, 24), second (160, 40, 60, 24);

struct Window
{
    juce::Component root, group;
    juce::TextButton a, b;

    Window()
    {
        root.setSize (300, 120);
        root.addAndMakeVisible (group);
        // The group fills the root from its origin, so the bounds of a button in the group are
        // also its pixel coordinates in the image.
        group.setBounds (root.getLocalBounds());
        group.addAndMakeVisible (a);
        group.addAndMakeVisible (b);
        a.setBounds (first);
        b.setBounds (second);
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, root.getWidth(), root.getHeight(), true);
        juce::Graphics g (image);
        // The buttons themselves are not drawn here, only this white ground and what
        // KeyHints::paint adds. A pixel of the panel colour therefore comes from the hints.
        g.fillAll (juce::Colours::white);
        KeyHints::paint (g, root);
        return image;
    }
};

// A badge is filled with the panel colour around where it belongs: above the button's right end.
bool badgeOver (const juce::Image& image, juce::Rectangle<int> area)
{
    // For the first button, at y 40 and 24 high, this gives rows 35 to 48 and columns 40 to 103: a
    // strip that begins 5 px above the button and ends 4 px past its right end.
    const auto search = area.withY (area.getY() - 5).withHeight (14).withRight (area.getRight() + 4);
    for (int y = juce::jmax (0, search.getY()); y < juce::jmin (image.getHeight(), search.getBottom()); ++y)
        for (int x = juce::jmax (0, search.getX()); x < juce::jmin (image.getWidth(), search.getRight()); ++x)
            if (image.getPixelAt (x, y) == CorvaleLookAndFeel::panel)
                return true;
    return false;
}

class KeyHintsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        SM::load();
        // A newly written shortcut file has the hints switched off, so without this line the tests
        // would find no badge after such a load.
        SM::setShowsKeyHints (true);
    }
};
} // namespace

TEST_F (KeyHintsTest, EachActionGetsOneBadgeOnItsFirstQualifyingButton)
{
    struct Case
    {
        const char* story;
        std::function<void (Window&)> arrange;
        bool onFirst, onSecond;
    } cases[] = {
        {"two buttons of one action: the first",
         [] (Window& w)
         {
             // Button a is both the earlier child and the one further left, and both carry the
             // same action, so just one of them may show the key.
             w.a.getProperties().set (PropertyKeys::shortcutAction, SM::sceneA);
             w.b.getProperties().set (PropertyKeys::shortcutAction, SM::sceneA);
         },
         true, false},
        {"a disabled first button leaves the badge to the second",
         [] (Window& w)
         {
             w.a.getProperties().set (PropertyKeys::shortcutAction, SM::sceneA);
             w.b.getProperties().set (PropertyKeys::shortcutAction, SM::sceneA);
             w.a.setEnabled (false);
         },
         false, true},
        {"an id stands in for an action number that is none",
         [] (Window& w)
         {
             // There are 39 actions counted from 0, so 39 is one past the last and -1 is below the
             // first. Button a falls back on its component id; b has no id set and stays without a
             // badge.
             w.a.getProperties().set (PropertyKeys::shortcutAction, 39);
             w.a.setComponentID (ComponentIds::riffPlay);
             w.b.getProperties().set (PropertyKeys::shortcutAction, -1);
         },
         true, false},
        {"an unassigned action, a skipped and a self-hinted button get none",
         [] (Window& w)
         {
             // clearLoop has no key by default, so there is nothing to write in a badge. Button b
             // does have a key, R, and is left out by its skip property alone.
             w.a.getProperties().set (PropertyKeys::shortcutAction, SM::clearLoop);
             w.b.getProperties().set (PropertyKeys::shortcutAction, SM::record);
             w.b.getProperties().set (PropertyKeys::keyHintSkip, true);
             w.group.addAndMakeVisible (w.a);
         },
         false, false},
        {"a component marked as its own root is left out with its children",
         [] (Window& w)
         {
             w.a.getProperties().set (PropertyKeys::shortcutAction, SM::record);
             w.b.getProperties().set (PropertyKeys::shortcutAction, SM::loop);
             // Painting starts at the root above the group, so it stops at the group and reaches
             // neither button, although both actions have keys.
             w.group.getProperties().set (PropertyKeys::keyHintRoot, true);
         },
         false, false},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new window, because the properties, ids and disabled states set by one
        // arrangement would otherwise carry over to the next.
        Window window;
        c.arrange (window);
        const auto image = window.render();
        EXPECT_EQ (badgeOver (image, first), c.onFirst) << c.story;
        EXPECT_EQ (badgeOver (image, second), c.onSecond) << c.story;
    }

    Window off;
    // record has the key R and the button is enabled, so only the switch can be the reason for the
    // missing badge.
    off.a.getProperties().set (PropertyKeys::shortcutAction, SM::record);
    SM::setShowsKeyHints (false);
    EXPECT_FALSE (badgeOver (off.render(), first));
    // A fixed word takes the place of the key list, so turning the switch changes the signature
    // even when no key has changed.
    EXPECT_EQ (KeyHints::signature(), "off");
}

TEST_F (KeyHintsTest, ABadgeAtTheEdgeIsPushedInsideTheWindow)
{
    Window window;
    // The button touches the top and, at 250 + 50 = 300, the right edge. Left where it belongs,
    // the badge would begin at y -5 and reach x 304, outside the 300 px wide window.
    window.a.setBounds (250, 0, 50, 20);
    window.a.getProperties().set (PropertyKeys::shortcutAction, SM::toggleMetronome);
    const auto image = window.render();
    // The badge's fill spans the rows and columns it was pushed into: flush with the top and
    // the right edge instead of 5 px above the button and 4 px past it.
    int top = 1000, bottom = -1, right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 200; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == CorvaleLookAndFeel::panel)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                right = juce::jmax (right, x);
            }
    EXPECT_LE (top, 2);
    // This tells a moved badge from one that is merely cut off. With the 14 rows that badgeOver
    // searches, a badge begun at -5 would end at row 8, while one pushed to row 0 ends at 13.
    EXPECT_GE (bottom, 11);
    EXPECT_LE (bottom, 13);
    EXPECT_GE (right, 296);
}

TEST_F (KeyHintsTest, SignatureFollowsEveryKeyAndTheSwitch)
{
    const auto before = KeyHints::signature();
    // The signature lists the key texts in the order of the actions, each closed by a semicolon.
    EXPECT_TRUE (before.startsWith ("Space;Esc;R;L;[;];Ctrl+S;"));
    // clearLoop had no key before, so the signature has to take account of unassigned actions too.
    SM::set (SM::clearLoop, juce::KeyPress ('Y'));
    EXPECT_NE (KeyHints::signature(), before);
    EXPECT_EQ (KeyHints::actionFor (nullptr), SM::none);
    juce::Component tap;
    tap.setComponentID (ComponentIds::metronomeTap);
    EXPECT_EQ (KeyHints::actionFor (&tap), SM::tapTempo);
}

namespace
{
// A window on the screen whose background keeps the areas it was asked to paint since the last
// clear: the badges of its overlay stand past their buttons' edges.
struct PaintedWindow : juce::Component
{
    juce::Component group;
    juce::TextButton a, late;
    // Declared after the buttons and the group, so the overlay is destroyed first, while the
    // components it was attached to still exist.
    KeyHintOverlay hints;
    juce::RectangleList<int> painted;

    PaintedWindow()
    {
        setSize (300, 120);
        addAndMakeVisible (group);
        group.setBounds (getLocalBounds());
        group.addAndMakeVisible (a);
        a.setBounds (first);
        a.getProperties().set (PropertyKeys::shortcutAction, SM::sceneA);
        // The button has its place and action from the start but joins the group only in the test,
        // after the overlay was attached.
        late.setBounds (second);
        late.getProperties().set (PropertyKeys::shortcutAction, SM::sceneB);
        hints.attachTo (*this);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        // Children that are not opaque let the window behind them paint as well, so a repaint
        // asked for anywhere above it arrives here. The areas add up, so several partial paints
        // can cover a badge together.
        painted.add (g.getClipBounds());
        g.fillAll (juce::Colours::white);
    }

    // Whether the whole of the button's badge was painted again after the step.
    bool repaintsBadgeAfter (juce::Component& button, std::function<void()> step)
    {
        // Measured before the step. For the enabling steps the button is still disabled at this
        // point, and the area must already be known then.
        const auto badge = KeyHints::badgeArea (*this, button);
        // The badge has to stand out above the button. If it lay within the button, the button's
        // own repaint would cover it and the check would prove nothing about the overlay.
        if (badge.isEmpty() || badge.getY() >= button.getY())
            return false;
        painted.clear();
        step();
        return tonvik::test::pumpUntil ([&] { return painted.containsRectangle (badge); }, 2000);
    }
};
} // namespace

// Disabling a badged button takes its badge away, enabling shows all of it again, also when its
// parent is switched or the button came after the overlay.
TEST_F (KeyHintsTest, TheOverlayRepaintsTheWholeBadgeWhenItsButtonIsEnabledOrDisabled)
{
    TONVIK_REQUIRE_DISPLAY();
    PaintedWindow window;
    // Waits for the first paint, so that it is not mistaken for a repaint caused by the first
    // step.
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return window.isShowing() && !window.painted.isEmpty(); }, 5000));
    EXPECT_TRUE (window.repaintsBadgeAfter (window.a, [&] { window.a.setEnabled (false); })) << "disabled";
    EXPECT_TRUE (window.repaintsBadgeAfter (window.a, [&] { window.a.setEnabled (true); })) << "enabled";
    // The button's own flag stays on here, but JUCE counts a component as enabled only if its
    // parents are. These four steps build on each other: each starts from the state the previous
    // one left.
    EXPECT_TRUE (window.repaintsBadgeAfter (window.a, [&] { window.group.setEnabled (false); }))
        << "parent disabled";
    EXPECT_TRUE (window.repaintsBadgeAfter (window.a, [&] { window.group.setEnabled (true); }))
        << "parent enabled";

    window.group.addAndMakeVisible (window.late);
    // Called once the late button is in the group and before the step that expects its badge to be
    // followed.
    window.hints.refresh (KeyHints::signature());
    EXPECT_TRUE (window.repaintsBadgeAfter (window.late, [&] { window.late.setEnabled (false); }))
        << "added later";
}
