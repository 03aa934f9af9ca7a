/*
 * Provides the shared drawing helpers: an empty software ARGB image, a seeded noise pass that
 * shifts the colour of non-transparent pixels, a per-pixel shader sampled 16 times per pixel, a
 * bounds-checked single-pixel composite, a small set of letters drawn as paths and turned into a
 * stroked outline, and a sine path whose amplitude grows, drawn as three strokes. The noise and
 * shading passes first clip their area to the image and hold the bitmap data for the whole pass.
 * strokeTextWidth and strokeText advance the pen by the same glyph widths, so a caller can measure
 * text to centre it and then draw it.
 */
#include "ArtTools.h"

#include <cmath>
#include <vector>

namespace ArtTools
{
juce::Image blankImage (int width, int height)
{
    // The true argument clears the pixels to transparent black, so anything not drawn stays
    // see-through.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void addBrushedNoise (juce::Image& image, juce::Rectangle<int> area, juce::int64 seed, float rowStrength,
                      float streakStrength, float grainStrength, int streakLength)
{
    // Clipping keeps every pixel access inside the image; an area wholly outside gives an empty
    // rectangle, so no row runs.
    area = area.getIntersection (image.getBounds());
    // A fixed seed repeats the same noise on every run, but only while the order of draws below is
    // unchanged: one per row, then width + length for the streak samples, then one per pixel.
    juce::Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    const int width = area.getWidth();
    // At least one sample per streak, so the window is never empty and the divisor below is never
    // zero.
    const int length = juce::jmax (1, streakLength);
    // width + length samples let the window slide past the last pixel without reading beyond the
    // buffer.
    std::vector<float> raw ((size_t) (width + length));
    std::vector<float> streak ((size_t) width);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // One offset in [-rowStrength, rowStrength] is shared by the whole row, which gives
        // horizontal banding.
        const float row = (random.nextFloat() * 2.0f - 1.0f) * rowStrength;

        // Streaks: white noise averaged over a horizontal run, like the marks of a brush.
        for (auto& v : raw)
            v = random.nextFloat() * 2.0f - 1.0f;

        float sum = 0.0f;
        for (int i = 0; i < length; ++i)
            sum += raw[(size_t) i];
        for (int x = 0; x < width; ++x)
        {
            // A sum of length values in [-1, 1] spreads like sqrt (length), so dividing by it
            // keeps the streaks about as strong for any run length; with length 16 the sum is
            // divided by 4.
            streak[(size_t) x] = sum / std::sqrt ((float) length);
            // Sliding window: adding the sample that enters and dropping the one that leaves keeps
            // sum equal to raw[x + 1 .. x + length]; at x = width - 1 it reads index width +
            // length - 1, the last element.
            sum += raw[(size_t) (x + length)] - raw[(size_t) x];
        }

        for (int x = 0; x < width; ++x)
        {
            const float grain = (random.nextFloat() * 2.0f - 1.0f) * grainStrength;
            // Strengths are fractions of full scale, so 255 turns them into 8-bit steps: a row
            // strength of 0.02 moves a channel by up to about 5 levels.
            const float delta = (row + streak[(size_t) x] * streakStrength + grain) * 255.0f;
            const auto px = data.getPixelColour (area.getX() + x, y);

            // The grain value is drawn before this test, so which pixels are transparent does not
            // change the random sequence for later pixels.
            if (px.getAlpha() == 0)
                continue;

            // Each channel is rounded and clamped, e.g. 250 + 10.4 gives 255; alpha is left as it
            // was.
            auto channel = [delta] (juce::uint8 c)
            { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((float) c + delta)); };
            data.setPixelColour (area.getX() + x, y,
                                 juce::Colour (channel (px.getRed()), channel (px.getGreen()), channel (px.getBlue()),
                                               px.getAlpha()));
        }
    }
}

void shadePixels (juce::Image& image, juce::Rectangle<int> area,
                  const std::function<juce::Colour (float x, float y)>& shade)
{
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // 4 x 4 = 16 samples per pixel, taken at the centres of the sub-cells, offsets 0.125, 0.375,
    // 0.625 and 0.875.
    constexpr int grid = 4;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

            for (int sy = 0; sy < grid; ++sy)
            {
                for (int sx = 0; sx < grid; ++sx)
                {
                    const auto c = shade ((float) x + ((float) sx + 0.5f) / grid,
                                          (float) y + ((float) sy + 0.5f) / grid);
                    // Colours are weighted by alpha, so transparent samples add nothing and do not
                    // pull the colour towards their RGB.
                    const float alpha = c.getFloatAlpha();
                    r += c.getFloatRed() * alpha;
                    g += c.getFloatGreen() * alpha;
                    b += c.getFloatBlue() * alpha;
                    a += alpha;
                }
            }

            // With no coverage at all the division below would be by zero, so the pixel is set
            // transparent instead.
            if (a <= 0.0f)
            {
                data.setPixelColour (x, y, juce::Colours::transparentBlack);
                continue;
            }

            // Colour is the alpha-weighted mean and alpha is the mean coverage: 8 opaque white
            // samples and 8 transparent ones give white at alpha 0.5.
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (r / a, g / a, b / a, a / (float) (grid * grid)));
        }
    }
}

void blendPixel (juce::Image::BitmapData& data, int x, int y, juce::Colour top)
{
    // Coordinates outside the bitmap are ignored, so callers can plot near or past the edges.
    if (x < 0 || y < 0 || x >= data.width || y >= data.height)
        return;

    data.setPixelColour (x, y, data.getPixelColour (x, y).overlaidWith (top));
}

//==================================================================================================
// The stroke font: each letter is drawn in a box one unit high, with its own width.
namespace
{
// width is the glyph's advance as a fraction of the letter height; path holds its centre lines in
// a box where y runs from 0 at the top to 1 at the bottom.
struct Glyph
{
    float width;
    juce::Path path;
};

Glyph glyphFor (juce::juce_wchar c)
{
    juce::Path p;

    switch (c)
    {
        case 'A':
            p.startNewSubPath (0.0f, 1.0f);
            p.lineTo (0.35f, 0.0f);
            p.lineTo (0.7f, 1.0f);
            p.startNewSubPath (0.13f, 0.64f);
            p.lineTo (0.57f, 0.64f);
            return { 0.7f, p };
        case 'D':
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (0.0f, 1.0f);
            p.lineTo (0.28f, 1.0f);
            p.cubicTo (0.76f, 1.0f, 0.76f, 0.0f, 0.28f, 0.0f);
            p.closeSubPath();
            return { 0.64f, p };
        case 'E':
            p.startNewSubPath (0.58f, 0.0f);
            p.lineTo (0.0f, 0.0f);
            p.lineTo (0.0f, 1.0f);
            p.lineTo (0.58f, 1.0f);
            p.startNewSubPath (0.0f, 0.5f);
            p.lineTo (0.46f, 0.5f);
            return { 0.58f, p };
        case 'L':
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (0.0f, 1.0f);
            p.lineTo (0.56f, 1.0f);
            return { 0.56f, p };
        case 'N':
            p.startNewSubPath (0.0f, 1.0f);
            p.lineTo (0.0f, 0.0f);
            p.lineTo (0.66f, 1.0f);
            p.lineTo (0.66f, 0.0f);
            return { 0.66f, p };
        case 'O':
            p.addEllipse (0.0f, 0.0f, 0.74f, 1.0f);
            return { 0.74f, p };
        case 'R':
            p.startNewSubPath (0.0f, 1.0f);
            p.lineTo (0.0f, 0.0f);
            p.lineTo (0.36f, 0.0f);
            p.cubicTo (0.68f, 0.0f, 0.68f, 0.52f, 0.36f, 0.52f);
            p.lineTo (0.0f, 0.52f);
            p.startNewSubPath (0.3f, 0.52f);
            p.lineTo (0.62f, 1.0f);
            return { 0.62f, p };
        case 'S':
            p.startNewSubPath (0.6f, 0.14f);
            p.cubicTo (0.52f, 0.03f, 0.42f, 0.0f, 0.3f, 0.0f);
            p.cubicTo (0.12f, 0.0f, 0.02f, 0.1f, 0.02f, 0.26f);
            p.cubicTo (0.02f, 0.44f, 0.2f, 0.47f, 0.32f, 0.5f);
            p.cubicTo (0.46f, 0.53f, 0.62f, 0.57f, 0.62f, 0.74f);
            p.cubicTo (0.62f, 0.9f, 0.5f, 1.0f, 0.31f, 1.0f);
            p.cubicTo (0.18f, 1.0f, 0.07f, 0.96f, 0.0f, 0.86f);
            return { 0.62f, p };
        case 'T':
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (0.66f, 0.0f);
            p.startNewSubPath (0.33f, 0.0f);
            p.lineTo (0.33f, 1.0f);
            return { 0.66f, p };
        case 'V':
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (0.34f, 1.0f);
            p.lineTo (0.68f, 0.0f);
            return { 0.68f, p };
        default:
            return { 0.5f, p }; // a space, or a letter the artwork does not use
    }
}
} // namespace

float strokeTextWidth (const juce::String& text, float height, float tracking)
{
    float width = 0.0f;
    for (int i = 0; i < text.length(); ++i)
        width += glyphFor (text[i]).width * height + (i > 0 ? tracking : 0.0f);
    return width;
}

juce::Path strokeText (const juce::String& text, float x, float y, float height, float weight, float tracking)
{
    juce::Path centreLines;
    float pen = x;

    for (int i = 0; i < text.length(); ++i)
    {
        auto glyph = glyphFor (text[i]);
        // Scaling by height and then translating puts the glyph box's top-left corner at (pen, y).
        centreLines.addPath (glyph.path, juce::AffineTransform::scale (height).translated (pen, y));
        // The pen advances exactly as strokeTextWidth adds up widths, so the measured width
        // matches what is drawn.
        pen += glyph.width * height + tracking;
    }

    juce::Path outline;
    // Stroking turns the centre lines into a filled outline with mitred joins; square caps stretch
    // each end by half the weight. The 4 asks for curves flattened more finely than the default.
    juce::PathStrokeType (weight, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
        .createStrokedPath (outline, centreLines, {}, 4.0f);
    return outline;
}
// Needs right > left and step > 0. With t from 0 to 1 the amplitude is quiet + growth * t^1.7; for
// quiet 1 and growth 7.2 it is about 3.2 at t = 0.5. y is subtracted because screen y grows
// downwards.
juce::Path expandingWave (float left, float right, float baseline, float quiet, float growth, float period, float step)
{
    juce::Path wave;
    for (float x = left; x <= right; x += step)
    {
        const float t = (x - left) / (right - left);
        const float amplitude = quiet + growth * std::pow (t, 1.7f);
        const float y = baseline - amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * (x - left) / period);
        // Exact equality holds only on the first pass, where x has just been set to left.
        if (x == left)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    return wave;
}

void strokeGlowingWave (juce::Graphics& g, const juce::Path& wave, float halo, float line, float core)
{
    // Widest stroke first, so each narrower one lies on top: a faint halo, the full accent line,
    // then a pale translucent core.
    const auto accent = juce::Colour (0xff00a8ff);
    g.setColour (accent.withAlpha (0.22f));
    g.strokePath (wave, juce::PathStrokeType (halo, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accent);
    g.strokePath (wave, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0x90e8f6ff));
    g.strokePath (wave, juce::PathStrokeType (core, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace ArtTools
