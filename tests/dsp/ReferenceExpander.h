/*
 * Computes and applies an expander gain one sample at a time. Each sample is optionally high-pass
 * filtered for detection. Every `decimation` samples, the detected level passes through a static
 * curve, stability smoothing, hold, transient tracking, an attack/release envelope and a
 * mass-spring model, and the result becomes the gain in dB. Settings are public fields read once
 * at the start of process. The state fields carry over between calls, so consecutive blocks of one
 * stream must go through the same object in order.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// A plain, sample-by-sample rendering of the gain engine's model, written for clarity rather than
// speed. The tests hold the optimised PhysicsExpander against it.
struct ReferenceExpander
{
    // Settings.
    float thresholdDb = -20.0f, ratio = 2.0f, kneeDb = 2.0f, rangeDb = 20.0f;
    // Picks the curve shape in step 6 (1, 2 or 3; any other value takes the plain linear curve),
    // and 0 also skips the physical model of step 11.
    int physicsMode = 2;
    // Both are percentages: safety scales the reactions to a sudden jump, and stability becomes a
    // 0..1 weight after the division by 100.
    float safetyPercent = 0.0f, stabilityPercent = 0.0f;
    float forceMultiplier = 1.0f, damping = 1.0f, mass = 0.8f;
    // attackCoeff and releaseCoeff are per-step retention factors; an effectiveHoldMs of zero
    // turns the hold stage off.
    float attackCoeff = 0.0f, releaseCoeff = 0.0f, effectiveHoldMs = 0.0f, effectiveReleaseMs = 100.0f;
    float hpfB0 = 0.0f, hpfB1 = 0.0f, hpfB2 = 0.0f, hpfA1 = 0.0f, hpfA2 = 0.0f;
    // Linear peak ahead of the current sample; it is used only while lookaheadLevelValid is set
    // and the value is not negative.
    float lookaheadLevel = -1.0f;
    bool lookaheadLevelValid = false;
    double sampleRate = 44100.0;
    // Read only when process is called with oversampled true, where it sets the decimation; the
    // sample rate is then taken as four times sampleRate whatever this factor is.
    int currentOversamplingFactor = 1;

    // State.
    float hpfX1 = 0.0f, hpfX2 = 0.0f, hpfY1 = 0.0f, hpfY2 = 0.0f;
    // lastStaticTargetDb holds the previous step's hard-knee target, and a change of at least
    // jumpThresholdDb from it counts as a sudden jump.
    float smoothedTargetDb = 0.0f, lastStaticTargetDb = 0.0f, jumpThresholdDb = 4.0f;
    bool suddenJump = false;
    // blockMaxGainDb is only ever raised here, so it keeps the highest gain across calls until
    // something outside process resets it.
    float currentGainDb = 0.0f, envelopeDb = 0.0f, blockMaxGainDb = 0.0f;
    float holdTimerMs = 0.0f, heldGainDb = 0.0f, lastTransientLevelDb = -100.0f;
    bool transientActive = false;
    float transientValueDb = 0.0f, velocity = 0.0f, position = 0.0f, appliedGain = 1.0f;
    // Kept between calls so the decimation phase continues across block boundaries instead of
    // restarting with every block.
    int decimationCounter = 0;

    static float levelDb (float linear)
    {
        // The 1e-6 floor maps silence to -120 dB instead of minus infinity.
        return juce::jlimit (-120.0f, 120.0f, 20.0f * std::log10 (std::max (linear, 1.0e-6f)));
    }

    void process (float* samples, int numSamples, bool oversampled)
    {
        juce::ScopedNoDenormals noDenormals;

        // Rates: samples per second (4x when oversampled) and gain computations per second.
        const int decimation = oversampled ? std::max (1, currentOversamplingFactor) : 1;
        // Example: sampleRate 44100, oversampled, factor 4 gives 176400 samples per second,
        // decimation 4 and 44100 computations, so stepScale is 1 and every constant is used
        // unchanged.
        const double samplesPerSecond = oversampled ? sampleRate * 4.0 : sampleRate;
        const double computationsPerSecond = samplesPerSecond / decimation;
        const float fs = (float) computationsPerSecond;
        const float stepMs = 1000.0f / fs;

        // Every per-step constant of the model keeps the time constant it has at 44.1 kHz: a
        // factor c per step becomes c^(44100 / rate), a pull p towards a target 1 - (1 - p)^(...).
        const double stepScale = 44100.0 / computationsPerSecond;
        const double sampleScale = 44100.0 / samplesPerSecond;
        // Scale 1 returns c exactly. Example: 0.999 at scale 0.25 becomes about 0.99975, and four
        // such steps multiply back to 0.999.
        const auto factorPer = [] (float c, double scale) { return scale == 1.0 ? c : (float) std::pow ((double) c, scale); };
        // A pull of 1 or more stays a full pull. Example: p 0.001 at scale 2 becomes 1 - 0.999^2 =
        // 0.001999.
        const auto pullPer = [] (float p, double scale)
        { return scale == 1.0 || p >= 1.0f ? p : 1.0f - (float) std::pow (1.0 - (double) p, scale); };

        const float b0 = hpfB0, b1 = hpfB1, b2 = hpfB2, a1 = hpfA1, a2 = hpfA2;
        const float threshold = thresholdDb, ratioNow = ratio, kneeWidth = kneeDb, range = rangeDb;
        const int mode = physicsMode;
        const float safety = safetyPercent, stability = stabilityPercent / 100.0f;
        const float force = forceMultiplier, damp = damping, massNow = mass;
        // The attack and release coefficients are made for one computation per base-rate sample.
        const float attackC = factorPer (attackCoeff, sampleRate / computationsPerSecond);
        const float releaseC = factorPer (releaseCoeff, sampleRate / computationsPerSecond);
        const float holdMsNow = effectiveHoldMs, releaseMsNow = effectiveReleaseMs;
        const bool useLookahead = lookaheadLevelValid && lookaheadLevel >= 0.0f;
        const float lookaheadDb = useLookahead ? levelDb (lookaheadLevel) : -120.0f;

        // Damping in the physical model: 0.999 / damping, in the model's log form.
        const float dampingFactor44 = damp <= 1.0f ? 0.999f
                                                   : 0.999f * std::pow (10.0f, -3.0f * std::log10 (damp) / 3.0f);
        // The mix runs from 0 at damping 1 to 1 at damping 101 and above; damping 21 gives 0.2.
        const float dampingMix = std::min ((damp - 1.0f) / 100.0f, 1.0f);
        const float dampingFactor = factorPer (dampingFactor44, stepScale);
        const float smoothing = factorPer (0.999f, sampleScale);
        // The two weights sum to one, so a steady gain target is reached without a scale error.
        const float smoothingIn = sampleScale == 1.0 ? 1.0f - 0.999f : 1.0f - smoothing;

        // Samples between two gain computations reuse this value, and it starts from the gain left
        // by the previous call.
        float gainDb = currentGainDb;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];

            // 1. Detector input; a non-finite sample is silence here so it can never enter the state.
            float d = std::isfinite (x) ? x : 0.0f;
            // A zero b0 turns the filter off and leaves its state untouched.
            if (b0 != 0.0f)
            {
                const float y = b0 * d + b1 * hpfX1 + b2 * hpfX2 - a1 * hpfY1 - a2 * hpfY2;
                hpfX2 = hpfX1;
                hpfX1 = d;
                hpfY2 = hpfY1;
                hpfY1 = y;
                d = y;
            }

            // 2. Decimation: the gain is computed once every `decimation` samples.
            if (++decimationCounter >= decimation)
            {
                // 3. Level.
                float level = levelDb (std::abs (d));
                if (useLookahead)
                    level = std::max (level, lookaheadDb);

                // 4. Sudden jump of the hard-knee target.
                const float hardTarget = level > threshold ? std::min (range, (level - threshold) * (ratioNow - 1.0f)) : 0.0f;
                // Example: threshold -20 and ratio 2 put a level of -10 at a target of 10; if the
                // previous target was 5, the change is 5 and counts as a jump.
                suddenJump = std::abs (hardTarget - lastStaticTargetDb) >= jumpThresholdDb;
                lastStaticTargetDb = hardTarget;
                const bool safetyEvent = suddenJump && safety > 0.01f;

                // 5. Knee.
                float width = kneeWidth;
                if (safetyEvent)
                    width = std::max (0.1f, kneeWidth * (1.0f - 0.007f * safety));

                float curveIn = level;
                if (width > 0.0f)
                {
                    const float lo = threshold - width * 0.5f;
                    const float hi = threshold + width * 0.5f;
                    // The quadratic knee divides by the unnarrowed width. With threshold -20 and
                    // knee 2 (lo -21), a level of -19 maps to -19, meeting the straight line,
                    // while -20 maps to -20.5 and yields no gain.
                    if (level >= lo && level <= hi)
                        curveIn = kneeWidth > 0.0f ? lo + (level - lo) * (level - lo) / kneeWidth
                                                   : lo; // a zero knee widened by safety yields no gain
                }

                // 6. Static curve per mode.
                float g = 0.0f;
                if (curveIn > threshold)
                {
                    const float e = curveIn - threshold;
                    const float linear = (ratioNow - 1.0f) * e;
                    // t ramps from 0 to 1 over the first 40 dB above threshold. Example: e 10 at
                    // ratio 2 in mode 2 gives linear 10 times 0.25^0.8, about 3.3 dB.
                    const float t = std::min (1.0f, e / 40.0f);
                    switch (mode)
                    {
                        case 1: g = std::min (linear * std::pow (t, 0.6f), 0.8f * range); break;
                        case 2: g = std::min (linear * std::pow (t, 0.8f), range); break;
                        case 3:
                        {
                            // The exponent falls from 1.2 at force 1 to 0.3 at force 20 and is
                            // floored there.
                            const float p = force > 1.0f ? std::max (1.2f - 0.9f * (force - 1.0f) / 19.0f, 0.3f) : 1.2f;
                            g = std::min (linear * std::pow (t, p), 1.3f * range);
                            break;
                        }
                        default: g = std::min (linear, range); break;
                    }
                }

                // 7. Stability smoothing of the target.
                if (stability > 0.0f)
                {
                    // At stability 1 the previous target keeps a weight of 0.999 per 44.1 kHz
                    // step, which makes the smoothing very slow.
                    g = g + factorPer (0.999f * stability, stepScale) * (smoothedTargetDb - g);
                    smoothedTargetDb = g;
                }

                // 8. Hold.
                if (holdMsNow > 0.0f)
                {
                    // A rising target refreshes the hold, as does a level above -30 dB once the
                    // timer has passed 10 ms.
                    if (g > heldGainDb || (level > -30.0f && holdTimerMs > 10.0f))
                    {
                        heldGainDb = g;
                        holdTimerMs = 0.0f;
                    }
                    else
                    {
                        holdTimerMs += stepMs;
                        const float limit = releaseMsNow > 0.0f ? std::min (releaseMsNow, holdMsNow) : holdMsNow;
                        // The hold lasts the shorter of hold and release. After it ends, the held
                        // value decays by 0.999 per 44.1 kHz step but never falls below the
                        // current target.
                        if (holdTimerMs < limit)
                            g = heldGainDb;
                        else
                            heldGainDb = std::max (factorPer (0.999f, stepScale) * heldGainDb, g);
                    }
                }

                // 9. Transients.
                if (transientActive && level > 12.0f * stability + 6.0f + lastTransientLevelDb)
                {
                    // A level rise of more than 6 dB plus 12 times stability over the level where
                    // the transient began ends it (12 dB at stability 0.5).
                    transientActive = false;
                    lastTransientLevelDb = level;
                }
                else
                {
                    // The envelope here is still the previous step's value, so a transient starts
                    // when the gain is about to fall from above 0.3 dB.
                    if (! transientActive && envelopeDb > g && envelopeDb > 0.3f)
                    {
                        transientActive = true;
                        transientValueDb = envelopeDb;
                        lastTransientLevelDb = level;
                    }

                    if (transientActive)
                    {
                        if (damp > 1.0f)
                        {
                            // The per-step decay runs from 0.9995 at mix 0 to 0.99 at mix 1, and
                            // the blend below can only lower the target, never raise it.
                            transientValueDb *= factorPer (0.9995f - dampingMix * (0.9995f - 0.99f), stepScale);
                            g = std::min (g, dampingMix * transientValueDb + (1.0f - dampingMix) * g);
                        }
                        if (transientValueDb < 0.01f)
                            transientActive = false;
                    }
                }

                // 10. Envelope.
                float alpha = releaseC;
                if (g > envelopeDb)
                    alpha = safetyEvent ? std::pow (attackC, 1.0f + safety / 100.0f) : attackC;
                envelopeDb = g + alpha * (envelopeDb - g);
                const float smoothed = envelopeDb;

                // 11. Physical model.
                float out = smoothed;
                // With mode 0 or no mass, the output is the envelope alone.
                if (mode != 0 && massNow > 0.0f)
                {
                    if (damp > 1.0f && transientActive)
                    {
                        // During a damped transient the position eases toward the envelope,
                        // keeping 0.99 of itself at mix 0 and 0.94 at mix 1 per step.
                        const float k = factorPer (0.99f - 0.05f * dampingMix, stepScale);
                        out = k * position + (1.0f - k) * smoothed;
                    }
                    else
                    {
                        float f = force;
                        float input = smoothed;
                        const float a = safety / 100.0f;
                        if (safetyEvent)
                        {
                            f *= 1.0f + 2.0f * a;
                            // Above 15 dB the input is compressed: at safety 100 the slope is 0.2,
                            // so 25 dB becomes 17 dB.
                            if (smoothed > 15.0f)
                                input = 15.0f + (smoothed - 15.0f) * (1.0f - 0.8f * a);
                        }

                        const float error = input - position;
                        float stiffness = 2.0f;
                        // Mode 3 stiffens only while the target lies more than 0.1 dB above the
                        // position.
                        if (mode == 3 && f > 1.0f && error > 0.1f)
                        {
                            stiffness = 2.0f + std::min (0.4f * (f - 1.0f), 8.0f);
                            if (f > 5.0f && std::abs (velocity) < 1.0f)
                            {
                                // The kick grows from 0 at force 5 to 5 at force 20.
                                const float kick = (f - 5.0f) / 15.0f * 5.0f;
                                velocity += position < input ? kick : -kick;
                            }
                            if (safetyEvent)
                                velocity += std::abs (a * error * 0.3f) * (position < input ? 1.0f : -1.0f);
                        }

                        // Velocity is updated first and the position then moves with the new
                        // velocity; dividing by fs keeps both in units per second.
                        float acceleration = stiffness * f * error / std::max (0.1f, massNow);
                        if (f > 1.0f)
                            acceleration *= 1.0f + 0.3f * (f - 1.0f);
                        else if (f < 1.0f)
                            acceleration *= f;

                        float v = velocity + acceleration / fs;

                        float z = dampingFactor;
                        if (f > 1.0f && std::abs (error) > 0.5f)
                        {
                            const float q = std::min ((f - 1.0f) / 40.0f, 0.5f);
                            // Large errors shrink the damping loss: q is at most 0.5, which halves
                            // 1 - dampingFactor44.
                            z = factorPer (1.0f - (1.0f - q) * (1.0f - dampingFactor44), stepScale);
                        }

                        v *= z;
                        float p = position + v / fs;
                        // The clamp holds from the next step on, since this step's position
                        // already moved with v.
                        velocity = juce::jlimit (-50.0f, 50.0f, v);

                        // The position stays within min(range/2, 10) dB of the envelope. At an
                        // edge, velocity pointing outward is zeroed and velocity pointing inward
                        // is halved.
                        const float band = std::min (0.5f * range, 10.0f);
                        if (p > smoothed + band)
                        {
                            p = smoothed + band;
                            velocity = std::min (0.5f * velocity, 0.0f);
                        }
                        else if (p < smoothed - band)
                        {
                            p = smoothed - band;
                            velocity = std::max (0.5f * velocity, 0.0f);
                        }

                        p += pullPer (0.001f, stepScale) * (smoothed - p);

                        // Only a position well above the envelope (envelope below 90 percent of
                        // it) is pulled back, and at damping 1 that pull is zero.
                        out = (p > smoothed && 0.9f * p > smoothed) ? p + pullPer (0.1f * (damp - 1.0f), stepScale) * (smoothed - p) : p;
                    }
                }
                // Every path stores its output, so the model resumes from the gain last published.
                position = out;

                // 12. Publish.
                gainDb = out;
                if (gainDb > blockMaxGainDb)
                    blockMaxGainDb = gainDb;

                decimationCounter = 0;
            }

            // 13. Apply, with one-pole smoothing of the linear gain.
            const float target = gainDb < -120.0f ? 1.0e-6f : std::pow (10.0f, std::min (gainDb, 120.0f) / 20.0f);
            appliedGain = smoothing * appliedGain + smoothingIn * target;
            // The raw sample is scaled, not the filtered one, so a non-finite input stays
            // non-finite in the output while the state stays finite.
            samples[i] = x * appliedGain;
        }

        // Kept so the next call starts from the last gain.
        currentGainDb = gainDb;
    }
};
