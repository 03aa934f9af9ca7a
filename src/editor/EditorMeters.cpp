#include "PluginEditor.h"

#include "controls/Colours.h"

namespace
{
/** Colours of a meter bar: the glow's RGB, the bar, and the highlight strip along its top. */
struct MeterColours
{
    juce::uint32 glowRgb;
    juce::Colour bar;
    juce::Colour highlight; // the glow a third of the way to white, half opaque
};

const MeterColours blueMeter{0x00c8ff, juce::Colour (0xff00a8ff), juce::Colour (0x8055daff)};
const MeterColours yellowMeter{0xffee00, juce::Colour (0xffffcc00), juce::Colour (0x80fff355)};
const MeterColours orangeMeter{0xff8800, juce::Colour (0xffff6600), juce::Colour (0x80ffaf55)};

const juce::String inputCaption ("INPUT"), gainCaption ("GAIN"), scaleTop ("0"), scaleMiddle ("-20"),
    scaleBottom ("-40");

juce::Colour glow (juce::uint32 rgb, juce::uint8 alpha)
{
    return juce::Colour (((juce::uint32) alpha << 24) | rgb);
}

/** A transparent rectangle around an image's centre: its widest run across the middle row by its
    tallest down the middle column, made smaller until every pixel in it is transparent. */
juce::Rectangle<int> transparentMiddle (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const int cx = pixels.width / 2, cy = pixels.height / 2;
    auto clear = [&pixels] (int x, int y) { return pixels.getPixelColour (x, y).getAlpha() == 0; };
    if (pixels.width == 0 || pixels.height == 0 || ! clear (cx, cy))
        return {};

    int left = cx, right = cx + 1, top = cy, bottom = cy + 1;
    while (left > 0 && clear (left - 1, cy))
        --left;
    while (right < pixels.width && clear (right, cy))
        ++right;
    while (top > 0 && clear (cx, top - 1))
        --top;
    while (bottom < pixels.height && clear (cx, bottom))
        ++bottom;
    // Rounded corners reach into that rectangle's corners: step inwards until nothing does.
    for (auto r = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom); ! r.isEmpty(); r = r.reduced (1))
    {
        bool allClear = true;
        for (int y = r.getY(); y < r.getBottom() && allClear; ++y)
            for (int x = r.getX(); x < r.getRight() && allClear; ++x)
                allClear = clear (x, y);
        if (allClear)
            return r;
    }
    return {};
}
/** The smallest rectangle holding every pixel of the image that is not transparent (the layers
    are drawn with room around them; copying their empty border would cost as much as the rest). */
juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int left = pixels.width, right = 0, top = pixels.height, bottom = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }
    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}
} // namespace

float SorvanelExpanderAudioProcessorEditor::calculateKneeExpansion (float inputDb, float threshold, float ratio,
                                                                    float knee, float range) const
{
    // Upward gain for a level d dB above the threshold, limited to the range.
    auto expansion = [ratio, range] (float d) { return std::min (range, (ratio - 1.0f) / ratio * d); };

    if (knee <= 0.0f)
        return inputDb <= threshold ? inputDb : inputDb + expansion (inputDb - threshold);

    const float lo = threshold - knee / 2.0f;
    const float hi = threshold + knee / 2.0f;
    // Wide knees start with a reduced slope.
    const float wk = std::max (0.4f, 1.0f - (knee - 2.0f) / 8.0f);

    if (inputDb <= lo)
        return inputDb;

    if (inputDb < hi)
    {
        const float t = (inputDb - lo) / knee;
        float shape;
        if (knee <= 2.0f)
            shape = t * t * t;
        else if (knee <= 5.0f)
            shape = t * t * (3.0f - 2.0f * t);
        else
            shape = t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);

        float gain = expansion (hi - threshold);
        if (knee > 2.0f)
            gain *= wk;
        return inputDb + shape * gain;
    }

    float gain = expansion (inputDb - threshold);
    if (knee > 2.0f)
        gain *= wk + (1.0f - wk) * std::min (1.0f, (inputDb - hi) / (1.5f * knee));
    return inputDb + gain;
}

float SorvanelExpanderAudioProcessorEditor::transferCurveTop (juce::Rectangle<float> bounds, float rangeDb)
{
    return bounds.getBottom() - (rangeDb + 60.0f) * bounds.getHeight() / 72.0f;
}

void SorvanelExpanderAudioProcessorEditor::drawExpansionCurve (juce::Graphics& g, juce::Rectangle<float> bounds,
                                                               float opacity)
{
    const float threshold = (float) thresholdFader.getValue();
    const float ratio = (float) ratioSlider.getValue();
    const float knee = (float) kneeSlider.getValue();
    const float range = (float) rangeSlider.getValue();

    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float bottom = y + h;

    // The curve's outline is made again only when the curve or the scale it is drawn at changes.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const std::array<float, 9> key { threshold, ratio, knee, range, x, y, w, h, scale };
    if (! paintShortcuts || key != transferCurveKey)
    {
        // -60 to 0 dB in across the width, -60 to +12 dB out up the height. With shortcuts the
        // points of a straight stretch (all within a thousandth of a pixel of the line through
        // its ends, at most 64 columns) are left out: the same outline from far fewer segments,
        // so each paint fills it sooner.
        scratchPath.clear();
        juce::Point<float> emitted;
        std::array<juce::Point<float>, 64> pending;
        size_t numPending = 0;
        auto onLine = [&] (juce::Point<float> end)
        {
            const auto along = end - emitted;
            const float length = along.getDistanceFromOrigin();
            for (size_t k = 0; k < numPending; ++k)
            {
                const auto q = pending[k] - emitted;
                if (std::abs (along.x * q.y - along.y * q.x) > 0.001f * length)
                    return false;
            }
            return true;
        };
        for (int i = 0; (float) i < w; ++i)
        {
            const float in = (float) i * 60.0f / w - 60.0f;
            const float out = calculateKneeExpansion (in, threshold, ratio, knee, range);
            const juce::Point<float> point (x + (float) i, bottom - (out + 60.0f) * h / 72.0f);
            if (i == 0)
            {
                scratchPath.startNewSubPath (point);
                emitted = point;
            }
            else if (! paintShortcuts)
                scratchPath.lineTo (point);
            else
            {
                if (numPending > 0 && (numPending == pending.size() || ! onLine (point)))
                {
                    emitted = pending[numPending - 1];
                    scratchPath.lineTo (emitted);
                    numPending = 0;
                }
                pending[numPending++] = point;
            }
        }
        if (numPending > 0)
            scratchPath.lineTo (pending[numPending - 1]);
        // As Graphics::strokePath makes it.
        transferCurveOutline.clear();
        juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (transferCurveOutline, scratchPath, {}, scale);
        transferCurveKey = key;
    }

    if (! transferCurveOutline.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha (opacity));
        g.fillPath (transferCurveOutline);
    }

    g.setColour (juce::Colour (0xff606060).withAlpha (opacity));
    strokeLine (g, x, bottom, x + w, y, 1.0f);
}

/** The parts of a meter shared by both: body, scale lines, bar, markers, frame and caption. */
struct SorvanelExpanderAudioProcessorEditor::MeterPainter
{
    SorvanelExpanderAudioProcessorEditor& editor;
    juce::Graphics& g;
    juce::Rectangle<float> b;
    float ix, iy, iw, ih;

    MeterPainter (SorvanelExpanderAudioProcessorEditor& ed, juce::Graphics& graphics, juce::Rectangle<float> bounds)
        : editor (ed), g (graphics), b (bounds), ix (bounds.getX() + 1.5f), iy (bounds.getY() + 1.5f),
          iw (std::max (bounds.getWidth() - 3.0f, 0.0f)), ih (std::max (bounds.getHeight() - 3.0f, 0.0f))
    {
    }

    void line (float x1, float y1, float x2, float y2, float thickness) const
    {
        editor.strokeLine (g, x1, y1, x2, y2, thickness);
    }

    // Graphics::fillRoundedRectangle's shape in the current fill. With shortcuts a tall one (the
    // bar and its glows) is filled as its rounded ends, the path within a clip of their rows, and
    // the straight rows between them as a rectangle of the same edges: far fewer rows of edges
    // built from the path each paint.
    void rounded (float x, float y, float w, float h, float corner) const
    {
        editor.scratchPath.clear();
        editor.scratchPath.addRoundedRectangle (x, y, w, h, corner);
        const float ends = std::min (corner, h * 0.5f); // as the path limits its corners
        const int middleTop = (int) std::ceil (y + ends), middleBottom = (int) std::floor (y + h - ends);
        if (! editor.paintShortcuts || middleBottom - middleTop < 8 || w <= 0.0f
            || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            editor.fillPathTight (g, editor.scratchPath);
            return;
        }
        editor.fillPathEnds (g, editor.scratchPath, middleTop, middleBottom);
        g.fillRect (juce::Rectangle<float> (x, (float) middleTop, w, (float) (middleBottom - middleTop)));
    }

    void rounded (float x, float y, float w, float h, float corner, juce::Colour colour) const
    {
        g.setColour (colour);
        rounded (x, y, w, h, corner);
    }

    void body() const
    {
        rounded (b.getX(), b.getY(), b.getWidth(), b.getHeight(), 5.0f, juce::Colour (0xff0a0a15));

        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xff101020), ix, iy, juce::Colour (0xff1a1a30), ix, iy + ih, false));
        rounded (ix, iy, iw, ih, 4.0f);

        g.setColour (juce::Colour (0x80000000));
        line (ix + 3.0f, iy + 2.0f, ix + iw - 3.0f, iy + 2.0f, 1.5f);

        for (int k = 0; k <= 4; ++k)
        {
            const float yk = k == 4 ? iy + ih : iy + (float) k * ih / 4.0f;
            g.setColour (juce::Colour (0xff2a2a3a));
            line (ix + 3.0f, yk, ix + iw - 3.0f, yk, 0.5f);
            g.setColour (juce::Colour (0x4c3a3a4a));
            line (ix + 3.0f, yk + 1.0f, ix + iw - 3.0f, yk + 1.0f, 0.5f);
        }
    }

    void bar (float v, const MeterColours& colours) const
    {
        if (v <= 0.001f)
            return;
        const float barX = ix + 2.0f, barW = iw - 4.0f, barH = v * ih, barTop = iy + ih - barH;
        rounded (barX - 8.0f, barTop - 3.0f, std::max (barW + 16.0f, 0.0f), std::max (barH + 6.0f, 0.0f), 6.0f,
                 glow (colours.glowRgb, 0x14));
        rounded (barX - 5.0f, barTop - 2.0f, std::max (barW + 10.0f, 0.0f), std::max (barH + 4.0f, 0.0f), 5.0f,
                 glow (colours.glowRgb, 0x1f));
        rounded (barX - 3.0f, barTop - 1.0f, std::max (barW + 6.0f, 0.0f), std::max (barH + 2.0f, 0.0f), 4.0f,
                 glow (colours.glowRgb, 0x33));
        rounded (barX - 1.0f, barTop, std::max (barW + 2.0f, 0.0f), std::max (barH, 0.0f), 3.0f,
                 glow (colours.glowRgb, 0x66));
        rounded (barX, barTop, barW, barH, 2.0f, colours.bar);
        rounded (barX + 1.0f, barTop, barW - 2.0f, 2.0f, 1.0f, colours.highlight);
    }

    void marker (float yM, juce::Colour band, juce::Colour wide, juce::Colour core) const
    {
        const float bx = b.getX(), bw = b.getWidth();
        g.setColour (band);
        g.fillRect (bx + 1.0f, yM - 2.0f, bw - 2.0f, 5.0f);
        g.setColour (wide);
        line (bx + 2.0f, yM, bx + bw - 2.0f, yM, 2.0f);
        g.setColour (core);
        line (bx + 4.0f, yM, bx + bw - 4.0f, yM, 1.0f);
    }

    void frameAndCaption (const juce::String& caption, const juce::Font& font) const
    {
        const float bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();
        g.setColour (juce::Colour (0xff252535));
        editor.strokeRoundedRectangle (g, b, 5.0f, 1.0f);
        g.setColour (juce::Colour (0x4c4a4a5a));
        line (bx + 5.0f, by + bh - 1.0f, bx + bw - 5.0f, by + bh - 1.0f, 0.5f);

        g.setFont (font);
        g.setColour (juce::Colour (0x80000000));
        g.drawText (caption, juce::Rectangle<float> (bx - 4.0f, by + bh + 9.0f, bw + 10.0f, 12.0f),
                    juce::Justification::centred, true);
        g.setColour (SorvanelColours::captionText);
        g.drawText (caption, juce::Rectangle<float> (bx - 5.0f, by + bh + 8.0f, bw + 10.0f, 12.0f),
                    juce::Justification::centred, true);
    }
};

void SorvanelExpanderAudioProcessorEditor::drawMeterLayer (juce::Graphics& g, MeterLayer& layer,
                                                           juce::Rectangle<float> bounds,
                                                           const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (! paintShortcuts || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        paintLayer (g);
        return;
    }

    // The image reaches past the frame's anti-aliased edge and down over the caption.
    const auto area = bounds.getSmallestIntegerContainer().expanded (6, 1).withTrimmedBottom (-24);
    if (layer.area != area || ! layer.image.isValid())
    {
        layer.area = area;
        layer.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics layerGraphics (layer.image);
            layerGraphics.setOrigin (-area.getPosition());
            paintLayer (layerGraphics);
        }

        // A layer empty in the middle (the frame) is copied in pieces around its empty part:
        // blending transparent pixels costs as much as any others.
        const auto hole = transparentMiddle (layer.image);
        juce::RectangleList<int> pieces (paintedBounds (layer.image));
        pieces.subtract (hole);
        layer.pieces.clear();
        for (auto piece : pieces)
            layer.pieces.push_back ({ layer.image.getClippedImage (piece).createCopy(), piece + area.getPosition() });
    }
    g.setOpacity (1.0f); // an image is drawn in the opacity of the colour last set
    for (const auto& [image, at] : layer.pieces)
        if (g.clipRegionIntersects (at))
            g.drawImageAt (image, at.getX(), at.getY());
}

void SorvanelExpanderAudioProcessorEditor::drawInputMeter (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const MeterPainter m (*this, g, bounds);
    drawMeterLayer (g, meterLayers[0], bounds,
                    [this, bounds] (juce::Graphics& lg)
                    {
                        const MeterPainter under (*this, lg, bounds);
                        under.body();

                        // Scale: 0 dB at the top, -20 in the middle, -40 at the bottom; each with a shadow.
                        lg.setFont (paintFonts.plain8);
                        const int shadowX = (int) (under.ix + 3.0f), textX = (int) (under.ix + 2.0f);
                        auto shadowThenText = [&lg] (const juce::String& text, int sx, int sy, int tx, int ty, int width)
                        {
                            lg.setColour (juce::Colour (0x80000000));
                            lg.drawText (text, juce::Rectangle<float> ((float) sx, (float) sy, (float) width, 10.0f),
                                         juce::Justification::centredLeft, true);
                            lg.setColour (juce::Colour (0xff607080));
                            lg.drawText (text, juce::Rectangle<float> ((float) tx, (float) ty, (float) width, 10.0f),
                                         juce::Justification::centredLeft, true);
                        };
                        const float iy = under.iy, ih = under.ih;
                        shadowThenText (scaleTop, shadowX, (int) (iy + 3.0f), textX, (int) (iy + 2.0f), 15);
                        shadowThenText (scaleMiddle, shadowX, (int) (iy + ih / 2.0f - 4.0f), textX,
                                        (int) (iy + ih / 2.0f - 5.0f), 20);
                        shadowThenText (scaleBottom, shadowX, (int) (iy + ih - 13.0f), textX, (int) (iy + ih - 14.0f),
                                        20);
                    });

    const float v = juce::jlimit (0.0f, 1.0f, (meterInputDb + 40.0f) / 40.0f);
    m.bar (v, v > 0.85f ? orangeMeter : v > 0.7f ? yellowMeter : blueMeter);

    const float bx = bounds.getX(), by = bounds.getY(), bw = bounds.getWidth(), bh = bounds.getHeight();
    if (v > 0.001f)
        m.marker (by + (1.0f - v) * bh, juce::Colour (0x4cffffff), juce::Colour (0xf2ffffff), juce::Colours::white);

    // The threshold, where it lies on the meter's scale (not limited at the top).
    const float threshold = (float) thresholdFader.getValue();
    if (threshold >= -40.0f)
    {
        const float yT = by + (1.0f - (threshold + 40.0f) / 40.0f) * bh;
        g.setColour (juce::Colour (0x1a00ffff));
        g.fillRect (bx + 2.0f, yT - 1.0f, bw - 4.0f, 3.0f);
        g.setColour (juce::Colour (0x66ffffff));
        m.line (bx + 2.0f, yT, bx + bw - 2.0f, yT, 1.0f);
    }

    drawMeterLayer (g, meterLayers[1], bounds,
                    [this, bounds] (juce::Graphics& lg)
                    { MeterPainter (*this, lg, bounds).frameAndCaption (inputCaption, paintFonts.bold8); });
}

void SorvanelExpanderAudioProcessorEditor::drawMeter (juce::Graphics& g, juce::Rectangle<float> bounds, float value)
{
    const MeterPainter m (*this, g, bounds);
    drawMeterLayer (g, meterLayers[2], bounds, [this, bounds] (juce::Graphics& lg) { MeterPainter (*this, lg, bounds).body(); });

    // 20 dB of upward gain fills the meter.
    const float v = juce::jlimit (0.0f, 1.0f, value / 20.0f);
    m.bar (v, v < 0.3f ? blueMeter : v < 0.7f ? yellowMeter : orangeMeter);

    if (meterPeak > 0.01f && meterPeakHold >= 0)
    {
        const float yP = bounds.getY() + bounds.getHeight() - std::min (1.0f, meterPeak / 20.0f) * bounds.getHeight();
        m.marker (yP, juce::Colour (0x4cffff00), juce::Colour (0xf2ffff00), juce::Colours::white);
    }

    drawMeterLayer (g, meterLayers[3], bounds,
                    [this, bounds] (juce::Graphics& lg)
                    { MeterPainter (*this, lg, bounds).frameAndCaption (gainCaption, paintFonts.bold8); });
}
