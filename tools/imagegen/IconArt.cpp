// The application icon for desktop menus: the logo's badge made square, with the waveform that
// grows as it goes (upward expansion) and a spring-held weight above it (the physics model).
#include "ArtTools.h"
#include "Artwork.h"

#include <cmath>

juce::Image renderAppIcon (int size)
{
    using juce::Colour;
    auto image = ArtTools::blankImage (size, size);
    juce::Graphics g (image);
    // Drawn on a 256-unit square, scaled to the size asked for.
    g.addTransform (juce::AffineTransform::scale ((float) size / 256.0f));

    const juce::Rectangle<float> badge (8.0f, 8.0f, 240.0f, 240.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff2b354a), 0.0f, 8.0f, Colour (0xff111623), 0.0f, 248.0f, false));
    g.fillRoundedRectangle (badge, 40.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0x40ffffff), 0.0f, 12.0f, Colour (0x00ffffff), 0.0f, 128.0f, false));
    g.drawRoundedRectangle (badge.reduced (4.0f), 36.0f, 4.0f);
    g.setColour (Colour (0xff05070b));
    g.drawRoundedRectangle (badge, 40.0f, 3.0f);

    // The waveform: quiet at the left, raised towards the right.
    ArtTools::strokeGlowingWave (g, ArtTools::expandingWave (34.0f, 222.0f, 176.0f, 3.0f, 42.0f, 23.5f, 0.5f), 14.0f, 6.0f, 2.0f);

    // The spring from the top edge, and the weight it holds.
    juce::Path spring;
    constexpr float springX = 128.0f, top = 34.0f, bottom = 86.0f;
    spring.startNewSubPath (springX, top);
    for (int i = 1; i <= 8; ++i)
        spring.lineTo (springX + (i % 2 == 1 ? 14.0f : -14.0f), top + 6.0f + (float) (i - 1) * 6.0f);
    spring.lineTo (springX, bottom);
    g.setColour (Colour (0xffd5e2f0));
    g.strokePath (spring, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    const juce::Rectangle<float> weight (104.0f, 86.0f, 48.0f, 30.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffe8eef6), 0.0f, weight.getY(), Colour (0xff8a98ab), 0.0f,
                                             weight.getBottom(), false));
    g.fillRoundedRectangle (weight, 6.0f);
    g.setColour (Colour (0xff05070b));
    g.drawRoundedRectangle (weight, 6.0f, 2.0f);
    return image;
}
