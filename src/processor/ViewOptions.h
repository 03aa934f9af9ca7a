#pragma once

#include "dsp/RelaxedAtomic.h"

namespace juce
{
class XmlElement;
}

/**
    The editor's display options, kept with the plug-in state so a project reopens as it was left.

    Written by the editor (message thread) and by a state restore, which a host may run on a thread
    of its own while the editor reads them: each option is a relaxed atomic of its own.
*/
struct ViewOptions
{
    RelaxedAtomic<bool> showExpCurve { true };
    RelaxedAtomic<bool> showOutCurve { true };
    RelaxedAtomic<bool> showDirtEffect { true };
    RelaxedAtomic<bool> glowEnabled { false };
    RelaxedAtomic<bool> kneeGlowEnabled { true };
    RelaxedAtomic<bool> showWaveformBars { true };
    RelaxedAtomic<bool> ecoMode { false };

    /** Adds the options to a state document, as "1" or "0" attributes in a fixed order. */
    void writeTo (juce::XmlElement& state) const;

    /** Takes the options from a state document; an option it does not carry takes its default. */
    void readFrom (const juce::XmlElement& state);
};
