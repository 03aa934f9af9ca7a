#include "EditorPaintSupport.h"

namespace
{
using juce::Colour;
using R = juce::Rectangle<int>;
using namespace PaintProbe;

// A meter of 39 x 300 at (20, 20), drawn alone into a 100 x 360 image (room for the caption).
class MeterTest : public EditorFixture
{
protected:
    static constexpr int bx = 20, by = 20, bw = 39, bh = 300;

    juce::Image drawInput()
    {
        return draw (100, 360,
                     [this] (juce::Graphics& g) { editor->drawInputMeter (g, R (bx, by, bw, bh).toFloat()); });
    }

    juce::Image drawGain (float value)
    {
        return draw (100, 360,
                     [this, value] (juce::Graphics& g) { editor->drawMeter (g, R (bx, by, bw, bh).toFloat(), value); });
    }

    // The bar column inside the meter, clear of the scale labels at the left.
    static R barArea (int top, int bottom) { return {bx + 20, top, 10, bottom - top}; }

    // Row of a level on the input meter's scale: 0 dB at the top edge, -40 dB at the bottom.
    static int inputRow (float db) { return (int) ((float) by + (1.0f - (db + 40.0f) / 40.0f) * (float) bh); }
};

TEST_F (MeterTest, InputMeterShowsNothingAtMinusFortyAndABlueBarAbove)
{
    auto& e = open();
    set ("threshold", -50.0f);

    inspect (e).meterInputDb() = -40.0f;
    auto silent = drawInput();
    EXPECT_EQ (count (silent, barArea (by, by + bh), blue), 0);
    EXPECT_EQ (count (silent, barArea (by, by + bh), bright), 0);

    inspect (e).meterInputDb() = -20.0f; // half way: blue bar up to the middle, white marker on top of it
    auto half = drawInput();
    EXPECT_GT (count (half, barArea (inputRow (-20.0f) + 6, by + bh - 4), blue), 500);
    EXPECT_EQ (count (half, barArea (by + 4, inputRow (-20.0f) - 8), blue), 0);
    EXPECT_TRUE (bright (half.getPixelAt (bx + bw / 2, inputRow (-20.0f))))
        << half.getPixelAt (bx + bw / 2, inputRow (-20.0f)).toString();

    // Above 0 dB the bar stays full, in orange.
    inspect (e).meterInputDb() = 6.0f;
    auto over = drawInput();
    EXPECT_TRUE (orange (over.getPixelAt (bx + bw / 2, by + 40))) << over.getPixelAt (bx + bw / 2, by + 40).toString();
    EXPECT_TRUE (orange (over.getPixelAt (bx + bw / 2, by + bh - 10)));

    inspect (e).meterInputDb() = -10.0f; // v = 0.75: yellow
    EXPECT_TRUE (yellow (drawInput().getPixelAt (bx + bw / 2, by + 200)));
}

TEST_F (MeterTest, ThresholdMarkerOnlyFromMinusFortyUp)
{
    auto& e = open();
    inspect (e).meterInputDb() = -80.0f;
    const int x = bx + bw / 2;

    set ("threshold", -50.0f);
    const auto background = drawInput();

    set ("threshold", -30.0f);
    auto shown = drawInput();
    const int row = inputRow (-30.0f);
    EXPECT_GT (shown.getPixelAt (x, row).getBrightness(), background.getPixelAt (x, row).getBrightness() + 0.1f)
        << shown.getPixelAt (x, row).toString();

    set ("threshold", -40.1f);
    EXPECT_TRUE (ControlTest::sameImage (drawInput(), background));
    set ("threshold", -40.0f);
    EXPECT_FALSE (ControlTest::sameImage (drawInput(), background));
}

TEST_F (MeterTest, GainMeterFillsInOrangeAtTwentyDecibels)
{
    auto& e = open();
    inspect (e).meterPeak() = 0.0f;
    const int x = bx + bw / 2;

    auto full = drawGain (20.0f);
    EXPECT_TRUE (orange (full.getPixelAt (x, by + 8))) << full.getPixelAt (x, by + 8).toString();
    EXPECT_TRUE (orange (full.getPixelAt (x, by + bh - 8)));
    EXPECT_TRUE (ControlTest::sameImage (full, drawGain (35.0f)));

    auto none = drawGain (0.0f);
    EXPECT_EQ (count (none, barArea (by, by + bh), blue) + count (none, barArea (by, by + bh), orange), 0);

    auto low = drawGain (4.0f); // v = 0.2: blue, a fifth of the height
    EXPECT_TRUE (blue (low.getPixelAt (x, by + bh - 20)));
    EXPECT_FALSE (blue (low.getPixelAt (x, by + bh / 2)));
    auto middle = drawGain (10.0f); // v = 0.5: yellow
    EXPECT_TRUE (yellow (middle.getPixelAt (x, by + bh - 20)));

    // The held peak is a yellow-white marker at its level; it goes with the hold.
    inspect (e).meterPeak() = 15.0f;
    inspect (e).meterPeakHold() = 3;
    auto peak = drawGain (0.0f);
    const int peakRow = by + bh - (int) (0.75f * bh);
    const auto centre = peak.getPixelAt (x, peakRow);
    EXPECT_TRUE (centre.getRed() > 200 && centre.getGreen() > 200) << centre.toString();
    EXPECT_TRUE (yellow (peak.getPixelAt (bx + 3, peakRow))) << peak.getPixelAt (bx + 3, peakRow).toString();
    inspect (e).meterPeakHold() = -1;
    EXPECT_TRUE (ControlTest::sameImage (drawGain (0.0f), none));
}
} // namespace
