// A mix sent from the Jam window becomes a new song with the mix as its backing track.
#include "practice_window/PracticeComponent.h"

juce::String PracticeComponent::addJamMix (const juce::File& mixFile, const juce::String& jamName,
                                           const juce::String& presetName)
{
    if (!mixFile.existsAsFile())
        return {};
    PracticeSong song;
    song.title = jamName.trim().isNotEmpty() ? jamName.trim() : mixFile.getFileNameWithoutExtension();
    song.artist = "Jam";
    song.audio = mixFile.getFullPathName();
    song.preset = presetName;
    library.songs.push_back (song);
    dataDirty = true;
    save();
    refreshList();
    statusLabel.setText ("Added from Jam: " + song.title, juce::dontSendNotification);
    return song.id;
}
