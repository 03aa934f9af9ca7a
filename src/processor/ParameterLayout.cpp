#include "PluginProcessor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Params = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

void addFloat (Params& params, const char* id, const char* name, float min, float max, float interval,
               float skew, float defaultValue, const char* label, bool meta = false)
{
    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (min, max, interval, skew), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label).withMeta (meta)));
}

// A switch that holds exactly 0 or 1. The framework's bool keeps whatever a host sends (0.62
// reads back as 0.62) while the state stores the switch as 0 or 1; a restore then skips a switch
// whose on/off did not change and the host reads its last raw value instead of the stored one.
class SwitchParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    // Called after every store of a new value, on whatever thread stored it. The value is read
    // again rather than taken from the argument, so that two racing writers still end on 0 or 1.
    void valueChanged (bool) override
    {
        auto& self = static_cast<juce::AudioProcessorParameter&> (*this);
        const float exact = self.getValue() >= 0.5f ? 1.0f : 0.0f;
        if (self.getValue() != exact)
            self.setValue (exact); // comes back here once, with nothing left to do
    }
};

void addBool (Params& params, const char* id, const char* name, bool defaultValue, bool meta = false)
{
    params.push_back (std::make_unique<SwitchParameter> (
        juce::ParameterID { id, 0 }, name, defaultValue, juce::AudioParameterBoolAttributes().withMeta (meta)));
}

void addChoice (Params& params, const char* id, const char* name, juce::StringArray choices, int defaultIndex)
{
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name,
                                                                    std::move (choices), defaultIndex));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout SorvanelExpanderAudioProcessor::createParameterLayout()
{
    Params params;

    // The creation order is the host's parameter index order: never reorder.
    addFloat (params, paramids::threshold, "Threshold", -60.0f, 0.0f, 0.1f, 1.0f, -20.0f, "dB");
    addFloat (params, paramids::ratio, "Ratio", 1.0f, 20.0f, 0.1f, 1.0f, 2.0f, ":1");
    addFloat (params, paramids::attack, "Attack", 0.1f, 100.0f, 0.01f, 0.5f, 10.0f, "ms");
    addFloat (params, paramids::release, "Release", 10.0f, 5000.0f, 0.01f, 0.5f, 100.0f, "ms");
    addFloat (params, paramids::hold, "Hold", 0.0f, 300.0f, 0.01f, 0.5f, 0.0f, "ms", true);
    addBool (params, paramids::holdBypass, "Hold Bypass", false);
    addFloat (params, paramids::knee, "Knee", 0.0f, 10.0f, 0.1f, 1.0f, 2.0f, "dB");
    addFloat (params, paramids::range, "Range", 0.0f, 20.0f, 0.1f, 1.0f, 6.0f, "dB");
    addChoice (params, paramids::physicsMode, "Physics Mode", { "Standard", "F=ma Light", "F=ma Medium", "F=ma Heavy" }, 2);
    addFloat (params, paramids::forceMultiplier, "Force", 0.1f, 20.0f, 0.01f, 0.35f, 1.0f, "");
    addFloat (params, paramids::damping, "Damping", 1.0f, 1000.0f, 1.0f, 1.0f, 1.0f, "");
    addBool (params, paramids::bpmSync, "BPM Sync", false, true);
    addChoice (params, paramids::bpmSyncMode, "BPM Sync Mode", { "Normal", "Advanced" }, 0);
    addBool (params, paramids::noteGrid, "Note Grid", true, true);
    addBool (params, paramids::bypass, "Bypass", false);
    addFloat (params, paramids::tilt, "Tilt", -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, "%", true);
    addFloat (params, paramids::makeupGain, "Makeup Gain", -20.0f, 20.0f, 0.1f, 1.0f, 0.0f, "dB");
    addFloat (params, paramids::inputGain, "Input Gain", -20.0f, 20.0f, 0.1f, 1.0f, 0.0f, "dB");
    addFloat (params, paramids::outputGain, "Output Gain", -20.0f, 20.0f, 0.1f, 1.0f, 0.0f, "dB");
    addBool (params, paramids::autoGain, "Auto Gain", false);
    addFloat (params, paramids::mix, "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloat (params, paramids::safety, "Safety", 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, "%");
    addFloat (params, paramids::stability, "Stability", 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, "%");
    addFloat (params, paramids::scHPF, "SC HPF", 0.0f, 300.0f, 1.0f, 1.0f, 0.0f, "Hz");
    addChoice (params, paramids::oversampling, "Oversampling", { "Off", "4x", "8x" }, 0);
    addBool (params, paramids::rangeOutputLink, "RANGE-OUTPUT Link", false);
    addFloat (params, paramids::greenCurveYOffset, "Green Curve Y Offset", -800.0f, 800.0f, 1.0f, 1.0f, 0.0f, "px", true);
    addBool (params, paramids::clampWaveforms, "Clamp Waveforms", true, true);
    addBool (params, paramids::autoThreshold, "Auto Threshold", false);
    addBool (params, paramids::intAuto, "Intelligent Auto", false);
    addBool (params, paramids::lookahead, "Lookahead", false);

    Layout layout;
    for (auto& p : params)
        layout.add (std::move (p));
    return layout;
}
