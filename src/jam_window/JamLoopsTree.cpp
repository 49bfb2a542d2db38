/*
 * Turns the loop folder and the jam library into tree items that are made on demand.
 * JamLoopsTree::refresh creates a root item and opens it; opening an item leads through
 * itemOpennessChanged to fill, which reads one directory and adds the child items. The items read
 * loopRoot, search and library from their owner, so refresh sets the first two before it opens the
 * root. During a search fill also opens what it added, which carries the reading down the whole
 * tree within refresh. Folders are painted by the item, while files get a FileRow that starts the
 * drag with the file's path.
 */
#include "jam_window/JamLoopsTree.h"

#include "jam/JamUiPreferences.h"
#include "look/ComponentIds.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"

#include <algorithm>

namespace
{
using LF = CorvaleLookAndFeel;

bool matches (const juce::String& text, const juce::String& search)
{
    return text.containsIgnoreCase (search);
}

// A child is listed only when it, or what its link points at, lies inside the loop folder.
bool staysInside (const juce::File& child, const juce::File& root)
{
    if (!child.isSymbolicLink())
        return true;
    const auto target = child.getLinkedTarget();
    return target == root || target.isAChildOf (root);
}

struct JamFolder
{
    juce::String name;
    juce::StringArray partNames;
    juce::File folder;
};

// Gives the library's jams that have a usable folder and match the search, sorted by name. A jam
// with neither A.wav nor B.wav is left out even when its name matches.
std::vector<JamFolder> jamFolders (const RiffManager& library, const juce::String& search)
{
    std::vector<JamFolder> out;
    const auto jamsRoot = library.getJamsRoot();
    for (int i = 0; i < library.getNumJams(); ++i)
    {
        const auto* jam = library.getJam (i);
        if (jam == nullptr)
            continue;
        const auto folder = library.getJamFolder (jam->name);
        // A damaged entry never names a path: only real folders directly inside the jams folder.
        if (folder == juce::File() || folder.getParentDirectory() != jamsRoot || folder.isSymbolicLink() ||
            !folder.isDirectory())
            continue;
        const auto partName = [&] (int part) { return jam->partNames[part]; };
        bool take = false;
        // A part's name counts only while its file exists: a search that matches just the second
        // part's name finds the jam through B.wav, and not when only A.wav is there.
        if (folder.getChildFile ("A.wav").existsAsFile())
            take = search.isEmpty() || matches (jam->name, search) || matches (partName (0), search);
        if (!take && folder.getChildFile ("B.wav").existsAsFile())
            take = search.isEmpty() || matches (jam->name, search) || matches (partName (1), search);
        if (take)
            out.push_back ({jam->name, jam->partNames, folder});
    }
    // Natural order compares runs of digits as numbers and here ignores case, so "jam 2" comes
    // before "Jam 10".
    std::sort (out.begin(), out.end(),
               [] (const JamFolder& a, const JamFolder& b)
               { return a.name.compareNatural (b.name, false) < 0; });
    return out;
}

// Tells whether a folder deserves a row, looking through its subfolders until the first hit. The
// search is compared with file names without extension, so neither a folder's name nor ".wav" can
// match.
bool holdsAudio (const juce::File& folder, const juce::String& search)
{
    // Every file is looked at: the wildcard would compare extensions with their case (x.WAV).
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
        if (JamLoopsTree::isAudioFile (entry.getFile()) &&
            (search.isEmpty() || matches (entry.getFile().getFileNameWithoutExtension(), search)))
            return true;
    return false;
}
} // namespace

//==============================================================================
class JamLoopsTree::LoopTreeItem : public juce::TreeViewItem
{
public:
    LoopTreeItem (JamLoopsTree& ownerTree, juce::File itemFile, juce::String shownName = {},
                  juce::StringArray parts = {})
        : owner (ownerTree), file (std::move (itemFile)), displayName (std::move (shownName)),
          partNames (std::move (parts))
    {
    }

    bool mightContainSubItems() override { return file.isDirectory(); }
    // The full path also identifies the item in the saved openness state, which lets refresh find
    // the same folder again among newly made items.
    juce::String getUniqueName() const override { return file.getFullPathName(); }
    int getItemHeight() const override { return 30; }

    void itemOpennessChanged (bool isNowOpen) override
    {
        // Closing keeps the child items, so reopening does not read the disk again. A folder that
        // gave no rows is read anew at its next opening.
        if (isNowOpen && file.isDirectory() && getNumSubItems() == 0)
            fill();
        // Refreshing opens many items in a row; their notifications are held back here and refresh
        // sends a single one at its end.
        if (!owner.refreshing && owner.onPreferredSizeChanged)
            owner.onPreferredSizeChanged();
    }

    std::unique_ptr<juce::Component> createItemComponent() override
    {
        if (file.isDirectory())
            return nullptr;
        return std::make_unique<FileRow> (*this);
    }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        if (file.isDirectory())
            drawRow (g, width, height);
    }

    void itemClicked (const juce::MouseEvent& e) override
    {
        if (file.isDirectory() && !PopupClick::is (e.mods))
            setOpen (!isOpen());
    }

    juce::String getTooltip() override { return displayName.isNotEmpty() ? displayName : file.getFileName(); }

    juce::String getAccessibilityName() override
    {
        if (displayName.isNotEmpty())
            return displayName;
        return file.isDirectory() ? file.getFileName() : file.getFileNameWithoutExtension();
    }

    juce::var getDragSourceDescription() override
    {
        return file.isDirectory() ? juce::var() : juce::var (file.getFullPathName());
    }

    void drawRow (juce::Graphics& g, int width, int height)
    {
        if (isSelected())
        {
            g.setColour (LF::accent.withAlpha (0.18f));
            g.fillRoundedRectangle (0.0f, 1.0f, (float)width - 4.0f, (float)height - 2.0f, 5.0f);
        }
        const auto iconWidth = juce::jmin (width, 22);
        // A row 30 high and at least 22 wide gives a 16 by 16 folder icon, and its text starts at
        // 26, after the icon column and a gap of 4.
        const auto w = (float)juce::jmax (iconWidth - 6, 0), h = (float)juce::jmax (height - 14, 0);
        if (file.isDirectory())
        {
            g.setColour (LF::textDim);
            ControlIcons::draw (g, ControlIcons::Kind::folder, {3.0f, 7.0f, w, h});
        }
        else
        {
            LF::drawLogoWaveform (g, {2.0f, 6.0f, w + 2.0f, h + 2.0f});
        }
        g.setColour (LF::textPrimary.withAlpha (0.92f));
        g.setFont (LF::uiFont (13.5f));
        const auto gapWidth = juce::jmin (width - iconWidth, 4);
        const auto text = displayName.isNotEmpty() ? displayName
                          : file.isDirectory()     ? file.getFileName()
                                                   : file.getFileNameWithoutExtension();
        g.drawFittedText (text, iconWidth + gapWidth, 0, width - iconWidth - gapWidth - 6, height,
                          juce::Justification::centredLeft, 1, 1.0f);
    }

    JamLoopsTree& owner;
    const juce::File file;
    const juce::String displayName;
    const juce::StringArray partNames;

private:
    // The row component of a file. It keeps a reference to its item and so must not outlive it; as
    // it takes the mouse itself, it also does the selecting and dragging.
    class FileRow : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit FileRow (LoopTreeItem& treeItem) : item (treeItem)
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            setTooltip (item.getTooltip());
        }

        void mouseDown (const juce::MouseEvent&) override { item.setSelected (true, true); }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            // Small movements up to 4 pixels stay a click. Drag events keep coming while the mouse
            // moves, so a drag already running must not be started a second time.
            if (e.getDistanceFromDragStart() <= 4)
                return;
            auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
            if (container == nullptr || container->isDragAndDropActive())
                return;
            // The description is the file's full path, which is what a drop target receives. The
            // empty image makes JUCE use a snapshot of the row, and false keeps the drag inside
            // the application's windows.
            container->startDragging (item.file.getFullPathName(), this, juce::ScaledImage(), false);
        }

        void paint (juce::Graphics& g) override { item.drawRow (g, getWidth(), getHeight()); }

    private:
        LoopTreeItem& item;
    };

    void addJamFolders()
    {
        for (auto& jam : jamFolders (owner.library, owner.search))
            addSubItem (new LoopTreeItem (owner, jam.folder, jam.name, jam.partNames));
    }

    // Adds the child items of this folder under the current search. It does not clear earlier
    // ones, so it must run only while there are none.
    void fill()
    {
        const auto& search = owner.search;
        const auto jamsRoot = owner.library.getJamsRoot();
        const auto root = owner.loopRoot;
        if (file == jamsRoot)
            addJamFolders();
        else
        {
            // Links are still returned as entries here; staysInside decides about them below.
            auto children = file.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                 juce::File::FollowSymlinks::no);
            std::sort (children.begin(), children.end(),
                       [] (const juce::File& a, const juce::File& b)
                       {
                           if (a.isDirectory() != b.isDirectory())
                               return a.isDirectory();
                           return a.getFileName().compareNatural (b.getFileName(), false) < 0;
                       });
            for (const auto& child : children)
            {
                if (!staysInside (child, root))
                    continue;
                if (child.isDirectory())
                {
                    if (child.getFileName().startsWith ("."))
                        continue;
                    if (child == jamsRoot)
                    {
                        // The jams take the place of the jams folder itself, directly among its
                        // siblings, so that folder gets no row of its own.
                        addJamFolders();
                        continue;
                    }
                    // With a folder "Blues" inside the jams folder, a "Blues" next to the jams
                    // folder is left out.
                    if (file == jamsRoot.getParentDirectory() &&
                        jamsRoot.getChildFile (child.getFileName()).isDirectory())
                        continue;
                    // holdsAudio sees only names such as "A" inside a jam, so a jam found by its
                    // own or a part's name would be missed. The second test keeps the folders that
                    // lead down to the jams folder when a jam matches.
                    const auto listed =
                        holdsAudio (child, search) || (search.isNotEmpty() && jamsRoot.isAChildOf (child) &&
                                                       !jamFolders (owner.library, search).empty());
                    if (listed)
                        addSubItem (new LoopTreeItem (owner, child));
                }
                else if (isAudioFile (child))
                {
                    juce::String label;
                    if (partNames.size() >= 2)
                    {
                        if (child.getFileName().equalsIgnoreCase ("A.wav"))
                            label = partNames[0];
                        else if (child.getFileName().equalsIgnoreCase ("B.wav"))
                            label = partNames[1];
                    }
                    // In a jam "Blues" with parts "Intro" and "Solo", the search "solo" leaves
                    // only B.wav, while "blues" keeps both files because displayName, the jam's
                    // name, matches. A part name replaces the file name in the comparison.
                    if (search.isNotEmpty() &&
                        !matches (label.isNotEmpty() ? label : child.getFileNameWithoutExtension(), search) &&
                        !matches (displayName, search))
                        continue;
                    addSubItem (new LoopTreeItem (owner, child, label));
                }
            }
        }
        if (search.isNotEmpty())
            for (int i = 0; i < getNumSubItems(); ++i)
                getSubItem (i)->setOpen (true);
    }
};

//==============================================================================
JamLoopsTree::JamLoopsTree (RiffManager& jamLibrary) : library (jamLibrary)
{
    tree.setRootItemVisible (false);
    tree.setIndentSize (14);
    tree.setColour (juce::TreeView::backgroundColourId, LF::field);
    tree.setTitle ("Loops");
    addAndMakeVisible (tree);
    folderButton.setComponentID (ComponentIds::recorderFolder);
    folderButton.setTooltip ("Choose loop WAV folder; drag files onto A or B");
    folderButton.setTitle ("Choose loop WAV folder");
    folderButton.onClick = [this] { chooseLoopFolder(); };
    addAndMakeVisible (folderButton);
}

JamLoopsTree::~JamLoopsTree()
{
    // The tree does not own its root item, and rootItem is destroyed before tree because it is
    // declared later. Detaching first keeps the tree from pointing at a deleted item.
    tree.setRootItem (nullptr);
}

bool JamLoopsTree::isAudioFile (const juce::File& file)
{
    // The extension is compared without regard to case, so "Take.WAV" is accepted.
    return file.hasFileExtension ("wav;aif;aiff;flac;ogg;mp3");
}

juce::File JamLoopsTree::loopFolder()
{
    const auto savedText = JamUiPreferences::loadLoopFolder();
    // The text is tested as an absolute path before a File is made from it; an empty setting fails
    // that test and gives the media root.
    return juce::File::isAbsolutePath (savedText) && juce::File (savedText).isDirectory()
               ? juce::File (savedText)
               : UserMediaPaths::root();
}

void JamLoopsTree::refresh (const juce::String& searchText)
{
    const juce::ScopedValueSetter<bool> busy (refreshing, true);
    // searchText may refer to the search member itself, as in chooseLoopFolder, so it must not be
    // relied on for the old value after this line.
    search = searchText.trim();
    const bool searching = search.isNotEmpty();

    std::unique_ptr<juce::XmlElement> taken;
    // The state from before a search is held through all its changes: typing "b" and then "bl"
    // passes the same state on instead of saving the expanded search tree. Clearing the search
    // takes it out for restoring.
    if (searchOpennessHeld)
        taken = std::move (searchOpenness);
    else if (rootItem != nullptr)
        taken = tree.getOpennessState (true);
    if (searching && taken != nullptr)
        searchOpenness = std::make_unique<juce::XmlElement> (*taken);
    searchOpennessHeld = searching;

    // The old items must leave the tree before the assignment to rootItem deletes them.
    tree.setRootItem (nullptr);
    loopRoot = loopFolder();
    folderButton.setTooltip ("Choose loop WAV folder - " + loopRoot.getFullPathName());

    rootItem = std::make_unique<LoopTreeItem> (*this, loopRoot);
    tree.setRootItem (rootItem.get());
    rootItem->setOpen (true);
    if (taken != nullptr && !searching)
    {
        // Restoring opens the saved folders, and each opening fills its folder, so nested ones can
        // be found in turn. The selection is not restored.
        tree.restoreOpennessState (*taken, false);
        // The root row is hidden and could not be opened by hand, so it is opened whatever the
        // saved state says.
        rootItem->setOpen (true);
    }
    if (onPreferredSizeChanged)
        onPreferredSizeChanged();
}

void JamLoopsTree::chooseLoopFolder()
{
    const auto profile = UserProfileManager::currentDirectory();
    // The chooser is a member because it must stay alive while its dialog is open.
    chooser = std::make_unique<juce::FileChooser> ("Choose loop WAV folder", loopRoot, "", true);
    juce::WeakReference<JamLoopsTree> self (this);
    chooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
        [self, profile] (const juce::FileChooser& chosen)
        {
            if (self == nullptr)
                return;
            const auto folder = chosen.getResult();
            // A cancelled dialog gives an empty File, which is no directory, and so changes
            // nothing.
            if (!folder.isDirectory() || UserProfileManager::currentDirectory() != profile)
                return;
            // The media root is saved as empty text, so loopFolder keeps following
            // UserMediaPaths::root() instead of a fixed path.
            JamUiPreferences::saveLoopFolder (folder == UserMediaPaths::root() ? juce::String()
                                                                               : folder.getFullPathName());
            self->refresh (self->search);
        });
}

void JamLoopsTree::resized()
{
    tree.setBounds (getLocalBounds());
}
