// Button faces: the round note-value buttons (a letter in a metal bezel, lit in a colour when on)
// and the square switches (a key with a lamp window). Hover faces are the off faces a shade lighter,
// with a faint ring of the colour the button lights in.
#include "ArtTools.h"
#include "Artwork.h"

#include <cmath>

namespace
{
using juce::Colour;

constexpr float pi = juce::MathConstants<float>::pi;
// Angles run clockwise from twelve o'clock, matching atan2 (dx, -dy) below, so -0.25 pi lights
// from the upper left.
constexpr float lightAngle = -0.25f * pi;

Colour greyMetal (float luminance)
{
    const float l = juce::jlimit (0.0f, 1.0f, luminance);
    // Luminance is clamped to 0..1; blue is raised slightly for a cool tint and capped at 1.
    return Colour::fromFloatRGBA (l * 0.92f, l * 0.97f, juce::jmin (1.0f, l * 1.1f), 1.0f);
}

void drawLetter (juce::Graphics& g, const juce::String& letter, juce::Point<float> centre, float height, float weight,
                 Colour shadow, Colour colour)
{
    // Zero tracking for a single letter; subtracting half the width and half the height centres
    // the letter's box on the given point, while the stroke reaches half the weight beyond it.
    const float width = ArtTools::strokeTextWidth (letter, height, 0.0f);
    const auto outline = ArtTools::strokeText (letter, centre.x - width * 0.5f, centre.y - height * 0.5f, height,
                                               weight, 0.0f);
    g.setColour (shadow);
    // The shadow is filled 0.8 pixels lower first, so the letter covers all of it except a thin
    // lower edge.
    g.fillPath (outline, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (colour);
    g.fillPath (outline);
}
} // namespace

juce::Image renderRoundFace (const juce::String& letter, Colour lit, FaceState state)
{
    // Centre 12 is the middle of the 24 x 24 image; the face radius leaves a ring about 2 pixels
    // wide for the bezel.
    constexpr float centre = 12.0f, bezelOuter = 11.6f, faceRadius = 9.4f;
    auto image = ArtTools::blankImage (24, 24);

    // The bezel: a turned metal ring lit from the upper left.
    ArtTools::shadePixels (image, image.getBounds(), [&] (float x, float y)
    {
        const float dx = x - centre, dy = y - centre;
        const float rho = std::sqrt (dx * dx + dy * dy);
        // Outside the bezel the sample is transparent; the 16 samples per pixel in shadePixels
        // soften this edge.
        if (rho > bezelOuter)
            return Colour (0x00000000);
        // Cosine of the angle between the pixel's direction and the light: 1 at the upper left and
        // -1 at the lower right, so the ring's luminance runs from 0.13 to 0.53.
        const float towardsLight = std::cos (std::atan2 (dx, -dy) - lightAngle);
        if (rho > bezelOuter - 0.9f)
            return greyMetal (0.10f); // dark outer lip
        // Only the ring shows, since the face filled later covers everything within the face
        // radius.
        return greyMetal (0.33f + 0.2f * towardsLight);
    });

    juce::Graphics g (image);
    const auto faceArea = juce::Rectangle<float> (2.0f * faceRadius, 2.0f * faceRadius).withCentre ({ centre, centre });

    g.setColour (Colour (0xff07090d));
    g.drawEllipse (faceArea.expanded (0.4f), 0.9f);

    // The on face returns early, so neither the recessed rim nor the hover ring is drawn on it.
    if (state == faceOn)
    {
        // Radial gradient centred at (11, 10), up and left of the middle, and reaching the face's
        // bottom edge, with the plain colour at 0.55.
        juce::ColourGradient glow (lit.brighter (0.7f), centre - 1.0f, centre - 2.0f, lit.darker (0.7f), centre,
                                   centre + faceRadius, true);
        glow.addColour (0.55, lit);
        g.setGradientFill (glow);
        g.fillEllipse (faceArea);

        g.setColour (lit.withAlpha (0.35f));
        g.drawEllipse (faceArea.expanded (1.2f), 1.0f); // light spilling onto the bezel

        g.setGradientFill (juce::ColourGradient (Colour (0x66ffffff), centre, centre - faceRadius, Colour (0x00ffffff),
                                                 centre, centre, false));
        // A highlight ellipse across the upper part of the face, from x 6 to 18 and y 3.2 to 10.2.
        g.fillEllipse (centre - 6.0f, centre - faceRadius + 0.6f, 12.0f, 7.0f);

        drawLetter (g, letter, { centre, centre }, 9.0f, 1.9f, lit.darker (1.2f).withAlpha (0.7f), Colour (0xffffffff));
        return image;
    }

    const bool hover = state == faceHover;
    g.setGradientFill (juce::ColourGradient (hover ? Colour (0xff333c52) : Colour (0xff283042), centre - 2.0f,
                                             centre - 4.0f, hover ? Colour (0xff181d2b) : Colour (0xff11151f), centre,
                                             centre + faceRadius, true));
    g.fillEllipse (faceArea);

    // A faint crescent of light on the lower edge of the recessed face.
    juce::Path rim;
    // JUCE arcs are measured clockwise from twelve o'clock, so 0.6 pi to 1.4 pi spans the lower
    // part, centred on six o'clock.
    rim.addCentredArc (centre, centre, faceRadius - 0.6f, faceRadius - 0.6f, 0.0f, 0.6f * pi, 1.4f * pi, true);
    g.setColour (Colour (0x1effffff));
    g.strokePath (rim, juce::PathStrokeType (0.8f));

    if (hover)
    {
        g.setColour (lit.withAlpha (0.55f));
        g.drawEllipse (faceArea.reduced (0.5f), 0.9f);
    }

    drawLetter (g, letter, { centre, centre }, 9.0f, 1.9f, Colour (0xa0000000),
                hover ? Colour (0xffd6e2f2) : Colour (0xff8390a4));
    return image;
}

juce::Image renderSwitchFace (Colour lit, FaceState state)
{
    auto image = ArtTools::blankImage (18, 18);
    juce::Graphics g (image);
    const bool hover = state == faceHover;

    // Frame: a bevelled metal surround.
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a6376), 0.0f, 0.5f, Colour (0xff161a23), 0.0f, 17.5f, false));
    // The half-pixel inset puts the 1-pixel outline's centre on pixel centres, so it stays sharp
    // and inside the 18 x 18 image.
    g.fillRoundedRectangle (0.5f, 0.5f, 17.0f, 17.0f, 3.5f);
    g.setColour (Colour (0xff06080c));
    g.drawRoundedRectangle (0.5f, 0.5f, 17.0f, 17.0f, 3.5f, 1.0f);

    // The key.
    g.setGradientFill (juce::ColourGradient (hover ? Colour (0xff3d4656) : Colour (0xff313846), 0.0f, 2.5f,
                                             hover ? Colour (0xff222834) : Colour (0xff1a1f28), 0.0f, 15.5f, false));
    g.fillRoundedRectangle (2.5f, 2.5f, 13.0f, 13.0f, 2.5f);
    g.setColour (Colour (0xff0a0c11));
    g.drawRoundedRectangle (2.5f, 2.5f, 13.0f, 13.0f, 2.5f, 0.8f);
    g.setColour (Colour (0x2effffff));
    g.drawLine (4.5f, 3.4f, 13.5f, 3.4f, 0.8f);

    // An 8 x 8 lamp window centred at (9, 9), inside the key inset 2.5 pixels from the edge.
    const juce::Rectangle<float> lamp (5.0f, 5.0f, 8.0f, 8.0f);

    if (state == faceOn)
    {
        g.setColour (lit.withAlpha (0.4f));
        // The soft glow is filled 1.5 pixels larger before the lamp, so only its margin shows
        // around the window.
        g.fillRoundedRectangle (lamp.expanded (1.5f), 2.5f);

        juce::ColourGradient light (lit.brighter (1.0f), 8.6f, 8.2f, lit.darker (0.45f), 13.0f, 13.0f, true);
        light.addColour (0.45, lit.brighter (0.15f));
        g.setGradientFill (light);
        g.fillRoundedRectangle (lamp, 1.5f);

        g.setColour (lit.brighter (0.8f).withAlpha (0.8f));
        g.drawRoundedRectangle (lamp, 1.5f, 0.6f);
        g.setColour (Colour (0x99ffffff));
        g.fillEllipse (6.4f, 5.9f, 3.2f, 1.8f);
        return image;
    }

    g.setColour (Colour (0xff0b0e13));
    g.fillRoundedRectangle (lamp, 1.5f);
    // The unlit lamp keeps a faint trace of its colour, stronger on hover (0.38 against 0.2),
    // fading to nothing 4.5 pixels from (9, 10).
    g.setGradientFill (juce::ColourGradient (lit.withAlpha (hover ? 0.38f : 0.2f), 9.0f, 10.0f,
                                             lit.withAlpha (0.0f), 13.5f, 10.0f, true));
    g.fillRoundedRectangle (lamp, 1.5f);
    g.setColour (Colour (0x80000000));
    // A dark line along the top of the window, so it reads as recessed.
    g.drawLine (6.0f, 5.6f, 12.0f, 5.6f, 0.8f);

    if (hover)
    {
        g.setColour (lit.withAlpha (0.5f));
        g.drawRoundedRectangle (lamp.expanded (0.5f), 2.0f, 0.7f);
    }
    return image;
}
