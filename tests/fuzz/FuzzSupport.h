#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Shared by the fuzz targets: one processor prepared as a host would, a fixed block of audio
// to run after each input, and the checks that turn a wrong result into a crash the fuzzer
// reports.
namespace fuzz
{
#define FUZZ_CHECK(condition)                                                          \
    do                                                                                 \
    {                                                                                  \
        if (! (condition))                                                             \
        {                                                                              \
            std::fprintf (stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                              \
        }                                                                              \
    } while (false)

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

inline std::unique_ptr<SorvanelExpanderAudioProcessor> makePreparedProcessor()
{
    auto proc = std::make_unique<SorvanelExpanderAudioProcessor>();
    proc->setRateAndBufferSizeDetails (sampleRate, blockSize);
    proc->prepareToPlay (sampleRate, blockSize);
    return proc;
}

// Runs a few blocks of a loud sine through the processor; whatever the parameters, the output
// stays finite and within the output guard's bounds.
inline void processAndCheck (SorvanelExpanderAudioProcessor& proc)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < 3; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 0.8f * std::sin (0.05f * (float) (b * blockSize + i)));
        proc.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = block.getSample (ch, i);
                FUZZ_CHECK (std::isfinite (y) && std::abs (y) <= 10.0f);
            }
    }
}

// Writes an input to a new file as plain bytes. juce::File::replaceWithData syncs the file to
// disk, and truncating a file that holds data makes ext4 flush it on close: either way the disk,
// not the code, would set the pace of a fuzz run.
inline bool writeFile (const juce::File& file, const void* data, std::size_t size)
{
    std::remove (file.getFullPathName().toRawUTF8());
    std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite (data, 1, size, out) == size;
    return std::fclose (out) == 0 && written;
}

// Every parameter's normalised value, to show that a refused input changed nothing.
inline std::vector<float> parameterValues (SorvanelExpanderAudioProcessor& proc)
{
    std::vector<float> values;
    for (auto* p : proc.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Every parameter reads a value inside its range (a blob or file must not smuggle in NaN or
// values no host could set).
inline void checkParameterValues (SorvanelExpanderAudioProcessor& proc)
{
    for (auto* p : proc.getParameters())
    {
        const float v = p->getValue();
        FUZZ_CHECK (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const float raw = proc.getParameterTree().getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            FUZZ_CHECK (std::isfinite (raw) && raw >= range.start && raw <= range.end);
        }
    }
}
} // namespace fuzz
