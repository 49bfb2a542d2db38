#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// One song of the built-in learning catalogue, with its place on each of the three paths
// (riffs, rhythm, lead; index 0..2). A song not on a path has an empty band and zeros there.
struct LearningSong
{
    juce::String id, title, artist;
    juce::String tuning;
    juce::String youtubePerformanceQuery, tabQuery;
    std::array<juce::String, 3> difficultyBand;
    std::array<int, 3> relativeDifficulty{};
    std::array<int, 3> rank{};
};

// The catalogue view of the Practice window: three learning paths side by side, easiest first,
// narrowed by a search text and a level, 20 rows a page. Read-only; it owns its data.
class LearningPathsComponent : public juce::Component, public juce::ListBoxModel
{
public:
    class Row;
    static constexpr int rowsPerPage = 20;

    LearningPathsComponent();
    ~LearningPathsComponent() override;

    // The embedded catalogue, or the given JSON text (tests), parsed leniently.
    static std::vector<LearningSong> loadCatalog();
    static juce::String catalogText();
    static std::vector<LearningSong> parseCatalog (const juce::String& jsonText);
    static juce::URL lessonSearch (const LearningSong&);
    static juce::URL tabSearch (const LearningSong&);

    void refresh();
    void updatePage();
    int pageCount() const;
    int laneSongIndex (int path, int row) const;
    juce::String pageText() const { return pageLabel.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    std::function<void()> onBack;
    std::function<void (const LearningSong&)> onAddToSetlist;
    // Opens a search or web-looper page; the desktop's browser unless replaced.
    std::function<bool (const juce::URL&)> openUrl;

    std::vector<LearningSong> songs;
    std::array<std::vector<int>, 3> lanes;
    juce::ListBox list{"Zede Dizozora", this};
    juce::Label titleLabel, subtitleLabel, statusLine;
    std::array<juce::Label, 3> laneHeaders;
    juce::Label pageLabel;
    juce::TextButton backButton{"BACK"}, previousButton{"PREVIOUS"}, nextButton{"NEXT"};
    juce::TextEditor searchBox;
    juce::ComboBox levelBox;
    int page = 0;

    void showSongActions (int path, int row, juce::Component* target);
    void searchFor (int path, int row, bool lesson);
    // Opens the page with openUrl; a page that does not open says why in the status line.
    void open (const juce::URL& url);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearningPathsComponent)
};
