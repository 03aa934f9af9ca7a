/*
 * Builds the processor, answers the host's fixed questions and rebuilds the per-channel signal
 * path at each preparation. The constructor rewrites the parameter tree in creation order and
 * registers the processor as listener for the parameters whose changes must reach the engines.
 * prepareToPlay makes, per output channel, an expander, a dry delay, a lookahead delay with its
 * detector and a bypass delay, resets the smoothers and latency bookkeeping, then calls
 * parameterChanged with an empty id so every new engine takes the current settings. The preset
 * library is made on first request and published through an atomic for a host saving on another
 * thread.
 */
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "presets/PresetManager.h"
#include "standalone/QuitOnSignal.h"

SorvanelExpanderAudioProcessor::SorvanelExpanderAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (stateTreeType), createParameterLayout()),
      params (parameters),
      analysis (params)
{
    // The tree keeps one PARAM child per parameter in creation order (the order hosts and saved
    // states see); left to itself the tree would add them sorted by id.
    juce::ValueTree ordered (parameters.state.getType());
    // Each PARAM child stores the value in the parameter's own units, not normalised: the
    // threshold default is written as -20, not as 0.667 of its -60..0 range.
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            ordered.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                             { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                                 nullptr);
    // The ordered tree replaces the one the tree state built, so it is the live state from here
    // on.
    parameters.replaceState (ordered);

    using namespace paramids;
    // Only these ids call parameterChanged; the other parameters (input and makeup gain, mix,
    // bypass and the display ones among them) cause no reaction here.
    for (auto* id : { threshold, ratio, attack, release, hold, knee, range, physicsMode, forceMultiplier, damping,
                      bpmSync, bpmSyncMode, tilt, safety, stability, scHPF, outputGain, autoGain, oversampling,
                      autoThreshold, intAuto, lookahead,
                      // The hold switches reach the engines when they are switched, not at some later change.
                      holdBypass, noteGrid })
        parameters.addParameterListener (id, this);
}

SorvanelExpanderAudioProcessor::~SorvanelExpanderAudioProcessor() = default;

const juce::String SorvanelExpanderAudioProcessor::getName() const { return "Sorvanel Expander v3.4.0"; }
double SorvanelExpanderAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool SorvanelExpanderAudioProcessor::acceptsMidi() const { return false; }
bool SorvanelExpanderAudioProcessor::producesMidi() const { return false; }
bool SorvanelExpanderAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* SorvanelExpanderAudioProcessor::getBypassParameter() const
{
    // Handing the host this parameter makes it the host's own bypass control.
    return &params.bypass.parameter();
}

juce::AudioProcessorEditor* SorvanelExpanderAudioProcessor::createEditor()
{
    return new SorvanelExpanderAudioProcessorEditor (*this);
}

bool SorvanelExpanderAudioProcessor::hasEditor() const { return true; }
int SorvanelExpanderAudioProcessor::getNumPrograms() { return 1; }
int SorvanelExpanderAudioProcessor::getCurrentProgram() { return 0; }
void SorvanelExpanderAudioProcessor::setCurrentProgram (int) {}
// Hosts list the single program by this name (the VST3 program list, the LV2 preset); an empty
// name shows up as a blank entry.
const juce::String SorvanelExpanderAudioProcessor::getProgramName (int) { return "Default"; }
void SorvanelExpanderAudioProcessor::changeProgramName (int, const juce::String&) {}

PresetManager& SorvanelExpanderAudioProcessor::getPresetManager()
{
    if (presetManager == nullptr)
    {
        presetManager = std::make_unique<PresetManager> (parameters, *this);
        // The release store, made only after construction, lets the state-saving thread see a
        // fully built library or null.
        presetManagerForState.store (presetManager.get(), std::memory_order_release);
    }
    return *presetManager;
}

void SorvanelExpanderAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    feeds.prepare (sampleRate);
    const int numChannels = getTotalNumOutputChannels();
    // A block size of 0 is raised to 1, so the dry buffer below never gets a zero length.
    const int maxBlock = std::max (1, samplesPerBlock);

    // Old engines and delays are dropped; the loop rebuilds them for the new rate and channel
    // count.
    expanders.clear();
    dryDelayLines.clear();

    // 0.1 s of capacity, at least 1: 4410 samples at 44.1 kHz.
    const auto maxDelay = std::max (1, (int) (0.1 * sampleRate));

    auto makeDelayLine = [&] (int capacity)
    {
        return DelayLine (capacity);
    };

    // 20 ms, truncated: 882 samples at 44.1 kHz.
    lookaheadSamples = (int) (20.0 * sampleRate * 0.001);

    expanders.reserve ((size_t) numChannels);
    dryDelayLines.reserve ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto expander = std::make_unique<PhysicsExpander>();
        expander->prepare (sampleRate);
        expander->updateCoefficients();
        expander->updateOversamplingIfNeeded();
        expanders.push_back (std::move (expander));

        dryDelayLines.push_back (makeDelayLine (maxDelay));
    }

    lookaheadDelayLines.clear();
    lookaheadRings.clear();
    lookaheadLevels.clear();
    lookaheadPiecePeaks.clear();
    // 1 ms segments, at least 1 sample: 44 at 44.1 kHz, so the window holds 882 / 44 + 2 = 22
    // segments.
    lookaheadSegmentLength = std::max (1, (int) (sampleRate / 1000.0));
    const int segmentsPerWindow = lookaheadSamples / lookaheadSegmentLength + 2;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto line = makeDelayLine (maxDelay);
        // A lookahead that stays on across a preparation keeps delaying by its full length.
        line.setDelay ((float) (lookaheadActive ? std::min (lookaheadSamples, line.getMaximumDelayInSamples()) : 0));
        lookaheadDelayLines.push_back (std::move (line));

        LookaheadDetector detector;
        detector.segmentPeaks.assign ((size_t) segmentsPerWindow, 0.0f);
        lookaheadRings.push_back (std::move (detector));
        lookaheadLevels.push_back (0.0f);
        lookaheadPiecePeaks.push_back (0.0f);
    }

    // The bypass delays by the whole reported latency: lookahead plus oversampling.
    const int oversamplingLatency = expanders.empty() ? 0 : expanders.front()->oversamplerLatency();
    bypassDelayLines.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        bypassDelayLines.push_back (makeDelayLine (lookaheadSamples + oversamplingLatency + 64));
    switching.prepare (sampleRate, numChannels, maxBlock);

    // The buffer is resized only when its shape differs, so repeated preparations at the same size
    // keep it.
    if (dryBuffer.getNumChannels() != numChannels || dryBuffer.getNumSamples() != maxBlock)
        dryBuffer.setSize (numChannels, maxBlock, false, false, false);

    // After the first preparation the gains fade in from silence; later ones keep their values.
    const int rampLength = juce::roundToInt (0.02 * sampleRate);
    inputGainSmoother.reset (rampLength);
    outputGainSmoother.reset (rampLength);
    makeupGainSmoother.reset (rampLength);
    mixSmoother.reset (rampLength);
    mixSmoother.setCurrentAndTargetValue (params.mix.get() / 100.0f);

    // The engines start at rest; the delay lines were just cleared, so the latency is restated.
    reportedOversamplingLatency = 0;
    // -1 matches no real latency, so the next block reports the latency afresh.
    reportedTotalLatency = -1;

    parameterChanged ("", 0.0f);
    publishGain();
}

void SorvanelExpanderAudioProcessor::releaseResources()
{
    expanders.clear();
    dryDelayLines.clear();
    lookaheadDelayLines.clear();
    lookaheadRings.clear();
    lookaheadLevels.clear();
    lookaheadPiecePeaks.clear();
    publishGain();
}

void SorvanelExpanderAudioProcessor::getWaveformData (std::vector<float>& destination, int)
{
    feeds.copyWaveform (destination, lookaheadActive.load());
}

void SorvanelExpanderAudioProcessor::getExpanderGainData (std::vector<float>& destination, int)
{
    feeds.copyGain (destination);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Only the standalone app installs the termination-signal handling; plug-in builds skip it.
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        quitCleanlyOnTerminationSignals();

    return new SorvanelExpanderAudioProcessor();
}
