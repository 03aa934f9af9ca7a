#include "HostSupport.h"

#include <gtest/gtest.h>

// The plug-in under the processing matrix a strict validator runs: every sample rate, block size
// and processing mode, with noise and with silence, preparing and releasing in between.
namespace
{
const double sampleRates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };

int lookaheadSamplesAt (double rate) { return (int) (20.0 * rate * 0.001); }

struct BlockPattern
{
    std::string name;
    std::vector<int> sizes;
    int maxBlock;
};

std::vector<BlockPattern> blockPatterns()
{
    std::vector<BlockPattern> patterns;
    for (int size : { 1, 32, 64, 511, 512, 4096, 8192 })
        patterns.push_back ({ std::to_string (size), { size }, size });

    // Varying sizes as hosts with automation splitting or odd buffering send them, empty
    // blocks included; mostly short, sometimes up to the prepared maximum.
    juce::Random random (20240611);
    std::vector<int> sizes;
    for (int i = 0; i < 400; ++i)
        sizes.push_back (random.nextInt (4) == 0 ? random.nextInt (4097) : random.nextInt (65));
    patterns.push_back ({ "random", sizes, 4096 });
    return patterns;
}

// Settings that keep every stage of the engine busy: deep expansion, the heavy physics mode with
// a strong force, safety, stability, hold, the detector filter and a dry share in the mix.
void setWorkingPoint (juce::AudioPluginInstance& plugin)
{
    host::set (plugin, "threshold", -40.0f);
    host::set (plugin, "ratio", 6.0f);
    host::set (plugin, "range", 20.0f);
    host::set (plugin, "knee", 6.0f);
    host::set (plugin, "physicsMode", 3.0f);
    host::set (plugin, "forceMultiplier", 5.0f);
    host::set (plugin, "safety", 50.0f);
    host::set (plugin, "stability", 30.0f);
    host::set (plugin, "hold", 20.0f);
    host::set (plugin, "scHPF", 80.0f);
    host::set (plugin, "mix", 70.0f);
}

// Silence, noise bursts, then silence again: the output must be clean throughout, silent while
// the input is silent from the start, and silent again once the latency (and the ringing of the
// linear-phase oversampling filters, about as long again as their delay) has passed.
void checkNoiseAndSilence (juce::AudioPluginInstance& plugin, double rate, const BlockPattern& pattern,
                           int latency, int oversamplingLatency, juce::int64 seed)
{
    const int total = std::max ((int) (rate * 0.12), 3 * pattern.maxBlock);
    const int noiseStart = total / 10, noiseEnd = total * 4 / 10;

    juce::AudioBuffer<float> audio (2, total);
    audio.clear();
    host::fillNoiseBursts (audio, noiseStart, noiseEnd, rate, seed);

    host::process (plugin, audio, pattern.sizes);

    const auto faults = host::inspect (audio);
    EXPECT_TRUE (faults.clean()) << faults;
    EXPECT_LE (faults.peak, 10.0f);
    EXPECT_GT (faults.peak, 0.01f) << "the noise must come through";

    EXPECT_EQ (audio.getMagnitude (0, noiseStart), 0.0f) << "silence in before any audio gives silence out";

    // The oversampling chain's latency is its delay rounded down, so it may ring one sample more.
    const int ringing = latency + (oversamplingLatency > 0 ? oversamplingLatency + 1 : 0);
    EXPECT_LE (host::silentFrom (audio, noiseEnd), noiseEnd + ringing)
        << "silence in gives silence out after the latency of " << latency << " samples";
}
} // namespace

class ProcessingMatrix : public ::testing::TestWithParam<double>
{
};

TEST_P (ProcessingMatrix, NoiseAndSilenceStayCleanAtEveryBlockSizeAndMode)
{
    const double rate = GetParam();
    auto plugin = LoadedPlugin::load (rate, 512);
    ASSERT_NE (plugin, nullptr);
    setWorkingPoint (*plugin);

    const auto patterns = blockPatterns();
    juce::int64 seed = 1;

    for (int oversampling : { 0, 1, 2 })
        for (bool lookahead : { false, true })
        {
            host::set (*plugin, "oversampling", (float) oversampling);
            host::set (*plugin, "lookahead", lookahead ? 1.0f : 0.0f);

            for (const auto& pattern : patterns)
            {
                SCOPED_TRACE (::testing::Message() << rate << " Hz, blocks " << pattern.name << ", oversampling "
                                                   << oversampling << ", lookahead " << lookahead);

                plugin->prepareToPlay (rate, pattern.maxBlock);

                // One block lets the plug-in state its latency; a host then releases and
                // prepares again, and learns the latency from the preparation.
                juce::AudioBuffer<float> first (2, pattern.maxBlock);
                first.clear();
                host::process (*plugin, first, pattern.maxBlock);
                EXPECT_EQ (first.getMagnitude (0, pattern.maxBlock), 0.0f);
                plugin->releaseResources();
                plugin->prepareToPlay (rate, pattern.maxBlock);

                const int latency = plugin->getLatencySamples();
                const int lookaheadLatency = lookahead ? lookaheadSamplesAt (rate) : 0;
                const int oversamplingLatency = latency - lookaheadLatency;
                if (oversampling == 0)
                    EXPECT_EQ (oversamplingLatency, 0);
                else
                    EXPECT_GT (oversamplingLatency, 0);
                EXPECT_GE (oversamplingLatency, 0);

                checkNoiseAndSilence (*plugin, rate, pattern, latency, std::max (0, oversamplingLatency), seed++);
                plugin->releaseResources();
            }
        }
}

TEST_P (ProcessingMatrix, SampleRateChangesWithoutRelease)
{
    // A host that changes the rate of a running plug-in prepares it again without releasing it.
    const double rate = GetParam();
    const double nextRate = rate == 384000.0 ? 22050.0 : rate * 2.0;
    auto plugin = LoadedPlugin::load (rate, 512);
    ASSERT_NE (plugin, nullptr);
    setWorkingPoint (*plugin);
    host::set (*plugin, "oversampling", 1.0f);
    host::set (*plugin, "lookahead", 1.0f);

    const BlockPattern pattern { "512", { 512 }, 512 };
    juce::int64 seed = 100;
    for (double r : { rate, nextRate, rate })
    {
        SCOPED_TRACE (::testing::Message() << "prepared at " << r << " Hz");
        plugin->prepareToPlay (r, 512);

        // The latency follows the new rate once a block has been processed.
        juce::AudioBuffer<float> first (2, 512);
        first.clear();
        host::process (*plugin, first, 512);
        plugin->releaseResources();
        plugin->prepareToPlay (r, 512);
        const int latency = plugin->getLatencySamples();
        EXPECT_GT (latency, lookaheadSamplesAt (r));

        checkNoiseAndSilence (*plugin, r, pattern, latency, latency - lookaheadSamplesAt (r), seed++);
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Host, ProcessingMatrix, ::testing::ValuesIn (sampleRates),
                          [] (const ::testing::TestParamInfo<double>& rateInfo)
                          { return std::to_string ((int) rateInfo.param) + "Hz"; });
