#include "EditorPaintSupport.h"

#include <vector>

namespace
{
using juce::Colour;
using R = juce::Rectangle<int>;
using namespace PaintProbe;

// The display is drawn on its own at (10, 10, 700, 300) into a 720 x 640 image, so what runs above
// or below it shows too. The buffers are filled by hand; no tick runs after that, so they stay.
class DisplayTest : public EditorFixture
{
protected:
    static constexpr float dx = 10.0f, dy = 10.0f, dw = 700.0f, dh = 300.0f;

    Editor& openDisplay()
    {
        auto& e = open();
        tick();
        inspect (e).showWaveformBarsFlag() = false;
        inspect (e).showExpCurveFlag() = false;
        inspect (e).showOutCurveFlag() = false;
        inspect (e).clampWaveformsFlag() = true;
        set ("threshold", -60.0f); // the line along the bottom, out of the way
        return e;
    }

    juce::Image drawDisplay()
    {
        return draw (720, 640, [this] (juce::Graphics& g) { editor->drawWaveform (g, {dx, dy, dw, dh}); });
    }

    // Image x of the display column at pixel offset p.
    static int column (int p) { return (int) dx + p; }
};

TEST_F (DisplayTest, BarsAreYellowOnlyStrictlyAboveTheThresholdAndSilenceDrawsNothing)
{
    auto& e = openDisplay();
    inspect (e).showWaveformBarsFlag() = true;
    // Full scale (window mean exactly 1, 0 dB) in the older half, silence in the newer half.
    inspect (e).waveformBuffer().assign (1024, 0.0f);
    std::fill (inspect (e).waveformBuffer().begin(), inspect (e).waveformBuffer().begin() + 512, 1.0f);
    inspect (e).gainBuffer().assign (1024, 0.0f);

    set ("threshold", 0.0f);
    auto atThreshold = drawDisplay();
    const int loud = column (200), silent = column (500);
    const int mid = (int) (dy + dh / 2.0f) + 20;
    EXPECT_TRUE (blue (atThreshold.getPixelAt (loud, mid))) << atThreshold.getPixelAt (loud, mid).toString();
    EXPECT_FALSE (yellow (atThreshold.getPixelAt (loud, mid)));

    set ("threshold", -0.1f);
    auto aboveThreshold = drawDisplay();
    EXPECT_TRUE (yellow (aboveThreshold.getPixelAt (loud, mid))) << aboveThreshold.getPixelAt (loud, mid).toString();

    // A zero window mean counts as -80 dB: no bar at all, only the background (and the centre line).
    for (int y = (int) dy + 40; y < (int) (dy + dh) - 1; ++y)
    {
        if (std::abs (y - (int) (dy + dh / 2.0f)) <= 1)
            continue;
        ASSERT_EQ (aboveThreshold.getPixelAt (silent, y), Colour (0xff1e1e1e)) << "row " << y;
    }
}

TEST_F (DisplayTest, ExpansionCurveVanishesAtTwentyDecibelsWhenClamped)
{
    auto& e = openDisplay();
    inspect (e).showExpCurveFlag() = true;
    inspect (e).waveformBuffer().assign (1024, 0.01f);
    // 20 dB of gain in the older half, 19 dB in the newer half.
    inspect (e).gainBuffer().assign (1024, 19.0f);
    std::fill (inspect (e).gainBuffer().begin(), inspect (e).gainBuffer().begin() + 512, 20.0f);

    auto image = drawDisplay();
    // 19 dB sits 5% of the height below the top: y = 298 - 285 = 13 in the display.
    EXPECT_GT (count (image, {column (370), (int) dy + 8, 320, 12}, orange), 200);
    // 20 dB would be at -2, two pixels above the display: the points are dropped instead.
    EXPECT_EQ (count (image, {column (60), 0, 280, (int) dy + 6}, orange), 0);
    EXPECT_EQ (count (image, {column (60), 0, 280, (int) dy + 40}, orange), 0);
}

TEST_F (DisplayTest, UnclampedCurvesRunBelowTheDisplayAndClampedOnesStopAtItsFloor)
{
    auto& e = openDisplay();
    inspect (e).showOutCurveFlag() = true;
    inspect (e).waveformBuffer().assign (1024, 0.01f); // -40 dB
    inspect (e).gainBuffer().assign (1024, -10.0f);    // OUT at mix 100: y = 298 + 150 = 448 in the display
    const R belowDisplay (column (100), (int) (dy + dh) + 20, 500, 640 - (int) (dy + dh) - 20);
    const R floorRows (column (100), (int) (dy + dh) - 6, 500, 8);
    set ("threshold", 0.0f); // the line above the display, clear of the floor

    inspect (e).clampWaveformsFlag() = false;
    auto free = drawDisplay();
    EXPECT_GT (count (free, {column (100), (int) dy + 445, 500, 8}, green), 400);
    EXPECT_EQ (count (free, floorRows, green), 0);

    inspect (e).clampWaveformsFlag() = true;
    auto clamped = drawDisplay();
    EXPECT_EQ (count (clamped, belowDisplay, green), 0);
    EXPECT_GT (count (clamped, floorRows, green), 400);

    // The EXP curve likewise: -5 dB lies a quarter of the height below the floor unless clamped.
    inspect (e).showOutCurveFlag() = false;
    inspect (e).showExpCurveFlag() = true;
    inspect (e).gainBuffer().assign (1024, -5.0f);
    inspect (e).clampWaveformsFlag() = false;
    EXPECT_GT (count (drawDisplay(), {column (100), (int) dy + 370, 500, 8}, orange), 400);
    inspect (e).clampWaveformsFlag() = true;
    EXPECT_EQ (count (drawDisplay(), belowDisplay, orange), 0);
}

TEST_F (DisplayTest, WheelOffsetCanLiftTheOutputCurveOutOfSight)
{
    auto& e = openDisplay();
    inspect (e).showOutCurveFlag() = true;
    inspect (e).waveformBuffer().assign (1024, 0.1f); // -20 dB
    inspect (e).gainBuffer().assign (1024, 6.0f);
    const R curveArea (column (60), (int) dy, 600, (int) dh - 40); // left of the labels

    EXPECT_GT (count (drawDisplay(), curveArea, green), 400);

    inspect (e).greenCurveOffset() = 100.0f; // moves up by 100 pixels
    auto lifted = drawDisplay();
    EXPECT_GT (count (lifted, curveArea, green), 400);

    inspect (e).greenCurveOffset() = 800.0f;
    auto image = drawDisplay();
    EXPECT_EQ (count (image, {0, 0, 720, (int) (dy + dh) - 40}, green), 0);
    EXPECT_EQ (count (image, {0, 0, 720, (int) dy}, red), 0);
}

TEST_F (DisplayTest, CurveLabelsNeedLiveBuffersOfEqualLengthEvenWhileFrozen)
{
    auto& e = openDisplay();
    inspect (e).showExpCurveFlag() = true;
    inspect (e).showOutCurveFlag() = true;
    set ("mix", 50.0f); // OUT half way between input and gain, clear of EXP
    inspect (e).waveformFrozen() = true;
    inspect (e).frozenWaveform().assign (1024, 0.1f);
    inspect (e).frozenGain().assign (1024, 5.0f);
    inspect (e).waveformBuffer().assign (1024, 0.0f);
    const R labels ((int) (dx + dw) - 30, (int) (dy + dh) - 28, 28, 24); // above the threshold line
    auto labelPixels = [&labels] (const juce::Image& im)
    { return count (im, labels, orange) + count (im, labels, green); };

    inspect (e).gainBuffer().assign (512, 0.0f);
    auto unequal = drawDisplay();
    EXPECT_EQ (labelPixels (unequal), 0);
    // The frozen curves and the badge are drawn all the same.
    EXPECT_GT (count (unequal, {column (60), (int) dy + 200, 560, 60}, orange), 200);
    EXPECT_GT (count (unequal, {(int) dx + 10, (int) dy + 10, 50, 20}, cyan), 10);

    inspect (e).gainBuffer().clear();
    EXPECT_EQ (labelPixels (drawDisplay()), 0);

    inspect (e).gainBuffer().assign (1024, 0.0f);
    auto equal = drawDisplay();
    EXPECT_GT (count (equal, labels, orange), 5);
    EXPECT_GT (count (equal, labels, green), 5);
}

TEST_F (DisplayTest, WithoutMixTheOutputCurveFollowsTheInputAlone)
{
    auto& e = openDisplay();
    inspect (e).showOutCurveFlag() = true;
    set ("mix", 0.0f);
    set ("makeupGain", 20.0f);
    inspect (e).waveformBuffer().assign (1024, 0.316f); // about -10 dB
    const R curveArea (column (60), 0, 600, (int) (dy + dh) - 40);

    inspect (e).gainBuffer().assign (1024, 0.0f);
    auto noGain = drawDisplay();
    inspect (e).gainBuffer().assign (1024, 15.0f);
    auto muchGain = drawDisplay();
    EXPECT_TRUE (ControlTest::sameImage (noGain, muchGain));
    EXPECT_GT (count (muchGain, curveArea, green), 400);
    EXPECT_EQ (count (muchGain, curveArea, red), 0);

    // Red only where the input level plus the output gain exceeds -4 dB.
    set ("outputGain", 8.0f);
    auto hot = drawDisplay();
    EXPECT_GT (count (hot, curveArea, red), 400);
    EXPECT_EQ (count (hot, curveArea, green), 0);

    // At full mix the same gain moves the curve.
    set ("outputGain", 0.0f);
    set ("mix", 100.0f);
    inspect (e).gainBuffer().assign (1024, 0.0f);
    auto wetNoGain = drawDisplay();
    inspect (e).gainBuffer().assign (1024, 5.0f);
    EXPECT_FALSE (ControlTest::sameImage (wetNoGain, drawDisplay()));
}

TEST_F (DisplayTest, TogglesAreRecordedWhereTheyArePainted)
{
    auto& e = openDisplay();
    inspect (e).waveformBuffer().clear(); // N = 0: no curves, but everything else
    drawDisplay();
    EXPECT_EQ (inspect (e).clampToggleArea(), R (80, 20, 60, 20));
    EXPECT_EQ (inspect (e).barsToggleArea(), R (150, 20, 50, 20));
    EXPECT_EQ (inspect (e).glowToggleArea(), R (210, 20, 50, 20));
    EXPECT_EQ (inspect (e).ecoToggleArea(), R (270, 20, 40, 20));
    EXPECT_EQ (inspect (e).expCurveToggleArea(), R (682, 282, 24, 12));
    EXPECT_EQ (inspect (e).outCurveToggleArea(), R (682, 295, 24, 12));

    // The threshold line and its pointer left of the display: -30 dB is half way up.
    set ("threshold", -30.0f);
    auto image = drawDisplay();
    const int lineY = (int) (dy + dh - 2.0f - 0.5f * dh);
    EXPECT_TRUE (orange (image.getPixelAt (400, lineY))) << image.getPixelAt (400, lineY).toString();
    EXPECT_TRUE (orange (image.getPixelAt ((int) dx - 5, lineY)));
    EXPECT_EQ (image.getPixelAt ((int) dx - 5, lineY - 8).getAlpha(), 0);
}

TEST_F (EditorFixture, DisplayImageIsMadeOnlyWhenTheDisplayChangesSize)
{
    auto& e = open();
    tick();
    inspect (e).waveformBuffer().assign (1024, 0.5f);
    inspect (e).gainBuffer().assign (1024, 3.0f);

    auto paint = [&e] {
        ControlTest::render (e.getWidth(), e.getHeight(), juce::Colours::black,
                             [&e] (juce::Graphics& g) { e.paint (g); });
    };
    paint();
    ASSERT_TRUE (inspect (e).displayImage().isValid());
    EXPECT_EQ (inspect (e).displayImage().getBounds(), R (0, 0, 715, 380));
    const auto* first = inspect (e).displayImage().getPixelData();
    paint();
    paint();
    EXPECT_EQ (inspect (e).displayImage().getPixelData(), first);
    EXPECT_EQ (inspect (e).curveYResults().size(), 357u);

    e.setSize (1000, 800);
    paint();
    EXPECT_EQ (inspect (e).displayImage().getBounds(), R (0, 0, 815, 460));
    const auto* second = inspect (e).displayImage().getPixelData();
    paint();
    EXPECT_EQ (inspect (e).displayImage().getPixelData(), second);
}
} // namespace
