/*
 * Builds the menu that offers plug-ins for this chain and adds the one picked. showAddPluginMenu
 * gathers what fits, appendPluginChoices lists favourites, recents and a submenu per maker, and
 * addStarMenuItem makes the entries. An array of descriptions ties menu ids to plug-ins: an id is
 * the array index plus the first id, and the menu's callback reverses that before calling
 * addPlugin. A change reported by an entry reopens the whole menu with fresh sections.
 */
#include "chain/PluginChainComponent.h"
#include "chain/PluginStarMenuItem.h"

#include "core/Log.h"
#include "engine/rig/PluginChain.h"
#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"

namespace
{
// Must stay above the ids of the plug-in entries, which count up from 1, since the menu callback
// tests for this one first.
constexpr int scanItemId = 100000;

juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& list)
{
    juce::StringArray names;
    for (const auto& d : list)
        names.add (d.name);
    return names;
}
} // namespace

bool PluginChainComponent::fitsChain (const juce::PluginDescription& description) const
{
    // An instrument chain takes an instrument as long as it has none, and only effects after that;
    // other chains take effects only.
    if (chain.isInstrumentChain() && !chain.hasInstrumentPlugin())
        return description.isInstrument;
    return !description.isInstrument;
}

void PluginChainComponent::showAddPluginMenu()
{
    juce::Array<juce::PluginDescription> candidates;
    for (const auto& type : manager.getKnownPluginList().getTypes())
        if (fitsChain (type))
            candidates.add (type);
    candidates = manager.forMenus (candidates);

    juce::PopupMenu menu;
    menuChoices.clear();
    juce::WeakReference<PluginChainComponent> weak (this);

    if (!candidates.isEmpty())
    {
        auto reopen = [weak]
        {
            // The call comes from an entry of the menu that is about to be replaced, so the work
            // waits for the message loop instead of running inside that entry.
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (weak == nullptr)
                        return;
                    // Collected before the new menu opens, so the new one is not among the windows
                    // handed over for closing.
                    auto open = CorvaleLookAndFeel::openMenuWindows();
                    weak->showAddPluginMenu();
                    CorvaleLookAndFeel::closeMenuWindowsSoon (std::move (open));
                    CorvaleLookAndFeel::raiseOpenMenuSoon();
                });
        };
        appendPluginChoices (
            menu, candidates, menuChoices, 1,
            [this] (const juce::PluginDescription& d) { return fitsChain (d); }, reopen);
    }
    else
    {
        juce::String text = "No plugins scanned yet";
        if (chain.isInstrumentChain())
            text = chain.hasInstrumentPlugin() ? "No audio effects found - scan plugins first"
                                               : "No instruments found - scan plugins first";
        menu.addItem (1, text, false);
        if (onScanForPlugins)
            menu.addItem (scanItemId, "Scan for plugins...");
    }

    // The callback needs its own copy: reopening the menu clears and refills menuChoices, while
    // the earlier menu's result may still be on its way.
    const auto choices = menuChoices;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                        [weak, choices] (int result)
                        {
                            if (weak == nullptr)
                                return;
                            if (result == scanItemId)
                            {
                                if (weak->onScanForPlugins)
                                    weak->onScanForPlugins();
                                return;
                            }
                            if (result >= 1 && result <= choices.size())
                                weak->addPlugin (choices[result - 1]);
                        });
}

void PluginChainComponent::addStarMenuItem (juce::PopupMenu& menu, const juce::PluginDescription& description,
                                            int id, std::function<void()> onStarChanged,
                                            const juce::StringArray& siblingNames)
{
    auto item = std::make_unique<PluginStarMenuItem> (manager, description);
    item->onChanged = std::move (onStarChanged);
    item->setSiblingNames (siblingNames);
    juce::PopupMenu::Item entry (description.name);
    entry.itemID = id;
    // The menu item holds the component by reference count, so release hands over ownership and
    // nothing else deletes it.
    entry.customComponent = item.release();
    menu.addItem (std::move (entry));
}

void PluginChainComponent::appendPluginChoices (juce::PopupMenu& menu,
                                                const juce::Array<juce::PluginDescription>& candidates,
                                                juce::Array<juce::PluginDescription>& choices, int firstId,
                                                std::function<bool (const juce::PluginDescription&)> accept,
                                                std::function<void()> onStarChanged)
{
    // accept filters favourites and recents only; candidates must arrive already filtered. A
    // section without accepted entries adds no header and returns false.
    auto section = [&] (const juce::String& header, const juce::Array<juce::PluginDescription>& list)
    {
        juce::Array<juce::PluginDescription> accepted;
        for (const auto& d : list)
            if (!accept || accept (d))
                accepted.add (d);
        if (accepted.isEmpty())
            return false;
        menu.addSectionHeader (header);
        const auto names = namesOf (accepted);
        for (const auto& d : accepted)
        {
            choices.add (d);
            // The description was just added, so its index is size - 1. With firstId 1 and an
            // empty array, three favourites get 1 to 3 and the first recent gets 4. A plug-in
            // listed in several places has an id for each.
            addStarMenuItem (menu, d, choices.size() - 1 + firstId, onStarChanged, names);
        }
        return true;
    };

    // Both calls must run, hence the two variables: inside a single || expression, a filled
    // favourites section would keep the recents from being added.
    const auto hadFavourites = section ("FAVORITES", manager.getFavorites());
    const auto hadRecents = section ("RECENT", manager.getRecents());
    if (hadFavourites || hadRecents)
        menu.addSeparator();

    // An empty maker name is filed under "Other". The loop below has to use the same rule, or
    // those plug-ins would drop out of the menu.
    juce::StringArray makers;
    for (const auto& d : candidates)
        makers.addIfNotAlreadyThere (d.manufacturerName.isEmpty() ? juce::String ("Other")
                                                                  : d.manufacturerName);
    std::sort (makers.begin(), makers.end(),
               [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false) < 0; });

    for (const auto& maker : makers)
    {
        juce::Array<juce::PluginDescription> ofMaker;
        for (const auto& d : candidates)
            if ((d.manufacturerName.isEmpty() ? juce::String ("Other") : d.manufacturerName) == maker)
                ofMaker.add (d);
        std::stable_sort (ofMaker.begin(), ofMaker.end(),
                          [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
                          { return a.name.compareIgnoreCase (b.name) < 0; });

        juce::PopupMenu submenu;
        const auto names = namesOf (ofMaker);
        for (const auto& d : ofMaker)
        {
            choices.add (d);
            addStarMenuItem (submenu, d, choices.size() - 1 + firstId, onStarChanged, names);
        }
        menu.addSubMenu (maker, submenu, true);
    }
}

void PluginChainComponent::addPlugin (const juce::PluginDescription& description)
{
    if (manager.isDisabled (description))
    {
        juce::WeakReference<PluginChainComponent> weak (this);
        ThemedDialogs::showConfirm (
            juce::MessageBoxIconType::QuestionIcon, "Enable plugin",
            description.name + " is disabled, so Tonvik does not load it. Enable it and add it?", this,
            juce::ModalCallbackFunction::create (
                [weak, description] (int result)
                {
                    if (result == 0 || weak == nullptr)
                        return;
                    // Enabling comes before the second addPlugin call, which would otherwise ask
                    // the same question again.
                    weak->manager.setDisabled (description, false);
                    weak->addPlugin (description);
                }));
        return;
    }

    juce::String error;
    {
        // The activity covers just the opening of the plug-in and ends with this block, before a
        // failure is shown.
        LoadingActivity activity (description);
        error = chain.addPlugin (description, manager.getFormatManager(), {}, false, -1);
    }

    // An empty text means success. On failure the recents, the owner's callbacks and the rows are
    // left alone.
    if (error.isNotEmpty())
    {
        showWarning ("Could not load plugin", error);
        return;
    }

    CrashReporter::note ("Added plugin: " + description.name);
    manager.addRecent (description);
    if (chain.isInstrumentChain() && description.isInstrument)
        chain.setMidiRouted (0, true);
    // The owner hears of the new plug-in while the old rows are still in place; chainChanged
    // follows once they are rebuilt.
    if (onPluginAdded)
        onPluginAdded();
    rebuildRows();
    chainChanged();
}

void PluginChainComponent::showWarning (const juce::String& title, const juce::String& text)
{
    ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, title, text, this, nullptr);
}
