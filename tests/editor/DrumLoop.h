/*
 * Synthesises a fixed stereo drum loop for tests. Each beat mixes its hits into both channels at
 * the beat's start: a falling-pitch sine on even beats, a noise-plus-tone burst on odd beats, and
 * two short noise ticks on every beat.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace DrumLoop
{
/** A stereo drum pattern (kick on 1 and 3, snare on 2 and 4, eighth-note hats), the same on every run. */
inline juce::AudioBuffer<float> make (double sampleRate, double seconds, double bpm = 120.0)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    juce::Random random (4242);
    const double beat = 60.0 / bpm;
    const double twoPi = juce::MathConstants<double>::twoPi;

    auto add = [&] (double start, double duration, auto&& voice)
    {
        const int first = (int) (start * sampleRate);
        // Hits near the end are cut at the buffer's length instead of writing past it.
        const int count = std::min ((int) (duration * sampleRate), length - first);
        // The phase restarts for each hit, so every kick starts its sine at zero.
        double phase = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double t = i / sampleRate;
            const float v = (float) voice (t, phase);
            buffer.addSample (0, first + i, v);
            buffer.addSample (1, first + i, v);
        }
    };

    for (int n = 0; n * beat < seconds; ++n)
    {
        const double at = n * beat;
        if (n % 2 == 0)
            add (at, 0.45,
                 [&] (double t, double& phase)
                 {
                     // The pitch falls from 135 Hz toward 45 Hz, and accumulating the phase keeps
                     // the sweep continuous.
                     phase += twoPi * (45.0 + 90.0 * std::exp (-t * 35.0)) / sampleRate;
                     return 0.85 * std::exp (-t * 7.0) * std::sin (phase);
                 });
        else
            add (at, 0.3,
                 [&] (double t, double& phase)
                 {
                     phase += twoPi * 185.0 / sampleRate;
                     return 0.45 * std::exp (-t * 18.0) * (random.nextFloat() * 2.0 - 1.0) +
                            0.25 * std::exp (-t * 30.0) * std::sin (phase);
                 });
        // add runs at once, so the lambda's reference to h sees the current value; the second tick
        // falls half a beat later and is quieter.
        for (int h = 0; h < 2; ++h)
            add (at + h * beat / 2.0, 0.08,
                 [&] (double t, double&)
                 { return (h == 0 ? 0.12 : 0.07) * std::exp (-t * 70.0) * (random.nextFloat() * 2.0 - 1.0); });
    }
    return buffer;
}
} // namespace DrumLoop
