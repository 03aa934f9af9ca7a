/*
 * Paints a small round screw-head button in one of two looks, chosen by the lit flag. The lit look
 * stacks a translucent halo of three circles, a shadow, a dark body, a head with an off-centre
 * radial gradient, a highlight arc, a rim and a centre dot. The unlit look draws a darker screw
 * from the same layers and adds a faint overlay circle while the mouse is over it. The helpers in
 * the anonymous namespace hold the shared circle, arc and gradient steps.
 */
#include "ScrewButton.h"

namespace
{
using juce::Colour;

void fillCircle (juce::Graphics& g, Colour colour, float cx, float cy, float radius)
{
    g.setColour (colour);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

// Strokes a fixed arc from -2.5 to -0.5 radians at the given radius as the head's highlight.
void strokeHighlightArc (juce::Graphics& g, Colour colour, float cx, float cy, float radius, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, -2.5f, -0.5f, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Radial gradient centred at (cx - dx, cy - dy) and reaching (cx + dx, cy + dy), so the head looks
// lit off-centre. The first and last colours are the ends and each position pairs with the next
// middle colour, so colours must hold exactly two more entries than positions: with four colours
// and {0.3, 0.7} the second goes at 0.3 and the third at 0.7.
juce::ColourGradient headGradient (float cx, float cy, float dx, float dy, std::initializer_list<Colour> colours,
                                   std::initializer_list<double> positions)
{
    juce::ColourGradient gradient (*colours.begin(), cx - dx, cy - dy, *(colours.end() - 1), cx + dx, cy + dy, true);
    auto c = colours.begin() + 1;
    for (auto p = positions.begin(); p != positions.end(); ++p, ++c)
        gradient.addColour (*p, *c);
    return gradient;
}
} // namespace

void ScrewButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const float cx = (float) getWidth() / 2.0f;
    const float cy = (float) getHeight() / 2.0f;

    // Lit look: three halo circles of radius 19.6, 15.4 and 11.9, then the screw; it returns
    // early, so a lit screw never shows the hover overlay.
    if (lit)
    {
        fillCircle (g, Colour (0x26ff0000), cx, cy, 19.6f);
        fillCircle (g, Colour (0x40ff3300), cx, cy, 15.4f);
        fillCircle (g, Colour (0x59ff4400), cx, cy, 11.9f);

        g.setColour (Colour (0x66000000));
        g.fillEllipse (cx - 6.0f, cy - 5.5f, 14.0f, 14.0f);

        g.setGradientFill (juce::ColourGradient (Colour (0xff600000), cx, cy - 7.0f, Colour (0xff300000), cx,
                                                 cy + 7.0f, false));
        g.fillEllipse (cx - 7.0f, cy - 7.0f, 14.0f, 14.0f);

        g.setGradientFill (headGradient (cx, cy, 3.6f, 4.8f,
                                         { Colour (0xffff6040), Colour (0xffff4020), Colour (0xffdd3010),
                                           Colour (0xffcc2000) },
                                         { 0.3, 0.7 }));
        g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);

        strokeHighlightArc (g, Colour (0x80ffffff), cx, cy, 4.2f, 1.5f);

        g.setColour (Colour (0x99ff8800));
        g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.0f);

        fillCircle (g, Colour (0x66ffaa00), cx, cy, 2.4f);
        return;
    }

    // Unlit look: the same layers in darker tones with a fainter highlight arc and rim.
    g.setColour (Colour (0x4c000000));
    g.fillEllipse (cx - 6.5f, cy - 6.2f, 14.0f, 14.0f);

    g.setGradientFill (
        juce::ColourGradient (Colour (0xff2a2a2a), cx, cy - 7.0f, Colour (0xff1a1a1a), cx, cy + 7.0f, false));
    g.fillEllipse (cx - 7.0f, cy - 7.0f, 14.0f, 14.0f);

    g.setGradientFill (headGradient (
        cx, cy, 3.75f, 5.0f, { Colour (0xff404040), Colour (0xff353535), Colour (0xff2a2a2a), Colour (0xff252525) },
        { 0.4, 0.7 }));
    g.fillEllipse (cx - 6.25f, cy - 6.25f, 12.5f, 12.5f);

    strokeHighlightArc (g, Colour (0x1affffff), cx, cy, 3.75f, 1.0f);

    g.setColour (Colour (0xff3a3a3a));
    g.drawEllipse (cx - 6.25f, cy - 6.25f, 12.5f, 12.5f, 0.5f);

    // The hover overlay is drawn last so it tints the finished head; the pressed-state argument is
    // ignored.
    if (shouldDrawButtonAsHighlighted)
        fillCircle (g, Colour (0x26ff6600), cx, cy, 9.8f);
}
