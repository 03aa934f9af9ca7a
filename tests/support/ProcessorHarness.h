#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <memory>

// White-box access to the processor's private pipeline state, for tests only.
struct ProcessorInspector
{
    explicit ProcessorInspector (SorvanelExpanderAudioProcessor& p) : proc (p) {}

    size_t dryLines() const { return proc.dryDelayLines.size(); }
    size_t lookaheadLines() const { return proc.lookaheadDelayLines.size(); }
    size_t bypassLines() const { return proc.bypassDelayLines.size(); }
    int dryBufferChannels() const { return proc.dryBuffer.getNumChannels(); }
    float inputGainNow() const { return proc.inputGainSmoother.getCurrentValue(); }
    float outputGainNow() const { return proc.outputGainSmoother.getCurrentValue(); }
    float makeupGainNow() const { return proc.makeupGainSmoother.getCurrentValue(); }
    int bypassDelay (size_t ch) const { return proc.bypassDelayLines[ch].getDelay(); }

    // The engines, one per channel while prepared.
    int engineCount() const { return (int) proc.expanders.size(); }
    PhysicsExpander& engine (int channel) const { return *proc.expanders[(size_t) channel]; }
    std::vector<PhysicsExpander*> engines() const
    {
        std::vector<PhysicsExpander*> all;
        for (auto& e : proc.expanders)
            all.push_back (e.get());
        return all;
    }
    int lookaheadSamples() const { return proc.lookaheadSamples; }
    bool lookaheadActive() const { return proc.lookaheadActive.load(); }
    void setPendingPresetName (const juce::String& name) { proc.pendingPresetName = name; }
    const juce::String& pendingPresetName() const { return proc.pendingPresetName; }

    // Display feeds and the knee glow, driven without the rest of the pipeline, as the block
    // function drives them.
    void writeDisplayPoints (const juce::AudioBuffer<float>& buffer)
    {
        const float gain = proc.params.bypass.on() || engineCount() == 0 ? 0.0f : engine (0).currentGainDb.load();
        proc.feeds.writePoints (buffer, gain);
    }
    void updateKneeGlow()
    {
        proc.feeds.updateKneeGlow (engineCount() == 0 ? 0.0f : engine (0).blockMaxGainDb, proc.params.range.get());
    }
    void resizeGainRing (size_t size) { proc.feeds.gainHistory.resize (size); }
    size_t gainRingSize() const { return proc.feeds.gainHistory.size(); }

    void setSyncNoteTimesApplied (bool applied) { proc.timing.syncPresetApplied = applied; }

    // Values as the audio thread would publish them, for the editor's tests.
    void setEffectiveMakeup (float db) { proc.analysis.makeupInUse = db; }
    void setInputPeak (float peak) { proc.feeds.inputPeak = peak; }
    void setKneeGlow (float level) { proc.feeds.kneeGlow = level; }
    void setClip (bool latched, juce::int64 timeMs = 0)
    {
        proc.feeds.clipLatched = latched;
        proc.feeds.clipTime = timeMs;
    }

    SorvanelExpanderAudioProcessor& proc;
};

// Sets one tempo-sync offset, leaving the other two.
inline void setTempoOffset (SorvanelExpanderAudioProcessor& p, float notes::Times<float>::*which, float value)
{
    auto offsets = p.getTempo().offsets();
    offsets.*which = value;
    p.getTempo().setOffsets (offsets);
}

// A processor prepared like a host would, with helpers to set parameters and run audio.
struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 44100.0, int blockSize = 512, int channels = 2)
        : rate (sampleRate), block (blockSize)
    {
        proc = std::make_unique<SorvanelExpanderAudioProcessor>();
        if (channels != 2)
        {
            auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::discreteChannels (channels);
            juce::AudioProcessor::BusesLayout buses;
            buses.inputBuses.add (layout);
            buses.outputBuses.add (layout);
            proc->setBusesLayout (buses);
        }
        proc->setRateAndBufferSizeDetails (sampleRate, blockSize);
        proc->prepareToPlay (sampleRate, blockSize);
    }

    // Sets a parameter in its own units, notifying the host and listeners as an editor would.
    void set (const juce::String& id, float value)
    {
        auto* p = proc->getParameterTree().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float get (const juce::String& id) const { return proc->getParameterTree().getRawParameterValue (id)->load(); }

    // Processes the whole buffer in host blocks of `block` samples.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            const int n = std::min (block, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            proc->processBlock (view, midi);
        }
    }

    // A buffer of `samples` samples whose every channel is f(i).
    juce::AudioBuffer<float> make (int samples, const std::function<float (int)>& f) const
    {
        juce::AudioBuffer<float> b (proc->getTotalNumOutputChannels(), samples);
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < samples; ++i)
                b.setSample (ch, i, f (i));
        return b;
    }

    double rate;
    int block;
    std::unique_ptr<SorvanelExpanderAudioProcessor> proc;
};
