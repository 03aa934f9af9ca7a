#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Switching bypass, lookahead and oversampling while audio runs, without clicks.

    Bypass crossfades between the processed and the bypassed signal; both carry the same audio
    with the same delay, so the two weights add up to one (a raised-cosine curve) and the level
    stays put. Lookahead and oversampling move the latency, so no crossfade can line the old and
    the new signal up: the output fades out, the change is applied, the new path fills for as
    many samples as it delays, and the output fades back in.

    Audio thread, except prepare(), which runs where the host prepares (never during a block).
*/
class ClickFreeSwitching
{
public:
    void prepare (double sampleRate, int numChannels, int maxBlock);

    /** True once after preparation, before anything was heard: every switch then simply takes
        its state (see startAt). */
    bool takeFreshStart() noexcept;

    /** The state right after preparation: bypassed or not, at full level. */
    void startAt (bool bypassed) noexcept;

    /** A latency change waits: fades the output out. False once it is silent, so the change can
        be applied. */
    bool fadeOutForChange() noexcept;

    /** A latency change was taken back before it happened: the output fades back in. */
    void cancelFadeOut() noexcept { switchFadingOut = false; }

    /** The change was applied while silent: the output stays muted while the new path fills. */
    void muteWhileFilling (int samples) noexcept;

    /** Fully bypassed and at rest: the bypassed signal alone can be the output. */
    bool isFullyBypassed() const noexcept;

    /** Marks a block that went out fully bypassed. */
    void markFullyBypassed() noexcept { wasFullyBypassed = true; }

    /** True once when processing resumes after fully bypassed blocks: the processing path
        stood still and holds old audio; it restarts and fills for `primeSamples` while the
        bypassed signal carries on alone. */
    bool leaveFullBypass (int primeSamples) noexcept;

    /** Whether the bypassed signal must run alongside this block. */
    bool needsBypassedSignal (bool bypassWanted) const noexcept { return bypassWanted || bypassAmount > 0.0f; }

    /** Where the bypassed signal goes, with room for the block. */
    juce::AudioBuffer<float>& bypassedSignal (int numChannels, int numSamples);

    /** Crossfades the processed block with the bypassed signal towards the bypass wanted. */
    void crossfadeWithBypass (juce::AudioBuffer<float>& processed, bool bypassWanted) noexcept;

    /** The fade around a latency change, if one runs. */
    void applySwitchFade (juce::AudioBuffer<float>& buffer) noexcept;

private:
    juce::AudioBuffer<float> bypassBuffer; // the bypassed signal, while a bypass crossfade needs it
    float bypassAmount = 0.0f;             // 0 processed, 1 bypassed
    float bypassStep = 0.0f;               // per sample: 15 ms from one end to the other
    int bypassPrimeRemaining = 0;          // samples the processing path needs to fill after a bypass
    bool wasFullyBypassed = false;
    float switchLevel = 1.0f;              // output level around a latency change, 0 to 1
    float switchStep = 0.0f;               // per sample: 10 ms to fade out, 10 ms to fade in
    bool switchFadingOut = false;
    int switchMuteRemaining = 0;           // silent samples while the new path fills
    bool freshlyPrepared = true;           // nothing heard since the last preparation

    friend struct ProcessorInspector; // white-box access for the test suite
};
