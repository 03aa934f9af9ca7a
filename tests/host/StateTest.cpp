/*
 * Checks that a loaded plug-in's state survives the host's save and restore. `save` and `restore`
 * wrap `getStateInformation` and `setStateInformation`, and `pluginDocument` unwraps the blob to
 * the plug-in's own XML so its PARAM values can be compared with the live parameters. The tests
 * randomise parameters, process audio, save, scramble, restore, and then expect re-saving to give
 * the same bytes. One test does this from a background thread while another thread processes audio
 * and the test thread pumps messages. Another carries the bypass state into a second instance.
 */
#include "HostSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

// The plug-in state as a host stores it in its project: through the VST3 interfaces, with
// audio running, from whatever thread the host uses.
namespace
{
// Returns the whole host blob, with the plug-in's document nested inside it.
juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

// The plug-in's own document inside the host's blob (the VST3 component's state).
std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostBlob)
{
    // The blob has two layers: JUCE-wrapped binary XML, whose IComponent child holds base64 text
    // of the plug-in's own binary XML. A missing layer gives null, so callers can assert on it.
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
    if (outer == nullptr)
        return {};
    auto* component = outer->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock inner;
    if (! inner.fromBase64Encoding (component->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
}

// The "value" of every PARAM child, in the parameters' own units.
std::map<std::string, float> savedValues (const juce::XmlElement& document)
{
    std::map<std::string, float> values;
    // If an id appears twice, the later PARAM overwrites the earlier one in the map.
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id").toStdString()] = (float) param->getDoubleAttribute ("value");
    return values;
}

// Restoring a state switches the automatic threshold analysis off, whatever the state held.
bool switchedOffByRestore (const std::string& id) { return id == "autoThreshold" || id == "intAuto"; }

void randomise (juce::AudioPluginInstance& plugin, juce::Random& random, bool includeAnalysis)
{
    for (int i = 0; i < host::numParameters; ++i)
    {
        // With includeAnalysis false these parameters stay at 0. That is also where a restore puts
        // them, so a state saved this way re-saves to the same bytes.
        const bool analysis = switchedOffByRestore (host::parameterSpecs[i].id);
        // setValueNotifyingHost takes normalised values, and nextFloat stays within [0, 1).
        plugin.getParameters()[i]->setValueNotifyingHost (analysis && ! includeAnalysis ? 0.0f : random.nextFloat());
    }
}

void processBlocks (juce::AudioPluginInstance& plugin, int blocks, double rate = 48000.0, int blockSize = 256)
{
    // Makes one buffer of blocks × blockSize samples, for example 4 × 256 = 1024 per channel,
    // which host::process cuts into blockSize chunks.
    juce::AudioBuffer<float> audio (2, blocks * blockSize);
    host::fillNoiseBursts (audio, 0, audio.getNumSamples(), rate, blocks);
    host::process (plugin, audio, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> preparedPlugin (double rate = 48000.0, int blockSize = 256)
{
    // Can return null when loading fails; prepareToPlay runs only on a loaded instance.
    auto plugin = LoadedPlugin::load (rate, blockSize);
    if (plugin != nullptr)
        plugin->prepareToPlay (rate, blockSize);
    return plugin;
}
} // namespace

TEST (State, RandomisedParametersComeBackAndSaveAgainByteForByte)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);

    // Fixed seeds make each randomised state repeatable.
    for (juce::int64 seed : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE (::testing::Message() << "seed " << seed);
        juce::Random random (seed);

        randomise (*plugin, random, false);
        processBlocks (*plugin, 4);
        host::pumpMessages (20);

        const auto saved = save (*plugin);
        const auto document = pluginDocument (saved);
        ASSERT_NE (document, nullptr) << "the host's blob carries the plug-in's XML state";
        const auto expected = savedValues (*document);
        // Ids collapse into the map, so a missing or duplicated PARAM makes the count fall short
        // of numParameters.
        ASSERT_EQ ((int) expected.size(), host::numParameters);

        // The saved document holds what the plug-in reports to the host.
        for (const auto& spec : host::parameterSpecs)
            EXPECT_NEAR (expected.at (spec.id), host::get (*plugin, spec.id), spec.interval) << spec.id << " saved";

        // This time the analysis parameters get random values, so the restore has to switch them
        // off again.
        randomise (*plugin, random, true);
        processBlocks (*plugin, 4);
        restore (*plugin, saved);
        processBlocks (*plugin, 4);
        host::pumpMessages (20);

        for (const auto& spec : host::parameterSpecs)
        {
            const float want = switchedOffByRestore (spec.id) ? 0.0f : expected.at (spec.id);
            EXPECT_NEAR (host::get (*plugin, spec.id), want, spec.interval) << spec.id << " restored";
        }

        const auto savedAgain = save (*plugin);
        // Compares the raw bytes; on failure both documents are printed on one line each.
        EXPECT_TRUE (savedAgain == saved) << "a restored state saves to the same bytes\nfirst:  "
                                          << pluginDocument (saved)->toString (juce::XmlElement::TextFormat().singleLine())
                                          << "\nsecond: "
                                          << pluginDocument (savedAgain)->toString (juce::XmlElement::TextFormat().singleLine());
    }
    plugin->releaseResources();
}

TEST (State, SavedAndRestoredFromABackgroundThreadWhileAudioRuns)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);

    // Two states, and the bytes each of them saves to once restored.
    juce::Random random (21);
    // resaved holds what each state saves to after a restore, which is what the saver thread
    // compares against.
    juce::MemoryBlock states[2], resaved[2];
    for (int i = 0; i < 2; ++i)
    {
        randomise (*plugin, random, false);
        processBlocks (*plugin, 2);
        states[i] = save (*plugin);
    }
    for (int i = 0; i < 2; ++i)
    {
        restore (*plugin, states[i]);
        processBlocks (*plugin, 2);
        resaved[i] = save (*plugin);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> faultyBlocks { 0 }, blocksProcessed { 0 };
    host::BackgroundThread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        while (! stop)
        {
            host::fillNoiseBursts (block, 0, 256, 48000.0, blocksProcessed);
            host::process (*plugin, block, 256);
            // Counts every block that inspect does not report as clean.
            if (! host::inspect (block).clean())
                ++faultyBlocks;
            ++blocksProcessed;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    constexpr int cycles = 40;
    std::atomic<int> mismatches { 0 }, cyclesDone { 0 };
    host::BackgroundThread saver ([&]
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            // Alternates between states 0 and 1, so each restore actually changes the state.
            const int which = cycle % 2;
            restore (*plugin, states[which]);
            if (! (save (*plugin) == resaved[which]))
                ++mismatches;
            ++cyclesDone;
        }
    });

    // The host's state calls need its message thread, which keeps running meanwhile.
    while (cyclesDone < cycles)
        host::pumpMessages (5);
    // The saver is joined before stop is set, so audio keeps running through every cycle.
    saver.join();
    stop = true;
    audio.join();

    EXPECT_EQ (mismatches, 0) << "every save right after a restore gives that state's bytes";
    EXPECT_EQ (faultyBlocks, 0);
    EXPECT_GT (blocksProcessed, 0);

    // The last restore wins.
    processBlocks (*plugin, 2);
    // The last cycle is 39, and 39 % 2 = 1, so states[1] was restored last.
    EXPECT_TRUE (save (*plugin) == resaved[(cycles - 1) % 2]);
    plugin->releaseResources();
}

TEST (State, BypassTravelsWithTheState)
{
    auto source = preparedPlugin();
    ASSERT_NE (source, nullptr);

    for (bool bypassed : { true, false })
    {
        SCOPED_TRACE (::testing::Message() << "bypass " << bypassed);
        host::set (*source, "bypass", bypassed ? 1.0f : 0.0f);
        host::set (*source, "range", 20.0f);
        processBlocks (*source, 2);
        const auto saved = save (*source);

        // Into a fresh instance, and into one whose bypass stood the other way.
        auto target = preparedPlugin();
        ASSERT_NE (target, nullptr);
        // The target starts with the opposite bypass, so only the restore can make it match.
        host::set (*target, "bypass", bypassed ? 0.0f : 1.0f);
        processBlocks (*target, 2);
        restore (*target, saved);
        host::pumpMessages (20);

        auto* bypass = target->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        // The normalised bypass value counts as on from 0.5 upward.
        EXPECT_EQ (bypass->getValue() >= 0.5f, bypassed);

        // Bypassed (lookahead off) the audio passes bit for bit once the 15 ms crossfade into
        // the bypass is over; active, the expander changes it.
        juce::AudioBuffer<float> audio (2, 4096), input;
        host::fillNoiseBursts (audio, 0, 4096, 48000.0, 3);
        input.makeCopyOf (audio);
        host::process (*target, audio, 256);

        // At 48 kHz, 15 ms is 720 samples, so comparing from sample 1024 skips the whole
        // crossfade.
        const int settled = 1024;
        bool identical = true;
        // memcmp checks samples 1024 to 4095 of both channels bit for bit, with no tolerance.
        for (int ch = 0; ch < 2; ++ch)
            identical = identical && std::memcmp (audio.getReadPointer (ch) + settled, input.getReadPointer (ch) + settled,
                                                  (4096 - settled) * sizeof (float)) == 0;
        // Bypassed, the output must be identical to the input; active, some sample must differ.
        EXPECT_EQ (identical, bypassed);
        target->releaseResources();
    }
    source->releaseResources();
}
