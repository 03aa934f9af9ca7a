/*
 * Synthesises a fixed demo loop into a stereo buffer. makeDemoLoop lays a sixteen-step pattern
 * over four bars and calls the voice functions for each step. Each voice adds to the buffer, never
 * overwriting it, a decaying sound from a sample offset, and stops at the buffer's end. One seeded
 * juce::Random is shared by the snare and hat calls, so their noise depends on call order as well
 * as on the seed. The whole mix is then scaled to a fixed peak.
 */
#include "DemoLoop.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void addKick (juce::AudioBuffer<float>& out, int start, double rate, float level)
{
    double phase = 0.0;
    // Each hit lasts 0.45 s, for example 21600 samples at 48 kHz, and is cut short where the
    // buffer ends.
    const int length = (int) (0.45 * rate);
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double frequency = 45.0 + 85.0 * std::exp (-t * 28.0); // the pitch drops into the body
        // The phase is accumulated rather than computed from t, so the sweep from 130 Hz toward 45
        // Hz stays continuous.
        phase += twoPi * frequency / rate;
        // The 0.3 term is a click that dies away within a few milliseconds.
        const auto s = (float) (std::sin (phase) * std::exp (-t * 7.0) + 0.3 * std::exp (-t * 300.0));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, level * s);
    }
}

void addSnare (juce::AudioBuffer<float>& out, int start, double rate, float level, juce::Random& random)
{
    const int length = (int) (0.25 * rate);
    float lowpass = 0.0f;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float noise = random.nextFloat() * 2.0f - 1.0f;
        // A one-pole low-pass of the noise; subtracting part of it below tilts the noise toward
        // the highs.
        lowpass += 0.35f * (noise - lowpass);
        const auto body = (float) (std::sin (twoPi * 185.0 * t) * std::exp (-t * 30.0));
        const auto s = (float) ((noise - 0.6f * lowpass) * std::exp (-t * 18.0)) + 0.5f * body;
        // The left channel gets 0.9 of the right, a slight stereo offset.
        out.addSample (0, start + i, level * s * 0.9f);
        if (out.getNumChannels() > 1)
            out.addSample (1, start + i, level * s);
    }
}

void addHat (juce::AudioBuffer<float>& out, int start, double rate, float level, bool open, juce::Random& random)
{
    const int length = (int) ((open ? 0.22 : 0.05) * rate);
    float previous = 0.0f;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float noise = random.nextFloat() * 2.0f - 1.0f;
        const float highpassed = noise - previous; // a first difference keeps the sizzle
        previous = noise;
        // An open hat decays at 14 per second over 0.22 s, a closed one at 70 per second over 0.05
        // s; the left channel gets 0.8 of the right.
        const auto s = (float) (highpassed * std::exp (-t * (open ? 14.0 : 70.0)));
        out.addSample (0, start + i, level * s * 0.8f);
        if (out.getNumChannels() > 1)
            out.addSample (1, start + i, level * s);
    }
}

void addBassNote (juce::AudioBuffer<float>& out, int start, int length, double rate, double frequency, float level)
{
    double phase = 0.0;
    float filtered = 0.0f;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        phase += frequency / rate;
        // Wraps the phase into [0, 1), so the saw runs from -1 to 1.
        phase -= std::floor (phase);
        const auto saw = (float) (2.0 * phase - 1.0);
        filtered += 0.08f * (saw - filtered); // a soft low-pass
        const double t = i / rate;
        // A 5 ms rise (t * 200 reaches 1 at 0.005 s), a slow decay, and a fade over the last 10 ms
        // so the note ends without a click.
        const double envelope = std::min (1.0, t * 200.0) * std::exp (-t * 2.5) * std::min (1.0, (length - i) / (rate * 0.01));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, level * filtered * (float) envelope);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoLoop (double sampleRate, double bpm)
{
    const double sixteenth = 60.0 / bpm / 4.0;
    const int stepsPerBar = 16, bars = 4;
    // For example, at 120 bpm and 48 kHz a sixteenth is 0.125 s, so 64 steps are 8 s or 384000
    // samples, plus a 24000-sample tail so the last hits can ring out.
    const int total = (int) std::ceil (sixteenth * stepsPerBar * bars * sampleRate) + (int) (0.5 * sampleRate);

    juce::AudioBuffer<float> out (2, total);
    out.clear();
    // A fixed seed gives the same noise on every run.
    juce::Random random (20261213);

    const char* kicks = "x.....x...x.....";
    const char* snares = "....x.......x...";
    const char* hats = "x.x.x.x.x.x.x.xo";
    const double bassNotes[] { 55.0, 55.0, 65.41, 49.0 }; // A1, A1, C2, G1 per bar

    for (int bar = 0; bar < bars; ++bar)
        for (int step = 0; step < stepsPerBar; ++step)
        {
            // Positions come from the absolute step. For example, bar 1, step 4 is step 20: 20 ×
            // 0.125 × 48000 = 120000 samples at 120 bpm and 48 kHz.
            const int at = (int) (((bar * stepsPerBar) + step) * sixteenth * sampleRate);
            if (kicks[step] == 'x')
                addKick (out, at, sampleRate, 0.8f);
            if (snares[step] == 'x')
                addSnare (out, at, sampleRate, 0.5f, random);
            // Hats on every fourth step are louder, and the 'o' on step 15 is the open hat.
            if (hats[step] != '.')
                addHat (out, at, sampleRate, step % 4 == 0 ? 0.16f : 0.1f, hats[step] == 'o', random);
            // A bass note on each beat lasts three sixteenths and is an octave up on step 8.
            if (step % 4 == 0)
                addBassNote (out, at, (int) (sixteenth * 3.0 * sampleRate), sampleRate,
                             bassNotes[bar] * (step == 8 ? 2.0 : 1.0), 0.28f);
        }

    // Mixed to peak at -6 dBFS, as a drum loop leaves headroom: the expander raises transients
    // by up to its range (and makeup on top), and the demo at the defaults, or with a factory
    // preset, must not clip.
    const float peak = out.getMagnitude (0, total);
    // Skips the division when the buffer is silent.
    if (peak > 0.0f)
        out.applyGain (juce::Decibels::decibelsToGain (-6.0f) / peak);
    return out;
}
