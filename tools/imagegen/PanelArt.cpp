// The two background bands. Both are scaled horizontally when the editor grows, so they carry no
// round details: gradients, horizontal brushing and straight trim lines only.
#include "ArtTools.h"
#include "Artwork.h"

namespace
{
using juce::Colour;

void hairline (juce::Graphics& g, int y, int width, Colour colour)
{
    g.setColour (colour);
    g.fillRect (0, y, width, 1);
}

// Darkens the far left and right ends a little, as a plate under a light from the front.
void vignette (juce::Graphics& g, int width, int height, float alpha)
{
    const auto edge = Colour (0xff000000).withAlpha (alpha);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, 0.0f, edge.withAlpha (0.0f), 90.0f, 0.0f, false));
    g.fillRect (0, 0, 90, height);
    g.setGradientFill (juce::ColourGradient (edge, (float) width, 0.0f, edge.withAlpha (0.0f), (float) width - 90.0f,
                                             0.0f, false));
    g.fillRect (width - 90, 0, 90, height);
}
} // namespace

juce::Image renderHeader()
{
    constexpr int w = 900, h = 70;
    auto image = ArtTools::blankImage (w, h);

    {
        juce::Graphics g (image);
        juce::ColourGradient base (Colour (0xff2f3c5c), 0.0f, 0.0f, Colour (0xff161d33), 0.0f, (float) h, false);
        base.addColour (0.45, Colour (0xff243050));
        g.setGradientFill (base);
        g.fillAll();
    }

    ArtTools::addBrushedNoise (image, image.getBounds(), 7001, 0.004f, 0.010f, 0.006f, 48);

    juce::Graphics g (image);

    // A soft backlight behind the title.
    g.setGradientFill (juce::ColourGradient (Colour (0x1c00a8ff), 450.0f, 20.0f, Colour (0x0000a8ff), 700.0f, 20.0f,
                                             true));
    g.fillRect (0, 0, w, h);

    vignette (g, w, h, 0.22f);

    hairline (g, 0, w, Colour (0x38ffffff));
    hairline (g, 1, w, Colour (0x12ffffff));
    hairline (g, 66, w, Colour (0x30000000));
    hairline (g, 67, w, Colour (0x1a00a8ff));
    hairline (g, 68, w, Colour (0x5a00a8ff));
    hairline (g, 69, w, Colour (0xff0b0f1c));
    return image;
}

juce::Image renderPanel()
{
    constexpr int w = 900, h = 250;
    auto image = ArtTools::blankImage (w, h);

    {
        juce::Graphics g (image);
        juce::ColourGradient base (Colour (0xff2d3750), 0.0f, 0.0f, Colour (0xff181f31), 0.0f, (float) h, false);
        base.addColour (0.35, Colour (0xff27304a));
        g.setGradientFill (base);
        g.fillAll();
    }

    ArtTools::addBrushedNoise (image, image.getBounds(), 7002, 0.004f, 0.011f, 0.007f, 64);

    juce::Graphics g (image);

    // Light falling from above onto the knob row.
    g.setGradientFill (juce::ColourGradient (Colour (0x14ffffff), 450.0f, 0.0f, Colour (0x00ffffff), 450.0f, 160.0f,
                                             true));
    g.fillRect (0, 0, w, 160);

    vignette (g, w, h, 0.28f);

    // Top: the shadow gap under the display area, then a polished bevel and a machined trim line.
    hairline (g, 0, w, Colour (0xff080b12));
    hairline (g, 1, w, Colour (0xff111622));
    hairline (g, 2, w, Colour (0x40ffffff));
    hairline (g, 3, w, Colour (0x18ffffff));
    hairline (g, 8, w, Colour (0x38000000));
    hairline (g, 9, w, Colour (0x12ffffff));

    // Bottom: trim line and the dark lower edge.
    hairline (g, 240, w, Colour (0x38000000));
    hairline (g, 241, w, Colour (0x12ffffff));
    hairline (g, 247, w, Colour (0x14ffffff));
    hairline (g, 248, w, Colour (0xff0e121c));
    hairline (g, 249, w, Colour (0xff06080d));
    return image;
}
