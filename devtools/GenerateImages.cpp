// Draws the embedded pictures from geometry and the embedded Barlow typeface, so that the
// committed PNGs can always be made again, byte for byte:
//   GenerateImages <folder>   (normally resources/images)
// tonvik_main_window_logo.png: the wordmark and the waveform mark on a transparent ground. The
//   look and feel crops the wordmark and mark from (137, 193, 1345, 429) and the mark alone from
//   (1197, 291, 286, 266); the layout below keeps every lit pixel inside those boxes.
// mode_play_art.png: an electric guitar whose alpha is used as a mask; the reader crops it to
//   its visible pixels, so the margin is free.

#include "look/BarlowFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
const juce::Colour wordmarkColour{0xffebe8e2};
const juce::Colour markColour{0xff39b3e6};

juce::String writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (!stream.openedOk())
        return "Cannot write " + file.getFullPathName();
    juce::PNGImageFormat png;
    if (!png.writeImageToStream (image, stream))
        return "Cannot encode " + file.getFullPathName();
    return {};
}

// ---- Logo ----------------------------------------------------------------------------------

void drawWordmark (juce::Graphics& g, juce::Rectangle<float> box)
{
    juce::GlyphArrangement glyphs;
    const auto font = BarlowFonts::font ("Bold", 300.0f).withExtraKerningFactor (0.08f);
    glyphs.addLineOfText (font, "TONVIK", 0.0f, 0.0f);
    juce::Path text;
    glyphs.createPath (text);
    g.setColour (wordmarkColour);
    g.fillPath (text, text.getTransformToScaleToFit (box, true, juce::Justification::centredLeft));
}

void drawWaveformMark (juce::Graphics& g, juce::Rectangle<float> box)
{
    // Bar heights as fractions of the box: a decaying pluck with a second swell.
    const float heights[] = {0.16f, 0.38f, 0.62f, 0.86f, 1.0f, 0.74f, 0.48f, 0.66f, 0.42f, 0.24f, 0.12f};
    constexpr int count = (int)std::size (heights);
    const auto pitch = box.getWidth() / (float)count;
    const auto barWidth = pitch * 0.58f;
    g.setColour (markColour);
    for (int i = 0; i < count; ++i)
    {
        const auto h = box.getHeight() * heights[i];
        const auto x = box.getX() + (float)i * pitch + (pitch - barWidth) / 2.0f;
        g.fillRoundedRectangle (x, box.getCentreY() - h / 2.0f, barWidth, h, barWidth / 2.0f);
    }
}

juce::Image makeLogo()
{
    juce::Image image (juce::Image::ARGB, 1600, 800, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    drawWordmark (g, {170.0f, 300.0f, 990.0f, 220.0f});
    drawWaveformMark (g, {1252.0f, 300.0f, 220.0f, 248.0f});
    return image;
}

// ---- Guitar --------------------------------------------------------------------------------

// Drawn upright in a 400 x 1000 design space: headstock at the top, body at the bottom.
juce::Path guitarOutline()
{
    juce::Path p;

    // Offset double-cutaway body.
    p.startNewSubPath (235.0f, 600.0f);
    p.cubicTo (250.0f, 520.0f, 330.0f, 470.0f, 345.0f, 520.0f);
    p.cubicTo (360.0f, 580.0f, 300.0f, 640.0f, 330.0f, 700.0f);
    p.cubicTo (380.0f, 790.0f, 380.0f, 930.0f, 260.0f, 970.0f);
    p.cubicTo (210.0f, 990.0f, 150.0f, 990.0f, 110.0f, 965.0f);
    p.cubicTo (20.0f, 920.0f, 10.0f, 800.0f, 70.0f, 730.0f);
    p.cubicTo (100.0f, 690.0f, 60.0f, 640.0f, 60.0f, 590.0f);
    p.cubicTo (60.0f, 530.0f, 115.0f, 535.0f, 135.0f, 570.0f);
    p.cubicTo (145.0f, 590.0f, 160.0f, 600.0f, 165.0f, 600.0f);
    p.closeSubPath();

    // Neck.
    p.startNewSubPath (173.0f, 128.0f);
    p.lineTo (227.0f, 128.0f);
    p.lineTo (232.0f, 640.0f);
    p.lineTo (168.0f, 640.0f);
    p.closeSubPath();

    // Headstock with its tuner pegs.
    p.startNewSubPath (172.0f, 140.0f);
    p.lineTo (156.0f, 42.0f);
    p.cubicTo (152.0f, 14.0f, 190.0f, 0.0f, 214.0f, 10.0f);
    p.lineTo (246.0f, 34.0f);
    p.cubicTo (260.0f, 46.0f, 254.0f, 66.0f, 240.0f, 76.0f);
    p.lineTo (228.0f, 140.0f);
    p.closeSubPath();
    for (int i = 0; i < 3; ++i)
        p.addEllipse (138.0f + 5.0f * (float)i, 38.0f + 30.0f * (float)i, 28.0f, 16.0f);

    return p;
}

// Pickups, bridge, controls and strings show as cut-outs, so the silhouette reads as a guitar.
juce::Path guitarCutOuts()
{
    juce::Path p;
    p.addRoundedRectangle (148.0f, 676.0f, 104.0f, 26.0f, 9.0f);
    p.addRoundedRectangle (148.0f, 752.0f, 104.0f, 26.0f, 9.0f);
    p.addRoundedRectangle (140.0f, 850.0f, 120.0f, 22.0f, 6.0f);
    p.addEllipse (282.0f, 780.0f, 28.0f, 28.0f);
    p.addEllipse (276.0f, 836.0f, 28.0f, 28.0f);
    p.addEllipse (190.0f, 42.0f, 18.0f, 18.0f);
    for (int i = 0; i < 6; ++i)
    {
        const auto x = 181.0f + 7.6f * (float)i;
        p.addRectangle (x, 150.0f, 1.8f, 690.0f);
    }
    for (int fret = 1; fret <= 12; ++fret)
    {
        // Fret spacing shrinks towards the body as on a real neck.
        const auto y = 140.0f + 500.0f * (1.0f - std::pow (2.0f, -(float)fret / 12.0f)) * 1.6f;
        if (y < 630.0f)
            p.addRectangle (168.0f, y, 64.0f, 3.0f);
    }
    return p;
}

juce::Image renderMask (const juce::Path& path, const juce::AffineTransform& transform, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (path, transform);
    return image;
}

juce::Image makeGuitar()
{
    constexpr int size = 1024;
    const auto outline = guitarOutline();
    const auto upright = juce::AffineTransform::rotation (0.62f, 200.0f, 500.0f);
    auto rotated = outline;
    rotated.applyTransform (upright);
    const auto fit = upright.followedBy (
        rotated.getTransformToScaleToFit ({48.0f, 48.0f, size - 96.0f, size - 96.0f}, true));

    auto body = renderMask (outline, fit, size);
    const auto holes = renderMask (guitarCutOuts(), fit, size);

    juce::Image::BitmapData out (body, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData cut (holes, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto alpha = out.getPixelColour (x, y).getFloatAlpha() *
                               (1.0f - cut.getPixelColour (x, y).getFloatAlpha());
            out.setPixelColour (x, y, juce::Colours::white.withAlpha (alpha));
        }
    return body;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: GenerateImages <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::cerr << created.getErrorMessage() << "\n";
        return 1;
    }

    for (const auto& [name, image] :
         {std::pair{"tonvik_main_window_logo.png", makeLogo()}, std::pair{"mode_play_art.png", makeGuitar()}})
    {
        if (const auto error = writePng (image, folder.getChildFile (name)); error.isNotEmpty())
        {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << folder.getChildFile (name).getFullPathName() << " " << image.getWidth() << "x"
                  << image.getHeight() << "\n";
    }
    return 0;
}
