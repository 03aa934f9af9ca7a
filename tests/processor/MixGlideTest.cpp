#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// A change of the dry/wet mix glides over 20 ms like the gains do, so automating it never clicks.
TEST (MixGlide, MixChangesRampLinearlyOverTwentyMilliseconds)
{
    ProcessorHarness h (48000.0, 256);
    h.set ("threshold", -40.0f);
    h.set ("range", 12.0f);

    // A steady level: the expander settles to a constant gain, so wet and dry differ by it.
    auto settle = h.make (48000, [] (int) { return 0.1f; });
    h.process (settle);
    const float wet = settle.getSample (0, 47999);
    ASSERT_GT (wet, 0.1f * 1.5f) << "the wet signal is expanded";

    h.set ("mix", 0.0f);
    auto b = h.make (2048, [] (int) { return 0.1f; });
    h.process (b);
    for (int i : { 0, 240, 480, 720, 958 })
    {
        const float m = 1.0f - (float) (i + 1) / 960.0f;
        EXPECT_NEAR (b.getSample (0, i), wet * m + 0.1f * (1.0f - m), 2.0e-4f) << i;
    }
    EXPECT_NEAR (b.getSample (1, 1500), 0.1f, 1.0e-6f);

    // Back to fully wet the same way; the dry path keeps running until the glide is over.
    h.set ("mix", 100.0f);
    auto c = h.make (2048, [] (int) { return 0.1f; });
    h.process (c);
    EXPECT_NEAR (c.getSample (0, 479), 0.5f * (wet + 0.1f), 2.0e-4f);
    EXPECT_NEAR (c.getSample (0, 1500), wet, 2.0e-4f);
}

TEST (MixGlide, APreparationStartsAtTheCurrentMixWithoutAGlide)
{
    ProcessorHarness h (48000.0, 256);
    h.set ("mix", 0.0f);
    h.set ("inputGain", 0.0f);
    h.proc->prepareToPlay (48000.0, 256);

    // Fully dry from the first sample on: the output is the input times the faded-in gains.
    auto warm = h.make (2048, [] (int) { return 0.0f; });
    h.process (warm);
    auto b = h.make (512, [] (int i) { return 0.2f * std::sin (0.03f * (float) i); });
    auto in = b;
    h.process (b);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (b.getSample (0, i), in.getSample (0, i), 1.0e-6f) << i;
}
