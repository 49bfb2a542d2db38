#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A saved loop of the maker's web looper: a section of a YouTube video at a playback rate.
struct PracticeWebLoop
{
    juce::String videoId;
    juce::String title;
    juce::String artist;
    juce::String contentType{"song"};
    juce::String loopName;
    juce::String notes;
    juce::String entryId;
    juce::String catalogId;
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    double playbackRate = 1.0;

    juce::var toJson() const;
    // The loop as JSON text; multi-line, or on one line as practice.xml keeps it.
    juce::String toJsonText (bool allOnOneLine) const;
    // The web looper address that opens this loop, or empty when the loop breaks the rules.
    juce::String webUrl() const;
};

// The strict readers of web-loop JSON, links, files and activation texts. Sizes are checked
// before anything is decoded, and the JSON's structure before any parser sees it.
class PracticeWebImport
{
public:
    struct Activation
    {
        enum class Kind
        {
            none = 0,
            link = 1,
            file = 2,
            rejected = 3
        };
        Kind kind = Kind::none;
        juce::String text;
    };

    static constexpr int maximumActivationBytes = 12064;
    static constexpr int maximumLinkBytes = 12000;
    static constexpr int maximumJsonBytes = 8192;
    static constexpr int maximumPathCharacters = 1024;

    static inline const juce::String linkPrefix{"tonvik://practice/save?data="};
    static inline const juce::String fileExtension{".tonvik-practice"};
    static inline const juce::String linkError{"Invalid or oversized Tonvik import link."};
    static inline const juce::String fileError{
        "Choose a .tonvik-practice configuration file (maximum 8 KB)."};
    static inline const juce::String jsonError{"Invalid or unsupported YouTube practice configuration."};

    // Classifies a command line or an opened link or file.
    static Activation parseActivation (const juce::String& text);
    // What the shell does with each activation once start-up has finished: nothing for a
    // refused one; otherwise it shows the main window, and hands a link or file to the import.
    static Activation handleActivation (const juce::String& text, const std::function<void()>& showMainWindow,
                                        const std::function<void (const Activation&)>& import);
    static bool parseLink (const juce::String& link, PracticeWebLoop& loop, juce::String& error);
    static bool parseFile (const juce::File& file, PracticeWebLoop& loop, juce::String& error);
    static bool parseJson (const juce::String& json, PracticeWebLoop& loop, juce::String& error);
    static bool isSafeFilePath (const juce::String& path);
    static bool validVideoId (const juce::String& id);
    static juce::URL webLooperUrl (const juce::URL& url);
    static bool launchInNewBrowserWindow (const juce::URL& url);

    // The watch-page address that "sourceUrl" must hold for the video.
    static juce::String watchAddress (const juce::String& videoId);
    // The web looper page, without parameters.
    static juce::String webLooperPage();
    // Puts the web looper on another site (tests give their own 127.0.0.1 server); empty gives
    // back the maker's site. Message thread.
    static void setServiceRoot (const juce::String& root);
    // The escaping of the web looper's parameters and fragment.
    static juce::String escape (const juce::String& text);
};
