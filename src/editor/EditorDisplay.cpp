#include "PluginEditor.h"

#include <algorithm>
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

juce::Colour rgbWithAlpha (juce::uint32 rgb, juce::uint8 alpha)
{
    return juce::Colour (((juce::uint32) alpha << 24) | rgb);
}

const juce::String clampText ("CLAMP"), freeText ("FREE"), waveText ("WAVE"), glowText ("GLOW"), ecoText ("ECO"),
    expText ("EXP"), outText ("OUT"), pauseText ("PAUSE");
} // namespace

void SorvanelExpanderAudioProcessorEditor::fillPathTight (juce::Graphics& g, const juce::Path& path)
{
    if (paintShortcuts)
    {
        // Two pixels of margin keep every pixel the shape touches inside the area, also where a
        // scaled context maps the area's edges between device pixels.
        const auto area = path.getBounds().getSmallestIntegerContainer().expanded (2);
        if (! g.clipRegionIntersects (area))
            return;
        if (g.getClipBounds().getHeight() > area.getHeight() + 8 &&
            g.getInternalContext().getPhysicalPixelScaleFactor() >= 1.0f)
        {
            g.saveState();
            if (g.reduceClipRegion (area))
                g.fillPath (path);
            g.restoreState();
            return;
        }
    }
    g.fillPath (path);
}

void SorvanelExpanderAudioProcessorEditor::fillPathEnds (juce::Graphics& g, const juce::Path& path, int middleTop,
                                                         int middleBottom)
{
    const auto bounds = path.getBounds().getSmallestIntegerContainer().expanded (1);
    for (auto rows : { bounds.withBottom (middleTop), bounds.withTop (middleBottom) })
    {
        g.saveState();
        if (g.reduceClipRegion (rows))
            g.fillPath (path);
        g.restoreState();
    }
}

void SorvanelExpanderAudioProcessorEditor::strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2,
                                                       float thickness)
{
    // Lines wholly outside the clip cost nothing (the display's first pass is mostly clipped away).
    if (paintShortcuts)
    {
        const float margin = thickness * 0.5f + 2.0f;
        const auto box =
            juce::Rectangle<float>::leftTopRightBottom (std::min (x1, x2) - margin, std::min (y1, y2) - margin,
                                                        std::max (x1, x2) + margin, std::max (y1, y2) + margin);
        if (! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
            return;
    }

    // The outline Graphics::drawLine fills, without a fresh path per line.
    scratchPath.clear();
    scratchPath.addLineSegment ({x1, y1, x2, y2}, thickness);
    fillPathTight (g, scratchPath);
}

void SorvanelExpanderAudioProcessorEditor::strokeRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area,
                                                                   float corner, float thickness)
{
    // Graphics::drawRoundedRectangle's outline, filled within a clip narrowed to it. The few
    // outlines the editor draws (frames and toggles) are kept, since they rarely move.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (paintShortcuts)
    {
        const float margin = thickness * 0.5f + 2.0f;
        if (! g.clipRegionIntersects (area.expanded (margin).getSmallestIntegerContainer()))
            return;
    }
    const std::array<float, 7> key { area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, thickness, scale };
    auto kept = std::find_if (roundedOutlines.begin(), roundedOutlines.end(),
                              [&key] (const RoundedOutline& o) { return o.key == key; });
    if (kept == roundedOutlines.end())
    {
        if (roundedOutlines.size() >= 64) // a size change makes new ones: forget the old
            roundedOutlines.clear();
        scratchPath.clear();
        scratchPath.addRoundedRectangle (area, corner);
        roundedOutlines.push_back ({ key, {} });
        kept = roundedOutlines.end() - 1;
        juce::PathStrokeType (thickness).createStrokedPath (kept->outline, scratchPath, {}, scale);
    }

    // A tall one (the display's frame) is filled as its rounded ends, the outline within a clip of
    // their rows, and its straight sides between them as two rectangles of the same edges: the
    // outline's edges are not built again for every row of the sides.
    const float half = thickness * 0.5f;
    const int middleTop = (int) std::ceil (area.getY() + corner) + 1;
    const int middleBottom = (int) std::floor (area.getBottom() - corner) - 1;
    if (! paintShortcuts || scale != 1.0f || middleBottom - middleTop < 16)
    {
        fillPathTight (g, kept->outline);
        return;
    }
    fillPathEnds (g, kept->outline, middleTop, middleBottom);
    const float sideTop = (float) middleTop, sideHeight = (float) (middleBottom - middleTop);
    g.fillRect (juce::Rectangle<float> (area.getX() - half, sideTop, thickness, sideHeight));
    g.fillRect (juce::Rectangle<float> (area.getRight() - half, sideTop, thickness, sideHeight));
}

void SorvanelExpanderAudioProcessorEditor::fillBar (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour,
                                                    juce::Rectangle<int> gridRows)
{
    // Bars never overlap and stand on the plain background, so every pixel's blend is known
    // beforehand: each is filled opaque at what the bar's coverage there blends to (a copy, not a
    // blend). Only across the centre line, which lies under the bars, the bar is blended as drawn.
    auto shade = [&colour] (float coverage)
    { return displayBackground.overlaidWith (colour.withMultipliedAlpha (coverage)); };
    auto fillRows = [&g, gridRows] (int column, int columns, int top, int bottom)
    {
        // Above and below the centre line's rows.
        if (top < bottom && top < gridRows.getY())
            g.fillRect (column, top, columns, std::min (bottom, gridRows.getY()) - top);
        if (top < bottom && bottom > gridRows.getBottom())
            g.fillRect (column, std::max (top, gridRows.getBottom()), columns,
                        bottom - std::max (top, gridRows.getBottom()));
    };

    const int partialRow = (int) std::floor (bar.getY()), firstFullRow = (int) std::ceil (bar.getY());
    const int end = (int) std::floor (bar.getBottom());
    // Neighbouring columns the bar covers alike (a centred bar's two halves) are filled together.
    int runStart = 0, runWidth = 0;
    float runAcross = 0.0f;
    auto fillRun = [&]
    {
        if (runWidth == 0)
            return;
        if (partialRow < firstFullRow && partialRow < end)
        {
            g.setColour (shade (runAcross * ((float) firstFullRow - bar.getY())));
            fillRows (runStart, runWidth, partialRow, partialRow + 1);
        }
        g.setColour (shade (runAcross));
        fillRows (runStart, runWidth, firstFullRow, end);
        runWidth = 0;
    };
    for (int column = (int) std::floor (bar.getX()); (float) column < bar.getRight(); ++column)
    {
        const float across = std::min (bar.getRight(), (float) column + 1.0f) - std::max (bar.getX(), (float) column);
        if (across <= 0.0f)
            continue;
        if (runWidth > 0 && (across != runAcross || column != runStart + runWidth))
            fillRun();
        if (runWidth == 0)
        {
            runStart = column;
            runAcross = across;
        }
        ++runWidth;
    }
    fillRun();

    if (bar.getBottom() > (float) gridRows.getY() && bar.getY() < (float) gridRows.getBottom())
    {
        g.saveState();
        if (g.reduceClipRegion (gridRows))
        {
            g.setColour (colour);
            g.fillRect (bar);
        }
        g.restoreState();
    }
}

void SorvanelExpanderAudioProcessorEditor::fillEllipseTight (juce::Graphics& g, float x, float y, float w, float h)
{
    scratchPath.clear();
    scratchPath.addEllipse (x, y, w, h);
    fillPathTight (g, scratchPath);
}

void SorvanelExpanderAudioProcessorEditor::drawCurveSegments (juce::Graphics& g, float x, float y, int step, bool eco,
                                                              const std::function<float (int)>& yOf,
                                                              const std::function<juce::uint32 (int)>& rgbOf)
{
    // Each segment joins columns j and j + 1: a glow (unless in eco mode), then the stroke.
    for (int j = 0; j + 1 < (int) curveYResults.size(); ++j)
    {
        const float y0 = yOf (j), y1 = yOf (j + 1);
        if (y0 < 0.0f || y1 < 0.0f)
            continue;
        const float x0 = x + (float) (j * step), x1 = x0 + (float) step;
        for (const bool glow : {true, false})
        {
            if (glow && eco)
                continue;
            g.setColour (rgbWithAlpha (rgbOf (j), glow ? 0x4c : 0xcc));
            scratchPath.clear();
            scratchPath.addLineSegment ({x0, y + y0, x1, y + y1}, glow ? 4.0f : 2.0f);
            g.fillPath (scratchPath);
        }
    }
}

void SorvanelExpanderAudioProcessorEditor::drawCurvePaths (float x, float y, int step, bool eco,
                                                           const std::function<float (int)>& yOf,
                                                           const std::function<juce::uint32 (int)>& rgbOf)
{
    // Runs of segments become one path each, stroked once: the same shape as the segments, each
    // pixel covered once. A run ends at a gap, a change of colour or a sharp turn: there the
    // segments drawn one by one overlapped and doubled their opacity, so runs overlap there too.
    juce::uint32 runRgb = 0;
    juce::Point<float> lastDirection;
    auto endRun = [&]
    {
        if (scratchPath.isEmpty())
            return;
        for (const bool glow : {true, false})
        {
            if (glow && eco)
                continue;
            if (curveStrokeCount == curveStrokes.size())
                curveStrokes.emplace_back();
            auto& stroke = curveStrokes[curveStrokeCount++];
            stroke.colour = rgbWithAlpha (runRgb, glow ? 0x4c : 0xcc);
            juce::PathStrokeType (glow ? 4.0f : 2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt)
                .createStrokedPath (stroke.outline, scratchPath);
        }
        scratchPath.clear();
    };

    scratchPath.clear();
    for (int j = 0; j + 1 < (int) curveYResults.size(); ++j)
    {
        const float y0 = yOf (j), y1 = yOf (j + 1);
        if (y0 < 0.0f || y1 < 0.0f)
        {
            endRun();
            continue;
        }
        const juce::Point<float> from (x + (float) (j * step), y + y0), to (from.x + (float) step, y + y1);
        const auto direction = to - from;
        const auto rgb = rgbOf (j);
        const bool sharpTurn = ! scratchPath.isEmpty()
                               && direction.getDotProduct (lastDirection)
                                      < 0.7f * direction.getDistanceFromOrigin() * lastDirection.getDistanceFromOrigin();
        if (! scratchPath.isEmpty() && (rgb != runRgb || sharpTurn))
            endRun();
        if (scratchPath.isEmpty())
        {
            scratchPath.startNewSubPath (from);
            runRgb = rgb;
        }
        scratchPath.lineTo (to);
        lastDirection = direction;
    }
    endRun();
}

void SorvanelExpanderAudioProcessorEditor::fillCurveStrokes (juce::Graphics& g, bool forTwoPasses,
                                                             juce::Rectangle<int> fadeArea)
{
    const auto& merged = mergedPasses;
    auto fillWithin = [&g] (const CurveStroke& stroke, juce::Rectangle<int> area, float opacity)
    {
        area = area.getIntersection (stroke.outline.getBounds().getSmallestIntegerContainer().expanded (1));
        if (area.isEmpty() || ! g.clipRegionIntersects (area))
            return;
        g.saveState();
        if (g.reduceClipRegion (area))
        {
            g.setColour (stroke.colour.withAlpha (opacity));
            g.fillPath (stroke.outline);
        }
        g.restoreState();
    };

    for (size_t k = 0; k < curveStrokeCount; ++k)
    {
        const auto& stroke = curveStrokes[k];
        if (! forTwoPasses)
        {
            g.setColour (stroke.colour);
            fillPathTight (g, stroke.outline);
            continue;
        }

        // Standing in for two passes. Inside the bar image the first pass shows through the
        // second's blit by showThrough: the same colour drawn twice is one layer of the combined
        // opacity. Outside it both passes draw in full. (The fading strip follows below.)
        const float alpha = stroke.colour.getFloatAlpha();
        juce::RectangleList<int> inside (merged.imageArea), outside (stroke.outline.getBounds().getSmallestIntegerContainer().expanded (1));
        inside.subtract (fadeArea);
        outside.subtract (merged.imageArea);
        for (auto area : inside)
            fillWithin (stroke, area, 1.0f - (1.0f - merged.showThrough * alpha) * (1.0f - alpha));
        for (auto area : outside)
            fillWithin (stroke, area, 1.0f - (1.0f - alpha) * (1.0f - alpha));
    }
}

void SorvanelExpanderAudioProcessorEditor::drawWaveform (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const int Wp = (int) w, Hp = (int) h;
    const float right = x + w, bottom = y + h;

    auto read = [] (const std::atomic<float>* value, float fallback)
    { return value != nullptr ? value->load() : fallback; };
    const auto& params = displayParameterValues;
    const float mixFraction = read (params.mix, 100.0f) / 100.0f;
    const float outputGainDb = read (params.outputGain, 0.0f);
    const float makeupDb =
        read (params.autoGain, 0.0f) >= 0.5f ? bridge.effectiveMakeupDb() : read (params.makeupGain, 0.0f);
    const bool eco = bridge.viewOptions().ecoMode;
    const float thr = (float) thresholdFader.getValue();

    const auto& W = waveformFrozen ? frozenWaveform : waveformBuffer;
    const auto& G = waveformFrozen ? frozenGain : gainBuffer;
    const int N = (int) W.size();
    const int M = (int) G.size();

    // 1. The offscreen image follows the display's size and position, nothing else.
    if (! displayImage.isValid() || displayImage.getWidth() != Wp || displayImage.getHeight() != Hp ||
        displayImageBounds != bounds)
    {
        displayImage = Wp > 0 && Hp > 0 ? juce::Image (juce::Image::ARGB, Wp, Hp, true) : juce::Image();
        displayImageBounds = bounds;
        barImageDrawnInto = {};
    }

    // 2. The bars, in image pixels (0, 0 at the image's top left) of the graphics given.
    auto drawBars = [&] (juce::Graphics& ig, juce::Point<float> origin)
    {
        if (N <= 0)
            return;
        // The rows the centre line (0.5 thick) touches.
        const auto gridRows = juce::Rectangle<int> ((int) origin.x, (int) origin.y + Hp / 2 - 1, Wp, 2);
        ig.setColour (displayGrid);
        strokeLine (ig, origin.x, origin.y + (float) (Hp / 2), origin.x + (float) Wp, origin.y + (float) (Hp / 2), 0.5f);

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
            juce::Colour barColour (0x6600a8ff);
            if (level > thr)
            {
                barColour = juce::Colour (0xe6ffff00);
                thickness = 2.0f;
            }
            else if (level > -40.0f)
            {
                barColour = juce::Colour (0xcc00a8ff);
                thickness = 1.5f;
            }
            ig.setColour (barColour);

            const float length = juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 60.0f) * (float) Hp;
            const float barX = origin.x + (float) col, barBottom = origin.y + (float) (Hp - 2);
            if (paintShortcuts) // the line's own outline, a rectangle
                fillBar (ig, {barX - thickness / 2.0f, barBottom - length, thickness, length}, barColour, gridRows);
            else
                strokeLine (ig, barX, barBottom, barX, barBottom - length, thickness);
        }
    };

    if (showWaveformBarsFlag)
    {
        const juce::Point<float> imageOrigin ((float) (int) x, (float) (int) y);
        if (mergedPasses.active && mergedPasses.blitOpacity >= 1.0f && displayImage.isValid())
        {
            // The image would be opaque and blitted in full, so the bars go straight to the window:
            // the same pixels without filling, drawing and copying a second picture.
            g.saveState();
            if (g.reduceClipRegion (mergedPasses.imageArea))
            {
                g.setColour (displayBackground);
                g.fillRect (mergedPasses.imageArea);
                drawBars (g, imageOrigin);
            }
            g.restoreState();
        }
        else
        {
            // Bar view, drawn into the image and blitted in one go. The image is drawn again only
            // when what it shows has changed, so a paint's second pass just blits it.
            const bool barsCurrent = paintShortcuts && barImageDrawnInto.getPixelData() == displayImage.getPixelData()
                                     && barImageThreshold == thr && barImageSource == W;
            if (displayImage.isValid() && ! barsCurrent)
            {
                juce::Graphics ig (displayImage);
                ig.fillAll (displayBackground);
                drawBars (ig, {});
                barImageDrawnInto = displayImage;
                barImageThreshold = thr;
                barImageSource.assign (W.begin(), W.end());
            }
            if (mergedPasses.active)
                g.setOpacity (mergedPasses.blitOpacity);
            g.drawImageTransformed (displayImage, juce::AffineTransform::translation (imageOrigin.x, imageOrigin.y));
        }
    }
    else
    {
        // 3. Plain view.
        g.setColour (displayBackground);
        g.fillRect (bounds);
        g.setColour (displayGrid);
        strokeLine (g, x, y + h / 2.0f, right, y + h / 2.0f, 0.5f);
    }

    const juce::Rectangle<int> fadeArea ((int) x, (int) y, 50, Hp);
    auto fillFade = [fadeArea, x, y] (juce::Graphics& fg)
    {
        fg.setGradientFill (juce::ColourGradient (displayBackground, x, y, displayBackground.withAlpha ((juce::uint8) 0),
                                                  x + 50.0f, y, false));
        fg.fillRect (fadeArea);
    };
    auto drawFade = [&]
    {
        // The gradient is the same along every row: it is filled once per size into an image
        // (at the same pixel offsets, so with the same values) and copied from then on.
        if (! paintShortcuts || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f
            || (float) fadeArea.getX() != x || (float) fadeArea.getY() != y || fadeArea.isEmpty())
        {
            fillFade (g);
            return;
        }
        if (fadeStripImage.getBounds() != fadeArea.withZeroOrigin())
        {
            fadeStripImage = juce::Image (juce::Image::ARGB, fadeArea.getWidth(), fadeArea.getHeight(), true);
            juce::Graphics fg (fadeStripImage);
            fg.setOrigin (-fadeArea.getPosition());
            fillFade (fg);
        }
        g.setOpacity (1.0f);
        g.drawImageAt (fadeStripImage, fadeArea.getX(), fadeArea.getY());
    };

    // 4. Curve points, clipped at the display's sides only.
    if (N > 0)
    {
        g.saveState();
        g.reduceClipRegion (juce::Rectangle<int> ((int) x, 0, Wp, getHeight()));

        const int step = eco ? 4 : 2;
        const int columns = Wp / step;
        curveYResults.assign ((size_t) std::max (columns, 0), CurveYResult{});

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
                point.outputHot = (1.0f - mixFraction) * (levelDb + outputGainDb) +
                                      mixFraction * (levelDb + gm + makeupDb + outputGainDb) >
                                  -4.0f;
                if (clampWaveformsFlag)
                    point.outputY = std::min ((float) (Hp - 2), point.outputY);
            }
        }

        // 5. Curves; a point above the display's top is missing.
        if (columns >= 2)
        {
            curveStrokeCount = 0;
            auto draw = [&] (const std::function<float (int)>& yOf, const std::function<juce::uint32 (int)>& rgbOf)
            {
                if (paintShortcuts)
                    drawCurvePaths (x, y, step, eco, yOf, rgbOf);
                else
                    drawCurveSegments (g, x, y, step, eco, yOf, rgbOf);
            };
            if (showExpCurveFlag)
                draw ([this] (int j) { return curveYResults[(size_t) j].expansionY; }, [] (int) { return expCurveRgb; });

            if (showOutCurveFlag)
                draw ([this] (int j) { return curveYResults[(size_t) j].outputY; },
                      [this] (int j) { return curveYResults[(size_t) j + 1].outputHot ? hotCurveRgb : outCurveRgb; });

            fillCurveStrokes (g, mergedPasses.active, fadeArea);
            if (mergedPasses.active)
            {
                // The fading strip, where the first pass faded its own curves before its picture
                // showed through the second's blit: that pass goes into a layer of that opacity.
                g.saveState();
                if (g.reduceClipRegion (fadeArea.getIntersection (mergedPasses.imageArea)))
                {
                    if (mergedPasses.showThrough > 0.0f)
                    {
                        g.beginTransparencyLayer (mergedPasses.showThrough);
                        fillCurveStrokes (g, false, {});
                        drawFade();
                        g.endTransparencyLayer();
                    }
                    fillCurveStrokes (g, false, {});
                }
                g.restoreState();
            }
        }

        g.restoreState();
    }

    // 6-11. What lies over the bars and the curves, in the given share of its opacity.
    auto overlay = [&] (float alphaScale, bool withFade)
    {
        auto ink = [alphaScale] (juce::Colour c) { return c.withMultipliedAlpha (alphaScale); };
        // Laying out a text costs more than drawing it: skip those wholly outside the clip.
        auto drawText = [&g] (const juce::String& text, juce::Rectangle<float> area, juce::Justification j)
        {
            if (g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (2)))
                g.drawText (text, area, j, true);
        };

        // 6. The oldest 50 pixels fade into the background.
        if (withFade)
            drawFade();

        // 7. Curve toggles; the labels only while the live buffers agree in length.
        expCurveToggleArea = {(int) (right - 28.0f), (int) (bottom - 28.0f), 24, 12};
        outCurveToggleArea = {(int) (right - 28.0f), (int) (bottom - 15.0f), 24, 12};
        if (! gainBuffer.empty() && gainBuffer.size() == waveformBuffer.size())
        {
            g.setFont (paintFonts.bold8);

            const auto outColour = rgbWithAlpha (outCurveRgb, showOutCurveFlag ? 0xcc : 0x4c);
            g.setColour (ink (outColour));
            drawText (
                outText,
                juce::Rectangle<float> ((float) (int) (right - 30.0f), (float) (int) (bottom - 15.0f), 28.0f, 12.0f),
                juce::Justification::centredRight);
            if (showOutCurveFlag)
                strokeLine (g, right - 28.0f, bottom - 3.0f, right - 4.0f, bottom - 3.0f, 1.0f);

            const auto expColour = rgbWithAlpha (expCurveRgb, showExpCurveFlag ? 0xcc : 0x4c);
            g.setColour (ink (expColour));
            drawText (
                expText,
                juce::Rectangle<float> ((float) (int) (right - 30.0f), (float) (int) (bottom - 28.0f), 28.0f, 12.0f),
                juce::Justification::centredRight);
            if (showExpCurveFlag)
                strokeLine (g, right - 28.0f, bottom - 16.0f, right - 4.0f, bottom - 16.0f, 1.0f);
        }

        // 8. Threshold line and its pointer, on the bars' scale.
        const float t = juce::jlimit (0.0f, 1.0f, (thr + 60.0f) / 60.0f);
        const float yT = bottom - 2.0f - t * h;
        g.setColour (ink (thresholdColour));
        strokeLine (g, x, yT, right, yT, 2.0f);
        scratchPath.clear();
        scratchPath.addTriangle (x - 8.0f, yT - 5.0f, x - 8.0f, yT + 5.0f, x - 2.0f, yT);
        fillPathTight (g, scratchPath);

        // 9. Frame.
        g.setColour (ink (displayGrid));
        strokeRoundedRectangle (g, bounds, 2.0f, 1.0f);

        // 10. Frozen badge.
        if (waveformFrozen)
        {
            g.setColour (ink (juce::Colour (0xcc00ffff)));
            g.setFont (paintFonts.bold12);
            drawText (pauseText,
                        juce::Rectangle<float> ((float) (int) (x + 10.0f), (float) (int) (y + 10.0f), 50.0f, 20.0f),
                        juce::Justification::centred);
            g.setColour (ink (juce::Colour (0x4c00ffff)));
            strokeRoundedRectangle (g, {x + 2.0f, y + 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f)}, 2.0f, 2.0f);
        }

        // 11. View toggles along the top.
        const int ty = (int) (y + 10.0f);
        clampToggleArea = {(int) (x + 70.0f), ty, 60, 20};
        barsToggleArea = {(int) (x + 140.0f), ty, 50, 20};
        glowToggleArea = {(int) (x + 200.0f), ty, 50, 20};
        ecoToggleArea = {(int) (x + 260.0f), ty, 40, 20};

        g.setFont (paintFonts.bold12);
        auto drawToggle = [this, &g, &ink, &drawText] (juce::Rectangle<int> area, const juce::String& text,
                                                       juce::Colour textColour, juce::Colour outline, bool underlined,
                                                       juce::Colour underline)
        {
            const auto a = area.toFloat();
            g.setColour (ink (textColour));
            drawText (text, a, juce::Justification::centred);
            g.setColour (ink (outline));
            strokeRoundedRectangle (g, a, 2.0f, 1.0f);
            if (underlined)
            {
                g.setColour (ink (underline));
                strokeLine (g, a.getX() + 2.0f, a.getBottom() - 2.0f, a.getRight() - 2.0f, a.getBottom() - 2.0f, 1.5f);
            }
        };
        drawToggle (clampToggleArea, clampWaveformsFlag ? clampText : freeText, juce::Colour (0xb200ffff),
                    juce::Colour (0x4c00ffff), false, {});
        drawToggle (barsToggleArea, waveText, juce::Colour (showWaveformBarsFlag ? 0xb2ffa500 : 0x4cffa500),
                    juce::Colour (0x4cffa500), showWaveformBarsFlag, juce::Colour (0x80ffa500));
        drawToggle (glowToggleArea, glowText, juce::Colour (glowEnabledFlag ? 0xe600ccff : 0x4c00ccff),
                    juce::Colour (0x4c00ccff), glowEnabledFlag, juce::Colour (0x9900ccff));
        drawToggle (ecoToggleArea, ecoText, juce::Colour (eco ? 0xe600ff00 : 0x4c00ff00), juce::Colour (0x4c00ff00), eco,
                    juce::Colour (0x9900ff00));
    };

    if (mergedPasses.active)
    {
        // What the first pass drew here: in full outside the bar image, through the blit inside it.
        g.saveState();
        g.excludeClipRegion (mergedPasses.imageArea);
        overlay (1.0f, true);
        g.restoreState();
        if (mergedPasses.showThrough > 0.0f)
        {
            g.saveState();
            if (g.reduceClipRegion (mergedPasses.imageArea))
                overlay (mergedPasses.showThrough, false); // the fade is in the strip's layer
            g.restoreState();
        }
    }
    overlay (1.0f, true);
}
