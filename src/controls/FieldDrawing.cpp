/*
 * Paints the shared text-field face in two passes: fillBackground draws the gradient body and
 * drawOutline draws the border, whose colour reflects keyboard focus only at the moment it is
 * painted.
 */
#include "FieldDrawing.h"

#include "Colours.h"

namespace FieldDrawing
{
void fillBackground (juce::Graphics& g, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setGradientFill (
        juce::ColourGradient (SorvanelColours::fieldTop, 0.0f, 0.0f, SorvanelColours::fieldBottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (SorvanelColours::fieldTopShadow);
    g.drawLine (3.0f, 1.0f, w - 3.0f, 1.0f, 1.0f);
}

void drawOutline (juce::Graphics& g, int width, int height, const juce::Component& field)
{
    const bool focused = field.hasKeyboardFocus (true);

    g.setColour (focused ? SorvanelColours::accent : SorvanelColours::fieldOutline);
    // The half-pixel inset puts the 1 px stroke on pixel centres, and jmax keeps a zero-sized
    // field from giving a negative rectangle.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 3.0f,
                            focused ? 1.5f : 1.0f);
}
} // namespace FieldDrawing
