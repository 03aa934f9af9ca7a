#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <vector>

namespace
{
struct Config
{
    double rate = 48000.0;
    int block = 512;
    int mode = 2;
    int oversampling = 0;
    bool lookahead = false;
    bool worstCase = false;
};

void setParameter (SorvanelExpanderAudioProcessor& p, const char* id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

std::unique_ptr<SorvanelExpanderAudioProcessor> makeProcessor (const Config& c)
{
    auto p = std::make_unique<SorvanelExpanderAudioProcessor>();
    p->setRateAndBufferSizeDetails (c.rate, c.block);
    p->prepareToPlay (c.rate, c.block);
    setParameter (*p, "physicsMode", (float) c.mode);
    setParameter (*p, "oversampling", (float) c.oversampling);
    setParameter (*p, "lookahead", c.lookahead ? 1.0f : 0.0f);
    if (c.worstCase)
    {
        setParameter (*p, "physicsMode", 3.0f);
        setParameter (*p, "safety", 100.0f);
        setParameter (*p, "stability", 50.0f);
        setParameter (*p, "damping", 500.0f);
        setParameter (*p, "lookahead", 1.0f);
        setParameter (*p, "oversampling", 1.0f);
    }
    return p;
}

// Drum-like stereo material: bursts over noise, at a level the expander works on.
void fillSignal (juce::AudioBuffer<float>& buffer, int offset)
{
    juce::Random random (offset);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int n = (offset + i) % 12000;
            buffer.setSample (ch, i, 0.7f * std::exp (-(float) n / 800.0f) * std::sin ((float) n * 0.05f)
                                         + 0.05f * (random.nextFloat() - 0.5f));
        }
}

template <typename Adjust>
void runProcessor (benchmark::State& state, const Config& c, Adjust adjust)
{
    auto p = makeProcessor (c);
    adjust (*p);
    // A second of varied input, reused in turn; the copy into the working buffer is not timed.
    const int signalBlocks = std::max (1, (int) c.rate / c.block);
    juce::AudioBuffer<float> signal (2, c.block * signalBlocks);
    fillSignal (signal, 0);
    juce::AudioBuffer<float> buffer (2, c.block);
    juce::MidiBuffer midi;

    int blockIndex = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal, ch, blockIndex * c.block, c.block);
        blockIndex = (blockIndex + 1) % signalBlocks;
        state.ResumeTiming();

        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Items are samples per channel; bench/report.py turns the rate into ns per sample per
    // channel and a realtime factor.
    state.SetItemsProcessed ((int64_t) state.iterations() * c.block * 2);
    state.counters["rate"] = c.rate;
    state.counters["channels"] = 2;
}

void runProcessor (benchmark::State& state, const Config& c)
{
    runProcessor (state, c, [] (SorvanelExpanderAudioProcessor&) {});
}

void BM_Processor (benchmark::State& state)
{
    Config c;
    c.rate = (double) state.range (0);
    c.block = (int) state.range (1);
    c.mode = (int) state.range (2);
    c.oversampling = (int) state.range (3);
    c.lookahead = state.range (4) != 0;
    runProcessor (state, c);
}

void BM_ProcessorWorstCase (benchmark::State& state)
{
    Config c;
    c.block = (int) state.range (0);
    c.worstCase = true;
    runProcessor (state, c);
}

// One setting away from the defaults at a time (48 kHz, block 512): the cases a comparison with
// another expander at its defaults has to cover.
struct SettingCase
{
    const char* name;
    const char* id;
    float value;
};
const SettingCase settingCases[] {
    { "defaults", nullptr, 0.0f },     { "standard", "physicsMode", 0.0f }, { "light", "physicsMode", 1.0f },
    { "heavy", "physicsMode", 3.0f },  { "hard knee", "knee", 0.0f },       { "knee 10", "knee", 10.0f },
    { "safety 30", "safety", 30.0f },  { "safety 100", "safety", 100.0f },  { "stability 20", "stability", 20.0f },
    { "stability 80", "stability", 80.0f }, { "damping 5", "damping", 5.0f }, { "damping 50", "damping", 50.0f },
    { "damping 500", "damping", 500.0f }, { "hold 10", "hold", 10.0f },     { "hold 100", "hold", 100.0f },
    { "force 0.5", "forceMultiplier", 0.5f }, { "force 5", "forceMultiplier", 5.0f }, { "force 20", "forceMultiplier", 20.0f },
};

void BM_Setting (benchmark::State& state)
{
    const auto& setting = settingCases[state.range (0)];
    state.SetLabel (setting.name);
    Config c;
    runProcessor (state, c, [&] (SorvanelExpanderAudioProcessor& p)
                  {
                      if (setting.id != nullptr)
                          setParameter (p, setting.id, setting.value);
                  });
}

void BM_Instantiate (benchmark::State& state)
{
    for (auto _ : state)
    {
        SorvanelExpanderAudioProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        benchmark::DoNotOptimize (&p);
    }
}
// A session's worth of instances at a small block: every instance processes one block per
// iteration. The "core" counter is the share of one core that 64 instances need in real time.
void BM_SixtyFourInstances (benchmark::State& state)
{
    constexpr int instances = 64;
    Config c;
    c.block = 64;
    std::vector<std::unique_ptr<SorvanelExpanderAudioProcessor>> processors;
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int i = 0; i < instances; ++i)
    {
        processors.push_back (makeProcessor (c));
        buffers.emplace_back (2, c.block);
    }
    juce::AudioBuffer<float> signal (2, c.block * 750);
    fillSignal (signal, 0);
    juce::MidiBuffer midi;

    int blockIndex = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < instances; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffers[(size_t) i].copyFrom (ch, 0, signal, ch, ((blockIndex + i * 7) % 750) * c.block, c.block);
        blockIndex = (blockIndex + 1) % 750;
        state.ResumeTiming();

        for (int i = 0; i < instances; ++i)
            processors[(size_t) i]->processBlock (buffers[(size_t) i], midi);
        benchmark::DoNotOptimize (buffers.back().getReadPointer (0));
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * c.block * 2 * instances);
    state.counters["rate"] = c.rate * instances;
    state.counters["channels"] = 2;
    // Seconds of audio per iteration over seconds of CPU per iteration.
    state.counters["core"] = benchmark::Counter ((double) c.block / c.rate,
                                                 benchmark::Counter::kIsIterationInvariantRate
                                                     | benchmark::Counter::kInvert);
}

// What a host pays when the user opens the window: the editor built, laid out and painted once.
void BM_EditorOpen (benchmark::State& state)
{
    SorvanelExpanderAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    juce::Image canvas (juce::Image::ARGB, 900, 720, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
            timer->timerCallback(); // the first tick lays the window out
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelData());
    }
}
} // namespace

BENCHMARK (BM_SixtyFourInstances)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond);

// Rates and blocks, default settings.
BENCHMARK (BM_Processor)->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 2 }, { 0 }, { 0 } })->Unit (benchmark::kMicrosecond);
// Every physics mode, oversampling and lookahead at 48 kHz, block 512.
BENCHMARK (BM_Processor)->ArgsProduct ({ { 48000 }, { 512 }, { 0, 1, 2, 3 }, { 0 }, { 0 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Processor)->ArgsProduct ({ { 48000 }, { 512 }, { 2 }, { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Processor)->ArgsProduct ({ { 48000 }, { 512 }, { 2 }, { 0 }, { 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessorWorstCase)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Setting)->DenseRange (0, (int) std::size (settingCases) - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Instantiate)->Unit (benchmark::kMillisecond);
