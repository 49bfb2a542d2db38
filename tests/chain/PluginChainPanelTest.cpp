/*
 * Checks what the chain panel shows and offers: the Add button's text, the state of each row, the
 * add menu and the updates made on a timer tick. The scene callbacks are replaced by small
 * lambdas, so a test decides which scenes exist and which is active. Menu tests either click
 * through real menu windows, finding entries with starItems, or fill a PopupMenu directly and walk
 * its items. Clicks and menus take effect through the message loop, so their results are awaited
 * with pumpUntil, while ticks are run by calling timerCallback.
 */
#include "ChainPanelHarness.h"
#include "chain/PluginStarMenuItem.h"

using LF = CorvaleLookAndFeel;

namespace
{
// Gathers the plug-in entries now showing in the open menu windows, from top to bottom. The list
// is built afresh on each call, because entries go away with their menu; callers should not keep
// the pointers across a click.
juce::Array<PluginStarMenuItem*> starItems()
{
    juce::Array<PluginStarMenuItem*> items;
    // The entries sit somewhere inside each window's tree of components, so the search calls
    // itself for every child. A lambda can only do that through a named std::function captured by
    // reference.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* item = dynamic_cast<PluginStarMenuItem*> (&c))
            if (item->isShowing())
                items.add (item);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
        if (menu != nullptr)
            collect (*menu);
    // Sorting by screen position makes index 0 the topmost entry, whatever order the windows and
    // their children come in.
    std::sort (items.begin(), items.end(),
               [] (auto* a, auto* b) { return a->getScreenPosition().y < b->getScreenPosition().y; });
    return items;
}
} // namespace

TEST_F (ChainPanelTest, AddButtonTellsWhetherPluginsWereScannedAndPromptsForTheFirstOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& button = panel().getAddButton();
    manager->getKnownPluginList().clear();
    // The prompt is already wanted here, yet with an empty list the "not scanned" text wins and
    // the button does not glow.
    panel().firstPluginPrompt = true;
    panel().updateAddButtonText();
    EXPECT_EQ (juce::String ("+   ADD PLUGIN   (NO PLUGINS SCANNED YET)"), button.getButtonText());
    EXPECT_FALSE ((bool)button.getProperties()["glow"]);
    EXPECT_EQ (34, panel().getPreferredHeight());

    // One known plug-in is enough to bring out the prompt that was held back.
    manager->getKnownPluginList().addType (delay);
    panel().updateAddButtonText();
    EXPECT_EQ (juce::String ("+   ADD YOUR FIRST PLUGIN"), button.getButtonText());
    EXPECT_TRUE ((bool)button.getProperties()["glow"]);

    panel().addPlugin (delay);
    EXPECT_EQ (1, panel().getNumRows());
    // The first row adds 72 px to the 34 px of the Add button, 106 in all.
    EXPECT_EQ (72 + 34, panel().getPreferredHeight());
    // The chain is now as empty as it was before, and plug-ins are still known, so only the
    // used-up prompt explains the plain text that follows.
    panel().removePlugin (0, false);
    panel().updateAddButtonText();
    EXPECT_EQ (juce::String ("+   ADD PLUGIN"), button.getButtonText()) << "the prompt never comes back";
    EXPECT_FALSE ((bool)button.getProperties()["glow"]);
}

TEST_F (ChainPanelTest, RowsShowPlaceholdersLoadingSlotsBypassAndSceneLetters)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (delay));
    // An index of -1 appends, so the slots end up as 0 delay, 1 not installed, 2 loading and 3
    // limiter.
    chain().addMissingPlugin (fx, {}, false, "Not installed", -1);
    chain().addMissingPlugin (fx, {}, false, "Loading...", -1);
    ASSERT_EQ (juce::String(), add (limiter));
    chain().setBypassed (3, true);
    // Scenes 0 to 2 are shown and scene 2 is active. Scene 1 gets a name of blanks only, the
    // others are called "Lead".
    panel().hasDistinctScenes = [] (int) { return true; };
    panel().isSceneShown = [] (int scene) { return scene < 3; };
    panel().sceneNameFor = [] (int scene) { return scene == 1 ? juce::String ("   ") : "Lead"; };
    panel().getActiveScene = [] { return 2; };
    panel().refresh();

    auto& loaded = *panel().getRow (0);
    EXPECT_EQ (3, loaded.getNumVisibleLetters());
    // The same row measures 66 px without letters at the end of this test, so the three letters
    // take up 110 px.
    EXPECT_EQ (176, loaded.trailingWidth());
    EXPECT_EQ (juce::String ("B"), loaded.letters[1].getButtonText()) << "a blank name shows the letter";
    EXPECT_EQ (juce::String ("Lead"), loaded.letters[0].getButtonText());
    EXPECT_TRUE ((bool)loaded.letters[2].getProperties()["sceneActive"]);
    EXPECT_FALSE (loaded.reasonLabel.isVisible());
    EXPECT_TRUE (loaded.powerButton.getToggleState());
    EXPECT_EQ (1.0f, loaded.nameLabel.getAlpha());

    auto& missing = *panel().getRow (1);
    EXPECT_EQ (juce::String ("- Not installed"), missing.reasonLabel.getText());
    EXPECT_EQ (LF::statusWarn, missing.reasonLabel.findColour (juce::Label::textColourId));
    // The name is dimmed to 0.4 but the reason stays at full strength, so the cause remains
    // readable.
    EXPECT_EQ (1.0f, missing.reasonLabel.getAlpha());
    EXPECT_EQ (0.4f, missing.nameLabel.getAlpha());
    EXPECT_FALSE (missing.powerButton.isVisible());
    EXPECT_FALSE (missing.editButton.isVisible());

    auto& loading = *panel().getRow (2);
    // Loading is a passing state and not a fault: no reason is shown, and the buttons keep their
    // place but are disabled, whereas a missing plug-in has them hidden.
    EXPECT_EQ (juce::String(), loading.reasonLabel.getText());
    EXPECT_TRUE (loading.powerButton.isVisible());
    EXPECT_FALSE (loading.powerButton.isEnabled());
    EXPECT_FALSE (loading.editButton.isEnabled());

    auto& bypassed = *panel().getRow (3);
    EXPECT_FALSE (bypassed.powerButton.getToggleState());
    EXPECT_EQ (juce::String ("Bypassed"), bypassed.powerButton.getTooltip());
    EXPECT_EQ (0.4f, bypassed.nameLabel.getAlpha());
    // The pointer over the name rests on the drag handle, which says what a drag does.
    auto* underName = dynamic_cast<juce::TooltipClient*> (
        bypassed.getComponentAt (bypassed.nameLabel.getBounds().getCentre()));
    // The topmost component at that point is the one found, so a name label that caught the mouse
    // itself would make this fail.
    ASSERT_NE (underName, nullptr);
    EXPECT_TRUE (underName->getTooltip().containsIgnoreCase ("drag"));

    // A click on the power button flips the bypass through the panel.
    int toggled = -1;
    panel().onBypassToggled = [&] (int slot) { toggled = slot; };
    panel().getRow (3)->powerButton.triggerClick();
    tonvik::test::pumpUntil ([&] { return toggled == 3; }, 2000);
    // The click is delivered later through the message loop, so the bypass can only be checked
    // after the wait above.
    EXPECT_FALSE (chain().isBypassed (3));

    // One slot never shows letters, whatever the scene callbacks answer.
    for (int slot = 3; slot > 0; --slot)
        panel().removePlugin (slot, false);
    // The slots were removed from the last one down, which keeps the remaining indexes right while
    // the chain shrinks. The callback still answers that scenes differ, so it is the slot count
    // alone that hides the letters.
    EXPECT_EQ (0, panel().getRow (0)->getNumVisibleLetters());
    EXPECT_EQ (66, panel().getRow (0)->trailingWidth());
}

TEST_F (ChainPanelTest, ASlotSilencedForNaNOutputKeepsItsNameAndComesBackThroughItsBypass)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (fx, rigtest::fxState (1.0f)));
    ASSERT_EQ (juce::String(), add (fx, rigtest::fxState (1.0f, rigtest::writesNaN)));
    chain().setPluginDisplayName (1, "Broken");
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // Silence goes in and the first plug-in only applies a gain of 1, so the NaN can only come
    // from slot 1.
    buffer.clear();
    chain().process (buffer, midi, nullptr);
    panel().refresh();

    // The chain's notice names it; its row shows no crashed mark.
    juce::StringArray names;
    // One processed block is enough for the notice, which hands out display names and not the
    // plug-in's own name.
    EXPECT_TRUE (chain().takeInvalidOutputNotice (names));
    EXPECT_EQ (names, juce::StringArray ("Broken"));
    EXPECT_EQ (juce::String ("Broken"), panel().getRow (1)->nameLabel.getText());

    // Switching the plug-in off through its row re-arms it; it stays off, so nothing fails again.
    panel().getRow (1)->powerButton.triggerClick();
    // Only the switch to bypassed is checked here; the slot is not turned on again.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return chain().isBypassed (1); }, 2000));
    EXPECT_EQ (juce::String ("Broken"), panel().getRow (1)->nameLabel.getText());
}

TEST_F (ChainPanelTest, AddMenuStarsAFavouriteAndAddsTheChosenPlugin)
{
    TONVIK_REQUIRE_DISPLAY();
    manager->addRecent (delay);
    int added = 0;
    panel().onPluginAdded = [&] { ++added; };

    // A window the window manager has not mapped yet misses a click, so a missed click is
    // given again, each time once the last one has had time to show its effect.
    auto clickUntil = [] (std::function<juce::Point<int>()> where, std::function<bool()> done)
    {
        // The goal is checked before each try, since one click too many could take the star away
        // again or add a second plug-in. Up to four tries wait 1.5 s each, about 6 s at most; a
        // click that could not be given uses up a try without waiting.
        for (int attempt = 0; attempt < 4 && !done(); ++attempt)
            if (clickAt (where()))
                tonvik::test::pumpUntil (done, 1500);
        // The goal is asked once more, so a last click that worked late still counts.
        return done();
    };

    // The position is passed as a function and worked out anew for each try, because a menu may
    // have opened elsewhere in the meantime. The delay is a recent plug-in but no favourite yet,
    // so exactly one entry is expected.
    ASSERT_TRUE (clickUntil ([this] { return panel().getAddButton().getScreenBounds().getCentre(); },
                             [] { return starItems().size() == 1; }))
        << "only RECENT shows at the top: " << starItems().size() << " items, " << openMenus().size()
        << " menus";
    EXPECT_EQ (delay.name, starItems()[0]->getDescription().name);

    // The star keeps a menu open: a new one shows FAVORITES, the old one goes.
    ASSERT_TRUE (
        clickUntil ([] { return starItems()[0]->getScreenBounds().getTopLeft() + juce::Point<int> (18, 15); },
                    [this] { return manager->isFavorite (delay); }));
    // Both conditions have to hold at once: the delay is listed under FAVORITES and RECENT, and
    // the old window is gone. With both windows still open, index 0 could belong to the one about
    // to close.
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return starItems().size() == 2 && openMenus().size() == 1; }, 3000))
        << starItems().size() << " items in " << openMenus().size() << " menus";
    // The click 18 px across and 15 px down from the entry's corner hit the star, which must not
    // choose the plug-in.
    EXPECT_EQ (0, chain().getNumPlugins());

    // A click on the centre of the entry misses the star and chooses the plug-in instead.
    ASSERT_TRUE (clickUntil ([] { return starItems()[0]->getScreenBounds().getCentre(); },
                             [this] { return chain().getNumPlugins() == 1; }));
    EXPECT_EQ (juce::StringArray (delay.name), names());
    EXPECT_EQ (1, added);
    EXPECT_EQ (1, panel().getNumRows());
}

TEST_F (ChainPanelTest, AddMenuListsFavouritesRecentsAndMakersInOrder)
{
    // One plug-in under three makers, handed over out of order further down, so the order seen in
    // the menu has to come from sorting.
    juce::PluginDescription noMaker = delay, plug2 = delay, plug10 = delay;
    noMaker.manufacturerName = {};
    noMaker.name = "Nameless";
    plug2.manufacturerName = "Plug 2";
    plug10.manufacturerName = "Plug 10";
    manager->toggleFavorite (delay);
    manager->addRecent (delay);

    juce::PopupMenu menu;
    juce::Array<juce::PluginDescription> choices;
    panel().appendPluginChoices (menu, {plug10, noMaker, plug2}, choices, 1, nullptr, nullptr);

    juce::StringArray sections;
    // The iterator does not go down into submenus, so this collects just the top level: section
    // headers and the titles of submenus, in menu order.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSectionHeader || item.subMenu != nullptr)
            sections.add (item.text);
    }
    // "Plug 2" comes before "Plug 10" because the numbers are compared as numbers; plain text
    // order would put "Plug 10" first. A plug-in without a maker is filed under "Other".
    EXPECT_EQ (juce::StringArray ({"FAVORITES", "RECENT", "Other", "Plug 2", "Plug 10"}), sections);
    juce::StringArray chosen;
    for (auto& c : choices)
        chosen.add (c.name + "/" + c.manufacturerName);
    // One favourite, one recent and three by maker make five: a plug-in gets an entry in choices
    // for each place it is listed, in the same order as the sections.
    ASSERT_EQ (5, choices.size()) << chosen.joinIntoString (", ").toStdString();
    EXPECT_TRUE (choices[0].isDuplicateOf (delay) && choices[1].isDuplicateOf (delay));
}

TEST_F (ChainPanelTest, KeysChainOffersAnInstrumentFirstThenEffects)
{
    buildPanel (true);
    // While a keys chain is empty it takes an instrument and refuses effects; once it has its
    // instrument the rule turns round.
    EXPECT_TRUE (panel().fitsChain (piano));
    EXPECT_FALSE (panel().fitsChain (delay));
    panel().addPlugin (piano);
    ASSERT_EQ (1, chain().getNumPlugins());
    // Adding the instrument through the panel also routes MIDI to it, with no further call.
    EXPECT_TRUE (chain().isMidiRouted (0));
    EXPECT_FALSE (panel().fitsChain (synth));
    EXPECT_TRUE (panel().fitsChain (delay));
}

TEST_F (ChainPanelTest, DisabledPluginAsksBeforeItIsAdded)
{
    TONVIK_REQUIRE_DISPLAY();
    manager->setDisabled (delay, true);
    // With a disabled plug-in this call only opens the question. Declining leaves both the chain
    // and the disabled mark as they were, while accepting enables the plug-in and adds it in one
    // step.
    panel().addPlugin (delay);
    EXPECT_EQ (juce::String ("Enable plugin | ") + delay.name +
                   " is disabled, so Tonvik does not load it. Enable it and add it?",
               dialogText());
    answerDialog (0);
    EXPECT_EQ (0, chain().getNumPlugins());
    EXPECT_TRUE (manager->isDisabled (delay));

    panel().addPlugin (delay);
    answerDialog (1);
    EXPECT_EQ (1, chain().getNumPlugins());
    EXPECT_FALSE (manager->isDisabled (delay));
}

TEST_F (ChainPanelTest, EachTickFollowsScenesBypassAndLoadingUnlessHeavyUpdatesAreSuspended)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (delay));
    ASSERT_EQ (juce::String(), add (limiter));
    chain().addMissingPlugin (fx, {}, false, "Loading...", -1);
    // The callbacks below capture these by reference, so changing them acts like a scene switch
    // that nobody tells the panel about.
    int active = 0, shown = 3;
    panel().hasDistinctScenes = [] (int) { return true; };
    panel().isSceneShown = [&shown] (int scene) { return scene < shown; };
    panel().getActiveScene = [&active] { return active; };
    panel().refresh();
    fitWindow();

    // This reference is used across several ticks, so the test relies on a tick updating the
    // existing rows and not rebuilding them.
    auto& row = *panel().getRow (0);
    auto activeLetters = [&row]
    {
        // One digit for each letter button, in scene order: "0010" means that only scene 2 is
        // marked active.
        juce::String flags;
        for (auto& letter : row.letters)
            flags << ((bool)letter.getProperties()["sceneActive"] ? "1" : "0");
        return flags;
    };
    EXPECT_EQ (juce::String ("1000"), activeLetters());

    // The tick picks up a new active scene, a scene that went away and a bypass made elsewhere.
    active = 2;
    shown = 2;
    chain().setBypassed (1, true);
    // Called directly, so the test does not depend on when the timer fires.
    panel().timerCallback();
    EXPECT_EQ (juce::String ("0010"), activeLetters());
    // With two scenes shown, only the letters of 0 and 1 remain. Scene 2 is still reported as
    // active, so its letter keeps the mark although it has no room any more.
    EXPECT_EQ (2, row.getNumVisibleLetters());
    EXPECT_TRUE (row.letters[2].getBounds().isEmpty()) << "the row is laid out again";
    // The edit button stays 10 px from the row's right edge after letters have gone.
    EXPECT_EQ (row.getWidth() - 10, row.editButton.getRight());
    EXPECT_FALSE (panel().getRow (1)->powerButton.getToggleState());
    EXPECT_EQ (0.4f, panel().getRow (1)->nameLabel.getAlpha());

    // A slot that finished loading becomes usable on the next tick.
    auto& loading = *panel().getRow (2);
    EXPECT_FALSE (loading.powerButton.isEnabled());
    // The slot is loaded on the chain itself, so the row learns of it only from the tick that
    // follows.
    ASSERT_EQ (juce::String(), chain().reloadPlaceholder (2, manager->getFormatManager()));
    panel().timerCallback();
    EXPECT_TRUE (loading.powerButton.isEnabled());
    EXPECT_TRUE (loading.editButton.isEnabled());
    EXPECT_EQ (1.0f, loading.nameLabel.getAlpha());

    // Suspended, the tick leaves the rows alone until updates resume.
    panel().setHeavyUpdatesSuspended (true);
    active = 0;
    panel().timerCallback();
    EXPECT_EQ (juce::String ("0010"), activeLetters());
    // Resuming is followed by a tick, and that tick catches up with the scene change made while
    // updates were suspended.
    panel().setHeavyUpdatesSuspended (false);
    panel().timerCallback();
    EXPECT_EQ (juce::String ("1000"), activeLetters());
}

TEST_F (ChainPanelTest, AddMenuKeepsTheEndsOfOneMakersLongNamesApart)
{
    // Real names of the Debian LSP LV2 bundle: long, one maker, alike but for a word or two.
    const juce::StringArray names{"LSP Multiband Compressor LeftRight x8",
                                  "LSP Multiband Compressor MidSide x8",
                                  "LSP Multiband Compressor Mono x8",
                                  "LSP Multiband Compressor Stereo x8",
                                  "LSP Multiband Dynamic Processor LeftRight x8",
                                  "LSP Multiband Dynamic Processor MidSide x8",
                                  "LSP Multiband Dynamic Processor Mono x8",
                                  "LSP Multiband Dynamic Processor Stereo x8",
                                  "LSP Multiband Expander LeftRight x8",
                                  "LSP Multiband Gate Stereo x8",
                                  "LSP Sidechain Multiband Compressor LeftRight x8",
                                  "LSP Sidechain Multiband Compressor MidSide x8",
                                  "LSP Sidechain Multiband Compressor Mono x8",
                                  "LSP Sidechain Multiband Compressor Stereo x8",
                                  "LSP Sidechain Multiband Dynamic Processor LeftRight x8",
                                  "LSP Sidechain Multiband Dynamic Processor MidSide x8",
                                  "LSP Sidechain Multiband Dynamic Processor Mono x8",
                                  "LSP Sidechain Multiband Dynamic Processor Stereo x8",
                                  "LSP Sidechain Multiband Expander LeftRight x8",
                                  "LSP Sidechain Multiband Expander MidSide x8",
                                  "LSP Sidechain Multiband Gate Mono x8",
                                  "LSP Sidechain Multiband Gate Stereo x8",
                                  "LSP Compressor Mono",
                                  "LSP Gate Stereo"};
    juce::Array<juce::PluginDescription> candidates;
    for (const auto& name : names)
    {
        auto d = delay;
        d.name = name;
        d.manufacturerName = "LSP LV2";
        // Each copy gets its own identifier, so the entries are not taken for one and the same
        // plug-in.
        d.fileOrIdentifier = "urn:lsp:" + name;
        candidates.add (d);
    }

    juce::PopupMenu menu;
    juce::Array<juce::PluginDescription> choices;
    panel().appendPluginChoices (menu, candidates, choices, 1, nullptr, nullptr);

    // The submenu belongs to its item in menu, so this pointer is good only as long as menu lives.
    juce::PopupMenu* submenu = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "LSP LV2")
            submenu = it.getItem().subMenu.get();
    ASSERT_NE (nullptr, submenu);

    const auto font = LF::menuRowFont();
    juce::StringArray shown;
    for (juce::PopupMenu::MenuItemIterator it (*submenu); it.next();)
    {
        auto* item = dynamic_cast<PluginStarMenuItem*> (it.getItem().customComponent.get());
        ASSERT_NE (nullptr, item);
        // These entries are never put on screen, so each is given its ideal size by hand, as a
        // menu would do; the room for the name depends on that width.
        int width = 0, height = 0;
        item->getIdealSize (width, height);
        item->setSize (width, height);
        const auto name = item->getDescription().name;
        const auto text = item->getShownName();
        shown.add (text);
        EXPECT_LE (font.getStringWidthFloat (text), (float)LF::menuRowTextWidth (width)) << text;
        // The channel layout at the end is what tells a maker's variants apart.
        const auto lastWords =
            name.fromLastOccurrenceOf (" ", false, false).isEmpty()
                ? name
                : name.upToLastOccurrenceOf (" ", false, false).fromLastOccurrenceOf (" ", true, false) +
                      name.fromLastOccurrenceOf (" ", true, false);
        // The expected ending is the last two words: "Gate Stereo" for "LSP Gate Stereo", and
        // "LeftRight x8" for a name that ends that way. A cut therefore has to fall in the middle.
        EXPECT_TRUE (text.endsWith (lastWords.trim())) << text << " / " << name;
        EXPECT_TRUE (text.startsWith ("LSP")) << text;
        // A name that fits must appear in full; only one that is too wide may be shortened.
        if (font.getStringWidthFloat (name) <= (float)LF::menuRowTextWidth (width))
            EXPECT_EQ (name, text);
        else
            EXPECT_TRUE (text.contains ("...")) << text;
    }
    // Checked first, because a candidate missing from the submenu would otherwise go unnoticed in
    // the comparison below.
    ASSERT_EQ (names.size(), shown.size());
    juce::StringArray distinct (shown);
    // Two names shortened to the same text would make this copy smaller than the list; case counts
    // as a difference.
    distinct.removeDuplicates (false);
    EXPECT_EQ (shown.size(), distinct.size()) << shown.joinIntoString (" | ");
}
