/*
 * Helpers for the state tests, built on ProcessorHarness and the JUCE binary-XML wrapper.
 * saveState and restoreState go through the processor's getStateInformation and
 * setStateInformation. decode and encode convert between a blob and its XML, so withAttribute and
 * withParamValue can return an edited copy for a later restore. parameterValues and Extras::of
 * capture what a restore should bring back, and setEverything moves all of it away from its
 * defaults so that a comparison cannot pass by accident. ParameterChangeRecorder and
 * parameterIndex let a test check which parameter changes the host was told about.
 */
#pragma once

// What the state tests share: saving and restoring, editing a saved blob, a processor with
// everything set away from its defaults, and a listener that records what the host hears.

#include "support/ProcessorHarness.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace StateTest
{
inline juce::MemoryBlock saveState (SorvanelExpanderAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

inline void restoreState (SorvanelExpanderAudioProcessor& p, const juce::MemoryBlock& blob)
{
    // The size is narrowed to int because setStateInformation takes an int length.
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

inline std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& blob)
{
    // Returns null when the bytes are not a valid wrapper; the editing helpers below dereference
    // the result, so they expect a blob that came from saveState or encode.
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

inline juce::MemoryBlock encode (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

inline std::map<juce::String, float> parameterValues (SorvanelExpanderAudioProcessor& p)
{
    std::map<juce::String, float> values;
    // Reads each parameter's current raw value through the tree by its ID; parameters that are not
    // RangedAudioParameter have no paramID and are skipped. Keys are IDs, so two maps compare
    // regardless of parameter order.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = p.getParameterTree().getRawParameterValue (ranged->paramID)->load();
    return values;
}

// Everything outside the parameters that the state carries.
struct Extras
{
    // savedBPM holds the host tempo and manualBPM the manual one, named after the state attributes
    // they are saved under.
    double savedBPM, manualBPM;
    bool bpmFreeMode;
    float attackOffset, holdOffset, releaseOffset;
    bool showExpCurve, showOutCurve, showDirtEffect, glowEnabled, kneeGlowEnabled, showWaveformBars, ecoMode;

    static Extras of (const SorvanelExpanderAudioProcessor& p)
    {
        return { p.getTempo().hostBpm(), p.getTempo().manualBpm(), p.getTempo().isFreeMode(),
                 p.getTempo().offsets().attack, p.getTempo().offsets().hold, p.getTempo().offsets().release,
                 p.getViewOptions().showExpCurve, p.getViewOptions().showOutCurve, p.getViewOptions().showDirtEffect,
                 p.getViewOptions().glowEnabled, p.getViewOptions().kneeGlowEnabled, p.getViewOptions().showWaveformBars,
                 p.getViewOptions().ecoMode };
    }

    bool operator== (const Extras& o) const
    {
        // Every field is compared exactly, because a round trip must give back the same bits, not
        // a nearby value.
        return savedBPM == o.savedBPM && manualBPM == o.manualBPM && bpmFreeMode == o.bpmFreeMode
               && attackOffset == o.attackOffset && holdOffset == o.holdOffset && releaseOffset == o.releaseOffset
               && showExpCurve == o.showExpCurve && showOutCurve == o.showOutCurve && showDirtEffect == o.showDirtEffect
               && glowEnabled == o.glowEnabled && kneeGlowEnabled == o.kneeGlowEnabled
               && showWaveformBars == o.showWaveformBars && ecoMode == o.ecoMode;
    }
};

// A processor with every parameter, tempo value, offset and display option away from its default.
inline void setEverything (ProcessorHarness& h)
{
    const std::pair<const char*, float> values[] {
        { "threshold", -31.7f }, { "ratio", 3.3f }, { "knee", 4.5f }, { "range", 11.2f }, { "physicsMode", 1.0f },
        { "forceMultiplier", 2.5f }, { "damping", 37.0f }, { "holdBypass", 1.0f }, { "noteGrid", 0.0f },
        { "makeupGain", -4.2f }, { "inputGain", 1.7f }, { "outputGain", -2.3f }, { "autoGain", 1.0f },
        { "mix", 83.5f }, { "safety", 12.0f }, { "stability", 44.0f }, { "scHPF", 120.0f }, { "oversampling", 2.0f },
        { "rangeOutputLink", 1.0f }, { "greenCurveYOffset", -120.0f }, { "clampWaveforms", 0.0f },
        { "lookahead", 1.0f }, { "bypass", 1.0f },
        // Tempo sync with a sync mode and a tilt: the time parameters are derived values here.
        { "bpmSyncMode", 1.0f }, { "bpmSync", 1.0f }, { "tilt", 35.0f },
        { "attack", 22.5f }, { "hold", 80.0f }, { "release", 640.0f },
    };
    // Set in array order, so attack, hold and release come after bpmSyncMode, bpmSync and tilt
    // have been switched on.
    for (auto [id, value] : values)
        h.set (id, value);

    auto& p = *h.proc;
    p.getTempo().setHostBpm (133.25);
    p.getTempo().setManualBpm (97.5);
    p.getTempo().setFreeMode (true);
    // The member pointer picks which of the three tempo offsets is changed. Hold gets an offset
    // even though holdBypass is on, so the round-trip test can see it kept in the tempo state
    // while the engines receive 0.
    setTempoOffset (p, &notes::Times<float>::attack, 1.25f);
    setTempoOffset (p, &notes::Times<float>::hold, -2.5f);
    setTempoOffset (p, &notes::Times<float>::release, 12.7f);
    p.getViewOptions().showExpCurve = false;
    p.getViewOptions().showOutCurve = false;
    p.getViewOptions().showDirtEffect = false;
    p.getViewOptions().glowEnabled = true;
    p.getViewOptions().kneeGlowEnabled = false;
    p.getViewOptions().showWaveformBars = false;
    p.getViewOptions().ecoMode = true;
}

// A blob made from a processor's state with one root attribute changed (or removed when null).
inline juce::MemoryBlock withAttribute (const juce::MemoryBlock& blob, const char* name, const char* value)
{
    // Removing an attribute that is absent leaves the XML unchanged; either way the result is
    // wrapped again with copyXmlToBinary.
    auto xml = decode (blob);
    if (value == nullptr)
        xml->removeAttribute (name);
    else
        xml->setAttribute (name, value);
    return encode (*xml);
}

inline juce::MemoryBlock withParamValue (const juce::MemoryBlock& blob, const juce::String& id, const juce::String& value)
{
    auto xml = decode (blob);
    // Every direct child with a matching id gets the new text unchecked, so a test can store
    // values the processor would never save itself; if no child matches, the values stay as they
    // were.
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == id)
            child->setAttribute ("value", value);
    return encode (*xml);
}

// A source state: threshold -33, manual tempo 88, expansion curve hidden.
inline juce::MemoryBlock sourceBlob()
{
    ProcessorHarness source;
    // The version test expects a threshold of -20 when parameters are refused, so -33 shows
    // whether they were taken over, while the tempo and view values show that the rest is applied.
    source.set ("threshold", -33.0f);
    source.proc->getTempo().setManualBpm (88.0);
    source.proc->getViewOptions().showExpCurve = false;
    return saveState (*source.proc);
}

struct ParameterChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Records every notification in arrival order, duplicates included, with the index and
        // value the host was given.
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool sawChange (int index, float value) const
    {
        // The float must match exactly, e.g. 0.0f for a switch turned off.
        return std::find (changes.begin(), changes.end(), std::pair<int, float> { index, value }) != changes.end();
    }

    std::vector<std::pair<int, float>> changes;
};

inline int parameterIndex (SorvanelExpanderAudioProcessor& p, const juce::String& id)
{
    // The ID must exist in the tree, because the returned parameter is dereferenced without a
    // check.
    return p.getParameterTree().getParameter (id)->getParameterIndex();
}
} // namespace StateTest
