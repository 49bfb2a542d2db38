#include "app/MainWindow.h"

#include "look/CorvaleLookAndFeel.h"

namespace
{
constexpr int contentWidth = 580;
constexpr int fullHeight = 720;
constexpr int miniHeight = 120;

// The window's content until the PLAY page takes its place: the header with the logo and the
// start-up status, at the base size the page will have, with the mini view that keeps only the
// header. There is no session to restore yet, so its start-up ends at once.
class ShellContent : public juce::Component
{
public:
    explicit ShellContent (MainWindow& owner) : window (owner)
    {
        setComponentID ("mainContent");
        miniMode = UiScale::loadMiniMode();
        setSize (contentWidth, miniMode ? miniHeight : fullHeight);
    }

    void setMiniMode (bool mini)
    {
        if (mini == miniMode)
            return;
        miniMode = mini;
        UiScale::saveMiniMode (mini);
        setSize (contentWidth, mini ? miniHeight : fullHeight);
        window.setUiScaleBaseSize (getWidth(), getHeight());
        window.updateMaximiseGlyph();
    }

    bool isMiniMode() const { return miniMode; }

    void setStartupStatus (const juce::String& text)
    {
        status = text;
        repaint();
    }

    void finishStartup()
    {
        waiting = false;
        status.clear();
        repaint();
    }

    bool isWaiting() const { return waiting; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (CorvaleLookAndFeel::background);
        auto header = getLocalBounds().removeFromTop (miniHeight).reduced (24, 20);
        CorvaleLookAndFeel::drawHeaderLogo (g, header.removeFromLeft (220).toFloat(), true);
        if (status.isNotEmpty())
        {
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::uiFont (15.0f));
            g.drawFittedText (status, header, juce::Justification::centredRight, 2);
        }
        if (!miniMode)
        {
            g.setColour (CorvaleLookAndFeel::panel);
            g.fillRoundedRectangle (getLocalBounds().withTrimmedTop (miniHeight).reduced (16).toFloat(),
                                    8.0f);
        }
    }

private:
    MainWindow& window;
    bool miniMode = false;
    bool waiting = true;
    juce::String status;
};
} // namespace

std::unique_ptr<juce::Component> createMainContent (MainWindow& window, MainWindow::ContentHooks& hooks)
{
    auto content = std::make_unique<ShellContent> (window);
    juce::Component::SafePointer<ShellContent> weak (content.get());
    hooks.waitingForStartup = [weak] { return weak != nullptr && weak->isWaiting(); };
    hooks.restoreStartupSession = [weak] (std::function<void()> done)
    {
        if (weak != nullptr)
            weak->finishStartup();
        done();
    };
    hooks.setStartupStatus = [weak] (const juce::String& text)
    {
        if (weak != nullptr)
            weak->setStartupStatus (text);
    };
    hooks.isMiniMode = [weak] { return weak != nullptr && weak->isMiniMode(); };
    hooks.setMiniMode = [weak] (bool mini)
    {
        if (weak != nullptr)
            weak->setMiniMode (mini);
    };
    return content;
}
