#include "PluginEditor.h"

#include <cmath>

namespace
{
// The display's palette.
const juce::Colour displayBackground (0xff1e1e1e);
const juce::Colour displayGrid (0xff404040);
const juce::Colour thresholdColour (0xffff8000);
constexpr juce::uint32 expCurveRgb = 0xffa500;
constexpr juce::uint32 outCurveRgb = 0x90ee90;
constexpr juce::uint32 hotCurveRgb = 0xff0000;

juce::Colour rgbWithAlpha (juce::uint32 rgb, juce::uint8 alpha) { return juce::Colour (((juce::uint32) alpha << 24) | rgb); }

const juce::String clampText ("CLAMP"), freeText ("FREE"), waveText ("WAVE"), glowText ("GLOW"), ecoText ("ECO"),
    expText ("EXP"), outText ("OUT"), pauseText ("PAUSE");
} // namespace

void SorvanelExpanderAudioProcessorEditor::strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2,
                                                       float thickness)
{
    // Graphics::drawLine builds a fresh path per line; the display draws over a thousand of them
    // per paint, so one path is reused instead. The outline filled is the same.
    scratchPath.clear();
    scratchPath.addLineSegment ({ x1, y1, x2, y2 }, thickness);
    g.fillPath (scratchPath);
}

void SorvanelExpanderAudioProcessorEditor::drawWaveform (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const int Wp = (int) w, Hp = (int) h;
    const float right = x + w, bottom = y + h;

    auto read = [] (const std::atomic<float>* value, float fallback) { return value != nullptr ? value->load() : fallback; };
    const auto& params = displayParameterValues;
    const float mixFraction = read (params.mix, 100.0f) / 100.0f;
    const float outputGainDb = read (params.outputGain, 0.0f);
    const float makeupDb = read (params.autoGain, 0.0f) >= 0.5f ? processorRef.effectiveMakeupDb.load()
                                                                 : read (params.makeupGain, 0.0f);
    const bool eco = processorRef.ecoMode;
    const float thr = (float) thresholdFader.getValue();

    const auto& W = waveformFrozen ? frozenWaveform : waveformBuffer;
    const auto& G = waveformFrozen ? frozenGain : gainBuffer;
    const int N = (int) W.size();
    const int M = (int) G.size();

    // 1. The offscreen image follows the display's size and position, nothing else.
    if (! displayImage.isValid() || displayImage.getWidth() != Wp || displayImage.getHeight() != Hp
        || displayImageBounds != bounds)
    {
        displayImage = Wp > 0 && Hp > 0 ? juce::Image (juce::Image::ARGB, Wp, Hp, true) : juce::Image();
        displayImageBounds = bounds;
    }

    if (showWaveformBarsFlag)
    {
        // 2. Bar view, drawn into the image and blitted in one go.
        if (displayImage.isValid())
        {
            juce::Graphics ig (displayImage);
            ig.fillAll (displayBackground);

            if (N > 0)
            {
                ig.setColour (displayGrid);
                strokeLine (ig, 0.0f, (float) (Hp / 2), (float) Wp, (float) (Hp / 2), 0.5f);

                for (int col = 0; col < Wp; col += 2)
                {
                    const int i = (int) ((juce::int64) col * N / Wp);
                    if (i < 0 || i >= N)
                        continue;

                    const int first = std::max (0, i - 2), last = std::min (i + 3, N);
                    float sum = 0.0f;
                    for (int k = first; k < last; ++k)
                        sum += std::abs (W[(size_t) k]);
                    const float mean = sum / (float) (last - first);
                    const float level = mean > 0.0001f ? 20.0f * std::log10 (mean) : -80.0f;

                    float thickness = 1.0f;
                    if (level > thr)
                    {
                        ig.setColour (juce::Colour (0xe6ffff00));
                        thickness = 2.0f;
                    }
                    else if (level > -40.0f)
                    {
                        ig.setColour (juce::Colour (0xcc00a8ff));
                        thickness = 1.5f;
                    }
                    else
                        ig.setColour (juce::Colour (0x6600a8ff));

                    const float length = juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 60.0f) * (float) Hp;
                    strokeLine (ig, (float) col, (float) (Hp - 2), (float) col, (float) (Hp - 2) - length, thickness);
                }
            }
        }
        g.drawImageTransformed (displayImage, juce::AffineTransform::translation ((float) (int) x, (float) (int) y));
    }
    else
    {
        // 3. Plain view.
        g.setColour (displayBackground);
        g.fillRect (bounds);
        g.setColour (displayGrid);
        strokeLine (g, x, y + h / 2.0f, right, y + h / 2.0f, 0.5f);
    }

    // 4. Curve points, clipped at the display's sides only.
    if (N > 0)
    {
        g.saveState();
        g.reduceClipRegion (juce::Rectangle<int> ((int) x, 0, Wp, getHeight()));

        const int step = eco ? 4 : 2;
        const int columns = Wp / step;
        curveYResults.assign ((size_t) std::max (columns, 0), CurveYResult {});

        for (int j = 0; j < columns; ++j)
        {
            if (M <= 0)
                break;

            const int p = j * step;
            auto& point = curveYResults[(size_t) j];

            const int gi = juce::jlimit (0, M - 1, (int) ((juce::int64) p * M / Wp));
            const int gFirst = std::max (0, gi - 2), gLast = std::min (gi + 3, M);
            float gainSum = 0.0f;
            for (int k = gFirst; k < gLast; ++k)
                gainSum += G[(size_t) k];
            const float gm = gainSum / (float) (gLast - gFirst);

            if (showExpCurveFlag)
            {
                float v = gm / 20.0f;
                if (clampWaveformsFlag)
                    v = juce::jlimit (0.0f, 1.0f, v);
                point.expansionY = (float) (Hp - 2) - v * (float) Hp;
            }

            if (showOutCurveFlag)
            {
                // A trailing RMS of the input, ending about at this column's own entry.
                const int shift = 32 * Wp / N;
                const int q = std::max (0, p - shift);
                const int wi = juce::jlimit (0, N - 1, (int) ((juce::int64) q * N / Wp));
                const int wFirst = std::max (0, wi - 32), wLast = std::min (wi + 33, N);
                float squares = 0.0f;
                for (int k = wFirst; k < wLast; ++k)
                    squares += W[(size_t) k] * W[(size_t) k];
                const float rms = std::sqrt (squares / (float) (wLast - wFirst));
                const float levelDb = rms > 0.00001f ? 20.0f * std::log10 (rms) : -60.0f;

                const float u = levelDb > -60.0f ? (levelDb + 60.0f) / 60.0f : 0.0f;
                const float yIn = (float) (Hp - 2) - u * (float) Hp;
                const float yGain = (float) (Hp - 2) - (gm / 20.0f) * (float) Hp;
                point.outputY = yIn * (1.0f - mixFraction) + yGain * mixFraction - greenCurveOffset;
                point.outputHot = (1.0f - mixFraction) * (levelDb + outputGainDb)
                                      + mixFraction * (levelDb + gm + makeupDb + outputGainDb)
                                  > -4.0f;
                if (clampWaveformsFlag)
                    point.outputY = std::min ((float) (Hp - 2), point.outputY);
            }
        }

        // 5. Curves, segment by segment; a point above the display's top is missing.
        if (columns >= 2)
        {
            auto segmentX = [x, step] (int j) { return x + (float) (j * step); };

            if (showExpCurveFlag)
                for (int j = 0; j + 1 < columns; ++j)
                {
                    const float y0 = curveYResults[(size_t) j].expansionY, y1 = curveYResults[(size_t) j + 1].expansionY;
                    if (y0 < 0.0f || y1 < 0.0f)
                        continue;
                    if (! eco)
                    {
                        g.setColour (rgbWithAlpha (expCurveRgb, 0x4c));
                        strokeLine (g, segmentX (j), y + y0, segmentX (j + 1), y + y1, 4.0f);
                    }
                    g.setColour (rgbWithAlpha (expCurveRgb, 0xcc));
                    strokeLine (g, segmentX (j), y + y0, segmentX (j + 1), y + y1, 2.0f);
                }

            if (showOutCurveFlag)
                for (int j = 0; j + 1 < columns; ++j)
                {
                    const auto& a = curveYResults[(size_t) j];
                    const auto& b = curveYResults[(size_t) j + 1];
                    if (a.outputY < 0.0f || b.outputY < 0.0f)
                        continue;
                    const auto rgb = b.outputHot ? hotCurveRgb : outCurveRgb;
                    if (! eco)
                    {
                        g.setColour (rgbWithAlpha (rgb, 0x4c));
                        strokeLine (g, segmentX (j), y + a.outputY, segmentX (j + 1), y + b.outputY, 4.0f);
                    }
                    g.setColour (rgbWithAlpha (rgb, 0xcc));
                    strokeLine (g, segmentX (j), y + a.outputY, segmentX (j + 1), y + b.outputY, 2.0f);
                }
        }

        g.restoreState();
    }

    // 6. The oldest 50 pixels fade into the background.
    g.setGradientFill (juce::ColourGradient (displayBackground, x, y, displayBackground.withAlpha ((juce::uint8) 0), x + 50.0f,
                                             y, false));
    g.fillRect (juce::Rectangle<int> ((int) x, (int) y, 50, Hp));

    // 7. Curve toggles; the labels only while the live buffers agree in length.
    expCurveToggleArea = { (int) (right - 28.0f), (int) (bottom - 28.0f), 24, 12 };
    outCurveToggleArea = { (int) (right - 28.0f), (int) (bottom - 15.0f), 24, 12 };
    if (! gainBuffer.empty() && gainBuffer.size() == waveformBuffer.size())
    {
        g.setFont (paintFonts.bold8);

        const auto outColour = rgbWithAlpha (outCurveRgb, showOutCurveFlag ? 0xcc : 0x4c);
        g.setColour (outColour);
        g.drawText (outText, juce::Rectangle<float> ((float) (int) (right - 30.0f), (float) (int) (bottom - 15.0f), 28.0f, 12.0f),
                    juce::Justification::centredRight, true);
        if (showOutCurveFlag)
            strokeLine (g, right - 28.0f, bottom - 3.0f, right - 4.0f, bottom - 3.0f, 1.0f);

        const auto expColour = rgbWithAlpha (expCurveRgb, showExpCurveFlag ? 0xcc : 0x4c);
        g.setColour (expColour);
        g.drawText (expText, juce::Rectangle<float> ((float) (int) (right - 30.0f), (float) (int) (bottom - 28.0f), 28.0f, 12.0f),
                    juce::Justification::centredRight, true);
        if (showExpCurveFlag)
            strokeLine (g, right - 28.0f, bottom - 16.0f, right - 4.0f, bottom - 16.0f, 1.0f);
    }

    // 8. Threshold line and its pointer, on the bars' scale.
    const float t = juce::jlimit (0.0f, 1.0f, (thr + 60.0f) / 60.0f);
    const float yT = bottom - 2.0f - t * h;
    g.setColour (thresholdColour);
    strokeLine (g, x, yT, right, yT, 2.0f);
    scratchPath.clear();
    scratchPath.addTriangle (x - 8.0f, yT - 5.0f, x - 8.0f, yT + 5.0f, x - 2.0f, yT);
    g.fillPath (scratchPath);

    // 9. Frame.
    g.setColour (displayGrid);
    g.drawRoundedRectangle (bounds, 2.0f, 1.0f);

    // 10. Frozen badge.
    if (waveformFrozen)
    {
        g.setColour (juce::Colour (0xcc00ffff));
        g.setFont (paintFonts.bold12);
        g.drawText (pauseText, juce::Rectangle<float> ((float) (int) (x + 10.0f), (float) (int) (y + 10.0f), 50.0f, 20.0f),
                    juce::Justification::centred, true);
        g.setColour (juce::Colour (0x4c00ffff));
        g.drawRoundedRectangle (x + 2.0f, y + 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f), 2.0f, 2.0f);
    }

    // 11. View toggles along the top.
    const int ty = (int) (y + 10.0f);
    clampToggleArea = { (int) (x + 70.0f), ty, 60, 20 };
    barsToggleArea = { (int) (x + 140.0f), ty, 50, 20 };
    glowToggleArea = { (int) (x + 200.0f), ty, 50, 20 };
    ecoToggleArea = { (int) (x + 260.0f), ty, 40, 20 };

    g.setFont (paintFonts.bold12);
    auto drawToggle = [this, &g] (juce::Rectangle<int> area, const juce::String& text, juce::Colour textColour,
                                  juce::Colour outline, bool underlined, juce::Colour underline)
    {
        const auto a = area.toFloat();
        g.setColour (textColour);
        g.drawText (text, a, juce::Justification::centred, true);
        g.setColour (outline);
        g.drawRoundedRectangle (a, 2.0f, 1.0f);
        if (underlined)
        {
            g.setColour (underline);
            strokeLine (g, a.getX() + 2.0f, a.getBottom() - 2.0f, a.getRight() - 2.0f, a.getBottom() - 2.0f, 1.5f);
        }
    };
    drawToggle (clampToggleArea, clampWaveformsFlag ? clampText : freeText, juce::Colour (0xb200ffff),
                juce::Colour (0x4c00ffff), false, {});
    drawToggle (barsToggleArea, waveText, juce::Colour (showWaveformBarsFlag ? 0xb2ffa500 : 0x4cffa500),
                juce::Colour (0x4cffa500), showWaveformBarsFlag, juce::Colour (0x80ffa500));
    drawToggle (glowToggleArea, glowText, juce::Colour (glowEnabledFlag ? 0xe600ccff : 0x4c00ccff), juce::Colour (0x4c00ccff),
                glowEnabledFlag, juce::Colour (0x9900ccff));
    drawToggle (ecoToggleArea, ecoText, juce::Colour (eco ? 0xe600ff00 : 0x4c00ff00), juce::Colour (0x4c00ff00), eco,
                juce::Colour (0x9900ff00));
}
