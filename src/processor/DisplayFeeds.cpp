#include "DisplayFeeds.h"

#include <algorithm>
#include <cmath>

namespace
{
// One writer, one reader, no locks: the writer makes the counter odd, writes, makes it even
// again; a reader keeps a copy only if the counter was even before and unchanged after it.
void beginRingWrite (std::atomic<int>& sequence) noexcept
{
    sequence.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release); // the odd count is seen before the data
}

void endRingWrite (std::atomic<int>& sequence) noexcept
{
    sequence.fetch_add (1, std::memory_order_release);
}

// Copies count slots, starting offset slots from the write position (wrapping), into
// destination. True when no write overlapped the copy.
bool copyRing (const std::vector<RelaxedAtomic<float>>& ring, const std::atomic<int>& sequence,
               const std::atomic<int>& writeIndex, int offset, float* destination, int count) noexcept
{
    const int before = sequence.load (std::memory_order_acquire);
    if ((before & 1) != 0)
        return false;

    const int size = (int) ring.size();
    const int first = writeIndex.load (std::memory_order_relaxed) + offset;
    for (int k = 0; k < count; ++k)
    {
        int index = (first + k) % size;
        if (index < 0)
            index += size;
        destination[k] = ring[(size_t) index].load();
    }

    std::atomic_thread_fence (std::memory_order_acquire); // the data is read before the check
    return sequence.load (std::memory_order_relaxed) == before;
}
} // namespace

DisplayFeeds::DisplayFeeds()
{
    waveformHistory.assign ((size_t) ringSize, 0.0f);
    gainHistory.assign ((size_t) ringSize, 0.0f);
}

void DisplayFeeds::writePoints (const juce::AudioBuffer<float>& buffer, float gain) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0)
        return;

    // About 300 points per second, the stepping restarting with every block.
    const int rateStep = (int) (currentSampleRate / 300.0);
    const int step = rateStep >= 2 ? rateStep : 1;

    // The repair of a wrongly sized gain ring (message thread) and this writer never overlap:
    // both announce themselves first, and whoever then sees the other active stays away.
    gainRingWriterActive.store (true, std::memory_order_seq_cst);
    const bool gainRingUsable = ! gainRingRepairActive.load (std::memory_order_seq_cst)
                                && (int) gainHistory.size() == ringSize;

    const int waveformSize = (int) waveformHistory.size();
    const float channelScale = 1.0f / (float) numChannels;

    for (int s = 0; s < numSamples; s += step)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += buffer.getSample (ch, s);
        const float a = std::abs (sum * channelScale);

        waveformEnvelope = waveformEnvelope > a ? std::max (a, 0.95f * waveformEnvelope) : a;

        if (waveformSize > 0)
        {
            beginRingWrite (waveformSequence);
            const int w = waveformWriteIndex.load (std::memory_order_relaxed) % waveformSize;
            waveformHistory[(size_t) w] = waveformEnvelope;
            waveformWriteIndex.store ((w + 1) % waveformSize, std::memory_order_relaxed);
            endRingWrite (waveformSequence);
        }

        if (gainRingUsable)
        {
            beginRingWrite (gainSequence);
            const int g = gainWriteIndex.load (std::memory_order_relaxed) % ringSize;
            gainHistory[(size_t) g] = gain;
            gainWriteIndex.store ((g + 1) % ringSize, std::memory_order_relaxed);
            endRingWrite (gainSequence);
        }
    }

    gainRingWriterActive.store (false, std::memory_order_release);
}

void DisplayFeeds::copyWaveform (std::vector<float>& destination, bool lookaheadActive) const
{
    destination.resize ((size_t) snapshotSize);

    // The waveform is recorded before the lookahead delay and the gain after it: 6 points
    // (20 ms at 300 points per second) bring them back in line.
    const int offset = lookaheadActive ? -1030 : -1024;

    for (int attempt = 0; attempt < 4; ++attempt)
        if (copyRing (waveformHistory, waveformSequence, waveformWriteIndex, offset, destination.data(),
                      snapshotSize))
            return;

    std::fill (destination.begin(), destination.end(), 0.0f);
}

void DisplayFeeds::copyGain (std::vector<float>& destination)
{
    destination.resize ((size_t) snapshotSize);

    if ((int) gainHistory.size() != ringSize)
    {
        // Resizing may move the ring, so it happens only while the writer is provably away;
        // if it is busy right now, the next call repairs it.
        gainRingRepairActive.store (true, std::memory_order_seq_cst);
        if (! gainRingWriterActive.load (std::memory_order_seq_cst))
        {
            gainHistory.resize ((size_t) ringSize);
            if (gainWriteIndex.load (std::memory_order_relaxed) >= ringSize)
                gainWriteIndex.store (0, std::memory_order_relaxed);
        }
        gainRingRepairActive.store (false, std::memory_order_release);

        std::fill (destination.begin(), destination.end(), 0.0f);
        return;
    }

    // Copied aside first: when no attempt is clean the destination keeps its last good
    // snapshot instead of a torn one.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        if (copyRing (gainHistory, gainSequence, gainWriteIndex, -snapshotSize, gainSnapshot.data(),
                      snapshotSize))
        {
            std::copy (gainSnapshot.begin(), gainSnapshot.end(), destination.begin());
            return;
        }
    }
}

void DisplayFeeds::updateKneeGlow (float peakGain, float range) noexcept
{
    const float r = range > 0.1f ? juce::jlimit (0.0f, 1.0f, peakGain / range) : 0.0f;

    bool countDown = false;
    if (r >= 0.95f)
    {
        const int run = highRunBlocks++;
        if (run >= 24)
        {
            lowRunBlocks = 0;
            rangeLatched = true;
            latchHoldBlocks = 86;
        }
        else if (run >= 8)
        {
            rangeLatched = true;
            latchHoldBlocks = 86;
        }
        else
        {
            countDown = true;
        }
    }
    else
    {
        highRunBlocks = 0;
        ++lowRunBlocks;
        countDown = true;
    }

    if (countDown)
    {
        if (latchHoldBlocks > 0)
            --latchHoldBlocks;
        else if (lowRunBlocks >= 50)
            rangeLatched = false;
    }

    if (! rangeLatched && r >= 0.8f)
    {
        glowLevel = std::min (glowLevel + 0.05f, 1.0f);
        glowHoldBlocks = 86;
    }
    else if (glowHoldBlocks > 0)
    {
        --glowHoldBlocks;
    }
    else
    {
        glowLevel = std::max (glowLevel - 0.005f, 0.0f);
    }

    kneeGlow.store (glowLevel);
}

void DisplayFeeds::noteOutputPeak (float outputPeak) noexcept
{
    if (outputPeak > 1.0f && ! clipLatched.load (std::memory_order_relaxed))
    {
        clipTime = (juce::int64) juce::Time::getMillisecondCounter();
        clipLatched = true;
    }
}

void DisplayFeeds::acknowledgeClip() noexcept
{
    clipLatched.exchange (false);
    clipTime.exchange (0);
}
