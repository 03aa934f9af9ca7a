#include "HostSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

// The editor as a host shows it (a window on the desktop holding the plug-in's view), opened and
// closed in the situations validators create, and the plug-in's parameters hammered from the
// message thread while audio runs with the editor open. These suites need a display; ctest
// gives them a virtual one.
namespace
{
constexpr double rate = 48000.0;

// Opens the plug-in's editor in a window of its own, as a host does, and closes it again.
class OpenEditor
{
public:
    explicit OpenEditor (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        host::pumpMessages (30);
    }

    ~OpenEditor()
    {
        editor.reset();
        host::pumpMessages (10);
    }

    juce::AudioProcessorEditor* get() const { return editor.get(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::unique_ptr<juce::AudioPluginInstance> loadedPlugin (int blockSize = 256)
{
    return LoadedPlugin::load (rate, blockSize);
}

// Audio on a thread of its own at roughly real-time pace, counting blocks with bad output.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, int blockSize, int maxBlocks = -1)
        : plugin (p), size (blockSize), limit (maxBlocks), thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        thread.join();
    }

    bool finished() const { return done; }
    int blocks() const { return processed; }
    int faultyBlocks() const { return faulty; }

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, size);
        const auto blockDuration = std::chrono::microseconds ((int) (1.0e6 * size / rate));
        while (! stopping && (limit < 0 || processed < limit))
        {
            host::fillNoiseBursts (block, 0, size, rate, processed);
            host::process (plugin, block, size);
            if (! host::inspect (block).clean() || block.getMagnitude (0, size) > 10.0f)
                ++faulty;
            ++processed;
            std::this_thread::sleep_for (blockDuration);
        }
        done = true;
    }

    juce::AudioPluginInstance& plugin;
    const int size, limit;
    std::atomic<bool> stopping { false }, done { false };
    std::atomic<int> processed { 0 }, faulty { 0 };
    host::BackgroundThread thread;
};

void openAndCloseTwentyTimes (juce::AudioPluginInstance& plugin)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (::testing::Message() << "opening " << i + 1);
        OpenEditor editor (plugin);
        ASSERT_NE (editor.get(), nullptr);
        // The host's window takes the size the plug-in's view asks for.
        EXPECT_EQ (editor.get()->getWidth(), 900);
        EXPECT_EQ (editor.get()->getHeight(), 720);
    }
}

// After any amount of abuse the plug-in still does its job: a loud sine passes with at most the
// default 6 dB of expansion.
void expectWorkingAudio (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
    plugin.releaseResources();
    plugin.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> audio (2, (int) rate / 2);
    host::fillSine (audio, 220.0, rate, 0.3f);
    host::process (plugin, audio, 512);
    EXPECT_TRUE (host::inspect (audio).clean());
    const float level = audio.getMagnitude (audio.getNumSamples() / 2, audio.getNumSamples() / 2);
    EXPECT_GT (level, 0.3f * 0.9f);
    EXPECT_LT (level, 0.3f * 2.1f);
    plugin.releaseResources();
}
} // namespace

TEST (EditorLifecycle, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    if (! host::haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto plugin = loadedPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, 256);
    {
        AudioThread audio (*plugin, 256);
        openAndCloseTwentyTimes (*plugin);
        audio.stop();
        EXPECT_GT (audio.blocks(), 0);
        EXPECT_EQ (audio.faultyBlocks(), 0);
    }
    expectWorkingAudio (*plugin);
}

TEST (EditorLifecycle, OpensAndClosesTwentyTimesWhileReleased)
{
    if (! host::haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto plugin = loadedPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, 256);
    juce::AudioBuffer<float> audio (2, 4096);
    host::fillNoiseBursts (audio, 0, 4096, rate, 1);
    host::process (*plugin, audio, 256);
    plugin->releaseResources();
    openAndCloseTwentyTimes (*plugin);
    expectWorkingAudio (*plugin);
}

TEST (EditorLifecycle, OpensAndClosesTwentyTimesAfterAPreparationWithoutRateOrBlockSize)
{
    if (! host::haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto plugin = loadedPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (0.0, 0);
    openAndCloseTwentyTimes (*plugin);
    expectWorkingAudio (*plugin);
}

TEST (ThreadSafety, ParameterWritesWithNotificationWhileProcessingWithTheEditorOpen)
{
    if (! host::haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto plugin = loadedPlugin (32);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, 32);

    OpenEditor editor (*plugin);
    ASSERT_NE (editor.get(), nullptr);

    constexpr int rounds = 500;
    std::vector<float> lastWritten ((size_t) host::numParameters);
    juce::Random random (99);
    {
        AudioThread audio (*plugin, 32, 500);
        while (audio.blocks() == 0)
            std::this_thread::yield();

        for (int round = 0; round < rounds; ++round)
        {
            const bool last = round == rounds - 1;
            for (int i = 0; i < host::numParameters; ++i)
            {
                // The final round leaves the features that write parameters themselves switched off.
                const std::string id = host::parameterSpecs[i].id;
                const bool writer = id == "bpmSync" || id == "tilt" || id == "autoGain" || id == "autoThreshold" || id == "intAuto";
                const float value = last && writer ? (id == "tilt" ? 0.5f : 0.0f) : random.nextFloat();
                plugin->getParameters()[i]->setValueNotifyingHost (value);
                lastWritten[(size_t) i] = value;
            }
            if (round % 10 == 0)
                host::pumpMessages (1);
        }
        ::testing::Test::RecordProperty ("blocksWhileWriting", audio.blocks());
        while (! audio.finished())
            host::pumpMessages (2);
        audio.stop();
        EXPECT_EQ (audio.blocks(), 500);
        EXPECT_EQ (audio.faultyBlocks(), 0);
    }

    // One more block hands the host's last values to the processor; then the last write of each
    // parameter is what the plug-in holds (times that tilt derives from its bases excepted).
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    host::process (*plugin, block, 32);
    host::pumpMessages (20);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (outer, nullptr);
    juce::MemoryBlock inner;
    ASSERT_TRUE (inner.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText()));
    const auto document = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    ASSERT_NE (document, nullptr);

    for (int i = 0; i < host::numParameters; ++i)
    {
        const auto& spec = host::parameterSpecs[i];
        const std::string id = spec.id;
        if (id == "attack" || id == "hold" || id == "release")
            continue;
        auto* param = document->getChildByAttribute ("id", spec.id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_NEAR (param->getDoubleAttribute ("value"), host::fromNormalised (spec, lastWritten[(size_t) i]), spec.interval)
            << id;
    }

    expectWorkingAudio (*plugin);
}
