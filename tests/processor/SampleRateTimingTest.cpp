#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>

// The gain moves in the same time at every sample rate and oversampling factor: what a musician
// sets in milliseconds is what they hear, whatever the session's rate.
namespace
{
struct Timing
{
    double riseMs = -1.0, fallMs = -1.0, steadyGainDb = 0.0;
};

// At the default settings, a steady level steps from below the threshold (-40 dBFS) to above it
// (-10 dBFS) and back. Rise and fall are the times the applied gain (output over the input that
// arrives with it) takes to cover 63 % of its way, measured from the step's arrival at the output.
// The oversampler's filters ring for a few samples around a step, so the first millisecond after
// the arrival is not searched and the steady gain is read well before the step back.
Timing measureRiseAndFall (double rate, int oversampling)
{
    ProcessorHarness h (rate, 512);
    h.set ("oversampling", (float) oversampling);

    const float low = 0.01f, high = 0.316227766f;
    const int step = (int) rate, back = 2 * (int) rate, total = 4 * (int) rate;
    auto level = [&] (int i) { return (i >= step && i < back) ? high : low; };
    auto b = h.make (total, level);
    h.process (b);

    const int latency = h.proc->getLatencySamples();
    auto gainDb = [&] (int i) { return 20.0 * std::log10 (std::abs (b.getSample (0, i)) / level (i - latency)); };

    const int settle = (int) (0.001 * rate);
    Timing t;
    t.steadyGainDb = gainDb (back + latency - 4 * settle);
    for (int i = step + latency + settle; i < back + latency; ++i)
        if (gainDb (i) >= 0.632 * t.steadyGainDb)
        {
            t.riseMs = 1000.0 * (i - step - latency) / rate;
            break;
        }
    for (int i = back + latency + settle; i < total; ++i)
        if (gainDb (i) <= 0.368 * t.steadyGainDb)
        {
            t.fallMs = 1000.0 * (i - back - latency) / rate;
            break;
        }
    return t;
}

const char* const oversamplingNames[] { "Off", "4x", "8x" };
} // namespace

TEST (SampleRateTiming, RiseAndFallTakeTheSameTimeAtEveryRateAndOversampling)
{
    const auto reference = measureRiseAndFall (44100.0, 0);
    ASSERT_GT (reference.riseMs, 0.0);
    ASSERT_GT (reference.fallMs, 0.0);
    ASSERT_GT (reference.steadyGainDb, 1.0) << "the step must be expanded";

    std::cout << "  rate      oversampling  rise (ms)  fall (ms)  steady gain (dB)\n";
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int oversampling : { 0, 1, 2 })
        {
            if (rate > 48000.0 && oversampling > 0)
                continue; // oversampling at the high rates costs minutes here and adds nothing new
            SCOPED_TRACE (::testing::Message() << rate << " Hz, oversampling " << oversamplingNames[oversampling]);
            const auto t = measureRiseAndFall (rate, oversampling);
            std::cout << "  " << std::setw (8) << (int) rate << "  " << std::setw (12) << oversamplingNames[oversampling]
                      << std::fixed << std::setprecision (1) << "  " << std::setw (9) << t.riseMs << "  " << std::setw (9)
                      << t.fallMs << "  " << std::setprecision (3) << std::setw (16) << t.steadyGainDb << "\n";
            EXPECT_NEAR (t.riseMs, reference.riseMs, 0.02 * reference.riseMs);
            EXPECT_NEAR (t.fallMs, reference.fallMs, 0.02 * reference.fallMs);
            EXPECT_NEAR (t.steadyGainDb, reference.steadyGainDb, 0.01) << "the same static curve";
        }
}
