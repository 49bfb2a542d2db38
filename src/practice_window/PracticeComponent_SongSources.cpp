// Practice songs that come from elsewhere: a catalogue song added to a setlist, and a setlist
// song stepped to in the main window's preset bar.
#include "practice_window/PracticeComponent.h"

namespace
{
// A key for a setlist entry that carries no usable id: each text as its length, a colon and the
// text, so two entries share a key only when all three texts are equal.
juce::String entryKey (const juce::String& setlistName, const juce::String& title, const juce::String& band)
{
    juce::String key;
    for (const auto& part : {setlistName, title, band})
        key << juce::String (part.length()) << ":" << part;
    return key;
}

juce::String entryTitle (const SetlistManager::Song& entry)
{
    if (entry.name.isNotEmpty())
        return entry.name;
    return entry.preset.isNotEmpty() ? entry.preset : juce::String ("Untitled song");
}
} // namespace

void PracticeComponent::addCatalogSong (const LearningSong& catalogSong)
{
    const auto found = std::find_if (library.songs.begin(), library.songs.end(),
                                     [&catalogSong] (const PracticeSong& s)
                                     {
                                         return s.catalogId == catalogSong.id ||
                                                (s.title.equalsIgnoreCase (catalogSong.title) &&
                                                 s.artist.equalsIgnoreCase (catalogSong.artist) &&
                                                 (s.tuning.isEmpty() || s.tuning == catalogSong.tuning));
                                     });
    if (found != library.songs.end())
    {
        const auto id = found->id;
        edited();
        save();
        chooseSetlist (id, false, {}, &songExplorerButton);
        return;
    }
    // The song joins the library only when the user picks a setlist for it.
    PracticeSong created;
    created.title = catalogSong.title;
    created.artist = catalogSong.artist;
    created.tuning = catalogSong.tuning;
    created.catalogId = catalogSong.id;
    pendingCatalogSong = created;
    hasPendingCatalogSong = true;
    chooseSetlist (created.id, false, {}, &songExplorerButton);
}

void PracticeComponent::loadSetlistEntry (const juce::String& setlistName, const SetlistManager::Song& entry)
{
    const auto title = entryTitle (entry);
    const auto key = entryKey (setlistName, title, entry.band);
    int index = -1;
    if (entry.id.isNotEmpty())
        for (size_t i = 0; i < library.songs.size() && index < 0; ++i)
            if (library.songs[i].id == entry.id)
                index = (int)i;
    if (index < 0)
    {
        for (size_t i = 0; i < library.songs.size() && index < 0; ++i)
        {
            const auto& s = library.songs[i];
            if (s.sourceEntry == key ||
                (s.sourceEntry.isEmpty() && s.setlist == setlistName && s.title == title &&
                 s.artist == entry.band && s.preset == entry.preset))
                index = (int)i;
        }
        if (index < 0)
        {
            PracticeSong created;
            created.title = title;
            created.artist = entry.band;
            created.preset = entry.preset;
            created.setlist = setlistName;
            if (entry.id.isNotEmpty())
                created.id = entry.id;
            library.songs.push_back (created);
            index = (int)library.songs.size() - 1;
        }
        library.songs[(size_t)index].sourceEntry = key;
    }
    songSearch.setText ({}, juce::dontSendNotification);
    songFilter.setSelectedId (1, juce::dontSendNotification);
    selectSong (index);
    // The main window loads the entry's preset itself.
    pendingPresetSongId.clear();
    pendingPresetName.clear();
    edited();
}
