#pragma once

#include "jam/RiffManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The LOOPS tab: a tree of the loop folder's audio files to drag onto a part. Saved jams show as
// folders named after the jam, holding their A.wav and B.wav under the parts' names. Folders are
// read when first opened. Nothing outside the loop folder is listed: links that lead out of it
// are skipped, and a jam's folder must lie inside the jams folder. Message thread only.
class JamLoopsTree : public juce::Component
{
public:
    class LoopTreeItem;

    explicit JamLoopsTree (RiffManager& library);
    ~JamLoopsTree() override;

    // Called when a folder was opened or closed by hand, and once at the end of a refresh.
    std::function<void()> onPreferredSizeChanged;

    // Builds the tree again from the disk and the library, keeping which folders are open. A
    // search shows every match expanded; the folders open before it come back when it ends.
    void refresh (const juce::String& search);
    // Asks for another loop folder (dropped when the profile changed meanwhile).
    void chooseLoopFolder();
    juce::File getLoopRoot() const { return loopRoot; }
    juce::String getSearch() const { return search; }
    RiffManager& getLibrary() const { return library; }

    static bool isAudioFile (const juce::File& file);
    // The folder the tree shows: the chosen loop folder while it exists, else the media root.
    static juce::File loopFolder();

    void resized() override;

    juce::TreeView tree;
    juce::TextButton folderButton;

private:
    RiffManager& library;
    juce::File loopRoot;
    juce::String search;
    std::unique_ptr<LoopTreeItem> rootItem;
    std::unique_ptr<juce::XmlElement> searchOpenness;
    bool searchOpennessHeld = false;
    bool refreshing = false;
    std::unique_ptr<juce::FileChooser> chooser;

    friend class LoopTreeItem;
    JUCE_DECLARE_WEAK_REFERENCEABLE (JamLoopsTree)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JamLoopsTree)
};
