#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>
#include <vector>

// What a render writes: the file format and sample type, and the writing itself with dither,
// peak and true-peak measurement and a count of clipped samples.

struct OutputFormat
{
    enum class Container
    {
        wav,
        flac,
        aiff
    };

    Container container = Container::wav;
    int bits = 24;         // 16, 24 or 32 (32 only as float)
    bool isFloat = false;
    bool dither = true;    // TPDF dither when reducing to 16 or 24 bits

    juce::String describe() const;
    juce::String extension() const;
};

/** The format for an output: --format wins over the file's extension; WAV when neither says.
    `bitsText` is "16", "24", "32f" or empty (24, or 32f with `floatFlag`). Throws RenderError. */
OutputFormat chooseOutputFormat (const juce::String& formatText, const juce::File& output, const juce::String& bitsText,
                                 bool floatFlag, bool dither);

/** Sample peak and a 4x-oversampled estimate of the true peak (the level between samples a
    converter reconstructs), per channel, across consecutive blocks. */
class PeakMeter
{
public:
    explicit PeakMeter (int channels);
    void process (const juce::AudioBuffer<float>& buffer, int start, int count);
    float samplePeak() const { return peak; }
    float truePeak() const { return std::max (peak, interPeak); }

private:
    static constexpr int taps = 8; // per phase of the interpolator
    std::vector<std::array<float, taps>> history;
    std::array<std::array<float, taps>, 3> phases {}; // fractional positions 1/4, 2/4, 3/4
    float peak = 0.0f, interPeak = 0.0f;
};

/** Writes blocks into an audio file of the chosen format, quantising with dither itself so that
    clipping is counted exactly. */
class AudioOutput
{
public:
    /** Takes ownership of `stream`. Throws RenderError when the format cannot hold these settings. */
    AudioOutput (std::unique_ptr<juce::OutputStream> stream, const OutputFormat& format, double sampleRate, int channels);
    ~AudioOutput();

    /** False when the stream failed (disk full). */
    bool write (const juce::AudioBuffer<float>& buffer, int start, int count);

    /** Flushes and closes the file (the header is finished here). */
    void finish();

    juce::int64 clippedSamples() const { return clipped; }
    const PeakMeter& meter() const { return peaks; }

private:
    OutputFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    PeakMeter peaks;
    juce::Random random { 0x5eed };
    juce::HeapBlock<int> quantised;
    std::vector<int*> channelPointers;
    int capacity = 0;
    juce::int64 clipped = 0;
};
