/*
 * Paints a text switch whose glow level animationValue is stepped by the timer toward targetValue,
 * while isOn alone picks between the lit and the dark body. paintButton draws the glow layers
 * first, then paintLit or paintDark on top. The lit body scales its colours by the glow level, so
 * it fades in, and the glow keeps fading behind the dark body after switching off.
 */
#include "LabelToggleButton.h"

#include "FontHelpers.h"

#include <cmath>

LabelToggleButton::~LabelToggleButton()
{
    // Stops the timer so no tick lands while the button is being destroyed.
    stopTimer();
}

void LabelToggleButton::timerCallback()
{
    // Each step is clamped at the target, so from 0 the level runs 0.15, 0.3 … 0.9 and lands on 1
    // at the seventh tick.
    if (animationValue < targetValue)
        animationValue = juce::jmin (animationValue + animationStep, targetValue);
    else if (animationValue > targetValue)
        animationValue = juce::jmax (animationValue - animationStep, targetValue);

    repaint();

    // The snap absorbs float drift so the timer stops on an exact target.
    if (std::abs (animationValue - targetValue) < 0.01f)
    {
        animationValue = targetValue;
        stopTimer();
    }
}

void LabelToggleButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    // The body is inset one pixel on each side, leaving room for the outline and the innermost
    // glow.
    const float w = (float) juce::jmax (getWidth() - 2, 0);
    const float h = (float) juce::jmax (getHeight() - 2, 0);
    const juce::Rectangle<float> body (1.0f, 1.0f, w, h);
    // Bodies under 16 px tall use the smaller font and shrink the glow spread to 70%.
    const bool compact = h < 16.0f;
    const float glowScale = compact ? 0.7f : 1.0f;
    const float a = animationValue;

    g.setFont (SorvanelFonts::FontOptions (compact ? 9.0f : 10.0f).withStyle ("Bold"));

    // The glow also fades out after switching off, behind the dark body.
    if (a > 0.01f)
    {
        struct GlowLayer
        {
            float alpha, spread, corner;
        };
        for (const auto layer : { GlowLayer { 0.06f, 8.0f, 6.0f }, GlowLayer { 0.1f, 5.0f, 5.0f },
                                  GlowLayer { 0.18f, 3.0f, 4.0f }, GlowLayer { 0.3f, 1.5f, 3.0f } })
        {
            // Both spread and opacity scale with the glow level: at a = 1 the outermost layer
            // reaches 8 px past the body at 6% opacity, and at a = 0.5 it reaches 4 px at 3%.
            const float e = layer.spread * glowScale * a;
            g.setColour (onColour.withAlpha (juce::jlimit (0.0f, 1.0f, layer.alpha * a)));
            g.fillRoundedRectangle (1.0f - e, 1.0f - e, juce::jmax (0.0f, w + 2.0f * e),
                                    juce::jmax (0.0f, h + 2.0f * e), layer.corner);
        }
    }

    // The lit body is passed the glow level so it fades in; the dark body does not animate.
    if (isOn)
        paintLit (g, body, a);
    else
        paintDark (g, body, shouldDrawButtonAsHighlighted);
}

void LabelToggleButton::paintLit (juce::Graphics& g, juce::Rectangle<float> body, float a)
{
    const float w = body.getWidth();
    const float h = body.getHeight();
    auto alpha = [] (float x) { return juce::jlimit (0.0f, 1.0f, x); };

    g.setColour (juce::Colour (0x4c000000));
    g.fillRoundedRectangle (1.3f, 1.6f, w, h, 2.0f);

    // The body gradient is tinted toward onColour, up to 15% at the top and 7.5% at the bottom at
    // full glow.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff252525).interpolatedWith (onColour, 0.15f * a), 1.0f,
                                             1.0f, juce::Colour (0xff151515).interpolatedWith (onColour, 0.075f * a),
                                             1.0f, 1.0f + h, false));
    g.fillRoundedRectangle (body, 2.0f);

    const juce::Rectangle<float> inner (3.0f, 3.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));
    const float lightX = 1.0f + 0.5f * w;
    juce::ColourGradient light (onColour.brighter (0.6f).withAlpha (alpha (0.9f * a)), lightX, 3.0f,
                                onColour.withAlpha (alpha (0.4f * a)), lightX, 3.0f + inner.getHeight(), false);
    light.addColour (0.3, onColour.brighter (0.3f).withAlpha (alpha (0.7f * a)));
    g.setGradientFill (light);
    g.fillRoundedRectangle (inner, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (alpha (0.5f * a)));
    g.fillRoundedRectangle (1.0f + 0.25f * w, 4.0f, 0.5f * w, 2.0f, 1.0f);

    g.setColour (onColour.brighter (0.8f).withAlpha (alpha (0.5f * a)));
    g.drawRoundedRectangle (body, 2.0f, 0.8f);

    const auto& label = onText;
    // Two faint copies of the label, one pixel left and one pixel right, form a halo, followed by
    // a dark shadow and then the main text. The main text's alpha runs from 0.6 at a = 0 to 0.9 at
    // a = 1, so it stays readable while fading in.
    g.setColour (onColour.brighter (0.3f).withAlpha (alpha (0.15f * a)));
    g.drawText (label, juce::Rectangle<float> (0.0f, 1.0f, w, h), juce::Justification::centred, false);
    g.drawText (label, juce::Rectangle<float> (2.0f, 1.0f, w, h), juce::Justification::centred, false);
    g.setColour (juce::Colour (0x4c000000));
    g.drawText (label, juce::Rectangle<float> (1.5f, 1.5f, w, h), juce::Justification::centred, false);
    g.setColour (juce::Colours::white.withAlpha (alpha (0.3f * a + 0.6f)));
    g.drawText (label, body, juce::Justification::centred, false);
}

void LabelToggleButton::paintDark (juce::Graphics& g, juce::Rectangle<float> body, bool highlighted)
{
    const float w = body.getWidth();
    const float h = body.getHeight();

    g.setColour (juce::Colour (0xff3a3a3a));
    g.fillRoundedRectangle (body, 2.0f);

    const juce::Rectangle<float> well (2.5f, 2.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151518), 2.5f, 2.5f, juce::Colour (0xff1a1a20), 2.5f,
                                             2.5f + well.getHeight(), false));
    g.fillRoundedRectangle (well, 2.0f);

    g.setColour (juce::Colour (0x80000000));
    g.drawLine (4.5f, 3.5f, well.getWidth() + 0.5f, 3.5f, 1.0f);

    // A faint tint of onColour hints at the lit colour while the switch is dark.
    g.setColour (onColour.withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (4.5f, 4.5f, juce::jmax (well.getWidth() - 4.0f, 0.0f),
                            juce::jmax (well.getHeight() - 4.0f, 0.0f), 2.0f);

    g.setColour (juce::Colour (0x664a4a4a));
    g.drawLine (4.0f, h, w - 2.0f, h, 0.5f);

    g.setColour (juce::Colour (0xff2a2a2a));
    g.drawRoundedRectangle (body, 2.0f, 1.0f);

    g.setColour (juce::Colour (0x4c555555));
    g.drawLine (3.0f, 1.0f, w - 1.0f, 1.0f, 0.5f);

    if (highlighted)
    {
        // The hover halo reaches two pixels beyond the body on every side, and the well is then
        // tinted again on top of it.
        g.setColour (onColour.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (-1.0f, -1.0f, w + 4.0f, h + 4.0f, 3.0f);
        g.setColour (onColour.withAlpha ((juce::uint8) 0x1f));
        g.fillRoundedRectangle (well, 2.0f);
    }

    const auto& label = offText;
    g.setColour (juce::Colour (0x99000000));
    g.drawText (label, juce::Rectangle<float> (1.5f, 1.5f, w, h), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xff8090a0));
    g.drawText (label, body, juce::Justification::centred, false);
}
