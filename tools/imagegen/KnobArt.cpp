// The knob filmstrip: a dark machined knob with a knurled skirt, a spun-metal cap and an engraved
// pointer, turned from 1.2 pi (about seven o'clock) to 2.8 pi (about five o'clock) over the frames.
// The light stays put while the knob turns: the cap's shading is rotationally symmetric and the
// knurl ridges are lit by their absolute direction in every frame.
#include "ArtTools.h"
#include "Artwork.h"

#include <cmath>
#include <vector>

namespace
{
using juce::Colour;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;
constexpr float lightAngle = -0.25f * pi; // from the upper left, clockwise from twelve o'clock

// Radii in a 64-pixel frame; the look-and-feel scales the frame to the knob's size.
constexpr float outerRadius = 31.0f;
constexpr float knurlOuter = 30.4f;
constexpr float knurlInner = 26.4f;
constexpr float grooveRadius = 26.0f;
constexpr float capRadius = 25.2f;
constexpr float spunRadius = 24.0f;
constexpr int knurlRidges = 40;

Colour metal (float luminance)
{
    const float l = juce::jlimit (0.0f, 1.0f, luminance);
    return Colour::fromFloatRGBA (juce::jmin (1.0f, l * 0.93f), juce::jmin (1.0f, l * 0.98f),
                                  juce::jmin (1.0f, l * 1.08f), 1.0f);
}

// Everything that does not turn with the knob.
juce::Image renderStaticBody (int size)
{
    auto body = ArtTools::blankImage (size, size);
    const float scale = (float) size / 64.0f;
    const float centre = (float) size * 0.5f;

    // Fine concentric turning marks of the cap, one value per third of a pixel of radius.
    juce::Random random (4242);
    std::vector<float> rings (200);
    for (auto& r : rings)
        r = random.nextFloat() * 2.0f - 1.0f;

    ArtTools::shadePixels (body, body.getBounds(), [&] (float x, float y)
    {
        const float dx = (x - centre) / scale;
        const float dy = (y - centre) / scale;
        const float rho = std::sqrt (dx * dx + dy * dy);
        const float phi = std::atan2 (dx, -dy);
        const float towardsLight = std::cos (phi - lightAngle);

        if (rho > outerRadius)
            return Colour (0x00000000);

        if (rho > knurlOuter - 1.4f && rho > 29.0f)
            return metal (0.11f + 0.10f * towardsLight); // rolled outer edge of the skirt

        if (rho > grooveRadius)
            return metal (0.10f + 0.045f * towardsLight); // knurl base; the ridges come per frame

        if (rho > capRadius)
            return metal (0.035f); // shadow groove between skirt and cap

        if (rho > spunRadius)
            return metal (0.30f + 0.26f * towardsLight); // polished chamfer of the cap

        // Spun metal: bright streaks towards and away from the light, fine turning rings.
        const float streak = std::pow (towardsLight * towardsLight, 5.0f);
        const float turning = rings[(size_t) juce::jlimit (0, 199, (int) (rho * 3.0f))] * 0.022f;
        const float dimple = rho < 5.0f ? -0.035f * (1.0f - rho / 5.0f) : 0.0f;
        return metal (0.165f + 0.12f * streak + 0.035f * (-dy / spunRadius) + turning + dimple);
    });

    juce::Graphics g (body);
    g.setGradientFill (juce::ColourGradient (Colour (0x16ffffff), 24.0f * scale, 21.0f * scale, Colour (0x00ffffff),
                                             40.0f * scale, 37.0f * scale, true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * spunRadius * scale, 2.0f * spunRadius * scale)
                       .withCentre ({ centre, centre }));
    return body;
}

juce::Point<float> polar (float centre, float radius, float angle)
{
    return { centre + radius * std::sin (angle), centre - radius * std::cos (angle) };
}

void drawKnurl (juce::Graphics& g, float centre, float scale, float angle)
{
    const float step = 2.0f * pi / (float) knurlRidges;

    for (int k = 0; k < knurlRidges; ++k)
    {
        const float groove = angle + (float) k * step;
        g.setColour (Colour (0x8c000000));
        g.drawLine ({ polar (centre, knurlInner * scale, groove), polar (centre, knurlOuter * scale, groove) },
                    0.9f * scale);

        const float crest = groove + 0.45f * step;
        const float lit = juce::jmax (0.0f, std::cos (crest - lightAngle));
        g.setColour (juce::Colours::white.withAlpha (0.04f + 0.2f * lit));
        g.drawLine ({ polar (centre, knurlInner * scale, crest), polar (centre, (knurlOuter - 0.3f) * scale, crest) },
                    1.0f * scale);
    }
}

void drawPointer (juce::Graphics& g, float centre, float scale, float angle)
{
    const juce::PathStrokeType groove (3.2f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType inlay (1.7f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path line;
    line.startNewSubPath (polar (centre, 7.5f * scale, angle));
    line.lineTo (polar (centre, 21.5f * scale, angle));

    g.setColour (Colour (0x50000000));
    g.strokePath (line, groove, juce::AffineTransform::translation (0.6f * scale, 0.9f * scale));
    g.setColour (Colour (0xd0000000));
    g.strokePath (line, groove);
    g.setColour (Colour (0xffe9eff7));
    g.strokePath (line, inlay);
}
} // namespace

juce::Image renderKnobFilmstrip (int frames, int frameSize)
{
    const auto body = renderStaticBody (frameSize);
    const float centre = (float) frameSize * 0.5f;
    const float scale = (float) frameSize / 64.0f;

    auto strip = ArtTools::blankImage (frameSize, frameSize * frames);
    juce::Graphics stripGraphics (strip);

    for (int i = 0; i < frames; ++i)
    {
        const float angle = startAngle + (endAngle - startAngle) * (float) i / (float) juce::jmax (1, frames - 1);

        auto frame = body.createCopy();
        {
            juce::Graphics g (frame);
            drawKnurl (g, centre, scale, angle);
            drawPointer (g, centre, scale, angle);
        }

        stripGraphics.drawImageAt (frame, 0, i * frameSize);
    }

    return strip;
}
