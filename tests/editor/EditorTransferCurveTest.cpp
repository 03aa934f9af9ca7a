#include "EditorTestSupport.h"

#include <cmath>

namespace
{
// The editor's transfer curve: one expected output per row, worked out by hand from the knee
// formulas (threshold -20 dB unless stated).
struct KneeCase
{
    const char* what;
    float in, threshold, ratio, knee, range;
    float expected;
};

const KneeCase kneeCases[]{
    // Hard knee: unchanged up to the threshold, slope 1 + (ratio-1)/ratio, then slope 1 at the range.
    {"hard, below", -30.0f, -20.0f, 2.0f, 0.0f, 12.0f, -30.0f},
    {"hard, at threshold", -20.0f, -20.0f, 2.0f, 0.0f, 12.0f, -20.0f},
    {"hard, 10 dB above", -10.0f, -20.0f, 2.0f, 0.0f, 12.0f, -5.0f},
    {"hard, range reached at +24 dB", 4.0f, -20.0f, 2.0f, 0.0f, 12.0f, 16.0f},
    {"hard, beyond the range", 10.0f, -20.0f, 2.0f, 0.0f, 12.0f, 22.0f},
    {"hard, ratio 4", -12.0f, -20.0f, 4.0f, 0.0f, 24.0f, -6.0f},
    {"negative knee is hard", -10.0f, -20.0f, 2.0f, -3.0f, 12.0f, -5.0f},
    // Ratio 1: no gain anywhere, whatever the knee.
    {"ratio 1, hard", -5.0f, -20.0f, 1.0f, 0.0f, 12.0f, -5.0f},
    {"ratio 1, cubic", -20.0f, -20.0f, 1.0f, 2.0f, 12.0f, -20.0f},
    {"ratio 1, smoothstep", -18.0f, -20.0f, 1.0f, 5.0f, 12.0f, -18.0f},
    {"ratio 1, quadratic", -25.0f, -20.0f, 1.0f, 12.0f, 12.0f, -25.0f},
    {"ratio 1, wide knee above", 0.0f, -20.0f, 1.0f, 12.0f, 12.0f, 0.0f},
    // Knee 2: cubic, t = 0.5 at the threshold, gain e(1) = 0.5, no wide-knee factor.
    {"knee 2 at lo", -21.0f, -20.0f, 2.0f, 2.0f, 12.0f, -21.0f},
    {"knee 2 at the threshold", -20.0f, -20.0f, 2.0f, 2.0f, 12.0f, -20.0f + 0.125f * 0.5f},
    {"knee 2 at hi", -19.0f, -20.0f, 2.0f, 2.0f, 12.0f, -18.5f},
    // Knee 5: smoothstep at t = 0.25 is 0.15625; wk = 0.625; e(2.5) = 1.25.
    {"knee 5, t = 0.25", -21.25f, -20.0f, 2.0f, 5.0f, 12.0f, -21.25f + 0.15625f * 1.25f * 0.625f},
    // Knee 5.01: two-part quadratic, 2t^2 = 0.125 at t = 0.25; wk = 1 - 3.01/8.
    {"knee 5.01, t = 0.25", -22.505f + 1.2525f, -20.0f, 2.0f, 5.01f, 12.0f,
     -22.505f + 1.2525f + 0.125f * 1.2525f * (1.0f - 3.01f / 8.0f)},
    {"knee 5.01, t = 0.75", -22.505f + 3.7575f, -20.0f, 2.0f, 5.01f, 12.0f,
     -22.505f + 3.7575f + 0.875f * 1.2525f * (1.0f - 3.01f / 8.0f)},
    // Wide knees: wk bottoms out at 0.4 from knee 6.8 up, and the full slope returns 1.5 knees above hi.
    {"knee 6.8 at hi", -16.6f, -20.0f, 2.0f, 6.8f, 12.0f, -16.6f + 1.7f * 0.4f},
    {"knee 10 at hi", -15.0f, -20.0f, 2.0f, 10.0f, 12.0f, -15.0f + 2.5f * 0.4f},
    {"knee 10 halfway back to full slope", -7.5f, -20.0f, 2.0f, 10.0f, 24.0f, -7.5f + 6.25f * 0.7f},
    {"knee 10 at full slope", 0.0f, -20.0f, 2.0f, 10.0f, 24.0f, 10.0f},
    {"knee 4, wk = 0.75 at hi", -18.0f, -20.0f, 3.0f, 4.0f, 12.0f, -18.0f + (2.0f / 3.0f) * 2.0f * 0.75f},
    // The range limits the knee's own gain too.
    {"range inside the knee", -15.0f, -20.0f, 2.0f, 10.0f, 1.0f, -15.0f + 1.0f * 0.4f},
};

TEST_F (EditorFixture, TransferCurveFollowsTheKneeFormulas)
{
    auto& e = open();
    for (const auto& c : kneeCases)
        EXPECT_NEAR (e.calculateKneeExpansion (c.in, c.threshold, c.ratio, c.knee, c.range), c.expected, 1.0e-4f)
            << c.what;
}

TEST_F (EditorFixture, KneeWidthSelectsTheShape)
{
    auto& e = open();
    // The shape's value at t = 0.25 tells the three apart: cubic 1/64, smoothstep 5/32, quadratic 1/8.
    auto shapeAtQuarter = [&e] (float knee)
    {
        const float threshold = -20.0f, ratio = 2.0f, range = 40.0f;
        const float lo = threshold - knee / 2.0f;
        const float in = lo + 0.25f * knee;
        const float wk = knee > 2.0f ? std::max (0.4f, 1.0f - (knee - 2.0f) / 8.0f) : 1.0f;
        const float fullGain = 0.5f * (knee / 2.0f) * wk;
        return (e.calculateKneeExpansion (in, threshold, ratio, knee, range) - in) / fullGain;
    };
    EXPECT_NEAR (shapeAtQuarter (1.0f), 1.0f / 64.0f, 1.0e-4f);
    EXPECT_NEAR (shapeAtQuarter (2.0f), 1.0f / 64.0f, 1.0e-4f);
    EXPECT_NEAR (shapeAtQuarter (2.01f), 5.0f / 32.0f, 1.0e-4f);
    EXPECT_NEAR (shapeAtQuarter (5.0f), 5.0f / 32.0f, 1.0e-4f);
    EXPECT_NEAR (shapeAtQuarter (5.01f), 1.0f / 8.0f, 1.0e-4f);
    EXPECT_NEAR (shapeAtQuarter (12.0f), 1.0f / 8.0f, 1.0e-4f);
}

TEST_F (EditorFixture, TransferCurveIsContinuousAtBothKneeEdges)
{
    auto& e = open();
    const float eps = 1.0e-3f;
    for (float knee : {0.5f, 2.0f, 3.5f, 5.0f, 5.01f, 6.8f, 9.0f, 24.0f})
        for (float ratio : {1.5f, 4.0f, 20.0f})
            for (float range : {0.5f, 6.0f, 40.0f})
            {
                const float threshold = -24.0f;
                for (float edge : {threshold - knee / 2.0f, threshold + knee / 2.0f})
                {
                    const float below = e.calculateKneeExpansion (edge - eps, threshold, ratio, knee, range);
                    const float at = e.calculateKneeExpansion (edge, threshold, ratio, knee, range);
                    const float above = e.calculateKneeExpansion (edge + eps, threshold, ratio, knee, range);
                    // Slopes stay below 2, so a jump of more than a few eps is a step in the curve.
                    EXPECT_NEAR (below, at, 5.0f * eps)
                        << "knee " << knee << " ratio " << ratio << " range " << range << " edge " << edge;
                    EXPECT_NEAR (above, at, 5.0f * eps)
                        << "knee " << knee << " ratio " << ratio << " range " << range << " edge " << edge;
                }
            }
}
} // namespace
