#pragma once

#include "LoadedPlugin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What a strict host needs to drive the loaded plug-in: the parameters by id with their ranges,
// block-wise processing, signals and the checks a validator makes on the output.
namespace host
{
enum class Kind
{
    floating,
    toggle,
    choice
};

struct ParameterSpec
{
    const char* id;
    Kind kind;
    float min, max, interval, skew;
    int numChoices;
};

// The plug-in's parameters in host index order, with the ranges a saved value must come back in.
inline const ParameterSpec parameterSpecs[] {
    { "threshold", Kind::floating, -60.0f, 0.0f, 0.1f, 1.0f, 0 },
    { "ratio", Kind::floating, 1.0f, 20.0f, 0.1f, 1.0f, 0 },
    { "attack", Kind::floating, 0.1f, 100.0f, 0.01f, 0.5f, 0 },
    { "release", Kind::floating, 10.0f, 5000.0f, 0.01f, 0.5f, 0 },
    { "hold", Kind::floating, 0.0f, 300.0f, 0.01f, 0.5f, 0 },
    { "holdBypass", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "knee", Kind::floating, 0.0f, 10.0f, 0.1f, 1.0f, 0 },
    { "range", Kind::floating, 0.0f, 20.0f, 0.1f, 1.0f, 0 },
    { "physicsMode", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 4 },
    { "forceMultiplier", Kind::floating, 0.1f, 20.0f, 0.01f, 0.35f, 0 },
    { "damping", Kind::floating, 1.0f, 1000.0f, 1.0f, 1.0f, 0 },
    { "bpmSync", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "bpmSyncMode", Kind::choice, 0.0f, 1.0f, 1.0f, 1.0f, 2 },
    { "noteGrid", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "bypass", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "tilt", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0 },
    { "makeupGain", Kind::floating, -20.0f, 20.0f, 0.1f, 1.0f, 0 },
    { "inputGain", Kind::floating, -20.0f, 20.0f, 0.1f, 1.0f, 0 },
    { "outputGain", Kind::floating, -20.0f, 20.0f, 0.1f, 1.0f, 0 },
    { "autoGain", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "mix", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 0 },
    { "safety", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0 },
    { "stability", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0 },
    { "scHPF", Kind::floating, 0.0f, 300.0f, 1.0f, 1.0f, 0 },
    { "oversampling", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 3 },
    { "rangeOutputLink", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "greenCurveYOffset", Kind::floating, -800.0f, 800.0f, 1.0f, 1.0f, 0 },
    { "clampWaveforms", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "autoThreshold", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "intAuto", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
    { "lookahead", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0 },
};

inline constexpr int numParameters = (int) std::size (parameterSpecs);

inline int indexOf (const std::string& id)
{
    for (int i = 0; i < numParameters; ++i)
        if (id == parameterSpecs[i].id)
            return i;
    ADD_FAILURE() << "no parameter " << id;
    return 0;
}

inline juce::NormalisableRange<float> rangeOf (const ParameterSpec& spec)
{
    return { spec.min, spec.max, spec.interval, spec.skew };
}

inline float toNormalised (const ParameterSpec& spec, float value)
{
    return rangeOf (spec).convertTo0to1 (juce::jlimit (spec.min, spec.max, value));
}

inline float fromNormalised (const ParameterSpec& spec, float normalised)
{
    return rangeOf (spec).convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}

inline juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const std::string& id)
{
    return *plugin.getParameters()[indexOf (id)];
}

// Sets a parameter in its own units, as a host's automation lane or generic editor does.
inline void set (juce::AudioPluginInstance& plugin, const std::string& id, float value)
{
    parameter (plugin, id).setValueNotifyingHost (toNormalised (parameterSpecs[indexOf (id)], value));
}

// The parameter's value in its own units, as the plug-in reports it to the host.
inline float get (juce::AudioPluginInstance& plugin, const std::string& id)
{
    return fromNormalised (parameterSpecs[indexOf (id)], parameter (plugin, id).getValue());
}

inline float randomNormalised (juce::Random& random) { return random.nextFloat(); }

// Lets the message thread deliver what is queued (latency reports, parameter echoes, repaints).
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

//==================================================================================================
// Processes `audio` in place through the plug-in in blocks of the given sizes (cycled), with an
// optional hook before each block (automation).
inline void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, const std::vector<int>& blockSizes,
                     const std::function<void (int start)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < audio.getNumSamples();)
    {
        const int n = std::min (blockSizes[next++ % blockSizes.size()], audio.getNumSamples() - start);
        if (beforeBlock)
            beforeBlock (start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        plugin.processBlock (view, midi);
        start += n;
    }
}

inline void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                     const std::function<void (int start)>& beforeBlock = {})
{
    process (plugin, audio, std::vector<int> { blockSize }, beforeBlock);
}

//==================================================================================================
// What a validator rejects in an output: NaN, infinity, subnormal numbers.
struct OutputFaults
{
    int nonFinite = 0;
    int subnormal = 0;
    int firstNonFinite = -1;
    int firstSubnormal = -1;
    float peak = 0.0f;

    bool clean() const { return nonFinite == 0 && subnormal == 0; }
};

inline OutputFaults inspect (const juce::AudioBuffer<float>& audio, int start = 0, int end = -1)
{
    OutputFaults faults;
    if (end < 0)
        end = audio.getNumSamples();

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
        {
            const float x = audio.getSample (ch, i);
            if (! std::isfinite (x))
            {
                if (faults.nonFinite++ == 0)
                    faults.firstNonFinite = i;
            }
            else if (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL)
            {
                if (faults.subnormal++ == 0)
                    faults.firstSubnormal = i;
            }
            else
            {
                faults.peak = std::max (faults.peak, std::abs (x));
            }
        }
    return faults;
}

inline std::ostream& operator<< (std::ostream& os, const OutputFaults& f)
{
    return os << f.nonFinite << " non-finite (first at " << f.firstNonFinite << "), " << f.subnormal
              << " subnormal (first at " << f.firstSubnormal << "), peak " << f.peak;
}

// The first index at or after `start` from which every channel stays exactly zero to the end
// (the buffer's length when its last sample is not zero).
inline int silentFrom (const juce::AudioBuffer<float>& audio, int start)
{
    int lastNonZero = start - 1;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = audio.getNumSamples(); --i >= start;)
            if (audio.getSample (ch, i) != 0.0f)
            {
                lastNonZero = std::max (lastNonZero, i);
                break;
            }
    return lastNonZero + 1;
}

//==================================================================================================
// Test signals. Noise bursts reach full scale, so the expander works across its whole range.
inline void fillNoiseBursts (juce::AudioBuffer<float>& audio, int start, int end, double sampleRate, juce::int64 seed)
{
    juce::Random random (seed);
    const int burst = std::max (1, (int) (sampleRate * 0.012));
    for (int i = start; i < end; ++i)
    {
        const int phase = (i - start) % burst;
        const float envelope = std::exp (-4.0f * (float) phase / (float) burst);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.setSample (ch, i, envelope * (2.0f * random.nextFloat() - 1.0f) + 0.05f * (2.0f * random.nextFloat() - 1.0f));
    }
}

inline void fillSine (juce::AudioBuffer<float>& audio, double frequency, double sampleRate, float amplitude)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
}

//==================================================================================================
// Runs a function on a thread of its own, joined by the destructor.
class BackgroundThread
{
public:
    explicit BackgroundThread (std::function<void()> work) : thread ([w = std::move (work)] { w(); }) {}
    ~BackgroundThread() { join(); }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    std::thread thread;
};
} // namespace host
