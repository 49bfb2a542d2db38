#pragma once

#include "app/FloatingRigBar.h"
#include "app/UiScale.h"
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The application's one document window. It owns the audio engine and the plug-in manager, hosts
// the main content scaled by one factor (0.75 to 1.75, dragged with the corner handle), switches
// the mini view, and runs the deferred start-up (microphone question, audio device, session
// restore) before it first shows itself.
class MainWindow : public juce::DocumentWindow
{
public:
    // What the window asks of its content. The content is built by createMainContent and sets
    // the hooks it supports; a hook left empty means the content has nothing to do there.
    struct ContentHooks
    {
        // The content still waits for its deferred start-up.
        std::function<bool()> waitingForStartup;
        // Restores the last session, then calls done.
        std::function<void (std::function<void()> done)> restoreStartupSession;
        std::function<void (const juce::String&)> setStartupStatus;
        std::function<bool()> isMiniMode;
        std::function<void (bool)> setMiniMode;
        std::function<void()> noteWindowInteraction;
        std::function<void (bool minimised)> minimisationChanged;
        std::function<void()> revealedAfterStartup;
        std::function<void()> showWelcomeIfFirstRun;
    };

    MainWindow();
    ~MainWindow() override;

    void beginStartup (std::function<void()> completion);
    float getUiScale() const { return windowScale.scale; }
    void applyUiScale (float factor, bool save);
    void setUiScaleBaseSize (int width, int height);
    void updateMaximiseGlyph();
    void toggleMiniMode();
    void setPinnedOnTop (bool pinned);
    bool isPinnedOnTop() const { return isAlwaysOnTop(); }
    void beginClientAreaDrag (juce::Point<int> screenPoint);
    void dragClientArea (juce::Point<int> screenPoint);
    void endClientAreaDrag();
    void warnIfMicrophoneDenied();
    void showWindow();
    // Asks the window manager whether the window is minimised and follows a change the framework
    // has not reported yet: on X11 it learns of a minimise or a restore only with the window's
    // next move or resize, which may come seconds later or not at all. The main timer calls it.
    void followNativeMinimisation();

    AudioEngine& getAudioEngine() { return audioEngine; }
    PluginManager& getPluginManager() { return pluginManager; }
    const UiScale::WindowScale& getWindowScale() const { return windowScale; }

    void visibilityChanged() override;
    void minimisationStateChanged (bool isNowMinimised) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void moved() override;
    void activeWindowStatusChanged() override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    void closeButtonPressed() override;
    void maximiseButtonPressed() override;

private:
    class UiScaleHandle : public juce::Component
    {
    public:
        explicit UiScaleHandle (MainWindow& owner);
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        MainWindow& window;
        bool hovered = false;
        bool dragging = false;
        float dragStartScale = 1.0f;
        juce::Point<int> dragStartPosition;
    };

    void updateScaledContentLayout();
    // Puts the window, before it shows, where the user left it at the last quit, else in the middle
    // of the main display; either way with its frame inside the display's user area.
    void placeForShowing();
    // Moves the window up after it grew past the bottom of its display's user area.
    void keepGrowthOnScreen (int bottomBefore);
    void placeMacWindowButtons();
    // Draws the content once off screen, so that the pictures and glyphs its first frame needs are
    // made while the start-up waits rather than when the window is shown.
    void drawContentAhead();
    void startupStepB (std::function<void()> completion);
    void startupStepC (std::function<void()> completion);
    // Once the window manager has framed the window after its first showing, the framework's
    // record of its place is read again from the X server (tries left: how often it looks more).
    void rereadPlaceOnceFramed (int triesLeft);
    // Hides or shows the side windows and the floating bar, once per change of the state,
    // whichever of the framework and the timer tells it first.
    void followMinimisation (bool minimised);

    AudioEngine audioEngine;
    PluginManager pluginManager;
    UiScale::WindowScale windowScale;
    float requestedFactor = 1.0f;
    ContentHooks hooks;
    std::unique_ptr<FloatingRigBar> floatingBar;
    UiScaleHandle scaleHandle{*this};
    bool applyingScale = false;
    bool headerDragging = false;
    bool shownOnce = false;
    bool minimisedFollowed = false;
    juce::Point<int> dragStartMouse, dragStartWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainWindow)
    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};

// Builds the window's content for the engine and plug-in manager and sets the hooks it supports.
std::unique_ptr<juce::Component> createMainContent (MainWindow& window, MainWindow::ContentHooks& hooks);
