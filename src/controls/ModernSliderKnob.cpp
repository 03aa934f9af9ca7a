// The knobs and value boxes of ModernSliderLookAndFeel.
#include "ModernSliderLookAndFeel.h"

#include "Colours.h"
#include "CustomSlider.h"
#include "FieldDrawing.h"
#include "FontHelpers.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The note-grid and bypass state that greys out the HOLD knob.
bool isBypassedHoldKnob (const juce::Slider& slider)
{
    // Any slider that is not a CustomSlider, or has no toggle parameter, is never dimmed.
    const auto* knob = dynamic_cast<const CustomSlider*> (&slider);

    if (knob == nullptr || knob->toggleParameter == nullptr)
        return false;

    const bool atOffPosition = knob->snapToNoteGrid && knob->getValue() <= knob->getMinimum();
    return atOffPosition || knob->toggleParameter->get(); // on means its value is 0.5 or more
}

// Clamps the alpha to a byte before narrowing so computed values above 255 saturate instead of
// wrapping.
juce::Colour rgbWithAlpha (juce::uint32 rgb, int alphaByte)
{
    return juce::Colour (rgb).withAlpha ((juce::uint8) juce::jlimit (0, 255, alphaByte));
}
} // namespace

// Any valid image turns on the filmstrip body; clearing the cache makes each knob draw itself
// again with the new body on its next paint. A frame count below 1 is treated as 1 when the body
// is drawn.
void ModernSliderLookAndFeel::setFilmstrip (const juce::Image& image, int frames)
{
    filmstrip = image;
    filmstripFrames = frames;
    hasFilmstrip = image.isValid();
    knobCache.clear();
}

// Exact, case-sensitive matches on the component name; any other name gets 0 and so no wear. The
// result is also part of the knob cache key.
float ModernSliderLookAndFeel::dirtIntensityFor (const juce::String& componentName)
{
    if (componentName == "KNEE")
        return 1.8f;
    if (componentName == "MIX")
        return 1.5f;
    if (componentName == "ATTACK" || componentName == "HOLD" || componentName == "RELEASE"
        || componentName == "RANGE" || componentName == "FORCE" || componentName == "MAKEUP")
        return 0.9f;
    if (componentName == "RATIO")
        return 0.5f;
    if (componentName == "OUTPUT" || componentName == "INPUT")
        return 0.2f;
    return 0.0f;
}

//==================================================================================================
juce::Label* ModernSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label; only its colours and font change here, and its background
    // and outline are made fully transparent.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setColour (juce::Label::textColourId, SorvanelColours::lightText);
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::TextEditor::textColourId, SorvanelColours::lightText);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::TextEditor::highlightColourId, SorvanelColours::accent);
    label->setFont (SorvanelFonts::FontOptions (10.0f).withStyle ("Bold"));
    return label;
}

void ModernSliderLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Both editor hooks hand their drawing to FieldDrawing, so value boxes share its look.
    FieldDrawing::fillBackground (g, width, height);
}

void ModernSliderLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                     juce::TextEditor& editor)
{
    FieldDrawing::drawOutline (g, width, height, editor);
}

//==================================================================================================
void ModernSliderLookAndFeel::setKnobCaching (bool shouldCache)
{
    // Clearing on every switch drops pictures made under the old setting.
    cacheKnobs = shouldCache;
    knobCache.clear();
}

void ModernSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                juce::Slider& slider)
{
    // A knob looks the same until one of these changes, so its picture is drawn once and copied
    // (unscaled only: a scaled context would resample the copy).
    const int w = slider.getWidth(), h = slider.getHeight();
    // Draws directly when caching is off, the component has no area, or the context maps one unit
    // to more than one physical pixel.
    if (! cacheKnobs || w <= 0 || h <= 0 || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    const auto* knob = dynamic_cast<const CustomSlider*> (&slider);
    // Thirteen floats describing what drawKnob would paint: placement, position, angles, glow mode
    // (-1 for plain sliders) and intensity, dimming, the wear switch and intensity, and the body
    // type. A change to any of them, the fill colour or the component size redraws the picture.
    const std::array<float, 13> look { (float) x, (float) y, (float) width, (float) height, sliderPos, rotaryStartAngle,
                                       rotaryEndAngle, knob != nullptr ? (float) knob->glowMode : -1.0f,
                                       knob != nullptr ? knob->glowIntensity : 0.0f,
                                       isBypassedHoldKnob (slider) ? 1.0f : 0.0f, dirtEffectEnabled ? 1.0f : 0.0f,
                                       dirtIntensityFor (slider.getName()), hasFilmstrip ? 1.0f : 0.0f };
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId).getARGB();

    // operator[] makes an empty entry on a slider's first paint; its zero-size image never matches
    // w and h, so the first paint always draws.
    auto& cached = knobCache[&slider];
    if (cached.look != look || cached.fill != fill || cached.image.getWidth() != w || cached.image.getHeight() != h)
    {
        // Allocates a new image only when the size changes; otherwise clears to transparent so the
        // old picture does not show under the new one.
        if (cached.image.getWidth() != w || cached.image.getHeight() != h)
            cached.image = juce::Image (juce::Image::ARGB, w, h, true);
        else
            cached.image.clear (cached.image.getBounds());
        juce::Graphics knobGraphics (cached.image);
        drawKnob (knobGraphics, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        cached.look = look;
        cached.fill = fill;
    }
    g.setOpacity (1.0f); // an image is drawn in the opacity of the colour last set
    // The picture spans the whole component and is drawn at g's origin; x and y only place the
    // knob inside the picture.
    g.drawImageAt (cached.image, 0, 0);
}

void ModernSliderLookAndFeel::drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Uses integer halves: a 61 x 50 slider gives min(30, 25) - 4 = 21.
    const float r = (float) juce::jmin (width / 2, height / 2) - 4.0f;
    const float cx = (float) x + 0.5f * (float) width;
    const float cy = (float) y + 0.5f * (float) height;
    // sliderPos is a 0..1 proportion; 0.5 lands midway between the start and end angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    const auto* knob = dynamic_cast<const CustomSlider*> (&slider);
    // Glow applies only to CustomSliders in glow mode 2, and an intensity of 0.02 or less counts
    // as off, so the plain ring is drawn.
    const bool glowMode = knob != nullptr && knob->glowMode == 2;
    const float glow = glowMode ? knob->glowIntensity : 0.0f;
    const bool glowActive = glowMode && glow > 0.02f;

    auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    // The fill blends towards the glow colour in proportion to glow.
    if (glowActive)
        fill = fill.interpolatedWith (juce::Colour (0xff91f0ff), glow);

    // Two dark concentric outlines form the well the value ring sits in.
    g.setColour (juce::Colour (0xff1a1a1a));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 3.0f);
    g.setColour (juce::Colour (0xff0a0a0a));
    g.drawEllipse (cx - r + 1.0f, cy - r + 1.0f, 2.0f * r - 2.0f, 2.0f * r - 2.0f, 1.5f);

    // No ring at the lowest position.
    if (sliderPos > 0.0f)
        drawValueRing (g, cx, cy, r, rotaryStartAngle, angle, fill, glowActive, glow);

    float opacity = 1.0f;

    // Bypass dimming applies only to the filmstrip body; the painted body stays at full opacity,
    // and wear uses the same opacity as the body.
    if (hasFilmstrip && filmstrip.isValid())
    {
        opacity = isBypassedHoldKnob (slider) ? 0.4f : 1.0f;
        drawFilmstripBody (g, cx, cy, r, sliderPos, glowMode, opacity);
    }
    else
    {
        drawPaintedBody (g, cx, cy, r, angle);
    }

    if (dirtEffectEnabled)
    {
        const float intensity = dirtIntensityFor (slider.getName());
        if (intensity > 0.0f)
            drawKnobDirt (g, cx, cy, r, angle, intensity, opacity);
    }
}

void ModernSliderLookAndFeel::drawValueRing (juce::Graphics& g, float cx, float cy, float r, float startAngle,
                                             float angle, juce::Colour fill, bool glowActive, float glow)
{
    juce::Path ring;
    // Arc from the start angle to the current angle, 1.5 px inside the well.
    ring.addCentredArc (cx, cy, r - 1.5f, r - 1.5f, 0.0f, startAngle, angle, true);

    auto stroke = [&] (juce::Colour colour, float thickness)
    {
        g.setColour (colour);
        g.strokePath (ring, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::butt));
    };

    if (glowActive)
    {
        // Twelve strokes narrowing from 16 px at k = 0 to 2 px at k = 11, each more opaque than
        // the last, build a soft glow; with glow = 0.5 the alpha runs from 0.03 to 0.34.
        for (int k = 0; k < 12; ++k)
        {
            const float u = (float) k / 11.0f;
            const float alpha = juce::jmin (1.0f, 0.02f + 0.28f * u * u + glow * (0.02f + 0.06f * u));
            stroke (fill.withAlpha (alpha), 16.0f - 14.0f * u);
        }
        stroke (fill.brighter (0.45f + 0.25f * glow), 2.0f);
        stroke (juce::Colours::white.withAlpha (0.45f + 0.15f * glow), 0.8f);
        return;
    }

    // Without glow: three wide translucent strokes from widest to narrowest, then a brighter core
    // and a white hairline, each later stroke laid over the earlier ones.
    stroke (fill.withAlpha ((juce::uint8) 0x14), 14.0f);
    stroke (fill.withAlpha ((juce::uint8) 0x26), 10.0f);
    stroke (fill.withAlpha ((juce::uint8) 0x59), 6.0f);
    stroke (fill.brighter (0.3f), 3.5f);
    stroke (fill.brighter (0.8f).withAlpha ((juce::uint8) 0xe6), 1.8f);
    stroke (juce::Colours::white.withAlpha ((juce::uint8) 0x99), 0.8f);
}

void ModernSliderLookAndFeel::drawFilmstripBody (juce::Graphics& g, float cx, float cy, float r, float sliderPos,
                                                 bool glowMode, float opacity)
{
    // At least one frame keeps the clamp and the division valid.
    const int frames = juce::jmax (1, filmstripFrames);
    // Truncates: with 128 frames and sliderPos 0.5, 127 * 0.5 = 63.5 gives frame 63.
    const int frame = juce::jlimit (0, frames - 1, (int) ((float) (frames - 1) * sliderPos));
    // Integer division, so rows left over at the bottom of the strip are never shown.
    const int frameHeight = filmstrip.getHeight() / frames;

    // The glowing knee knob stands out: 6 % larger, with a drop shadow under it.
    const float size = 2.0f * (r - 2.0f) * (glowMode ? 1.06f : 1.0f);
    const float tx = cx - size / 2.0f;
    const float ty = cy - size / 2.0f;

    // Two shadows the size of the knob, the fainter one offset further.
    if (glowMode)
    {
        g.setColour (juce::Colour (0x33000000));
        g.fillEllipse (tx + 5.0f, ty + 6.0f, size, size);
        g.setColour (juce::Colour (0x66000000));
        g.fillEllipse (tx + 3.0f, ty + 4.0f, size, size);
    }

    // Opacity is set after the shadows so only the body image is dimmed.
    g.setOpacity (opacity);
    // Copies one frame's rows from the strip, scaled into a square of side size at truncated
    // integer coordinates.
    g.drawImage (filmstrip, (int) tx, (int) ty, (int) size, (int) size, 0, frame * frameHeight, filmstrip.getWidth(),
                 frameHeight);
}

void ModernSliderLookAndFeel::drawPaintedBody (juce::Graphics& g, float cx, float cy, float r, float angle)
{
    // b is the face radius and face the square around it.
    const float b = r - 2.0f;
    const juce::Rectangle<float> face (cx - b, cy - b, 2.0f * b, 2.0f * b);

    g.setColour (juce::Colour (0x66000000));
    g.fillEllipse (face.translated (1.0f, 2.0f));

    // Radial gradient centred above the middle, lightest at its centre and darkening outward.
    juce::ColourGradient faceGradient (juce::Colour (0xffffffff), cx, cy - 0.3f * b, juce::Colour (0xffadadad), cx,
                                       cy + b, true);
    faceGradient.addColour (0.5, juce::Colour (0xfffafafa));
    faceGradient.addColour (0.95, juce::Colour (0xffe0e0e0));
    g.setGradientFill (faceGradient);
    g.fillEllipse (face);

    // Overlay lighter at the top and darker at the bottom, clear in the middle.
    juce::ColourGradient shading (juce::Colour (0x4cffffff), cx, cy - b, juce::Colour (0x4c000000), cx, cy + b, false);
    shading.addColour (0.5, juce::Colour (0x00000000));
    g.setGradientFill (shading);
    g.fillEllipse (face);

    g.setColour (juce::Colour (0xff2e2e2e));
    g.drawEllipse (face, 1.0f);

    // Two rim arcs at slightly different radii, one darker and one lighter, give the face an edge.
    const juce::PathStrokeType rimStroke (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    juce::Path lowerRim;
    lowerRim.addCentredArc (cx, cy, b - 2.1f, b - 2.1f, 0.0f, 0.72f * pi, 0.28f * pi, true);
    g.setColour (juce::Colour (0x99666666));
    g.strokePath (lowerRim, rimStroke);

    juce::Path upperRim;
    upperRim.addCentredArc (cx, cy, b - 1.7f, b - 1.7f, 0.0f, 1.1f * pi, 1.9f * pi, true);
    g.setColour (juce::Colour (0x66ffffff));
    g.strokePath (upperRim, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // A 2 px bar, 0.66 b long, pointing up from the origin; rotating it by angle and moving it to
    // the centre aims it at the value, with a copy offset half a pixel drawn first as its shadow.
    const float length = 0.75f * b - 0.09f * b;
    juce::Path pointer;
    pointer.addRectangle (-1.0f, -length, 2.0f, length);
    const auto place = juce::AffineTransform::rotation (angle).translated (cx, cy);

    g.setColour (juce::Colour (0x66000000));
    g.fillPath (pointer, place.translated (0.5f, 0.5f));
    g.setColour (juce::Colour (0xff262626));
    g.fillPath (pointer, place);
}

void ModernSliderLookAndFeel::drawKnobDirt (juce::Graphics& g, float cx, float cy, float r, float angle,
                                            float intensity, float opacity)
{
    const float b = r - 2.0f;
    // Seeded from the centre, so a knob's wear stays put across repaints and differs between knobs
    // at different places.
    juce::Random random ((juce::int64) (1000.0f * cx + cy));

    // A dimmed (bypassed) body dims its wear with it.
    auto setGradient = [&] (const juce::ColourGradient& gradient)
    {
        g.setGradientFill (gradient);
        if (opacity < 1.0f)
            g.setOpacity (opacity);
    };

    {
        // The saved state restores clip and transform at the end of the block, so neither the clip
        // to the face nor the rotation reaches the centre patch or the caller.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path face;
        face.addEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b);
        g.reduceClipRegion (face);
        g.addTransform (juce::AffineTransform::rotation (angle, cx, cy)); // the marks turn with the knob

        // The count rises with intensity: KNEE (1.8) gets (int) 7.4 = 7 smudges and 14 specks,
        // RATIO (0.5) gets 3 and 7.
        const int smudges = (int) (3.0f * intensity + 2.0f);
        for (int i = 0; i < smudges; ++i)
        {
            const float a = 6.28f * random.nextFloat();
            const float d = (0.6f + 0.35f * random.nextFloat()) * b;
            const float s = 3.0f + 5.0f * random.nextFloat();
            const float h = 5.0f + 8.0f * random.nextFloat();
            // For KNEE the alpha is (15..35) * 1.8, about 27..63.
            const int alpha = (int) ((15.0f + 20.0f * random.nextFloat()) * intensity);
            const float px = cx + std::cos (a) * d;
            const float py = cy + std::sin (a) * d;

            setGradient (juce::ColourGradient (rgbWithAlpha (0x2d2823, alpha), px, py, rgbWithAlpha (0x2d2823, 0),
                                               px + s, py, true));
            g.fillEllipse (px - s, py - h, 2.0f * s, 2.0f * h);
        }

        const int specks = (int) (6.0f * intensity + 4.0f);
        for (int i = 0; i < specks; ++i)
        {
            const float a = 6.28f * random.nextFloat();
            const float r2 = random.nextFloat();
            // Squaring r2 pulls specks inward: distances run from 0.3 b to 0.9 b, and r2 = 0.5
            // lands at 0.45 b.
            const float d = (0.3f + 0.6f * r2 * r2) * b;
            const float diameter = 0.8f + 1.5f * random.nextFloat();
            const int alpha = (int) ((20.0f + 30.0f * random.nextFloat()) * intensity);

            // Specks are dimmed by multiplying their colour's alpha, as setColour takes a new
            // colour without the earlier setOpacity.
            g.setColour (rgbWithAlpha (0x28231e, alpha).withMultipliedAlpha (opacity));
            g.fillEllipse (cx + std::cos (a) * d, cy + std::sin (a) * d, diameter, diameter);
        }
    }

    // Only above intensity 0.5, so RATIO, OUTPUT and INPUT get no centre patch; KNEE's alpha is
    // (int) (12 * 1.8 + 8) = 29.
    if (intensity > 0.5f)
    {
        const int alpha = (int) (12.0f * intensity + 8.0f);
        setGradient (juce::ColourGradient (rgbWithAlpha (0x322d28, alpha), cx, cy, rgbWithAlpha (0x322d28, 0),
                                           cx + 0.5f * b, cy, true));
        g.fillEllipse (cx - 0.4f * b, cy - 0.4f * b, 0.8f * b, 0.8f * b);
    }
}
