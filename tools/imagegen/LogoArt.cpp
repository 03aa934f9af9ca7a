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
    juce::Path wave;
    constexpr float left = 10.0f, right = 66.0f, baseline = 14.0f;
    for (float x = left; x <= right; x += 0.25f)
    {
        const float t = (x - left) / (right - left);
        const float amplitude = 1.0f + 7.2f * std::pow (t, 1.7f);
        const float y = baseline - amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * (x - left) / 7.0f);
        if (x == left)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }

    const auto accent = Colour (0xff00a8ff);
    g.setColour (accent.withAlpha (0.22f));
    g.strokePath (wave, juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accent);
    g.strokePath (wave, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0x90e8f6ff));
    g.strokePath (wave, juce::PathStrokeType (0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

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
