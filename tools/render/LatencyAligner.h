#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Lines the processor's output up with its input while its latency changes during a render
    (lookahead or oversampling automated): each output sample produced at latency L belongs to
    the input sample L earlier, and is handed out once no later output can belong to that input,
    which is after the largest latency the render uses. Where a latency change left an input
    sample two outputs, the first (heard before the change) is kept; where it left none (the
    processor dropped that stretch while it switched), silence stands in. With a constant latency
    this is the plain delay compensation: the first L samples dropped. */
class LatencyAligner
{
public:
    LatencyAligner (int channels, int largestLatency, int maxBlock);

    int largestLatency() const noexcept { return maxLatency; }

    /** Takes `count` output samples from `start` of `buffer`, produced at `latency`. */
    void push (const juce::AudioBuffer<float>& buffer, int start, int count, int latency);

    /** Output samples whose input position can receive nothing more. */
    juce::int64 ready() const noexcept { return std::max<juce::int64> (0, produced - maxLatency - emitted); }

    /** Moves `count` (at most ready()) aligned samples into `into`, from its start. */
    void pop (juce::AudioBuffer<float>& into, int count);

private:
    juce::AudioBuffer<float> ring;
    std::vector<char> filled;
    int maxLatency = 0;
    juce::int64 produced = 0, emitted = 0;
};
