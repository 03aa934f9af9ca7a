// The logo: a small engraved badge with a waveform that grows as it goes (upward expansion) over
// the name, in the stroke font.
#include "ArtTools.h"
#include "Artwork.h"

#include <cmath>

juce::Image renderLogo()
{
    using juce::Colour;
    auto image = ArtTools::blankImage (76, 40);
    juce::Graphics g (image);

    const juce::Rectangle<float> badge (0.5f, 0.5f, 75.0f, 39.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff2b354a), 0.0f, 0.5f, Colour (0xff111623), 0.0f, 39.5f, false));
    g.fillRoundedRectangle (badge, 6.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0x38ffffff), 0.0f, 1.5f, Colour (0x00ffffff), 0.0f, 20.0f, false));
    g.drawRoundedRectangle (badge.reduced (1.0f), 5.0f, 1.0f);
    g.setColour (Colour (0xff05070b));
    g.drawRoundedRectangle (badge, 6.0f, 1.0f);

    // The waveform: quiet at the left, raised towards the right.
    ArtTools::strokeGlowingWave (g, ArtTools::expandingWave (10.0f, 66.0f, 14.0f, 1.0f, 7.2f, 7.0f, 0.25f), 3.6f, 1.3f, 0.5f);

    const juce::String name ("SORVANEL");
    constexpr float height = 6.5f, weight = 1.15f, tracking = 1.7f;
    const float x = 38.0f - ArtTools::strokeTextWidth (name, height, tracking) * 0.5f;
    const auto text = ArtTools::strokeText (name, x, 26.5f, height, weight, tracking);
    g.setColour (Colour (0xb0000000));
    g.fillPath (text, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (Colour (0xffd5e2f0));
    g.fillPath (text);
    return image;
}
