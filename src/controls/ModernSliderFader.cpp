// The vertical threshold fader of ModernSliderLookAndFeel. Its colours follow the threshold in dB:
// blue at -45 dB and above, red below; the thumb turns gold from -30 dB and red below -45 dB.
#include "ModernSliderLookAndFeel.h"

#include "Colours.h"
#include "FontHelpers.h"

namespace
{
using juce::Colour;

// Colours of the fader thumb for one threshold value; glowRgb holds only the RGB of the halo,
// whose alpha is worked out at paint time from glow, and red switches the top gloss strip and the
// legend to their red-zone colours.
struct ThumbZone
{
    Colour light, dark, accent;
    juce::uint32 glowRgb = 0;
    float glow = 0.0f; // glow intensity; 0 for no glow
    bool red = false;
};

// From -30 dB up the thumb is plain with no glow; from just below -30 down to -45 the light colour
// blends towards gold as k goes from 0 to 1 and glow rises to 0.25 with it; below -45 a fixed red
// zone with glow 0.4 is used. Example: v = -37.5 gives k = -7.5 / -15 = 0.5, so glow = 0.125.
ThumbZone thumbZoneFor (float v)
{
    if (v >= -30.0f)
        return { Colour (0xffe8e8e8), Colour (0xffb0b0b0), SorvanelColours::accent };

    if (v >= -45.0f)
    {
        const float k = juce::jlimit (0.0f, 1.0f, (v + 30.0f) / -15.0f);
        const auto light = Colour (0xffe8e8e8).interpolatedWith (Colour (0xffffd700), k);
        // The dark end of the body gradient is a darker copy of the blended colour, so both ends
        // of the body follow k.
        return { light, light.darker (0.2f), Colour (0xffff8800), 0xffaa00, 0.25f * k };
    }

    return { Colour (0xffff3030), Colour (0xffaa0000), Colour (0xffff0000), 0xff0000, 0.4f, true };
}

// Alpha as a 0..1 fraction, clamped so products such as 0.6 * glow stay in range.
Colour rgb (juce::uint32 value, float alpha)
{
    return Colour (value).withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

// Alpha as a byte, clamped to 0..255 before the narrowing cast so an over-large computed value
// saturates instead of wrapping.
Colour rgb (juce::uint32 value, int alphaByte)
{
    return Colour (value).withAlpha ((juce::uint8) juce::jlimit (0, 255, alphaByte));
}

// Paints the lit part of the track from fillTop down to bottom. Below -45 dB a fixed red scheme is
// drawn and the function returns early; otherwise the blue scheme scales its halo alpha and
// brightness by t, the 0..1 place of v on the -60..0 dB scale, so a higher threshold glows more.
void fillTrackFill (juce::Graphics& g, float trackX, float fillTop, float bottom, float v, float t)
{
    const float fillH = bottom - fillTop;

    if (v < -45.0f)
    {
        // Three translucent layers 22, 16 and 11 px wide, each centred on trackX + 3 like the 6 px
        // track, form a halo; skipped when the fill is 2 px tall or less.
        if (fillH > 2.0f)
        {
            g.setColour (Colour (0x14ff0000));
            g.fillRoundedRectangle (trackX - 8.0f, fillTop, 22.0f, fillH, 4.0f);
            g.setColour (Colour (0x26ff0000));
            g.fillRoundedRectangle (trackX - 5.0f, fillTop, 16.0f, fillH, 3.0f);
            g.setColour (Colour (0x4cff0000));
            g.fillRoundedRectangle (trackX - 2.5f, fillTop, 11.0f, fillH, 2.0f);
        }

        // Vertical gradient from fillTop to bottom with three inner stops, drawn down the track's
        // centre line.
        juce::ColourGradient red (Colour (0xffdd0000), trackX + 3.0f, fillTop, Colour (0xff660000), trackX + 3.0f,
                                  bottom, false);
        red.addColour (0.2, Colour (0xffff2020));
        red.addColour (0.5, Colour (0xffcc0000));
        red.addColour (0.8, Colour (0xff880000));
        g.setGradientFill (red);
        g.fillRoundedRectangle (trackX, fillTop, 6.0f, fillH, 3.0f);

        g.setColour (Colour (0x4c000000));
        g.fillRoundedRectangle (trackX + 4.2f, fillTop, 1.8f, fillH, 3.0f);

        // Top cap, 30 % of the fill height but never more than 8 px: a 20 px fill gets a 6 px cap.
        // Drawn only when the fill is taller than 4 px.
        if (fillH > 4.0f)
        {
            g.setColour (Colour (0x80ffaaaa));
            g.fillRoundedRectangle (trackX - 1.0f, fillTop, 8.0f, juce::jmin (0.3f * fillH, 8.0f), 2.0f);
        }
        return;
    }

    if (fillH > 2.0f)
    {
        // Same halo geometry as the red branch, but each layer's alpha scales with t; at t = 0.5
        // the outer layer has alpha 0.03.
        g.setColour (rgb (0x00a8ff, 0.06f * t));
        g.fillRoundedRectangle (trackX - 8.0f, fillTop, 22.0f, fillH, 4.0f);
        g.setColour (rgb (0x00a8ff, 0.12f * t));
        g.fillRoundedRectangle (trackX - 5.0f, fillTop, 16.0f, fillH, 3.0f);
        g.setColour (rgb (0x00a8ff, 0.25f * t));
        g.fillRoundedRectangle (trackX - 2.5f, fillTop, 11.0f, fillH, 2.0f);
    }

    // c1 brightens with t, so the top of the gradient lights up as the threshold rises.
    const auto c1 = Colour (0xff40c8ff).brighter (0.3f * t);
    juce::ColourGradient blue (c1, trackX + 3.0f, fillTop, Colour (0xff006090), trackX + 3.0f, bottom, false);
    blue.addColour (0.2, c1.brighter (0.1f));
    blue.addColour (0.5, SorvanelColours::accent.brighter (0.2f * t));
    blue.addColour (0.8, Colour (0xff0078c0));
    g.setGradientFill (blue);
    g.fillRoundedRectangle (trackX, fillTop, 6.0f, fillH, 3.0f);

    // Left highlight strip whose alpha runs from 0.35 at t = 0 to 0.6 at t = 1.
    g.setColour (juce::Colours::white.withAlpha (0.35f + 0.25f * t));
    g.fillRoundedRectangle (trackX + 0.5f, fillTop, 1.8f, fillH, 3.0f);
    g.setColour (Colour (0x33000000));
    g.fillRoundedRectangle (trackX + 4.2f, fillTop, 1.8f, fillH, 3.0f);

    if (fillH > 4.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.4f * t));
        g.fillRoundedRectangle (trackX - 1.0f, fillTop, 8.0f, juce::jmin (0.3f * fillH, 8.0f), 2.0f);
    }
}
} // namespace

// Only LinearVertical is drawn here; every other style goes to LookAndFeel_V4. The fill height and
// thumb place come from the slider's value read as dB over -60..0, not from sliderPos, which only
// decides whether the fill is painted.
void ModernSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float minSliderPos, float maxSliderPos,
                                                juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    const auto v = (float) slider.getValue();
    const float top = (float) y;
    // Centres the 6 px track horizontally in the slider bounds.
    const float trackX = (float) x + 0.5f * (float) width - 3.0f;

    // Empty track over the full height, drawn before any fill: a dark body, a shadow strip on the
    // left and a lighter strip on the right.
    g.setColour (Colour (0xff1a1a1a));
    g.fillRoundedRectangle (trackX, top, 6.0f, (float) height, 3.0f);
    g.setColour (Colour (0x66000000));
    g.fillRoundedRectangle (trackX, top, 2.4f, (float) height, 3.0f);
    g.setColour (Colour (0x80404040));
    g.fillRoundedRectangle (trackX + 3.6f, top, 2.4f, (float) height, 3.0f);

    // Example: height 200 at y = 0 and v = -30 gives t = 0.5, bottom = 200 and fillTop = 200 - 2 -
    // 100 = 98. Values outside -60..0 are clamped, so the fill never runs past those ends.
    const float t = juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f);
    const float bottom = top + (float) height;
    const float fillTop = bottom - 2.0f - t * (float) height;

    if (sliderPos > 0.0f)
        fillTrackFill (g, trackX, fillTop, bottom, v, t);

    const float thumbX = (float) x + 1.5f;
    const float thumbW = (float) width - 3.0f;
    // The 16 px thumb is placed so its middle line lies on fillTop, then kept inside the track:
    // with the numbers above thumbY = min(184, 90) = 90; at v = 0 fillTop is -2, so the thumb pins
    // to top; at v = -60 fillTop is 198 and min picks bottom - 16 = 184.
    const float thumbY = fillTop - 8.0f < top ? top : juce::jmin (bottom - 16.0f, fillTop - 8.0f);

    // Wear is drawn on the thumb only while the effect is on and the slider's component name is
    // THRESHOLD.
    drawFaderThumb (g, thumbX, thumbY, thumbW, v, dirtEffectEnabled && slider.getName() == "THRESHOLD");
}

void ModernSliderLookAndFeel::drawFaderThumb (juce::Graphics& g, float thumbX, float thumbY, float thumbW, float v,
                                              bool withDirt)
{
    const auto zone = thumbZoneFor (v);

    // Two halo layers below -30 dB; in the red zone glow is 0.4, giving alphas 0.12 and 0.24.
    if (v < -30.0f)
    {
        g.setColour (rgb (zone.glowRgb, 0.3f * zone.glow));
        g.fillRoundedRectangle (thumbX - 4.0f, thumbY - 3.0f, thumbW + 8.0f, 22.0f, 6.0f);
        g.setColour (rgb (zone.glowRgb, 0.6f * zone.glow));
        g.fillRoundedRectangle (thumbX - 2.0f, thumbY - 1.5f, thumbW + 4.0f, 19.0f, 4.5f);
    }

    g.setColour (Colour (0x80000000));
    g.fillRoundedRectangle (thumbX + 1.0f, thumbY + 1.5f, thumbW, 16.0f, 3.0f);

    juce::ColourGradient body (zone.light, thumbX, thumbY, zone.dark, thumbX, thumbY + 16.0f, false);
    body.addColour (0.15, zone.light.brighter (0.1f));
    body.addColour (0.5, zone.light.darker (0.1f));
    body.addColour (0.85, zone.dark.darker (0.1f));
    g.setGradientFill (body);
    g.fillRoundedRectangle (thumbX, thumbY, thumbW, 16.0f, 3.0f);

    g.setColour (Colour (0x08000000));
    // Six hairlines 2 px apart, from thumbY + 2 to thumbY + 12, give the body a brushed grain.
    for (int line = 0; line < 6; ++line)
    {
        const float yy = thumbY + 2.0f + 2.0f * (float) line;
        g.drawLine (thumbX + 2.0f, yy, thumbX + thumbW - 2.0f, yy, 0.5f);
    }

    // Top gloss strip, dimmer in the red zone.
    g.setColour (zone.red ? Colour (0x66ffffff) : Colour (0xb2ffffff));
    g.fillRoundedRectangle (thumbX + 1.5f, thumbY + 1.0f, thumbW - 3.0f, 3.0f, 1.5f);

    g.setColour (Colour (0x4cffffff));
    g.fillRoundedRectangle (thumbX + 1.0f, thumbY + 2.0f, 2.0f, 12.0f, 1.0f);
    g.setColour (Colour (0x33000000));
    g.fillRoundedRectangle (thumbX + thumbW - 3.0f, thumbY + 2.0f, 2.0f, 12.0f, 1.0f);
    g.setColour (Colour (0x40000000));
    g.fillRoundedRectangle (thumbX + 2.0f, thumbY + 13.0f, thumbW - 4.0f, 2.0f, 1.0f);

    g.setColour (Colour (0xff2a2a2a));
    g.drawRoundedRectangle (thumbX, thumbY, thumbW, 16.0f, 3.0f, 1.0f);

    // Above -30 dB: a centre line in the zone's accent colour inside a soft band, with a dark and
    // light pair of lines above and below that read as grooves.
    if (v > -30.0f)
    {
        const float m = thumbY + 8.0f;
        g.setColour (zone.accent.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (thumbX + 2.0f, m - 1.5f, thumbW - 4.0f, 3.0f);
        g.setColour (zone.accent);
        g.fillRect (thumbX + 2.0f, m - 0.5f, thumbW - 4.0f, 1.0f);
        g.setColour (Colour (0xff505050));
        g.fillRect (thumbX + 4.0f, m - 3.5f, thumbW - 8.0f, 1.0f);
        g.setColour (Colour (0xffaaaaaa));
        g.fillRect (thumbX + 4.0f, m - 2.5f, thumbW - 8.0f, 0.5f);
        g.setColour (Colour (0xff505050));
        g.fillRect (thumbX + 4.0f, m + 2.5f, thumbW - 8.0f, 1.0f);
        g.setColour (Colour (0xffaaaaaa));
        g.fillRect (thumbX + 4.0f, m + 3.5f, thumbW - 8.0f, 0.5f);
    }
    else
    {
        // The "DEEP" legend warns that the threshold sits low.
        g.setFont (SorvanelFonts::FontOptions (9.0f).withStyle ("bold"));
        // Each call draws the word centred in the 16 px thumb at an offset: the four 1 px offsets
        // build a halo, then a half-pixel shadow, then the face last, so this order keeps the face
        // on top.
        auto legend = [&] (Colour colour, float lx, float ly)
        {
            g.setColour (colour);
            g.drawText ("DEEP", juce::Rectangle<float> (lx, ly, thumbW, 16.0f), juce::Justification::centred, true);
        };

        const auto glowColour = zone.red ? Colour (0x4cff4444) : Colour (0x4cff8800);
        legend (glowColour, thumbX - 1.0f, thumbY);
        legend (glowColour, thumbX + 1.0f, thumbY);
        legend (glowColour, thumbX, thumbY - 1.0f);
        legend (glowColour, thumbX, thumbY + 1.0f);
        legend (Colour (0x80000000), thumbX + 0.5f, thumbY + 0.5f);
        legend (zone.red ? Colour (0xffffffff) : Colour (0xffffdd00), thumbX, thumbY);
    }

    if (withDirt)
        drawFaderDirt (g, thumbX, thumbY, thumbW);
}

void ModernSliderLookAndFeel::drawFaderDirt (juce::Graphics& g, float thumbX, float thumbY, float thumbW)
{
    // Seeded from thumbX only, so the marks are the same on every repaint and travel with the
    // thumb as it moves vertically; reading more or fewer numbers, or in another order, changes
    // every later mark.
    juce::Random random ((juce::int64) (1000.0f * thumbX + 77777.0f));

    // An oval smudge fading out to the right or to the left of (px, py).
    auto smudge = [&] (float px, float py, float w, float h, int alpha, juce::uint32 colour, bool towardsRight)
    {
        // The radial gradient centred on (px, py) fades to transparent at 1.5 w, and the 2 w wide
        // ellipse reaches 1.5 w out on the fading side and 0.5 w on the other.
        const float endX = towardsRight ? px + 1.5f * w : px - 1.5f * w;
        g.setGradientFill (juce::ColourGradient (rgb (colour, alpha), px, py, rgb (colour, 0), endX, py, true));
        g.fillEllipse (towardsRight ? px - 0.5f * w : px - 1.5f * w, py - 0.5f * h, 2.0f * w, h);
    };

    // Each smudge reads px, w, h and alpha in that order.
    auto readSmudge = [&] (float xBase, float alphaBase, float alphaSpan, float py, juce::uint32 colour, bool right)
    {
        const float px = xBase + 2.0f * random.nextFloat();
        const float w = 2.5f + 2.0f * random.nextFloat();
        const float h = 3.0f + 4.0f * random.nextFloat();
        // Alpha byte: with base 18 and span 15, (18..33) * 1.8 gives about 32..59.
        const int alpha = (int) ((alphaBase + alphaSpan * random.nextFloat()) * 1.8f);
        smudge (px, py, w, h, alpha, colour, right);
    };

    // Two smudges at the left edge fading rightward and two at the right edge fading leftward, at
    // staggered heights.
    readSmudge (thumbX + 1.0f, 18.0f, 15.0f, thumbY + 4.0f, 0x322d28, true);
    readSmudge (thumbX + 1.0f, 18.0f, 15.0f, thumbY + 11.2f, 0x322d28, true);
    readSmudge (thumbX + thumbW - 3.5f, 15.0f, 12.0f, thumbY + 5.6f, 0x302b26, false);
    readSmudge (thumbX + thumbW - 3.5f, 15.0f, 12.0f, thumbY + 12.8f, 0x302b26, false);

    // A faint oval patch at the thumb's centre, fading out over half the thumb width.
    const float centreX = thumbX + 0.5f * thumbW;
    const float m = thumbY + 8.0f;
    g.setGradientFill (
        juce::ColourGradient (Colour (0x1837322d), centreX, m, Colour (0x0037322d), centreX + 0.5f * thumbW, m, true));
    g.fillEllipse (centreX - 0.4f * thumbW, m - 5.6f, 0.8f * thumbW, 11.2f);

    // Six specks placed 3 px in from each side and 2..14 px below the top, 0.5..1.3 px across,
    // with alphas of about 45..81.
    for (int i = 0; i < 6; ++i)
    {
        const float px = thumbX + 3.0f + random.nextFloat() * (thumbW - 6.0f);
        const float py = thumbY + 2.0f + 12.0f * random.nextFloat();
        const float d = 0.5f + 0.8f * random.nextFloat();
        const int alpha = (int) ((25.0f + 20.0f * random.nextFloat()) * 1.8f);
        g.setColour (rgb (0x2d2823, alpha));
        g.fillEllipse (px, py, d, d);
    }
}
