#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

// The user's setlists in setlists.xml of the profile folder. A song may stand in several
// setlists; its copies share one id and are kept equal field by field. Every change is saved
// before the call returns; a change message follows each save that reached the disk.
class SetlistManager : public juce::ChangeBroadcaster
{
public:
    struct Song
    {
        juce::String band;
        juce::String name;
        juce::String preset;
        juce::String id = juce::Uuid().toString();
        juce::String tuning;
        juce::String catalogId;
    };

    struct Setlist
    {
        juce::String name;
        juce::Array<Song> songs;
    };

    SetlistManager();
    ~SetlistManager() override = default;

    int getNumSetlists() const { return setlists.size(); }
    juce::String getSetlistName (int index) const;
    // Valid until the next change.
    const Setlist* getSetlist (int index) const;
    int findSetlistIndex (const juce::String& name) const;
    juce::StringArray memberships (const juce::String& songId) const;
    int getSelectedSetlist() const { return selectedSetlist; }
    int getSelectedSong() const { return selectedSong; }
    bool isWritable() const { return writable; }

    static juce::File getSetlistFile();
    static juce::String formatSongTitle (const Song& song);
    static int findLegacyPresetArrow (const juce::String& text);

    int addSetlist (const juce::String& name);
    int renameSetlist (int index, const juce::String& name);
    bool deleteSetlist (int index);
    void setSongs (int index, juce::Array<Song> songs);
    void updateSong (const Song& song);
    void addSongToSetlist (int index, const Song& song);
    void removeSongFromSetlist (int index, const juce::String& songId);
    bool moveSongToSetlist (int fromIndex, int songIndex, int toIndex);
    void setSelection (int setlistIndex, int songIndex);
    void rewritePresetLinks (const juce::String& oldName, const juce::String& newName);

    // The one-time copy of setlists.xml taken before the Practice library merges its songs in.
    bool prepareSharedLists() const;
    void saveToDisk() const;
    void reloadFromDisk() { loadFromDisk(); }

private:
    void loadFromDisk();
    bool isValidIndex (int index) const { return juce::isPositiveAndBelow (index, setlists.size()); }

    juce::Array<Setlist> setlists;
    int selectedSetlist = -1;
    int selectedSong = -1;
    bool writable = true;

    JUCE_DECLARE_NON_COPYABLE (SetlistManager)
};
