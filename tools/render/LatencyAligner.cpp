/*
 * Realigns output produced at a changing latency with the input it belongs to, through a ring of
 * slots indexed by input position. push files each output sample under input position produced + i
 * - latency unless that slot is taken or already emitted; pop hands slots out in input order, with
 * silence for empty ones.
 */
#include "LatencyAligner.h"

LatencyAligner::LatencyAligner (int channels, int largestLatency, int maxBlock)
    : ring (channels, largestLatency + maxBlock + 1), filled ((size_t) (largestLatency + maxBlock + 1), 0),
      maxLatency (largestLatency)
{
    ring.clear();
}

void LatencyAligner::push (const juce::AudioBuffer<float>& buffer, int start, int count, int latency)
{
    const int size = ring.getNumSamples();
    latency = juce::jlimit (0, maxLatency, latency);
    for (int i = 0; i < count; ++i)
    {
        const auto input = produced + i - latency;
        const auto slot = (size_t) (input % size);
        // Negative input (the first latency samples) and input already emitted are dropped before
        // the slot is used.
        if (input < emitted || filled[slot] != 0)
            continue;
        for (int ch = 0; ch < ring.getNumChannels(); ++ch)
            ring.setSample (ch, (int) slot, buffer.getSample (ch, start + i));
        filled[slot] = 1;
    }
    produced += count;
}

void LatencyAligner::pop (juce::AudioBuffer<float>& into, int count)
{
    const int size = ring.getNumSamples();
    for (int i = 0; i < count; ++i, ++emitted)
    {
        const auto slot = (size_t) (emitted % size);
        for (int ch = 0; ch < ring.getNumChannels(); ++ch)
            into.setSample (ch, i, filled[slot] != 0 ? ring.getSample (ch, (int) slot) : 0.0f);
        filled[slot] = 0;
    }
}
