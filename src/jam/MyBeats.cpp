/*
 * Keeps a folder of beats as JSON files and finds a beat by the "id" inside its text, not by its
 * title or file name. readAll scans and parses the folder, path compares ids over that scan, and
 * save, rename, remove and the favourite calls start from the file that path returns. Rename edits
 * the stored JSON and hands the result to save, which parses it once more before writing. A
 * favourite is only a second file whose name follows from the beat's file.
 */
#include "jam/MyBeats.h"
#include "core/AtomicFile.h"
#include "core/BoundedFileRead.h"
#include "core/JsonText.h"

namespace
{
// Text that does not parse and an id that is missing or not a string both come back as an empty
// string.
juce::String idOf (const juce::String& jsonText)
{
    juce::var root;
    if (!JsonText::parse (jsonText, JsonText::Limits{BeatProject::maxTextBytes, 32, false}, root))
        return {};
    const auto& id = root["id"];
    return id.isString() ? id.toString() : juce::String();
}

// Local time with its UTC offset. An offset of -12600 s becomes 210 minutes and then "-03:30"; the
// sign is chosen apart from the digits, so an offset of less than an hour keeps it too.
juce::String isoNow()
{
    const auto now = juce::Time::getCurrentTime();
    const auto offsetSeconds = now.getUTCOffsetSeconds();
    // juce::Time counts months from 0, hence the + 1.
    const auto base = juce::String::formatted ("%04d-%02d-%02dT%02d:%02d:%02d.%03d", now.getYear(),
                                               now.getMonth() + 1, now.getDayOfMonth(), now.getHours(),
                                               now.getMinutes(), now.getSeconds(), now.getMilliseconds());
    if (offsetSeconds == 0)
        return base + "Z";
    const auto minutes = std::abs (offsetSeconds) / 60;
    return base + (offsetSeconds < 0 ? "-" : "+") +
           juce::String::formatted ("%02d:%02d", minutes / 60, minutes % 60);
}
} // namespace

MyBeats::MyBeats (const juce::File& profileFolder) : folder (profileFolder.getChildFile ("My Beats")) {}

juce::File MyBeats::markerFor (const juce::File& beatFile)
{
    // "x.json" pairs with "x.favorite", an extension the "*.json" scan in readAll passes over.
    return beatFile.withFileExtension (".favorite");
}

std::vector<MyBeats::Entry> MyBeats::readAll() const
{
    std::vector<Entry> entries;
    if (!folder.isDirectory())
        return entries;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
    {
        juce::String text;
        // A file that is too large, unreadable or not a valid beat is skipped without an error, so
        // list does not show it and path cannot find it.
        if (BoundedFileRead::readText (file, BeatProject::maxTextBytes, text) != BoundedFileRead::Result::ok)
            continue;
        Entry entry{file, {}};
        if (BeatProject::parse (text, entry.beat).wasOk())
            entries.push_back (std::move (entry));
    }
    return entries;
}

std::vector<BeatProject> MyBeats::list() const
{
    std::vector<BeatProject> beats;
    for (auto& entry : readAll())
        beats.push_back (std::move (entry.beat));
    // Titles that are equal when case is ignored keep the order of the folder scan.
    std::stable_sort (beats.begin(), beats.end(),
                      [] (const BeatProject& a, const BeatProject& b)
                      { return a.title.compareIgnoreCase (b.title) < 0; });
    return beats;
}

juce::File MyBeats::path (const BeatProject& beat) const
{
    // When no stored beat has this id, the answer is a new random name, different on each call.
    // Callers therefore test existsAsFile to learn whether the beat is stored.
    const auto identity = idOf (beat.jsonText);
    for (const auto& entry : readAll())
        if (idOf (entry.beat.jsonText) == identity)
            return entry.file;
    return folder.getChildFile (juce::Uuid().toString() + ".json");
}

juce::Result MyBeats::save (const BeatProject& beat, bool overwrite) const
{
    BeatProject fresh;
    const auto parsed = BeatProject::parse (beat.jsonText, fresh);
    if (parsed.failed())
        return parsed;
    // Tested before the folder is created, so a refused save changes nothing on disk.
    if (path (fresh).existsAsFile() && !overwrite)
        return juce::Result::fail ("A beat with this identity already exists in My Beats.");
    const auto created = folder.createDirectory();
    if (created.failed())
        return created;
    if (!AtomicFile::replaceWithText (path (fresh), fresh.jsonText))
        return juce::Result::fail ("Could not save My Beats. Check the folder is writable.");
    return juce::Result::ok();
}

juce::Result MyBeats::rename (const BeatProject& beat, const juce::String& newName) const
{
    const auto name = newName.trim();
    // The length is that of the trimmed name, so a name of spaces alone counts as empty.
    if (name.isEmpty() || name.length() > 160 || name.containsAnyOf ("\r\n\t"))
        return juce::Result::fail ("Use a name between 1 and 160 characters on one line.");
    const auto file = path (beat);
    if (!file.existsAsFile())
        return juce::Result::fail ("This beat is no longer in My Beats.");
    // The edit starts from the text on disk; `beat` serves only to find the file.
    juce::String text;
    juce::var root;
    if (BoundedFileRead::readText (file, BeatProject::maxTextBytes, text) != BoundedFileRead::Result::ok ||
        !JsonText::parse (text, JsonText::Limits{BeatProject::maxTextBytes, 32, false}, root) ||
        root.getDynamicObject() == nullptr)
        return juce::Result::fail ("The beat file could not be read.");
    root.getDynamicObject()->setProperty ("title", name);
    root.getDynamicObject()->setProperty ("modifiedAt", isoNow());
    BeatProject renamed;
    const auto parsed = BeatProject::parse (juce::JSON::toString (root, false, 15), renamed);
    if (parsed.failed())
        return parsed;
    // The id has not changed, so save finds the same file again and must be allowed to replace it.
    return save (renamed, true);
}

juce::Result MyBeats::remove (const BeatProject& beat) const
{
    const auto file = path (beat);
    if (!file.deleteFile())
        return juce::Result::fail ("Could not delete this beat.");
    // The marker goes only after the beat itself is gone, so a failed delete leaves the favourite
    // as it was.
    markerFor (file).deleteFile();
    return juce::Result::ok();
}

bool MyBeats::isFavorite (const BeatProject& beat) const
{
    const auto file = path (beat);
    return file.existsAsFile() && markerFor (file).exists();
}

juce::Result MyBeats::setFavorite (const BeatProject& beat, bool on) const
{
    const auto file = path (beat);
    if (!file.existsAsFile())
        return juce::Result::fail ("This beat is no longer in My Beats.");
    const auto marker = markerFor (file);
    // isFavorite looks only at whether the marker exists, not at its text. Deleting a marker that
    // is not there counts as success, so switching off twice is fine.
    const auto ok = on ? AtomicFile::replaceWithText (marker, "favorite") : marker.deleteFile();
    return ok ? juce::Result::ok() : juce::Result::fail ("Could not update this beat's favorite status.");
}

bool MyBeats::hasName (const juce::String& name) const
{
    const auto wanted = name.trim();
    for (const auto& beat : list())
        if (beat.title.trim().equalsIgnoreCase (wanted))
            return true;
    return false;
}
