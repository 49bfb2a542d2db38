#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

class AppModes;
class JamWindow;

// Keeps the Jam and Practice side windows docked at the main window's left or right edge, their
// pages' top panels level with the main window's header card. A user move undocks a window; when
// the mouse is released within 32 pixels of an edge it docks there again. Coordinates are screen
// coordinates of client areas, without the window manager's frame. Message thread only.
class SideWindowDocking
{
public:
    enum class Which
    {
        jam = 0,
        practice = 1
    };

    struct Dock
    {
        int side = 0; // 1 right of the main window, -1 left, 0 not docked
        bool placed = false;
        bool positioning = false;
        bool pending = false;
        // Where this class last put the window: the window manager reports that move later, and
        // it is no user move.
        juce::Point<int> placedAt;
        // Whether the window has been seen where it was last placed. Until then a move is the
        // window manager placing the newly mapped window its own way, and the place is asked for
        // again (a few times) instead of the window counting as moved by the user.
        bool arrived = false;
        int placementRetries = 0;
        // Hidden with the minimised main window: where it stood then, and its frame.
        juce::Point<int> hiddenAt;
        juce::BorderSize<int> hiddenFrame;
        // Shown again at the main window's restore and not yet put back in its place.
        bool returning = false;
        // A free window asked back to where it was hidden: how often, from where it stood then,
        // and the main window's ticks since.
        int returnRequests = 0;
        juce::Point<int> requestedFrom;
        int ticksSinceRequest = 0;
    };

    static constexpr int maxPlacementRetries = 3;
    // The main window's ticks a free window is given to answer a request to go back before it is
    // asked again.
    static constexpr int returnAnswerTicks = 15;

    static constexpr int snapDistance = 32;
    static constexpr int maxOverlapNeeded = 80;
    static constexpr int jamMaxInset = 8;
    static constexpr int practiceMaxInset = 16;

    // What docking asks of the main window; set once by its owner.
    struct Host
    {
        std::function<bool()> isJamShown;
        // The screen y of the main window's header card, where docked pages line up.
        std::function<int()> headerTopOnScreen;
    };

    SideWindowDocking (juce::Component& mainContent, AppModes& modes, Host host);

    void position (Which which, bool chooseSide);
    void noteUserMove (Which which);
    void finishMove (Which which);
    // The window hides with the minimised main window (called before it hides) and is shown again
    // at the restore (called before it shows). While withdrawn the window stands at its frame's
    // corner, and a size asked for there can leave it higher still: a free window is put back
    // before it shows, where the window manager's frame puts it where it stood; once the window
    // manager has taken it on again it goes back, docked beside the main window or, free, where it
    // stood until it stands there or the user moves it.
    void noteHiddenWithMainWindow (Which which);
    void noteShowing (Which which);
    // After the main window moved or resized: docked windows follow it.
    void syncPositions();
    // On the main window's tick: a main window moved aside to make room for a side window is
    // asked again until the X server has it there.
    void finishMainWindowMove();
    bool isMainWindowMovePending() const { return mainMove.pending; }
    // Width and height of the room beside the main window: the user area less the main window.
    juce::Point<int> roomBesideMainWindow() const;

    Dock& dock (Which which) { return which == Which::jam ? jam : practice; }
    const Dock& dock (Which which) const { return which == Which::jam ? jam : practice; }

    // 0 without enough vertical overlap; -1 when the window's outer right edge is within 32 px of
    // the main window's left edge; else 1 when its outer left edge is within 32 px of the right.
    static int snapSide (juce::Rectangle<int> main, juce::Rectangle<int> windowOuter);
    // The window's client top and the page's top inset that put the page's panel at anchorY.
    static std::pair<int, int> alignDockedPanel (int anchorY, int naturalTop, float scale, int maxInset);

private:
    JamWindow* windowFor (Which which) const;
    void makeRoom (juce::Component& top, int clientX);
    juce::Component* mainWindow() const;
    void setInset (Which which, int inset, bool docked);
    void noteArrival (Which which);
    void returnAfterRestore (Which which);

    juce::Component& main;
    AppModes& modes;
    Host host;
    Dock jam, practice;
    // The main window moved aside to make room for a side window: where its client area goes
    // across and where the top of its frame stays, the requests made so far and how long it has
    // stood where asked.
    struct MainWindowMove
    {
        bool pending = false;
        int clientX = 0;
        int frameTop = 0;
        int requests = 0;
        int ticksSinceRequest = 0;
        int ticksAtTarget = 0;
    };
    MainWindowMove mainMove;
};
