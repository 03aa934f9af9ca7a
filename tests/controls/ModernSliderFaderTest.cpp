/*
 * Checks the vertical fader drawn by the modern slider look. It covers the fill and thumb colours
 * on either side of -30 and -45, the thumb's glow and position, the wear marks on the threshold
 * fader, and the fallback for other linear styles. Each test draws a 39 x 400 picture through
 * Fader. It then samples pixels at rows derived from thumbTop and classifies them with loose
 * colour predicates instead of exact values. Most tests switch wear off first so the marks cannot
 * disturb the samples.
 */
#include "ControlTestSupport.h"
#include "controls/ModernSliderLookAndFeel.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace
{
// The fader drawn at (0, 0, 39, 400): the track's centre is x = 19.5, the thumb spans x = 1.5 to
// 37.5, and the thumb's top is 8 px above the fill's top, bottom - 2 - t * 400 with t = (v + 60) / 60.
struct Fader
{
    // The name decides whether wear applies. The range and step cover every value the tests draw.
    explicit Fader (const juce::String& name = "THRESHOLD")
    {
        slider.setName (name);
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setRange (-60.0, 0.0, 0.1);
    }

    // Sets the value without notifying, then draws with sliderPos, which defaults to 200, the
    // middle of 0 to 400. The thumb row is expected to follow the value, while a sliderPos of 0
    // removes the fill.
    juce::Image draw (double v, float sliderPos = 200.0f)
    {
        slider.setValue (v, juce::dontSendNotification);
        return render (39, 400, juce::Colours::black, [&] (juce::Graphics& g)
        { lf.drawLinearSlider (g, 0, 0, 39, 400, sliderPos, 0.0f, 400.0f, juce::Slider::LinearVertical, slider); });
    }

    // Expected thumb top, clamped to 0 .. 384. For v = -20: fillTop = 398 - 40 / 60 × 400 ≈ 131.3,
    // so the top is ≈ 123.3. For v = -60: 390, clamped to 384. For v = 0: -10, clamped to 0.
    static float thumbTop (double v)
    {
        const auto fillTop = 398.0f - (float) (v + 60.0) / 60.0f * 400.0f;
        return fillTop - 8.0f < 0.0f ? 0.0f : juce::jmin (384.0f, fillTop - 8.0f);
    }

    ModernSliderLookAndFeel lf;
    juce::Slider slider;
};

bool blue (juce::Colour c) { return c.getBlue() > 150 && c.getBlue() > c.getRed() + 80; }
bool red (juce::Colour c)
{
    // Red must be over 90 and more than twice each other channel plus 10. For example (200, 40,
    // 40) passes, since 200 > 2 × 50.
    return c.getRed() > 90 && c.getRed() > 2 * (c.getGreen() + 10) && c.getRed() > 2 * (c.getBlue() + 10);
}
// Grey means red and blue within 6 levels and brightness above one half.
bool grey (juce::Colour c) { return std::abs (c.getRed() - c.getBlue()) <= 6 && c.getBrightness() > 0.5f; }
bool deepYellow (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 190 && c.getBlue() < 80; }
bool white (juce::Colour c) { return c.getRed() > 215 && c.getGreen() > 215 && c.getBlue() > 215; }

juce::Rectangle<int> thumbArea (double v)
{
    // Thumb body as an integer box inset by 1 px. For v = -20 it is (2, 124, 35, 14).
    return { 2, (int) Fader::thumbTop (v) + 1, 35, 14 };
}

// Returns the first row at column x brighter than one half, or -1. On column 19 that row is the
// thumb's top, because the track above it is dark.
int firstBrightRow (const juce::Image& image, int x)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            return y;
    return -1;
}
} // namespace

TEST (ModernSliderFader, AboveMinus30TheFillIsBlueAndTheGreyThumbCarriesBlueCentreMarks)
{
    Fader fader;
    fader.lf.setDirtEffectEnabled (false);
    const auto image = fader.draw (-20.0);
    const auto top = Fader::thumbTop (-20.0);

    EXPECT_TRUE (blue (pixel (image, 19, 300)));
    EXPECT_TRUE (grey (pixel (image, 4, (int) top + 5)));
    // top + 8 is the thumb's middle row.
    EXPECT_TRUE (blue (pixel (image, 19, (int) (top + 8.0f)))); // the accent line through the middle
    EXPECT_EQ (countPixels (image, thumbArea (-20.0), deepYellow), 0);
    // Column 0 lies left of the thumb, so only a glow could colour it.
    EXPECT_EQ (pixel (image, 0, (int) top + 8), juce::Colours::black); // no thumb glow
    EXPECT_NEAR (firstBrightRow (image, 19), top, 1.0f);
}

TEST (ModernSliderFader, AtMinus30TheThumbIsGreyWithoutMarksOrGlowAndSaysDeepInYellow)
{
    Fader fader;
    fader.lf.setDirtEffectEnabled (false);
    const auto image = fader.draw (-30.0);
    const auto top = Fader::thumbTop (-30.0);

    EXPECT_TRUE (blue (pixel (image, 19, 300)));
    EXPECT_TRUE (grey (pixel (image, 4, (int) top + 8)));
    EXPECT_FALSE (blue (pixel (image, 4, (int) (top + 8.0f))));
    EXPECT_GT (countPixels (image, thumbArea (-30.0), deepYellow), 4);
    EXPECT_EQ (pixel (image, 0, (int) top + 8), juce::Colours::black);
}

TEST (ModernSliderFader, JustAboveMinus45TheThumbIsNearlyGoldAndGlowsOrangeOverABlueFill)
{
    Fader fader;
    fader.lf.setDirtEffectEnabled (false);
    // -44.9 is just on the upper side of -45. The thumb turns nearly gold and its glow has red at
    // least equal to green and no blue, while the fill stays blue.
    const auto image = fader.draw (-44.9);
    const auto top = Fader::thumbTop (-44.9);

    EXPECT_TRUE (blue (pixel (image, 19, 340)));
    const auto body = pixel (image, 4, (int) top + 5);
    EXPECT_GT (body.getRed(), 200);
    EXPECT_LT (body.getBlue(), body.getRed() / 2);

    const auto glow = pixel (image, 0, (int) top + 8);
    EXPECT_GT (glow.getRed(), 0);
    EXPECT_GE (glow.getRed(), glow.getGreen());
    EXPECT_EQ (glow.getBlue(), 0);
}

TEST (ModernSliderFader, BelowMinus45FillAndThumbTurnRedAndDeepTurnsWhite)
{
    Fader fader;
    fader.lf.setDirtEffectEnabled (false);
    const auto image = fader.draw (-45.1);
    const auto top = Fader::thumbTop (-45.1);

    EXPECT_TRUE (red (pixel (image, 19, 390)));
    EXPECT_TRUE (red (pixel (image, 4, (int) top + 8)));
    // Below -45, the marks that were deep yellow at -30 come out white instead.
    EXPECT_GT (countPixels (image, thumbArea (-45.1), white), 3);
    EXPECT_EQ (countPixels (image, thumbArea (-45.1), deepYellow), 0);
    const auto glow = pixel (image, 0, (int) top + 8); // the red thumb glow
    EXPECT_GT (glow.getRed(), 40);
    EXPECT_EQ (glow.getGreen() + glow.getBlue(), 0);
}

TEST (ModernSliderFader, AtMinus60TheThumbSitsOnTheBottom)
{
    Fader fader;
    fader.lf.setDirtEffectEnabled (false);
    const auto image = fader.draw (-60.0);

    // 384 is the clamped top that thumbTop gives for -60.
    EXPECT_EQ (firstBrightRow (image, 19), 384);
    EXPECT_TRUE (red (pixel (image, 19, 392)));
}

TEST (ModernSliderFader, NoFillAtAZeroPosition)
{
    Fader fader;
    fader.lf.setDirtEffectEnabled (false);
    EXPECT_TRUE (blue (pixel (fader.draw (-20.0, 200.0f), 19, 300)));
    // The same value drawn with sliderPos 0 must leave the track at (19, 300) without blue fill.
    EXPECT_FALSE (blue (pixel (fader.draw (-20.0, 0.0f), 19, 300)));
}

TEST (ModernSliderFader, OnlyTheThresholdFaderIsWornAndAlwaysTheSame)
{
    Fader threshold;
    // A newly made look has wear on. Two worn draws must match, so the marks do not change from
    // one paint to the next.
    const auto worn = threshold.draw (-20.0);
    EXPECT_TRUE (sameImage (worn, threshold.draw (-20.0)));
    threshold.lf.setDirtEffectEnabled (false);
    const auto clean = threshold.draw (-20.0);
    EXPECT_FALSE (sameImage (worn, clean));

    // The marks stay on the thumb.
    int outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 39; ++x)
            if (worn.getPixelAt (x, y) != clean.getPixelAt (x, y) && ! thumbArea (-20.0).expanded (2).contains (x, y))
                ++outside;
    EXPECT_EQ (outside, 0);

    Fader other ("RATIO");
    const auto a = other.draw (-20.0);
    other.lf.setDirtEffectEnabled (false);
    // For a fader of another name, switching wear off changes nothing.
    EXPECT_TRUE (sameImage (a, other.draw (-20.0)));
}

TEST (ModernSliderFader, OtherLinearStylesLookLikeLookAndFeelV4)
{
    ModernSliderLookAndFeel modern;
    juce::LookAndFeel_V4 plain;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setName ("THRESHOLD");
    slider.setRange (-60.0, 0.0);
    slider.setValue (-50.0);
    slider.setBounds (0, 0, 200, 30);

    const auto draw = [&] (juce::LookAndFeel& lf)
    {
        return render (200, 30, juce::Colours::black, [&] (juce::Graphics& g)
        { lf.drawLinearSlider (g, 0, 0, 200, 30, 40.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider); });
    };
    // A horizontal slider must be pixel-identical to what LookAndFeel_V4 draws.
    EXPECT_TRUE (sameImage (draw (modern), draw (plain)));
}
