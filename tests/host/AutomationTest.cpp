#include "HostSupport.h"

#include <gtest/gtest.h>

// Host automation at its densest: every parameter moves to a random value every 32 samples, the
// host splitting its buffer into sub-blocks so that each change lands on its sample.
namespace
{
constexpr double rate = 48000.0;
constexpr int subBlock = 32;

// Parameters that switch the signal path itself (a bypass, a 20 ms delay, a resampling chain
// with its own latency) jump by design; everything else must move the sound without clicks.
bool switchesThePath (const std::string& id)
{
    return id == "bypass" || id == "lookahead" || id == "oversampling";
}

void randomiseEvery (juce::AudioPluginInstance& plugin, juce::Random& random, bool includePathSwitches)
{
    for (int i = 0; i < host::numParameters; ++i)
        if (includePathSwitches || ! switchesThePath (host::parameterSpecs[i].id))
            plugin.getParameters()[i]->setValueNotifyingHost (random.nextFloat());
}

std::unique_ptr<juce::AudioPluginInstance> preparedPlugin()
{
    auto plugin = LoadedPlugin::load (rate, 512);
    if (plugin != nullptr)
        plugin->prepareToPlay (rate, 512);
    return plugin;
}

// The largest output step relative to the local level: for a sine of angular step w a step of
// 2 sin(w/2) times the amplitude is the most a click-free gain can produce, so the output's
// steps are compared with its own amplitude over one period around each sample.
struct StepAnalysis
{
    double worstRatio = 0.0;
    int worstAt = -1;
    int violations = 0;
};

StepAnalysis analyseSteps (const juce::AudioBuffer<float>& audio, int start, int period, double unitStep, double tolerance)
{
    StepAnalysis result;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* y = audio.getReadPointer (ch);
        const int n = audio.getNumSamples();
        for (int i = std::max (start, 1); i < n; ++i)
        {
            const int from = std::max (0, i - period / 2), to = std::min (n, i + period / 2 + 1);
            float local = 0.0f;
            for (int k = from; k < to; ++k)
                local = std::max (local, std::abs (y[k]));

            const double step = std::abs ((double) y[i] - (double) y[i - 1]);
            const double allowed = unitStep * local;
            const double ratio = allowed > 0.0 ? step / allowed : (step > 0.0 ? 1.0e9 : 0.0);
            if (ratio > result.worstRatio)
            {
                result.worstRatio = ratio;
                result.worstAt = i;
            }
            if (step > tolerance * allowed + 1.0e-6)
                ++result.violations;
        }
    }
    return result;
}
} // namespace

TEST (Automation, EveryParameterAtRandomEvery32SamplesKeepsTheOutputClean)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::AudioBuffer<float> audio (2, (int) (rate * 1.5));
    host::fillNoiseBursts (audio, 0, audio.getNumSamples(), rate, 7);
    juce::AudioBuffer<float> sine (2, audio.getNumSamples());
    host::fillSine (sine, 220.0, rate, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        audio.addFrom (ch, 0, sine, ch, 0, audio.getNumSamples());

    juce::Random random (11);
    host::process (*plugin, audio, subBlock, [&] (int) { randomiseEvery (*plugin, random, true); });

    const auto faults = host::inspect (audio);
    EXPECT_TRUE (faults.clean()) << faults;
    EXPECT_LE (faults.peak, 10.0f);

    // Back at the defaults the plug-in behaves as a fresh one: a loud sine passes with the
    // expansion gain of the default settings (at most the 6 dB range).
    for (auto* p : plugin->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
    juce::AudioBuffer<float> after (2, (int) rate);
    host::fillSine (after, 220.0, rate, 0.3f);
    host::process (*plugin, after, subBlock);
    const float settled = after.getMagnitude (after.getNumSamples() / 2, after.getNumSamples() / 2);
    EXPECT_GT (settled, 0.3f * 0.9f);
    EXPECT_LT (settled, 0.3f * 2.1f);
    plugin->releaseResources();
}

TEST (Automation, ContinuousParametersMoveTheSoundWithoutClicks)
{
    constexpr double frequency = 110.0;
    constexpr float amplitude = 0.25f;
    const int length = (int) rate;
    const int period = (int) std::ceil (rate / frequency);
    const int settle = (int) (rate * 0.05);

    // The same signal without automation sets the measure of a click-free step.
    double unitStep = 0.0;
    {
        auto plugin = preparedPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::AudioBuffer<float> reference (2, length);
        host::fillSine (reference, frequency, rate, amplitude);
        host::process (*plugin, reference, subBlock);

        double largestStep = 0.0;
        const float* y = reference.getReadPointer (0);
        for (int i = settle; i < length; ++i)
            largestStep = std::max (largestStep, std::abs ((double) y[i] - (double) y[i - 1]));
        const double level = reference.getMagnitude (0, settle, length - settle);
        ASSERT_GT (level, 0.0);
        unitStep = largestStep / level;
        plugin->releaseResources();
    }

    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::AudioBuffer<float> audio (2, length);
    host::fillSine (audio, frequency, rate, amplitude);
    juce::Random random (5);
    host::process (*plugin, audio, subBlock, [&] (int) { randomiseEvery (*plugin, random, false); });

    const auto faults = host::inspect (audio);
    ASSERT_TRUE (faults.clean()) << faults;

    // A gain step of a quarter of a decibel at the peak of the sine already exceeds this.
    const auto steps = analyseSteps (audio, settle, period, unitStep, 1.5);
    EXPECT_EQ (steps.violations, 0) << "worst step " << steps.worstRatio << " times the click-free step, at sample "
                                     << steps.worstAt;
    plugin->releaseResources();
}
