#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>

// Switching bypass, lookahead or oversampling while audio runs never clicks: the output never
// steps further from one sample to the next than the sine it carries does at its largest gain.
namespace
{
constexpr double rate = 48000.0;
constexpr float amplitude = 0.25f; // -12 dBFS: above the default threshold, so the wet path expands
constexpr float frequency = 230.0f; // 20 ms of lookahead is no whole number of its periods

float sine (long i) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate); }

struct Step
{
    float largestDb;  // the output's largest sample-to-sample step, dB re the input amplitude
    float naturalDb;  // the step the sine makes at the largest amplitude the output reaches
};

struct SwitchRun
{
    ProcessorHarness h { rate, 480 };
    long position = 0;
    float last = 0.0f;

    // Runs `seconds` of the sine; returns the largest steps seen.
    Step run (double seconds)
    {
        const int n = (int) (seconds * rate);
        auto b = h.make (n, [this] (int i) { return sine (position + i); });
        h.process (b);
        position += n;

        float largestStep = 0.0f, largestLevel = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float y = b.getSample (0, i);
            largestStep = std::max (largestStep, std::abs (y - last));
            largestLevel = std::max (largestLevel, std::abs (y));
            last = y;
        }
        const float natural = largestLevel * 2.0f * std::sin (juce::MathConstants<float>::pi * frequency / (float) rate);
        return { juce::Decibels::gainToDecibels (largestStep / amplitude, -200.0f),
                 juce::Decibels::gainToDecibels (natural / amplitude, -200.0f) };
    }
};

struct SwitchCase
{
    const char* name;
    const char* id;
    float from, to;
    bool bypassFromPreparation; // the switch starts bypassed at preparation and stays so
};

class SwitchClicks : public ::testing::TestWithParam<SwitchCase>
{
};
} // namespace

TEST_P (SwitchClicks, TheOutputNeverStepsFurtherThanTheSineItCarries)
{
    const auto c = GetParam();
    SwitchRun s;
    if (c.bypassFromPreparation)
    {
        // A fresh instance, bypassed before its first preparation.
        s.h.proc = std::make_unique<SorvanelExpanderAudioProcessor>();
        s.h.set (c.id, c.from);
        s.h.proc->setRateAndBufferSizeDetails (rate, 480);
        s.h.proc->prepareToPlay (rate, 480);
    }
    s.h.set (c.id, c.from);
    s.run (1.0 + 0.25 / frequency); // the switch comes at a peak of the sine

    s.h.set (c.id, c.to);
    const auto step = s.run (0.5);
    std::cout << "  " << std::left << std::setw (28) << c.name << std::right << std::fixed << std::setprecision (1)
              << " largest step " << std::setw (6) << step.largestDb << " dB, the sine's own " << std::setw (6)
              << step.naturalDb << " dB\n";
    EXPECT_LE (step.largestDb, step.naturalDb + 0.5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    BlockPipeline, SwitchClicks,
    ::testing::Values (SwitchCase { "bypass off -> on", "bypass", 0.0f, 1.0f, false },
                       SwitchCase { "bypass on -> off", "bypass", 1.0f, 0.0f, false },
                       SwitchCase { "bypass on since prep -> off", "bypass", 1.0f, 0.0f, true },
                       SwitchCase { "lookahead off -> on", "lookahead", 0.0f, 1.0f, false },
                       SwitchCase { "lookahead on -> off", "lookahead", 1.0f, 0.0f, false },
                       SwitchCase { "oversampling Off -> 4x", "oversampling", 0.0f, 1.0f, false },
                       SwitchCase { "oversampling Off -> 8x", "oversampling", 0.0f, 2.0f, false },
                       SwitchCase { "oversampling 4x -> Off", "oversampling", 1.0f, 0.0f, false },
                       SwitchCase { "oversampling 4x -> 8x", "oversampling", 1.0f, 2.0f, false }),
    [] (const auto& testInfo) { return "Case" + std::to_string (testInfo.index); });
