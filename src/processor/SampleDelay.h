#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

/**
    A delay by a whole number of samples, for one channel: what the processor's dry, bypass and
    lookahead paths need. juce::dsp::DelayLine interpolates on every sample even at whole delays
    (and turns an infinity in its history into NaN on the way); this one copies. Sized at
    construction; nothing allocates afterwards.

    Same behaviour as a DelayLine used with whole delays: after reset() the history is silence,
    pushSample() then popSample() returns the sample pushed `delay` pushes ago, and a new delay
    takes effect at once.
*/
class SampleDelay
{
public:
    explicit SampleDelay (int maximumDelay = 0) : buffer ((size_t) std::max (0, maximumDelay) + 1, 0.0f) {}

    int getMaximumDelayInSamples() const noexcept { return (int) buffer.size() - 1; }

    void setDelay (float newDelay) noexcept { delay = std::clamp ((int) newDelay, 0, getMaximumDelayInSamples()); }
    int getDelay() const noexcept { return delay; }

    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    void pushSample (int /*channel*/, float x) noexcept
    {
        writeIndex = writeIndex + 1 == (int) buffer.size() ? 0 : writeIndex + 1;
        buffer[(size_t) writeIndex] = x;
    }

    float popSample (int /*channel*/) const noexcept
    {
        const int read = writeIndex - delay;
        return buffer[(size_t) (read < 0 ? read + (int) buffer.size() : read)];
    }

    /** Pushes n samples and writes the delayed ones to out (which may be null, or equal to in). */
    void process (const float* in, float* out, int n) noexcept
    {
        const int size = (int) buffer.size();
        float delayed[64];
        for (int done = 0; done < n;)
        {
            // A piece that ends before the write index wraps. Everything is read before anything
            // is written, so out may be in.
            const int piece = std::min ({ n - done, size - 1 - writeIndex, (int) std::size (delayed) });
            if (piece == 0)
            {
                writeIndex = -1; // the next write goes to the buffer's start
                continue;
            }
            for (int i = 0; i < piece; ++i)
            {
                const int back = i - delay; // where the delayed sample is, relative to this piece
                const int read = writeIndex + 1 + back;
                delayed[i] = back >= 0 ? in[done + back] : buffer[(size_t) (read < 0 ? read + size : read)];
            }
            std::copy (in + done, in + done + piece, buffer.begin() + writeIndex + 1);
            if (out != nullptr)
                std::copy (delayed, delayed + piece, out + done);
            writeIndex += piece;
            done += piece;
        }
    }

private:
    std::vector<float> buffer;
    int writeIndex = 0;
    int delay = 0;
};
