#pragma once

#include "look/CorvaleLookAndFeel.h"

#include <iostream>

// A review sheet: the component's snapshot on the panel colour with a 12 px margin, written as a
// PNG whose path is printed; false, with the reason on stderr, when it cannot be written.
inline bool writeReviewSheet (juce::Component& component, const juce::File& file)
{
    juce::Image sheet (juce::Image::ARGB, component.getWidth() + 24, component.getHeight() + 24, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (CorvaleLookAndFeel::panel);
        g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), 12, 12);
    }
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (sheet, stream))
    {
        std::cerr << "Cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}
