/*
 * Paints the --plot picture as an RGB image. The top 58% holds input and output level on a -66 to
 * +6 dB scale. The panel below holds expander gain on a -3 to +27 dB scale. Time runs across both
 * panels, with second ticks along the bottom edge.
 */
#include "RenderPlot.h"

#include "controls/FontHelpers.h"

namespace
{
const juce::Colour background (0xff141c28), grid (0xff2a3a50), text (0xffe0f0ff);
const juce::Colour inputColour (0xff8090a0), gainColour (0xffffb000), outputColour (0xff00a8ff);

juce::Path tracePath (const std::vector<float>& values, juce::Rectangle<float> area, float lo, float hi)
{
    juce::Path p;
    const auto n = values.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Points are spread evenly from left to right edge. With a single point the divisor is
        // clamped to 1, so it sits at the left edge. Empty values give an empty path.
        const float x = area.getX() + area.getWidth() * (float) i / (float) std::max<size_t> (1, n - 1);
        // Out-of-scale values are pinned to the panel edge rather than drawn outside it.
        const float v = juce::jlimit (lo, hi, values[i]);
        const float y = juce::jmap (v, lo, hi, area.getBottom(), area.getY());
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}
} // namespace

juce::Image drawRenderPlot (const RenderTrace& trace, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // With height 720 the level panel spans y 30 to 447.6. The gain panel spans 487.6 to 685,
    // which leaves 35 px below for the time labels.
    const auto levels = juce::Rectangle<float> (60.0f, 30.0f, (float) width - 80.0f, (float) height * 0.58f);
    const auto gains = juce::Rectangle<float> (60.0f, levels.getBottom() + 40.0f, (float) width - 80.0f,
                                               (float) height - levels.getBottom() - 75.0f);

    g.setFont (SorvanelFonts::FontOptions (12.0f));
    for (int db = -60; db <= 0; db += 12)
    {
        // The grid stops 6 dB inside the scale at both ends (-60 to 0 on -66 to +6), so lines
        // never sit on the panel edges.
        const float y = juce::jmap ((float) db, -66.0f, 6.0f, levels.getBottom(), levels.getY());
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, levels.getX(), levels.getRight());
        g.setColour (text.withAlpha (0.7f));
        g.drawText (juce::String (db) + " dB", 4, (int) y - 8, 52, 16, juce::Justification::centredRight);
    }
    for (int db = 0; db <= 24; db += 6)
    {
        const float y = juce::jmap ((float) db, -3.0f, 27.0f, gains.getBottom(), gains.getY());
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, gains.getX(), gains.getRight());
        g.setColour (text.withAlpha (0.7f));
        g.drawText ("+" + juce::String (db) + " dB", 4, (int) y - 8, 52, 16, juce::Justification::centredRight);
    }

    const double seconds = trace.secondsPerPoint * (double) trace.inputDb.size();
    // The tick step is 10 s above a minute, 2 s above 12 s, and 1 s otherwise. A 90 s render
    // therefore labels 0, 10 … 90.
    const int tick = seconds > 60.0 ? 10 : (seconds > 12.0 ? 2 : 1);
    g.setColour (text.withAlpha (0.7f));
    for (int s = 0; s <= (int) seconds; s += tick)
    {
        // The floor of 1e-9 avoids a division by zero for an empty trace, which then labels only
        // "0 s" at the left edge.
        const float x = gains.getX() + gains.getWidth() * (float) (s / std::max (seconds, 1.0e-9));
        g.drawText (juce::String (s) + " s", (int) x - 20, height - 26, 40, 16, juce::Justification::centred);
    }

    g.setColour (inputColour);
    // Output is drawn after input and a little thicker, so it stays visible where the two levels
    // coincide.
    g.strokePath (tracePath (trace.inputDb, levels, -66.0f, 6.0f), juce::PathStrokeType (1.0f));
    g.setColour (outputColour);
    g.strokePath (tracePath (trace.outputDb, levels, -66.0f, 6.0f), juce::PathStrokeType (1.2f));
    g.setColour (gainColour);
    g.strokePath (tracePath (trace.gainDb, gains, -3.0f, 27.0f), juce::PathStrokeType (1.5f));

    g.setFont (SorvanelFonts::FontOptions (13.0f).withStyle ("Bold"));
    g.setColour (inputColour);
    g.drawText ("INPUT LEVEL", 70, 6, 120, 18, juce::Justification::centredLeft);
    g.setColour (outputColour);
    g.drawText ("OUTPUT LEVEL", 200, 6, 120, 18, juce::Justification::centredLeft);
    g.setColour (gainColour);
    g.drawText ("EXPANDER GAIN", 70, (int) levels.getBottom() + 14, 160, 18, juce::Justification::centredLeft);
    return image;
}
