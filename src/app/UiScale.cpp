/*
 * Keeps the interface preferences as attributes of one XML document in the current profile's
 * folder. No copy stays in memory: a load reads the file anew, and a save goes through update,
 * which reads the document, changes its own attributes and writes the whole back, so the other
 * attributes survive. writeSettings leaves an unchanged file alone and has an unreadable one set
 * aside before replacing it. WindowScale turns a base size and a factor into whole pixels. The two
 * install functions hand these loads and saves to the jam and update code as sets of functions.
 */
#include "app/UiScale.h"

#include "core/AtomicFile.h"
#include "core/BoundedFileRead.h"
#include "core/FileAside.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "audio_bus/Transport.h"
#include "help/UpdateChecker.h"
#include "jam/JamUiPreferences.h"
#include "storage/UserProfileManager.h"
#include "tools/Metronome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace UiScale
{
namespace
{
// 1 << 20 is 1048576 bytes. The reads and the setting aside of a refused file share this limit.
constexpr juce::int64 maxFileBytes = 1 << 20;
const char* const rootTag = "UiSettings";

// The result is never null. A file that is missing, refused or has another root tag gives an empty
// document, so the loads fall back to their defaults without a check of their own.
std::unique_ptr<juce::XmlElement> readSettings()
{
    std::unique_ptr<juce::XmlElement> xml;
    if (XmlFile::read (settingsFile(), maxFileBytes, xml) == XmlFile::ReadResult::ok && xml != nullptr &&
        xml->hasTagName (rootTag))
        return xml;
    return std::make_unique<juce::XmlElement> (rootTag);
}

// A file the loads refused is kept beside it before the first write replaces it, so preferences
// a damaged byte hid are not lost; false when it could not be kept and must not be replaced.
bool keepRefusedFile (const juce::File& file)
{
    const auto copy = file.getSiblingFile ("ui_settings_unreadable.xml");
    // The result decides whether the caller may overwrite the file. An earlier copy is kept rather
    // than replaced, so the first set of lost preferences is the one that stays.
    switch (
        FileAside::keep (file, copy, maxFileBytes, FileAside::Earlier::keep, FileAside::OverLimit::moveAside))
    {
    case FileAside::Result::copied:
    case FileAside::Result::moved:
        CrashReporter::note ("ui_settings.xml could not be read; kept as " + copy.getFileName() +
                             " and the interface preferences start from their defaults");
        return true;
    case FileAside::Result::earlierKept:
        CrashReporter::note ("ui_settings.xml could not be read and is replaced; an earlier copy stays in " +
                             copy.getFileName());
        return true;
    // These results do not block the write either, and no note is made of them.
    case FileAside::Result::missing:
    case FileAside::Result::notRegular:
    case FileAside::Result::tooLarge:
        return true;
    // Only a failed copy leaves the switch, and it makes the caller give up its write.
    case FileAside::Result::failed:
        break;
    }
    CrashReporter::note (
        "Could not keep a copy of the unreadable ui_settings.xml; the preference is not saved");
    return false;
}

void writeSettings (const juce::XmlElement& document)
{
    const auto file = settingsFile();
    std::unique_ptr<juce::XmlElement> onDisk;
    // The file is read again here because readSettings hides the difference between a missing file
    // and a refused one, and only a refused one has to be kept.
    const auto read = XmlFile::read (file, maxFileBytes, onDisk);
    // Saving a value that is already stored ends here without touching the disk. The false makes
    // the order of the attributes count in the comparison.
    if (read == XmlFile::ReadResult::ok && onDisk->hasTagName (rootTag) &&
        onDisk->isEquivalentTo (&document, false))
        return;
    // A missing file needs no copy. One that could not be read, or that has another root tag, is
    // set aside first, and the write is dropped when that fails.
    if (read != XmlFile::ReadResult::missing &&
        (read != XmlFile::ReadResult::ok || !onDisk->hasTagName (rootTag)) && !keepRefusedFile (file))
        return;
    // The first save may come before the profile's folder exists.
    file.getParentDirectory().createDirectory();
    // A preference that could not be written is kept for this run only: worth a line, not a dialog.
    if (!AtomicFile::replaceWithText (file, document.toString()))
        CrashReporter::note ("Could not save the interface preferences to " + file.getFullPathName());
}

// Reads the document, lets change set attributes and writes it when anything differs.
template <typename Change> void update (Change&& change)
{
    // The document is read fresh for each change, so change sees what earlier saves wrote and
    // needs to set only its own attributes.
    auto document = readSettings();
    change (*document);
    writeSettings (*document);
}

bool loadBool (const char* attribute, bool defaultValue)
{
    return readSettings()->getBoolAttribute (attribute, defaultValue);
}

void saveBool (const char* attribute, bool value)
{
    // The value is stored as 1 or 0, which getBoolAttribute reads back.
    update ([&] (juce::XmlElement& xml) { xml.setAttribute (attribute, value ? 1 : 0); });
}

float loadClamped (const char* attribute, float low, float high)
{
    // A missing attribute stands for a scale of 1.0.
    return static_cast<float> (XmlFile::clampedDouble (*readSettings(), attribute, 1.0, low, high));
}

void saveClamped (const char* attribute, float value, float low, float high)
{
    // The limits are applied before writing, so the file holds a value in range: a jam sidebar
    // scale of 2.0 is stored as 1.5.
    update ([&] (juce::XmlElement& xml)
            { xml.setAttribute (attribute, static_cast<double> (juce::jlimit (low, high, value))); });
}

juce::Point<int> loadSize (const char* widthKey, const char* heightKey, int defaultWidth, int defaultHeight)
{
    const auto xml = readSettings();
    // Each side falls back to its own default, and no limits are applied: a caller gets the stored
    // numbers as they are.
    return {xml->getIntAttribute (widthKey, defaultWidth), xml->getIntAttribute (heightKey, defaultHeight)};
}

void saveSize (const char* widthKey, const char* heightKey, int width, int height)
{
    // Both values go into one write, so the file does not hold a new width beside an old height.
    update (
        [&] (juce::XmlElement& xml)
        {
            xml.setAttribute (widthKey, width);
            xml.setAttribute (heightKey, height);
        });
}

int roundHalfToEven (float value)
{
    // In the default rounding mode a half goes to the even neighbour: 748.5 becomes 748 and 751.5
    // becomes 752.
    return static_cast<int> (std::nearbyint (value));
}
} // namespace

void WindowScale::setBaseSize (int width, int height)
{
    // Sizes of 0 or less become 1, so the scaled size has something positive to work from.
    baseWidth = juce::jmax (1, width);
    baseHeight = juce::jmax (1, height);
}

void WindowScale::setScale (float factor)
{
    scale = clamp (factor);
}

int WindowScale::getScaledWidth() const
{
    // A base width of 1002 at 0.75 is 751.5 and gives 752. The result is at least 1.
    return juce::jmax (1, roundHalfToEven (static_cast<float> (baseWidth) * scale));
}

int WindowScale::getScaledHeight() const
{
    return juce::jmax (1, roundHalfToEven (static_cast<float> (baseHeight) * scale));
}

juce::File settingsFile()
{
    // The path is asked for on every call, so after a change of profile the next load or save uses
    // the new profile's file.
    return UserProfileManager::currentDirectory().getChildFile ("ui_settings.xml");
}

bool settingsFileExists()
{
    return settingsFile().existsAsFile();
}

float clamp (float factor)
{
    // A factor that is not a number passes through comparisons unnoticed, so it is caught first,
    // as is an infinite one; both give 1.0.
    return std::isfinite (factor) ? juce::jlimit (minFactor, maxFactor, factor) : 1.0f;
}

float maxFactorForArea (int baseWidth, int baseHeight, juce::Rectangle<int> userArea)
{
    // An empty area says nothing about the room there is, so it sets no limit.
    if (userArea.isEmpty())
        return maxFactor;
    // 16 pixels of width and 48 of height are kept free. For a base of 1000 x 700 in an area of
    // 1920 x 1040 the ratios are 1904 / 1000 = 1.904 and 992 / 700 = about 1.417, and the smaller
    // one is the limit.
    const auto horizontal =
        static_cast<float> (userArea.getWidth() - 16) / static_cast<float> (juce::jmax (baseWidth, 1));
    const auto vertical =
        static_cast<float> (userArea.getHeight() - 48) / static_cast<float> (juce::jmax (baseHeight, 1));
    // The limit does not go below minFactor, even where the window is then larger than the area.
    return clamp (juce::jmin (horizontal, vertical));
}

float maxFactorForBaseSize (int baseWidth, int baseHeight)
{
    // The room is measured on the primary display; without one the full range is allowed.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display == nullptr ? maxFactor : maxFactorForArea (baseWidth, baseHeight, display->userArea);
}

float load()
{
    return loadClamped ("scale", minFactor, maxFactor);
}
void save (float factor)
{
    saveClamped ("scale", factor, minFactor, maxFactor);
}
float loadJamScale()
{
    return loadClamped ("jamScale", minFactor, maxFactor);
}
void saveJamScale (float factor)
{
    saveClamped ("jamScale", factor, minFactor, maxFactor);
}
float loadPracticeScale()
{
    return loadClamped ("practiceScale", minFactor, maxFactor);
}
void savePracticeScale (float factor)
{
    saveClamped ("practiceScale", factor, minFactor, maxFactor);
}
float loadJamSidebarScale()
{
    return loadClamped ("jamSidebarScale", 0.85f, 1.5f);
}
void saveJamSidebarScale (float factor)
{
    saveClamped ("jamSidebarScale", factor, 0.85f, 1.5f);
}

juce::Point<int> loadJamWindowSize (int width, int height)
{
    return loadSize ("jamWindowWidth", "jamWindowHeight", width, height);
}
void saveJamWindowSize (int width, int height)
{
    saveSize ("jamWindowWidth", "jamWindowHeight", width, height);
}
juce::Point<int> loadPracticeWindowSize (int width, int height)
{
    return loadSize ("practiceWindowWidth", "practiceWindowHeight", width, height);
}
void savePracticeWindowSize (int width, int height)
{
    saveSize ("practiceWindowWidth", "practiceWindowHeight", width, height);
}
std::optional<juce::Point<int>> loadMainWindowPlace()
{
    const auto xml = readSettings();
    // Half a place is no place: both coordinates must be there, otherwise the caller centres the
    // window. Negative values are valid, as a display can lie left of or above the main one.
    if (!xml->hasAttribute ("mainWindowX") || !xml->hasAttribute ("mainWindowY"))
        return std::nullopt;
    return juce::Point<int> (xml->getIntAttribute ("mainWindowX"), xml->getIntAttribute ("mainWindowY"));
}
void saveMainWindowPlace (juce::Point<int> frameTopLeft)
{
    // The pair is stored through saveSize for its single write; the values are positions here and
    // not sizes.
    saveSize ("mainWindowX", "mainWindowY", frameTopLeft.x, frameTopLeft.y);
}

bool loadKeysRigEnabled (bool defaultValue)
{
    return loadFlag (UiFlags::KeysRigEnabled, defaultValue);
}
void saveKeysRigEnabled (bool enabled)
{
    saveFlag (UiFlags::KeysRigEnabled, enabled);
}

bool loadFlag (const UiFlags::Flag& flag, bool fallback)
{
    // The flag itself says whose default counts: the caller's fallback is used only when
    // defaultFromCaller is set, and is ignored otherwise.
    return loadBool (flag.attribute, flag.defaultFromCaller ? fallback : flag.defaultValue);
}
void saveFlag (const UiFlags::Flag& flag, bool value)
{
    saveBool (flag.attribute, value);
}

void installJamPreferences()
{
    // The functions in the store capture nothing and look up the settings when they are called, so
    // the store can outlive this function.
    JamUiPreferences::Store store;
    store.loadDrumFavorites = [] { return loadDrumFavorites(); };
    store.saveDrumFavorites = [] (const juce::Array<int>& favourites) { saveDrumFavorites (favourites); };
    store.loadFlag = [] (const juce::String& key, bool fallback)
    {
        // A key that is not in the flag table gives the caller's fallback.
        const auto* flag = UiFlags::find (key);
        return flag != nullptr ? loadFlag (*flag, fallback) : fallback;
    };
    store.saveFlag = [] (const juce::String& key, bool value)
    {
        // A save under an unknown key is dropped, so no attribute outside the table is made this
        // way.
        if (const auto* flag = UiFlags::find (key))
            saveFlag (*flag, value);
    };
    store.loadSidebarScale = [] { return loadJamSidebarScale(); };
    store.saveSidebarScale = [] (float scale) { saveJamSidebarScale (scale); };
    store.loadLoopFolder = [] { return loadJamLoopFolder(); };
    store.saveLoopFolder = [] (const juce::String& folder) { saveJamLoopFolder (folder); };
    JamUiPreferences::install (std::move (store));
}

void installUpdatePreferences()
{
    UpdateChecker::Store store;
    store.loadAutoCheck = [] { return loadUpdateAutoCheck(); };
    store.saveAutoCheck = [] (bool on) { saveUpdateAutoCheck (on); };
    store.loadLastCheckMs = [] { return loadLastUpdateCheckMs(); };
    store.saveLastCheckMs = [] (juce::int64 ms) { saveLastUpdateCheckMs (ms); };
    store.loadSkippedVersion = [] { return loadSkippedUpdateVersion(); };
    store.saveSkippedVersion = [] (const juce::String& version) { saveSkippedUpdateVersion (version); };
    UpdateChecker::installStore (std::move (store));
}

// Each row of the included table becomes a pair of functions, loadX and saveX for a row named X.
// The row's default is passed on as the fallback, and the attribute comes from the matching
// UiFlags entry, so it is not used in this expansion.
#define TONVIK_UI_FLAG(name, attribute, defaultValue)                                                        \
    bool load##name()                                                                                        \
    {                                                                                                        \
        return loadFlag (UiFlags::name, defaultValue);                                                       \
    }                                                                                                        \
    void save##name (bool value)                                                                             \
    {                                                                                                        \
        saveFlag (UiFlags::name, value);                                                                     \
    }
#include "core/UiFlags.inc"
#undef TONVIK_UI_FLAG

void loadMetronomePreferences (Metronome& metronome, Transport& transport)
{
    // One read serves all three values, so they come from the same state of the file.
    const auto xml = readSettings();
    // The number is limited before the cast, so a stored 9 becomes 4 and does not turn into a
    // sound outside 0 to 4. A missing one gives 1.
    metronome.setSound (
        static_cast<Metronome::Sound> (juce::jlimit (0, 4, xml->getIntAttribute ("metronomeSound", 1))));
    metronome.setLevelDb (
        static_cast<float> (XmlFile::clampedDouble (*xml, "metronomeLevelDb", -12.0, -40.0, 6.0)));
    transport.setBpm (
        XmlFile::clampedDouble (*xml, "metronomeBpm", 120.0, Transport::minimumBpm, Transport::maximumBpm));
}

void saveMetronomePreferences (const Metronome& metronome, const Transport& transport)
{
    update (
        [&] (juce::XmlElement& xml)
        {
            // The sound is stored as its number, so reordering the enum would change what existing
            // files mean.
            xml.setAttribute ("metronomeSound", static_cast<int> (metronome.getSound()));
            xml.setAttribute ("metronomeLevelDb", static_cast<double> (metronome.getLevelDb()));
            xml.setAttribute ("metronomeBpm", transport.getBpm());
        });
}

juce::Array<int> loadDrumFavorites()
{
    juce::Array<int> favourites;
    juce::StringArray pieces;
    // Only pieces made wholly of digits count, and repeats are dropped: "3,x,7,7,-2" gives 3 and
    // 7.
    pieces.addTokens (readSettings()->getStringAttribute ("drumFavorites"), ",", "");
    for (auto& piece : pieces)
        if (piece.isNotEmpty() && piece.containsOnly ("0123456789"))
            favourites.addIfNotAlreadyThere (piece.getIntValue());
    return favourites;
}

void saveDrumFavorites (const juce::Array<int>& favourites)
{
    // Negative numbers are left out because the load would refuse their minus sign. The list 4,
    // -1, 4, 9 is stored as "4,9", and an empty list as empty text, which loads as an empty list.
    juce::Array<int> kept;
    for (auto value : favourites)
        if (value >= 0)
            kept.addIfNotAlreadyThere (value);
    juce::StringArray texts;
    for (auto value : kept)
        texts.add (juce::String (value));
    update ([&] (juce::XmlElement& xml) { xml.setAttribute ("drumFavorites", texts.joinIntoString (",")); });
}

juce::String loadJamLoopFolder()
{
    auto document = readSettings();
    // An attribute that is present wins even when it is empty, and the older text file is then not
    // looked at.
    if (document->hasAttribute ("jamLoopFolder"))
        return document->getStringAttribute ("jamLoopFolder");

    const auto legacy = settingsFile().getSiblingFile ("jam_loop_folder.txt");
    // A path, so anything much longer than one (or not a plain text file) is not a file we wrote.
    juce::String text;
    // Without a readable older file there is no folder, and nothing is written.
    if (BoundedFileRead::readText (legacy, 65536, text) != BoundedFileRead::Result::ok)
        return {};
    // The text is trimmed so that a line break at its end does not become part of the path.
    const auto folder = text.trim();
    document->setAttribute ("jamLoopFolder", folder);
    writeSettings (*document);
    legacy.deleteFile();
    return folder;
}

void saveJamLoopFolder (const juce::String& folder)
{
    update ([&] (juce::XmlElement& xml) { xml.setAttribute ("jamLoopFolder", folder); });
}

void saveJamWorkspace (int workspace)
{
    // Only 1 is kept as it is; any other number is stored as 0.
    update ([&] (juce::XmlElement& xml) { xml.setAttribute ("jamWorkspace", workspace == 1 ? 1 : 0); });
}

bool hasOnboardingState()
{
    // The presence of the attribute counts and not its value, so a welcome stored as not completed
    // is state too.
    return readSettings()->hasAttribute ("welcomeCompleted");
}

juce::int64 loadLastUpdateCheckMs()
{
    // The time is read as text because an integer attribute has 32 bits, too few for milliseconds
    // since 1970. Only leading digits are used: "123abc" gives 123, and "-5" has none and gives 0.
    const auto text = readSettings()->getStringAttribute ("lastUpdateCheck", "0");
    const auto digits = text.initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() ? 0 : digits.getLargeIntValue();
}

void saveLastUpdateCheckMs (juce::int64 milliseconds)
{
    // Stored as text for the same reason, with every digit of the 64-bit value.
    update ([&] (juce::XmlElement& xml)
            { xml.setAttribute ("lastUpdateCheck", juce::String (milliseconds)); });
}

juce::String loadSkippedUpdateVersion()
{
    return readSettings()->getStringAttribute ("skippedUpdate");
}

void saveSkippedUpdateVersion (const juce::String& version)
{
    update ([&] (juce::XmlElement& xml) { xml.setAttribute ("skippedUpdate", version); });
}

FeedbackState loadFeedbackState()
{
    const auto xml = readSettings();
    // A negative count in the file is read as 0 launches, and missing attributes mean neither
    // refused nor answered.
    return {juce::jmax (0, xml->getIntAttribute ("feedbackLaunches", 0)),
            xml->getBoolAttribute ("feedbackDontAsk", false),
            xml->getBoolAttribute ("feedbackAnswered", false)};
}

void saveFeedbackState (const FeedbackState& state)
{
    // The three values are written together, so the caller must pass the whole state: a field left
    // at its default overwrites what was stored.
    update (
        [&] (juce::XmlElement& xml)
        {
            xml.setAttribute ("feedbackLaunches", juce::jmax (0, state.launches));
            xml.setAttribute ("feedbackDontAsk", state.dontAsk ? 1 : 0);
            xml.setAttribute ("feedbackAnswered", state.answered ? 1 : 0);
        });
}
} // namespace UiScale
