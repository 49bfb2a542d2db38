// Files and links dropped on the Practice window or chosen in its file dialogs: backing tracks,
// tab PDFs, lesson and tab links, internet shortcuts and web-loop files; and their removal.
#include "practice_window/PracticeComponent.h"

#include "practice_window/PracticeComponentParts.h"

namespace
{
// Extensions are kept without their dots and parted by semicolons, the form hasExtension splits. A
// new audio type has to be added here, in the drop list below and in the wildcard that chooseFile
// passes to its dialog.
const juce::String audioExtensions{"wav;aiff;aif;flac;mp3;ogg;m4a"};
const juce::String dropExtensions{"wav;aiff;aif;flac;mp3;ogg;m4a;pdf;url;tonvik-practice"};
const juce::String unreadableTrackText{
    "Could not read this audio file. Relink a WAV or another supported audio file."};
const juce::String tooLongTrackText{
    "This file is too long. Import a track under 20 minutes (64 million samples)."};
// The count is per channel, so the playing time it allows depends on the sample rate: about 24
// minutes at 44.1 kHz and about 11 at 96 kHz. A track of exactly this length still passes.
constexpr juce::int64 maximumTrackSamples = 64000000;

// Judges by the name alone, without looking at the disk. "Take.WAV" gives ".WAV", loses its dot
// and matches "wav", because the last argument of contains makes the comparison ignore case.
bool hasExtension (const juce::String& path, const juce::String& list)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();
    if (extension.length() < 2)
        return false;
    return juce::StringArray::fromTokens (list, ";", {}).contains (extension.substring (1), true);
}

bool isWebLink (const juce::String& text)
{
    return text.startsWithIgnoreCase ("https://") || text.startsWithIgnoreCase ("http://");
}

// Dragged text can be anything, while juce::File expects an absolute path. Other text becomes an
// empty File, for which existsAsFile is false, so an existence check is enough to turn it away.
juce::File fileNamed (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// The link of an entry that is a web address itself or names an internet shortcut file.
juce::String urlFromDragPath (const juce::String& text)
{
    const auto t = text.trim();
    if (isWebLink (t))
        return t.upToFirstOccurrenceOf ("\n", false, false).trim();
    const auto file = fileNamed (t);
    // Shortcut files are a few lines; a large "shortcut" is not one.
    if (!file.existsAsFile() || !file.hasFileExtension ("url") || file.getSize() > 64 * 1024)
        return {};
    // The first line that begins with URL= wins, in any letter case. Cutting at the first equals
    // sign keeps later ones, so "URL=x?a=1" gives "x?a=1". The value is not checked here;
    // attachUrl later drops what is not http or https.
    for (auto line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        line = line.trim();
        if (line.startsWithIgnoreCase ("URL="))
            return line.fromFirstOccurrenceOf ("=", false, false).trim();
    }
    return {};
}

bool hostCharactersOnly (const juce::String& host)
{
    for (auto c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return false;
    return true;
}

// A link in dragged text: a web address or shortcut, on any line, or a bare host and path.
juce::String urlFromDragText (const juce::String& text)
{
    const auto r = text.trim();
    if (auto found = urlFromDragPath (r); found.isNotEmpty())
        return found;
    const auto lines = juce::StringArray::fromLines (r);
    for (const auto& line : lines)
        if (auto found = urlFromDragPath (line.trim()); found.isNotEmpty())
            return found;

    // Only the first line is tried as a bare host. Blanks, quotes, backslashes or another scheme
    // rule it out, so sentences and Windows paths do not turn into links.
    const auto first = lines.isEmpty() ? juce::String() : lines[0].trim();
    if (first.isEmpty() || first.containsAnyOf (" \t\r\n\\\"<>") || first.contains ("://"))
        return {};
    // The host ends at the first slash, question mark or hash. "tabs.example:8080/a" leaves
    // "tabs.example:8080"; the digits after the colon pass as a port and are cut off for the
    // checks below, but the returned link is built from the full first line and keeps them.
    auto host = first.upToFirstOccurrenceOf ("/", false, false)
                    .upToFirstOccurrenceOf ("?", false, false)
                    .upToFirstOccurrenceOf ("#", false, false);
    if (host.containsChar (':'))
    {
        const auto port = host.fromFirstOccurrenceOf (":", false, false);
        if (port.isEmpty() || !port.containsOnly ("0123456789"))
            return {};
        host = host.upToFirstOccurrenceOf (":", false, false);
    }
    const auto last = host.fromLastOccurrenceOf (".", false, false);
    const bool valid = host.containsChar ('.') && !host.startsWithChar ('.') && !host.startsWithChar ('-') &&
                       !host.contains ("..") && !host.endsWithChar ('-') && hostCharactersOnly (host) &&
                       last.length() >= 2 &&
                       last.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return valid ? "https://" + first : juce::String();
}

// Decides which field attachUrl fills: a match goes to youtubeUrl, everything else to tabUrl. The
// text is searched anywhere in the link, so subdomains match too.
bool isLessonLink (const juce::String& link)
{
    const auto lower = link.toLowerCase();
    return lower.contains ("youtube.com/") || lower.contains ("youtu.be/");
}
} // namespace

//==============================================================================
// A track is looked at before it replaces the song's: a file that cannot be played leaves the
// song as it was, with the reason in the status line.
static juce::String trackRefusal (juce::AudioFormatManager& formats, const juce::File& file)
{
    // An empty result means the track is accepted; otherwise the text is ready for the status
    // line. The cheap checks come first, and a file must pass them before samples are read.
    if (!file.existsAsFile() || file.getSize() <= 0)
        return unreadableTrackText;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0 ||
        reader->numChannels == 0)
        return unreadableTrackText;
    if (reader->lengthInSamples > maximumTrackSamples)
        return tooLongTrackText;
    const auto format = reader->getFormatName();
    // For integer samples the data needs length times channels times bytes per sample: 1,000,000
    // stereo samples at 16 bits need 1,000,000 * 2 * 2 = 4,000,000 bytes, so a file of 3,000,000
    // bytes is refused.
    if ((format.containsIgnoreCase ("wav") || format.containsIgnoreCase ("aiff")) &&
        !reader->usesFloatingPointData && reader->bitsPerSample > 0)
    {
        // A PCM file cut short still reports the length its header promised.
        const auto needed = reader->lengthInSamples * (juce::int64)reader->numChannels *
                            (juce::int64) (reader->bitsPerSample / 8);
        if (needed > file.getSize())
            return unreadableTrackText;
    }
    else if ((format.containsIgnoreCase ("wav") || format.containsIgnoreCase ("aiff")) &&
             reader->usesFloatingPointData)
    {
        const auto needed = reader->lengthInSamples * (juce::int64)reader->numChannels * 4;
        if (needed > file.getSize())
            return unreadableTrackText;
    }
    // Compressed files must decode at their start and at their end.
    juce::AudioBuffer<float> probe ((int)reader->numChannels, 1024);
    // A track shorter than the 1024-sample probe is read from 0 twice; one of 100,000 samples is
    // read at 0 and at 98,976. PCM files that passed the size test go through this too.
    const auto tail = juce::jmax ((juce::int64)0, reader->lengthInSamples - 1024);
    if (!reader->read (&probe, 0, 1024, 0, true, true) || !reader->read (&probe, 0, 1024, tail, true, true))
        return unreadableTrackText;
    return {};
}

// Runs before selectSong whenever a drop or an attach method adds a song, so that a search text or
// filter left from before does not hide the new entry. Both controls change without notifying
// their listeners, which leaves the refresh to the calls that follow.
static void showAllSongs (juce::TextEditor& search, juce::ComboBox& filter)
{
    search.setText ({}, juce::dontSendNotification);
    filter.setSelectedId (1, juce::dontSendNotification);
}

void PracticeComponent::showDropHighlight (bool on)
{
    dragOver = on;
    repaint();
}

bool PracticeComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& entry : files)
        if (isWebLink (entry.trim()) || hasExtension (entry.trim(), dropExtensions))
            return true;
    return false;
}

void PracticeComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    showDropHighlight (isInterestedInFileDrag (files));
}

void PracticeComponent::fileDragExit (const juce::StringArray&)
{
    showDropHighlight (false);
}

// Makes the same two tests as textDropped, so the highlight appears for text that a drop would act
// on. urlFromDragText may open a shortcut file during the drag, where its size limit keeps the
// read short.
bool PracticeComponent::isInterestedInTextDrag (const juce::String& text)
{
    return text.trim().startsWith ("tonvik://") || urlFromDragText (text).isNotEmpty();
}

void PracticeComponent::textDragEnter (const juce::String& text, int, int)
{
    showDropHighlight (isInterestedInTextDrag (text));
}

void PracticeComponent::textDragExit (const juce::String&)
{
    showDropHighlight (false);
}

void PracticeComponent::textDropped (const juce::String& text, int, int)
{
    showDropHighlight (false);
    const auto trimmed = text.trim();
    if (trimmed.startsWith ("tonvik://"))
        importWebLink (trimmed);
    else if (const auto link = urlFromDragText (text); link.isNotEmpty())
        attachUrl (link);
}

// Sorts the entries first and acts afterwards, links before PDF before tracks. The order matters
// when no song is selected: attachUrl then adds and selects one, and attachPdf and attachAudio
// work on whatever song() returns by that time. Web-loop files are the exception and are imported
// while sorting.
void PracticeComponent::filesDropped (const juce::StringArray& files, int, int)
{
    showDropHighlight (false);
    juce::StringArray links;
    juce::Array<juce::File> tracks, pdfs;
    for (const auto& entry : files)
    {
        const auto path = entry.trim();
        if (hasExtension (path, "tonvik-practice"))
        {
            importWebFile (fileNamed (path));
            continue;
        }
        if (const auto link = urlFromDragPath (path); link.isNotEmpty())
        {
            links.addIfNotAlreadyThere (link);
            continue;
        }
        const auto file = fileNamed (path);
        if (!file.existsAsFile())
            continue;
        if (hasExtension (path, audioExtensions))
            tracks.add (file);
        else if (hasExtension (path, "pdf"))
            pdfs.add (file);
    }
    // Each call writes into one of two fields of the song, so among several lesson links, or
    // several other links, the last one stays.
    for (const auto& link : links)
        attachUrl (link);
    if (!pdfs.isEmpty())
        attachPdf (pdfs.getFirst());
    // A single track goes to the selected song and replaces its track. Two or more each become a
    // song of their own and leave the selected song's track alone.
    if (tracks.size() == 1)
        attachAudio (tracks.getFirst());
    else if (tracks.size() > 1)
    {
        // Holds the index of the first track accepted, or -1 when all were refused. With 5 songs
        // in the library and the first of three tracks refused, the others become entries 5 and 6,
        // and entry 5 is selected.
        int first = -1;
        juce::String refusal;
        for (const auto& track : tracks)
        {
            if (const auto why = trackRefusal (formatManager, track); why.isNotEmpty())
            {
                refusal = why;
                continue;
            }
            PracticeSong created;
            created.title = track.getFileNameWithoutExtension();
            created.audio = track.getFullPathName();
            library.songs.push_back (created);
            if (first < 0)
                first = (int)library.songs.size() - 1;
        }
        if (first >= 0)
        {
            showAllSongs (songSearch, songFilter);
            selectSong (first);
            edited();
        }
        if (refusal.isNotEmpty())
            statusLabel.setText (refusal, juce::dontSendNotification);
    }
}

//==============================================================================
void PracticeComponent::attachUrl (const juce::String& url)
{
    const auto link = url.trim();
    if (!isWebLink (link))
        return;
    const bool lesson = isLessonLink (link);
    if (auto* s = song())
    {
        (lesson ? s->youtubeUrl : s->tabUrl) = link;
        populate();
        resized();
    }
    else
    {
        PracticeSong created;
        created.title = "New song";
        (lesson ? created.youtubeUrl : created.tabUrl) = link;
        library.songs.push_back (created);
        showAllSongs (songSearch, songFilter);
        selectSong ((int)library.songs.size() - 1);
        showManager (true);
    }
    edited();
}

void PracticeComponent::attachAudio (const juce::File& file)
{
    if (!file.existsAsFile())
        return;
    if (const auto refusal = trackRefusal (formatManager, file); refusal.isNotEmpty())
    {
        statusLabel.setText (refusal, juce::dontSendNotification);
        return;
    }
    if (auto* s = song())
    {
        // Compared before the path is overwritten. Choosing the same file again rewinds it but
        // keeps sections, loop and view; these describe places in one particular recording and are
        // dropped with it.
        const bool changed = s->audio != file.getFullPathName();
        s->audio = file.getFullPathName();
        s->position = 0.0;
        if (changed)
        {
            s->sections.clear();
            s->looping = false;
            s->loopA = s->loopB = 0.0;
            s->viewZoom = 1.0;
            s->viewStart = 0.0;
            currentSection = -1;
        }
        populate();
        if (!managerShown)
            loadAudio (false);
        resized();
    }
    else
    {
        PracticeSong created;
        created.title = file.getFileNameWithoutExtension();
        created.audio = file.getFullPathName();
        library.songs.push_back (created);
        showAllSongs (songSearch, songFilter);
        selectSong ((int)library.songs.size() - 1);
    }
    edited();
}

void PracticeComponent::attachPdf (const juce::File& file)
{
    if (!file.existsAsFile() || !file.hasFileExtension ("pdf"))
        return;
    if (auto* s = song())
    {
        s->pdf = file.getFullPathName();
        populate();
        resized();
    }
    else
    {
        PracticeSong created;
        created.title = file.getFileNameWithoutExtension();
        created.pdf = file.getFullPathName();
        library.songs.push_back (created);
        showAllSongs (songSearch, songFilter);
        selectSong ((int)library.songs.size() - 1);
        showManager (true);
    }
    edited();
}

// Removing a track or PDF only forgets the link; the file stays where it is.
void PracticeComponent::clearAudio()
{
    auto* s = song();
    if (s == nullptr || s->audio.isEmpty())
        return;
    // Playback stops before the path goes, and loadAudio runs after it is cleared, so it works
    // from a song without a track. Unlike in attachAudio, this happens with the manager open too.
    player.playing.store (false);
    s->audio.clear();
    s->position = 0.0;
    s->sections.clear();
    s->looping = false;
    s->loopA = s->loopB = 0.0;
    s->viewZoom = 1.0;
    s->viewStart = 0.0;
    currentSection = -1;
    loadAudio (false);
    populate();
    edited();
    resized();
}

void PracticeComponent::clearPdf()
{
    auto* s = song();
    if (s == nullptr || s->pdf.isEmpty())
        return;
    s->pdf.clear();
    populate();
    edited();
    resized();
}

void PracticeComponent::clearWebLink (bool lesson)
{
    auto* s = song();
    if (s == nullptr)
        return;
    auto& link = lesson ? s->youtubeUrl : s->tabUrl;
    if (link.isEmpty())
        return;
    link.clear();
    populate();
    edited();
    resized();
}

// Item ids decide the action in the callback: 1 lesson link, 2 tab link, 3 PDF, and any other id
// except 0 goes to handleWebLoopMenu. The items of addWebLoopMenuItems must therefore keep clear
// of 0 to 3.
void PracticeComponent::showLinkMenu (LinkKind kind, juce::Component* target)
{
    const auto* s = song();
    if (s == nullptr)
        return;
    juce::PopupMenu menu;
    if (kind == LinkKind::lesson)
    {
        menu.addItem (1, "Remove lesson link", s->youtubeUrl.isNotEmpty());
        if (!s->webLoops.empty())
            addWebLoopMenuItems (menu, s->id);
    }
    else if (kind == LinkKind::tab)
    {
        menu.addItem (2, "Remove tab link", s->tabUrl.isNotEmpty());
        if (!managerShown)
            menu.addItem (3, "Remove tab / PDF file", s->pdf.isNotEmpty());
    }
    else
        menu.addItem (3, "Remove tab / PDF file", s->pdf.isNotEmpty());

    // The menu answers later, when the window may be gone or another song selected. The callback
    // therefore holds a SafePointer and a copy of the song id, not the pointer s, and does nothing
    // unless the same song is still selected.
    juce::Component::SafePointer<PracticeComponent> self (this);
    const auto songId = s->id;
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);
    menu.showMenuAsync (options,
                        [self, songId] (int result)
                        {
                            if (result == 0 || self == nullptr || self->song() == nullptr ||
                                self->song()->id != songId)
                                return;
                            if (result == 1)
                                self->clearWebLink (true);
                            else if (result == 2)
                                self->clearWebLink (false);
                            else if (result == 3)
                                self->clearPdf();
                            else
                                self->handleWebLoopMenu (result, songId);
                        });
}

juce::File PracticeComponent::chooserStartFolder (bool pdf) const
{
    // The folder of the file the song already has, else where such files usually live: never the
    // folder the app happened to be started from.
    if (const auto* s = song())
    {
        const auto& path = pdf ? s->pdf : s->audio;
        if (juce::File::isAbsolutePath (path))
            if (const auto folder = juce::File (path).getParentDirectory(); folder.isDirectory())
                return folder;
    }
    const auto usual = juce::File::getSpecialLocation (pdf ? juce::File::userDocumentsDirectory
                                                           : juce::File::userMusicDirectory);
    return usual.isDirectory() ? usual : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void PracticeComponent::chooseFile (bool pdf)
{
    // Audio may be chosen without a song because attachAudio then creates one; a PDF from this
    // dialog needs a song to go into.
    if (pdf && song() == nullptr)
        return;
    const auto songId = song() != nullptr ? song()->id : juce::String();
    // Kept in a member because the chooser must outlive this call while its dialog is open.
    fileChooser = std::make_unique<juce::FileChooser> (
        pdf ? "Link tabs or sheet music" : "Import backing track", chooserStartFolder (pdf),
        pdf ? "*.pdf" : "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg;*.m4a");
    juce::Component::SafePointer<PracticeComponent> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode |
                                  juce::FileBrowserComponent::canSelectFiles,
                              [self, songId, pdf] (const juce::FileChooser& chooser)
                              {
                                  if (self == nullptr)
                                      return;
                                  const auto* current = self->song();
                                  // The file belongs to the song the dialog was opened for. If the
                                  // selection has changed meanwhile, the choice is dropped instead
                                  // of landing in another song.
                                  if ((current != nullptr ? current->id : juce::String()) != songId)
                                      return;
                                  const auto chosen = chooser.getResult();
                                  if (!chosen.existsAsFile())
                                      return;
                                  if (pdf)
                                      self->song()->pdf = chosen.getFullPathName();
                                  else
                                      self->attachAudio (chosen);
                                  self->populate();
                                  self->edited();
                                  self->resized();
                              });
}
