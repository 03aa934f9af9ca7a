#include "PluginEditor.h"

#include "controls/Colours.h"
#include "controls/FontHelpers.h"

#include <cmath>

using SorvanelFonts::FontOptions;

namespace
{
const juce::Colour panelBase (0xff232d48);
const juce::Colour versionColour (0x80808080);

const juce::String titleText ("SORVANEL UPWARD EXPANDER"), subtitleText ("Upward Expansion with F=ma Physics Model"),
    thresholdCaption ("THRESHOLD"), versionText ("Sorvanel Expander v3.4.0"), cleanUpText ("CLEAN UP"),
    wellUsedText ("WELL-USED");

/** A vertical or horizontal linear gradient through the given stops. */
juce::ColourGradient gradient (float x1, float y1, float x2, float y2,
                               std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    const auto first = *stops.begin(), last = *(stops.end() - 1);
    juce::ColourGradient gr (juce::Colour (first.second), x1, y1, juce::Colour (last.second), x2, y2, false);
    for (auto it = stops.begin() + 1; it + 1 < stops.end(); ++it)
        gr.addColour (it->first, juce::Colour (it->second));
    return gr;
}

} // namespace

SorvanelExpanderAudioProcessorEditor::PaintFonts::PaintFonts()
    : plain8 (FontOptions (8.0f)), bold8 (FontOptions (8.0f).withStyle ("bold")), plain9 (FontOptions (9.0f)),
      plain10 (FontOptions (10.0f)), bold12 (FontOptions (12.0f).withStyle ("bold")),
      bold16 (FontOptions (16.0f).withStyle ("bold"))
{
}

juce::Rectangle<float> SorvanelExpanderAudioProcessorEditor::displayBounds() const
{
    const int w = getWidth(), h = getHeight();
    return { 115.0f, (float) (std::min (h, 70) + 10), (float) std::max (0, w - 185), (float) std::max (0, h - 340) };
}

void SorvanelExpanderAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float wf = (float) w, hf = (float) h;

    // Alternate rows darker and lighter, like brushed metal.
    auto drawScanLines = [this, &g, w] (int rows, juce::Colour even, juce::Colour odd)
    {
        for (int row = 0; row < rows; ++row)
        {
            g.setColour ((row % 2) == 0 ? even : odd);
            strokeLine (g, 0.0f, (float) row, (float) w, (float) row, 1.0f);
        }
    };

    // 1. Background: the panel image with the middle band filled, or a drawn metal gradient. Not
    // under the display, whose second pass covers its own area with an opaque fill.
    const auto display = displayBounds();
    const auto displayImageArea = display.toNearestIntEdges();
    const bool displayCoversBackground = paintShortcuts && layoutReady && display == displayImageArea.toFloat()
                                         && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    const bool unscaled = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    const juce::Rectangle<int> bandArea (0, h - 253, w, 253);

    // The logo, a fifth larger than the image, centred in the bottom panel's upper part. Nothing
    // is drawn between the panel and the logo, so where the logo lies within the panel's band it
    // is drawn into the band's kept image with it.
    const int logoWidth = (int) (1.2 * logoImage.getWidth()), logoHeight = (int) (1.2 * logoImage.getHeight());
    const juce::Rectangle<int> logoArea ((w - logoWidth) / 2, h + (250 - logoHeight) / 2 - 220, logoWidth, logoHeight);
    auto drawLogo = [this, logoArea] (juce::Graphics& lg)
    {
        lg.drawImage (logoImage, logoArea.getX(), logoArea.getY(), logoArea.getWidth(), logoArea.getHeight(), 0, 0,
                      logoImage.getWidth(), logoImage.getHeight());
    };
    bool logoDrawn = ! logoImage.isValid();

    g.saveState();
    if (displayCoversBackground)
        g.excludeClipRegion (displayImageArea);
    if (imagesLoaded)
    {
        g.fillAll (panelBase);
        if (paintShortcuts && panelImage.isValid() && unscaled)
        {
            // Resampling the panel is the costliest step of a full paint: it is done once per
            // size and then copied. It is drawn at the editor's own coordinates (in a passing
            // image of the editor's size), since the resampler's rounding depends on them.
            const bool logoInBand = ! logoDrawn && bandArea.contains (logoArea);
            if (panelBandImage.getWidth() != w || panelBandEditorHeight != h || panelBandHoldsLogo != logoInBand)
            {
                juce::Image whole (juce::Image::ARGB, w, h, false);
                {
                    juce::Graphics band (whole);
                    band.reduceClipRegion (bandArea);
                    band.fillAll (panelBase);
                    band.drawImage (panelImage, 0, h - 253, w, 253, 0, 0, panelImage.getWidth(),
                                    panelImage.getHeight());
                    if (logoInBand)
                        drawLogo (band);
                }
                panelBandHoldsLogo = logoInBand;
                // Opaque, so kept without alpha: copied, not blended.
                panelBandImage = whole.getClippedImage (bandArea).convertedToFormat (juce::Image::RGB);
                panelBandEditorHeight = h;
            }
            g.drawImageAt (panelBandImage, 0, h - 253);
            logoDrawn = logoDrawn || panelBandHoldsLogo;
        }
        else
            g.drawImage (panelImage, 0, h - 253, w, 253, 0, 0, panelImage.getWidth(), panelImage.getHeight());
        g.setColour (juce::Colour (0xff1e2840));
        g.fillRect (0, 70, w, h - 323);
    }
    else
    {
        g.setGradientFill (gradient (
            0.0f, 0.0f, 0.0f, hf,
            {{0.0, 0xff3a3a4a}, {0.15, 0xff353545}, {0.5, 0xff282838}, {0.85, 0xff202030}, {1.0, 0xff1a1a2a}}));
        g.fillAll();
        drawScanLines (h, juce::Colour (0x40000000), juce::Colour (0x14000000));
    }
    g.restoreState();

    // Nothing else until the first refresh tick has laid the editor out.
    if (! layoutReady)
    {
        g.setColour (panelBase);
        g.fillRect (0, 0, 30, 25);
        return;
    }

    // 2. Header band.
    const int hh = std::min (h, 70);
    if (imagesLoaded && paintShortcuts && unscaled && hh <= h - 253)
    {
        // Resampled once per size over the plain fill it lies on, then copied.
        if (headerStillImage.getWidth() != w || headerStillImage.getHeight() != hh)
        {
            headerStillImage = juce::Image (juce::Image::RGB, std::max (w, 1), std::max (hh, 1), false);
            juce::Graphics header (headerStillImage);
            header.fillAll (panelBase);
            header.drawImage (headerImage, 0, 0, w, hh, 0, 0, headerImage.getWidth(), headerImage.getHeight());
        }
        g.drawImageAt (headerStillImage, 0, 0);
    }
    else if (imagesLoaded)
        g.drawImage (headerImage, 0, 0, w, hh, 0, 0, headerImage.getWidth(), headerImage.getHeight());
    else
    {
        g.setGradientFill (
            gradient (0.0f, 0.0f, 0.0f, (float) hh, {{0.0, 0xff353545}, {0.5, 0xff252535}, {1.0, 0xff1a1a2a}}));
        g.fillRect (0, 0, w, hh);
        drawScanLines (std::max (hh, 1), juce::Colour (0x33000000), juce::Colour (0x0f000000));
    }

    // 3-4. Title and subtitle.
    const int titleHeight = std::min (h, 30);
    g.setColour (juce::Colours::white);
    g.setFont (paintFonts.bold16);
    g.drawText (titleText, juce::Rectangle<float> (0.0f, 0.0f, wf, (float) titleHeight), juce::Justification::centred,
                true);
    g.setColour (SorvanelColours::accent);
    g.setFont (paintFonts.plain10);
    g.drawText (subtitleText, juce::Rectangle<float> (0.0f, (float) titleHeight, wf, (float) (hh - titleHeight)),
                juce::Justification::centred, true);

    // 5. Logo, unless the band's image holds it.
    if (! logoDrawn)
        drawLogo (g);

    // 6-7. The display, the transfer curve and the meters.
    // The displays are painted twice, before and after the gloss (the second pass's texts and lines
    // are the ones that show). With shortcuts the first pass skips what the second hides: the meters'
    // insides, which the second pass starts with an opaque fill, and the whole waveform display,
    // which the second pass draws once for both: the bar image is blitted in the opacity of the
    // colour last set, so there the first pass shows through by the rest, and translucent parts
    // take the alpha the two passes gave them together.
    auto drawDisplays = [this, &g, display] (bool firstPassShortcut)
    {
        // (Only unscaled: a scaled context would clip the skipped areas with soft edges.)
        const bool shortcuts = paintShortcuts && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
        const bool firstPass = firstPassShortcut && shortcuts;
        const auto meterInside = [] (juce::Rectangle<int> m)
        { return juce::Rectangle<int> (m.getX() + 1, m.getY() + 6, m.getWidth() - 2, m.getHeight() - 12); };
        const juce::Rectangle<int> imageArea ((int) display.getX(), (int) display.getY(), (int) display.getWidth(),
                                              (int) display.getHeight());
        if (firstPass)
        {
            // Only where the transfer curve rises above the display (its stroke is 2 pixels wide).
            if (transferCurveTop (display, (float) rangeSlider.getValue()) - 2.0f < display.getY())
            {
                g.saveState();
                if (g.reduceClipRegion (imageArea.withTop (0).withBottom (imageArea.getY())))
                    drawExpansionCurve (g, display);
                g.restoreState();
            }
        }
        else
        {
            if (shortcuts)
            {
                // The colours last set before each pass: the subtitle's and the version's (or a
                // gradient's, which blits opaquely).
                const float first = SorvanelColours::accent.getFloatAlpha();
                const float second = imagesLoaded ? versionColour.getFloatAlpha() : 1.0f;
                mergedPasses = {true, showWaveformBarsFlag ? 1.0f - second : 0.0f,
                                1.0f - (1.0f - first) * (1.0f - second), imageArea};
            }
            // Within the display's column (the threshold pointer left of it, the curves above and
            // below it), so the clip every shape inside is filled against stays one rectangle.
            g.saveState();
            if (shortcuts)
                g.reduceClipRegion (imageArea.getX() - 10, 0, imageArea.getWidth() + 21, getHeight());
            drawWaveform (g, display);
            if (mergedPasses.showThrough > 0.0f)
            {
                // The first pass's transfer curve, as it shows through the blit.
                g.saveState();
                if (g.reduceClipRegion (imageArea))
                    drawExpansionCurve (g, display, mergedPasses.showThrough);
                g.restoreState();
            }
            mergedPasses = {};
            drawExpansionCurve (g, display);
            g.restoreState();
        }
        // Each meter within the reach of its drawing (the glow beside it, the markers above, the
        // caption below): with the clip kept close, every shape filled inside costs less.
        const std::pair<juce::Rectangle<int>, std::function<void()>> meters[] {
            { inputMeterArea, [this, &g] { drawInputMeter (g, inputMeterArea.toFloat()); } },
            { outputMeterArea, [this, &g] { drawMeter (g, outputMeterArea.toFloat(), meterGain); } }
        };
        for (const auto& [area, draw] : meters)
        {
            g.saveState();
            if (! shortcuts || g.reduceClipRegion (area.expanded (8).withBottom (area.getBottom() + 26)))
            {
                if (firstPass)
                    g.excludeClipRegion (meterInside (area));
                draw();
            }
            g.restoreState();
        }
    };
    drawDisplays (true);

    // 8. Threshold caption below the fader column, with a shadow.
    {
        const float fx = (float) thresholdFader.getX(), fw = (float) thresholdFader.getWidth();
        const float mb = (float) inputMeterArea.getBottom();
        g.setFont (paintFonts.bold8);
        g.setColour (juce::Colour (0x80000000));
        g.drawText (thresholdCaption, juce::Rectangle<float> (fx - 4.0f, mb + 9.0f, fw + 10.0f, 12.0f),
                    juce::Justification::centred, true);
        g.setColour (SorvanelColours::captionText);
        g.drawText (thresholdCaption, juce::Rectangle<float> (fx - 5.0f, mb + 8.0f, fw + 10.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    // 9. Version.
    g.setColour (versionColour);
    g.setFont (paintFonts.plain9);
    g.drawText (versionText, juce::Rectangle<float> (wf - 150.0f, hf - 16.0f, 140.0f, 15.0f),
                juce::Justification::centred, true);

    // 10. Gloss over the drawn bands.
    if (! imagesLoaded)
    {
        g.setGradientFill (
            gradient (0.0f, 0.0f, 0.0f, 70.0f,
                      {{0.0, 0x0d000000}, {0.3, 0x1affffff}, {0.5, 0x1fffffff}, {0.7, 0x14ffffff}, {1.0, 0x0d000000}}));
        g.fillRect (0, 0, w, 70);

        g.setGradientFill (gradient (0.0f, hf - 250.0f, 0.0f, hf,
                                     {{0.0, 0x0d000000},
                                      {0.25, 0x1fffffff},
                                      {0.4, 0x2effffff},
                                      {0.5, 0x33ffffff},
                                      {0.6, 0x2effffff},
                                      {0.75, 0x1fffffff},
                                      {1.0, 0x0d000000}}));
        g.fillRect (0, h - 250, w, 250);
        g.setGradientFill (gradient (
            0.0f, hf - 125.0f, wf, hf - 125.0f,
            {{0.0, 0x0a000000}, {0.35, 0x14ffffff}, {0.5, 0x1affffff}, {0.65, 0x14ffffff}, {1.0, 0x0a000000}}));
        g.fillRect (0, h - 250, w, 250);

        g.setGradientFill (gradient (0.0f, 70.0f, 0.0f, hf - 250.0f,
                                     {{0.0, 0x0d000000},
                                      {0.25, 0x14ffffff},
                                      {0.4, 0x1fffffff},
                                      {0.5, 0x26ffffff},
                                      {0.6, 0x1fffffff},
                                      {0.75, 0x14ffffff},
                                      {1.0, 0x0d000000}}));
        g.fillRect (0, 70, w, h - 320);
        const float middleY = (float) (70 + (h - 320) / 2);
        g.setGradientFill (gradient (
            0.0f, middleY, wf, middleY,
            {{0.0, 0x0a000000}, {0.35, 0x0fffffff}, {0.5, 0x14ffffff}, {0.65, 0x0fffffff}, {1.0, 0x0a000000}}));
        g.fillRect (0, 70, w, h - 320);
    }

    // 11. The displays again, above the gloss.
    drawDisplays (false);

    // 12. The worn look.
    if (showDirtEffectFlag)
    {
        if (paintShortcuts && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
            drawDirtLayer (g, w, h);
        else
            paintDirtEffect (g, w, h);
    }

    // 13. The switch for the worn look.
    dirtToggleArea = {12, 48, 65, 14};
    g.setFont (paintFonts.plain9);
    g.setColour (juce::Colour (showDirtEffectFlag ? 0x66808080 : 0xb2909090));
    g.drawText (showDirtEffectFlag ? cleanUpText : wellUsedText, dirtToggleArea.toFloat(),
                juce::Justification::centredLeft, true);
}

void SorvanelExpanderAudioProcessorEditor::drawDirtLayer (juce::Graphics& g, int w, int h)
{
    const auto a = autoThresholdButton.getBounds(), b = intAutoButton.getBounds();
    const std::array<int, 10> key { w, h, a.getX(), a.getY(), a.getWidth(), a.getHeight(),
                                    b.getX(), b.getY(), b.getWidth(), b.getHeight() };
    if (key != dirtLayer.key)
    {
        dirtLayer.key = key;
        dirtLayer.pieces.clear();
        if (w <= 0 || h <= 0)
            return;
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics dg (image);
            paintDirtEffect (dg, w, h);
        }

        constexpr int tile = 16;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        auto holdsAnything = [&pixels, w, h] (int tx, int ty)
        {
            for (int y = ty; y < std::min (h, ty + tile); ++y)
                for (int x = tx; x < std::min (w, tx + tile); ++x)
                    if (pixels.getPixelColour (x, y).getAlpha() != 0)
                        return true;
            return false;
        };
        for (int ty = 0; ty < h; ty += tile)
            for (int tx = 0; tx < w; tx += tile)
            {
                if (! holdsAnything (tx, ty))
                    continue;
                int end = tx + tile;
                while (end < w && holdsAnything (end, ty))
                    end += tile;
                const juce::Rectangle<int> run (tx, ty, std::min (end, w) - tx, std::min (h - ty, tile));
                dirtLayer.pieces.push_back ({ image.getClippedImage (run), run.getPosition() });
                tx = end;
            }
    }

    g.setOpacity (1.0f); // an image is drawn in the opacity of the colour last set
    for (const auto& [piece, at] : dirtLayer.pieces)
        if (g.clipRegionIntersects ({ at.x, at.y, piece.getWidth(), piece.getHeight() }))
            g.drawImageAt (piece, at.x, at.y);
}

void SorvanelExpanderAudioProcessorEditor::paintDirtEffect (juce::Graphics& g, int w, int h)
{
    const float wf = (float) w, hf = (float) h;

    // A soft round smudge fading out from its centre.
    auto smudge = [this, &g] (float cx, float cy, float s, juce::uint32 rgb, int alpha)
    {
        const juce::Colour inner (((juce::uint32) (alpha & 0xff) << 24) | rgb);
        g.setGradientFill (juce::ColourGradient (inner, cx, cy, inner.withAlpha ((juce::uint8) 0), cx + s, cy, true));
        fillEllipseTight (g, cx - s, cy - s, 2.0f * s, 2.0f * s);
    };
    auto speck = [this, &g] (float px, float py, float d, juce::Colour colour)
    {
        g.setColour (colour);
        fillEllipseTight (g, px, py, d, d);
    };

    // 1. Specks over the bottom panel, the whole window and the header, from one generator.
    {
        juce::Random random (12345);
        struct Group
        {
            int count;
            float x0, xSpan, y0, ySpan, d0, dSpan;
            juce::uint32 rgb;
            float alpha0;
        };
        const Group groups[]{{60, 0.0f, wf, hf - 250.0f, 250.0f, 1.0f, 2.0f, 0xff1a1a1a, 0.15f},
                             {50, 50.0f, wf - 100.0f, 80.0f, hf - 120.0f, 0.8f, 1.5f, 0xffffffff, 0.06f},
                             {20, 0.0f, wf, 0.0f, 70.0f, 0.8f, 1.2f, 0xff1e1e1e, 0.12f}};
        for (const auto& group : groups)
            for (int n = 0; n < group.count; ++n)
            {
                const float r1 = random.nextFloat();
                const float r2 = random.nextFloat();
                const float r3 = random.nextFloat();
                const float r4 = random.nextFloat();
                speck (group.x0 + group.xSpan * r1, group.y0 + group.ySpan * r2, group.d0 + group.dSpan * r3,
                       juce::Colour (group.rgb).withAlpha (group.alpha0 + group.alpha0 * r4));
            }
    }

    // 2. Grime around the knobs, at their positions in the 900-pixel layout.
    auto spotDirt = [&] (float x, float y, float intensity)
    {
        juce::Random random ((juce::int64) (1000.0f * x + y));

        const int smudges = (int) (3.0f * intensity + 4.0f);
        const int smudgeAlpha = (int) (5.0f * intensity + 8.0f);
        for (int n = 0; n < smudges; ++n)
        {
            const float angle = 6.28f * random.nextFloat();
            const float distance = 28.0f + 8.0f * random.nextFloat();
            const float s = 8.0f + 10.0f * random.nextFloat();
            smudge (x + distance * std::cos (angle), y + distance * std::sin (angle), s, 0x232323, smudgeAlpha);
        }

        const int specks = (int) (8.0f * intensity + 8.0f);
        const auto speckColour =
            juce::Colour ((juce::uint32) ((int) (6.0f * intensity + 12.0f) & 0xff) << 24 | 0x1e1e1e);
        for (int n = 0; n < specks; ++n)
        {
            const float angle = 6.28f * random.nextFloat();
            const float distance = 23.0f + 12.0f * random.nextFloat();
            const float d = 1.0f + 2.5f * random.nextFloat();
            speck (x + distance * std::cos (angle), y + distance * std::sin (angle), d, speckColour);
        }
    };
    const std::pair<float, float> upperRow[]{{70.0f, 0.5f},  {228.0f, 2.5f}, {328.0f, 2.5f}, {458.0f, 2.5f},
                                             {553.0f, 4.0f}, {718.0f, 0.5f}, {848.0f, 0.5f}};
    const std::pair<float, float> lowerRow[]{{70.0f, 0.4f},  {138.0f, 0.4f}, {208.0f, 0.4f}, {628.0f, 0.4f},
                                             {718.0f, 0.4f}, {788.0f, 4.0f}, {858.0f, 0.4f}, {560.0f, 4.0f}};
    for (auto [x, intensity] : upperRow)
        spotDirt (x, hf - 185.0f, intensity);
    for (auto [x, intensity] : lowerRow)
        spotDirt (x, hf - 75.0f, intensity);

    // 3. Grime gathered along the edges of the automatic threshold buttons.
    auto edgeDirt = [&] (juce::Rectangle<int> r, float intensity)
    {
        const int rx = r.getX(), ry = r.getY(), rw = r.getWidth(), rh = r.getHeight();
        if (rw <= 0 || rh <= 0)
            return;

        juce::Random random ((juce::int64) (1000 * rx + ry));
        const int cx = rx + rw / 2, cy = ry + rh / 2;
        const float hw = (float) rw / 2.0f, hh = (float) rh / 2.0f;
        const float left = (float) cx - hw, top = (float) cy - hh, right = (float) cx + hw;

        const int topSmudges = (int) (2.0f * intensity + 2.0f);
        const int topAlpha = (int) (4.0f * intensity + 10.0f);
        for (int n = 0; n < topSmudges; ++n)
        {
            const float a = 0.15f + 0.7f * random.nextFloat();
            const float py = top - 2.0f - 6.0f * random.nextFloat();
            const float s = 4.0f + 5.0f * random.nextFloat();
            smudge (left + a * (float) rw, py, s, 0x232323, topAlpha);
        }

        const int sideSmudges = (int) (intensity + 1.0f);
        const int sideAlpha = (int) (3.0f * intensity + 6.0f);
        for (int n = 0; n < sideSmudges; ++n)
        {
            const float r1 = random.nextFloat();
            const float r2 = random.nextFloat();
            const float r3 = random.nextFloat();
            const float r4 = random.nextFloat();
            const float py = (float) cy - hh / 2.0f + r1 * hh;
            const float px = r2 > 0.5f ? left - 2.0f - 4.0f * r3 : right + 2.0f + 4.0f * r3;
            smudge (px, py, 3.0f + 4.0f * r4, 0x232323, sideAlpha);
        }

        const int specks = (int) (intensity + 2.0f);
        const auto speckColour =
            juce::Colour ((juce::uint32) ((int) (3.0f * intensity + 12.0f) & 0xff) << 24 | 0x1e1e1e);
        for (int n = 0; n < specks; ++n)
        {
            const float px = left + (float) rw * (0.1f + 0.8f * random.nextFloat());
            const float py = top - 1.0f - 4.0f * random.nextFloat();
            const float d = 0.8f + 1.2f * random.nextFloat();
            speck (px, py, d, speckColour);
        }
    };
    edgeDirt (autoThresholdButton.getBounds(), 2.0f);
    edgeDirt (intAutoButton.getBounds(), 3.0f);

    // 4. A stain with faint scratches above the INT AUTO button.
    const auto stained = intAutoButton.getBounds();
    if (stained.getWidth() > 0 && stained.getHeight() > 0)
    {
        const int cx = stained.getX() + stained.getWidth() / 2;
        const float yb = (float) stained.getY() - 4.0f;
        const float left = ((float) cx - 14.3307381f) - 2.795192f;

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x12282623), left + 14.3307381f, yb,
                                                 juce::Colour (0x00282623), left + 28.6614761f, yb, true));
        fillEllipseTight (g, left, yb - 7.25473928f, 28.6614761f, 14.5094786f);

        struct Scratch
        {
            float dx, dy0, extra, dyEnd;
        };
        const Scratch scratches[]{{3.6715703f, 0.0f, 1.36640751f, 1.02749681f},
                                  {3.43330026f, 2.90189576f, 0.434880316f, 0.473225057f},
                                  {0.438707769f, 5.80379152f, 4.00243902f, 0.153931007f},
                                  {1.53797817f, 8.70568752f, 4.83736086f, 1.05780232f},
                                  {0.110830799f, 11.607583f, 1.52299511f, 0.159770817f}};
        const float xb = left + 3.0f, yc = yb - 4.83649302f;
        g.setColour (juce::Colour (0x0c23211e));
        for (const auto& s : scratches)
        {
            const float x1 = xb + s.dx, y1 = yc + s.dy0;
            strokeLine (g, x1, y1, x1 + 17.1968861f + s.extra, y1 + s.dyEnd, 1.0f);
        }
    }
}
