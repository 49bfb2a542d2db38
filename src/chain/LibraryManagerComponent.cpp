/*
 * Switches one window between the preset page and the setlist page. Toggle clicks and outside
 * calls both end in showPage, which settles the page number first and then brings the toggles,
 * their colours, the page visibility and the window title in line with it. Both pages get the same
 * bounds, so a switch needs no new layout.
 */
#include "chain/LibraryManagerComponent.h"

#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

LibraryManagerComponent::LibraryManagerComponent (PresetManager& presets, SetlistManager& setlists)
    : presetPage (presets), setlistPage (setlists, presets)
{
    for (auto* toggle : {&presetToggle, &setlistToggle})
    {
        toggle->setComponentID (ComponentIds::modeToggle);
        toggle->setClickingTogglesState (true);
        // The shared group switches the other toggle off on a click, and clicking the lit one
        // leaves it on.
        toggle->setRadioGroupId (42);
        toggle->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        toggle->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*toggle);
    }
    presetToggle.onClick = [this]
    {
        // The button that the group switches off can get a click callback too, so only the one now
        // on picks the page.
        if (presetToggle.getToggleState())
            showPage (presetsPage);
    };
    setlistToggle.onClick = [this]
    {
        if (setlistToggle.getToggleState())
            showPage (setlistsPage);
    };
    addAndMakeVisible (presetPage);
    addChildComponent (setlistPage);
    setSize (680, 560);
    showPage (presetsPage);
}

LibraryManagerComponent::~LibraryManagerComponent() = default;

void LibraryManagerComponent::showPage (int newPage)
{
    // Any number other than setlistsPage falls back to the preset page.
    page = newPage == setlistsPage ? setlistsPage : presetsPage;
    // Without notification, setting the states here does not run onClick and enter showPage again.
    presetToggle.setToggleState (page == presetsPage, juce::dontSendNotification);
    setlistToggle.setToggleState (page == setlistsPage, juce::dontSendNotification);
    updateToggleColours();
    presetPage.setVisible (page == presetsPage);
    setlistPage.setVisible (page == setlistsPage);
    // During construction there is no enclosing dialog yet, so the title is set only by a call
    // made once the component sits in one.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setName (page == presetsPage ? "Preset Manager" : "Setlist Manager");
}

void LibraryManagerComponent::showPreset (int presetIndex)
{
    showPage (presetsPage);
    presetPage.showPreset (presetIndex);
}

void LibraryManagerComponent::updateToggleColours()
{
    for (auto* toggle : {&presetToggle, &setlistToggle})
    {
        // True for the toggle of the current page: for PRESET both comparisons hold, for SETLIST
        // both fail.
        const bool shown = (toggle == &presetToggle) == (page == presetsPage);
        toggle->setColour (juce::TextButton::textColourOffId,
                           shown ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim);
        toggle->setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::accent);
        toggle->repaint();
    }
}

void LibraryManagerComponent::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::panel);
}

void LibraryManagerComponent::resized()
{
    auto area = getLocalBounds();
    auto strip = area.removeFromTop (juce::jmin (40, area.getHeight()));
    // At 680 by 560 the margins leave a strip of 648 by 20, and the pages get the 680 by 520 below
    // it.
    strip.reduce (juce::jmin (16, strip.getWidth() / 2), juce::jmin (10, strip.getHeight() / 2));
    const auto height = juce::jmin (20, strip.getHeight());
    presetToggle.setBounds (strip.removeFromLeft (juce::jmin (64, strip.getWidth())).withHeight (height));
    strip.removeFromLeft (juce::jmin (12, strip.getWidth()));
    setlistToggle.setBounds (strip.removeFromLeft (juce::jmin (72, strip.getWidth())).withHeight (height));
    presetPage.setBounds (area);
    setlistPage.setBounds (area);
}
