/*
 * Wraps the framework's plugin list with its own scan sequence, row menus and per-plugin switch.
 * startScan() queues format names; startNextQueuedScan(), called at once and then from the timer,
 * starts one format at a time when no scan or modal dialog is up. The same timer compares the
 * selected plugin with lastSelectedId and refreshes the lower strip when it differs. The switch
 * and the format choice are read from and written to the PluginManager, which must outlive the
 * panel.
 */
#include "main/PluginListPanel.h"

#include "engine/PluginManager.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "platform/DesktopOpen.h"

namespace
{
// Scanned in this order; a format this build does not host is left out.
const char* const scanOrder[] = {"VST3", "LV2"};

// The list's own table model, except that a popup click on a row shows the row's menu through the
// panel (for its safe "Show folder" item) instead of the framework's.
class RowMenuModel : public juce::TableListBoxModel
{
public:
    RowMenuModel (juce::TableListBoxModel& listModel, std::function<void (int row)> rowMenu)
        : original (listModel), showRowMenu (std::move (rowMenu))
    {
    }

    int getNumRows() override { return original.getNumRows(); }
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override
    {
        original.paintRowBackground (g, row, width, height, selected);
    }
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override
    {
        original.paintCell (g, row, column, width, height, selected);
    }
    void cellClicked (int row, int column, const juce::MouseEvent& e) override
    {
        // A popup click never reaches the original model, so the framework's own menu does not
        // open; one with a row out of range is dropped.
        if (!e.mods.isPopupMenu())
            original.cellClicked (row, column, e);
        else if (juce::isPositiveAndBelow (row, getNumRows()))
            showRowMenu (row);
    }
    void deleteKeyPressed (int row) override { original.deleteKeyPressed (row); }
    void sortOrderChanged (int column, bool forwards) override
    {
        original.sortOrderChanged (column, forwards);
    }

private:
    juce::TableListBoxModel& original;
    std::function<void (int row)> showRowMenu;
};
} // namespace

PluginListPanel::PluginListPanel (PluginManager& pluginManager)
    : manager (pluginManager), formats (pluginManager.getFormatManager()),
      list (formats, pluginManager.getKnownPluginList(), pluginManager.getDeadMansPedalFile(),
            pluginManager.getScanProperties(), false)
{
    list.setOptionsButtonText ("OPTIONS");
    list.getOptionsButton().getProperties().set (PropertyKeys::dropdown, true);
    // Replaces the framework's click handler, so the menu is rebuilt on each click with the row
    // selected at that moment. The deletion check closes the menu if the list goes away while it
    // is open.
    list.getOptionsButton().onClick = [this]
    {
        withSafeReveal (list.createOptionsMenu(), list.getTableListBox().getSelectedRow())
            .showMenuAsync (juce::PopupMenu::Options().withDeletionCheck (list).withTargetComponent (
                list.getOptionsButton()));
    };
    // The framework's model must be fetched before setModel() puts the wrapper in its place, since
    // the wrapper forwards to it.
    if (auto* listModel = list.getTableListBox().getModel())
    {
        rowMenuModel = std::make_unique<RowMenuModel> (
            *listModel,
            [this] (int row)
            {
                withSafeReveal (list.createMenuForRow (row), row)
                    .showMenuAsync (juce::PopupMenu::Options().withDeletionCheck (list));
            });
        list.getTableListBox().setModel (rowMenuModel.get());
    }
    addAndMakeVisible (list);

    scanButton.setTooltip ("Scan for new or updated plugins: your VST3 folders, then the LV2 plugins "
                           "installed on this computer");
    scanButton.onClick = [this] { startScan(); };
    addAndMakeVisible (scanButton);

    bothFormatsBox.addItem ("OFFER VST3 WHEN BOTH", 1);
    bothFormatsBox.addItem ("OFFER LV2 WHEN BOTH", 2);
    bothFormatsBox.addItem ("OFFER VST3 AND LV2", 3);
    // Item ids start at 1 because a ComboBox uses 0 for no selection: stored value 1 shows as id
    // 2, and onChange takes the 1 off again.
    bothFormatsBox.setSelectedId ((int)manager.getBothFormats() + 1, juce::dontSendNotification);
    bothFormatsBox.setTooltip (
        "For plugins installed as both VST3 and LV2: which version the add and replace "
        "menus (and Tonvik FX) offer. Rigs you have saved keep the version they use.");
    bothFormatsBox.onChange = [this]
    {
        const auto id = bothFormatsBox.getSelectedId();
        if (id >= 1 && id <= 3)
            manager.setBothFormats ((PluginInventory::BothFormats) (id - 1));
    };
    addAndMakeVisible (bothFormatsBox);

    selectedTitle.setText ("SELECTED PLUGIN", juce::dontSendNotification);
    selectedTitle.setFont (CorvaleLookAndFeel::uiFont (11.0f, juce::Font::bold));
    selectedTitle.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    addAndMakeVisible (selectedTitle);
    selectedName.setFont (CorvaleLookAndFeel::uiFont (14.0f, juce::Font::bold));
    addAndMakeVisible (selectedName);

    smoothButton.setTooltip (
        "Scene switches that load new settings into this plugin dip the sound for about "
        "40 ms instead of clicking. For plugins that click when a scene changes; applies "
        "to this plugin in every preset.");
    smoothButton.onClick = [this]
    {
        const auto plugin = selectedPlugin();
        if (plugin.name.isEmpty())
            return;
        manager.setSmoothsSceneChanges (plugin, !manager.smoothsSceneChanges (plugin));
        refreshSmoothSceneChanges();
    };
    addAndMakeVisible (smoothButton);

    refreshSmoothSceneChanges();
    startTimerHz (5);
}

PluginListPanel::~PluginListPanel()
{
    stopTimer();
}

bool PluginListPanel::isScanning() const
{
    // The queue counts too, so the gap between two formats still reads as scanning and startScan()
    // cannot queue them twice.
    return list.isScanning() || !scanQueue.isEmpty();
}

void PluginListPanel::startScan()
{
    if (isScanning())
        return;
    // scanOrder is the outer loop, so its order wins over the format manager's: formats held as
    // LV2, VST3 are still queued as VST3, LV2.
    for (auto* name : scanOrder)
        for (auto* format : formats.getFormats())
            if (format->getName() == name)
                scanQueue.add (name);
    startNextQueuedScan();
}

void PluginListPanel::startNextQueuedScan()
{
    // The framework's scan runs its own dialogs; a second one waits until no dialog is up.
    if (list.isScanning() || scanQueue.isEmpty() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    // A copy is needed, as remove() shifts the array. With VST3 and LV2 queued, this call takes
    // VST3; later ticks return above until its scan and dialogs are done, then take LV2.
    const auto name = scanQueue[0];
    scanQueue.remove (0);
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
        {
            list.scanFor (*format);
            // Must follow scanFor() directly: the dialog is found as the modal component of this
            // moment.
            nameFolderDialog (name);
            return;
        }
}

void PluginListPanel::nameFolderDialog (const juce::String& formatName)
{
    // The framework asks for each format's folders under one title; the user must see which
    // format's folders the list holds.
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    // Custom components tell the folder dialog, which holds a path list, from a plain message box;
    // any other dialog keeps its title.
    if (dialog == nullptr || dialog->getNumCustomComponents() == 0)
        return;
    dialog->setLookAndFeel (&getLookAndFeel());
    dialog->setName ("Scan for " + formatName + " plugins");
    dialog->setMessage ("Tonvik looks for " + formatName + " plugins in these folders.");
}

juce::PopupMenu PluginListPanel::withSafeReveal (juce::PopupMenu menu, int row) const
{
    // The framework reveals the folder through /bin/sh, where a crafted file name would run as a
    // command; the desktop's file manager is started without a shell instead.
    const auto types = manager.getKnownPluginList().getTypes();
    const auto path =
        juce::isPositiveAndBelow (row, types.size()) ? types[row].fileOrIdentifier : juce::String();
    // An LV2 identifier is a URI rather than a path; it gives an empty File, and the item then
    // does nothing when clicked.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    // The iterator also enters submenus. Items are matched by the start of their text, so this
    // string must follow the framework's wording. The action keeps its own copy of the file, since
    // the list may change while the menu is open.
    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        if (item.getItem().text.startsWith ("Show folder containing"))
            item.getItem().action = [file]
            {
                if (file.exists())
                    DesktopOpen::reveal (file);
            };
    return menu;
}

juce::PluginDescription PluginListPanel::selectedPlugin() const
{
    // The cast is there because the table getter is not const; the table is only read. With 12
    // known types, row 11 is the last that gives a description; row 12, a failed file, or -1, no
    // selection, gives an empty one.
    const auto row = const_cast<juce::PluginListComponent&> (list).getTableListBox().getSelectedRow();
    const auto types = manager.getKnownPluginList().getTypes();
    if (row < 0 || row >= types.size())
        return {};
    return types[row];
}

void PluginListPanel::refreshSmoothSceneChanges()
{
    const auto plugin = selectedPlugin();
    const bool selected = plugin.name.isNotEmpty();
    // Stored so that the next timer tick sees no difference and leaves the labels alone.
    lastSelectedId = selected ? plugin.createIdentifierString() : juce::String();
    const bool on = selected && manager.smoothsSceneChanges (plugin);
    if (selected)
    {
        selectedName.setText (plugin.name, juce::dontSendNotification);
        selectedName.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    }
    else
    {
        selectedName.setText ("Select a plugin in the list", juce::dontSendNotification);
        selectedName.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    }
    smoothButton.setEnabled (selected);
    smoothButton.setButtonText (juce::String ("SMOOTH SCENE CHANGES: ") + (on ? "ON" : "OFF"));
    smoothButton.getProperties().set (PropertyKeys::glow, on);
    smoothButton.repaint();
}

void PluginListPanel::timerCallback()
{
    const auto plugin = selectedPlugin();
    const auto id = plugin.name.isNotEmpty() ? plugin.createIdentifierString() : juce::String();
    // Compares identifiers rather than row numbers, since sorting or a scan can put another plugin
    // on the same row.
    if (id != lastSelectedId)
        refreshSmoothSceneChanges();
    startNextQueuedScan();
}

void PluginListPanel::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::panel);
}

void PluginListPanel::resized()
{
    // The margins shrink with the panel: 12 a side normally, but 10 a side at a width of 20, which
    // leaves 0 rather than a negative size.
    auto area = getLocalBounds().reduced (juce::jmin (12, getWidth() / 2), juce::jmin (12, getHeight() / 2));
    auto bottom = area.removeFromBottom (juce::jmin (32, area.getHeight()));
    // Each piece takes at most what is left. At a panel width of 500 the strip is 476: 260 for the
    // button, 10 gap, 118 for the title and 88 for the name.
    smoothButton.setBounds (bottom.removeFromRight (juce::jmin (bottom.getWidth(), 260)));
    bottom.removeFromRight (juce::jmin (10, bottom.getWidth()));
    selectedTitle.setBounds (bottom.removeFromLeft (juce::jmin (bottom.getWidth(), 118)));
    selectedName.setBounds (bottom);

    area.removeFromBottom (juce::jmin (8, area.getHeight()));
    list.setBounds (area);

    auto& options = list.getOptionsButton();
    options.setSize (options.getWidth() + 22, options.getHeight());
    // The button's bounds are relative to the list, while scanButton is the panel's child. With
    // the list at x 12 and a 120 wide button at its left edge, scanButton starts at 140 and
    // bothFormatsBox at 318.
    const auto optionsBounds = getLocalArea (&list, options.getBounds());
    scanButton.setBounds (optionsBounds.getRight() + 8, optionsBounds.getY(), 170, optionsBounds.getHeight());
    bothFormatsBox.setBounds (scanButton.getRight() + 8, optionsBounds.getY(), 220,
                              optionsBounds.getHeight());
}
