#pragma once

#include "AutoAnalysis.h"
#include "ClickFreeSwitching.h"
#include "DisplayFeeds.h"
#include "ParameterHandles.h"
#include "TempoTiming.h"
#include "SampleDelay.h"
#include "ViewOptions.h"
#include "dsp/PhysicsExpander.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class PresetManager;

/**
    The plug-in instance as the host sees it: the parameter tree, one PhysicsExpander per output
    channel, the block pipeline with its delay lines and smoothers, tempo sync, the display feeds,
    the automatic makeup and threshold analysis, and the plug-in state.

    The class is split over several files by concern: construction and host answers
    (PluginProcessor.cpp), the parameter layout, the block pipeline, parameter reactions and tempo,
    the plug-in state, the display feeds and the automatic analysis.
*/
class SorvanelExpanderAudioProcessor : public juce::AudioProcessor,
                                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    using DelayLine = SampleDelay;

    SorvanelExpanderAudioProcessor();
    ~SorvanelExpanderAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================================
    // Tempo sync.
    void updateTimingParametersForBPMSync();
    void updateBPMSyncUIParameters();
    float calculateTiltMultiplierForValue (float valueMs, float tilt) const;
    double getEffectiveBPM() const noexcept { return timing.effectiveBpm(); }

    // Display feeds: 1024 points, oldest first. The integer argument is not used. Message
    // thread; never blocks the audio thread and never allocates once destination holds 1024.
    void getWaveformData (std::vector<float>& destination, int);
    void getExpanderGainData (std::vector<float>& destination, int);

    /** Decodes a state blob as setStateInformation does: nullptr for anything that is not the
        framework's XML wrapper around well-formed UTF-8 text holding one XML element, and for
        text shaped in ways the framework's XML reader cannot take safely. */
    static std::unique_ptr<juce::XmlElement> decodeStateBlob (const void* data, int sizeInBytes);

    /** What the last setStateInformation made of its blob, for tools that tell their user. */
    struct RestoreReport
    {
        juce::String refusal;               // why nothing was restored, or empty
        juce::String parametersKeptBecause; // why the parameter values were not taken over, or empty
        juce::StringArray clampedValues;    // values brought into their parameter's range, or kept for want of a number
    };

    /** Message thread. */
    const RestoreReport& getLastRestoreReport() const noexcept { return lastRestoreReport; }

    /** The preset name a restored state carried, handed over once: returns it and empties it.
        Safe against a host restoring the state from another thread. */
    juce::String takePendingPresetName();

    /** Installs a preset's or an A/B slot's parameter tree; the tree itself becomes the live one.
        The timing reactions are held back as for a state restore, so the times, tilt and makeup
        come out exactly as stored. Message thread. */
    void installPresetTree (const juce::ValueTree& tree);

    /** Counts parameter-tree installs (state restore, preset load, A/B swap) together with the
        range the last one brought, so that the editor's range-output link can tell a load from
        a move of the range. Any thread. */
    int getTreeInstallCount() const noexcept { return treeInstallCount.load(); }
    float getRangeOfLastInstall() const noexcept { return rangeOfLastInstall.load(); }

    /** The parameter tree: attachments, preset files and the state are made of it. */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    /** What the editor shows of the audio. */
    DisplayFeeds& getDisplayFeeds() noexcept { return feeds; }

    /** The clock the automatic makeup and threshold time themselves by, in seconds; a host's
        wall clock unless replaced (an offline render, a test). Before processing. */
    void setSecondsClock (std::function<double()> clock) { analysis.setClock (std::move (clock)); }

    /** Tempo and note-value timing. */
    TempoTiming& getTempo() noexcept { return timing; }
    const TempoTiming& getTempo() const noexcept { return timing; }

    /** The automatic makeup and threshold analysis. */
    const AutoAnalysis& getAutoAnalysis() const noexcept { return analysis; }

    /** The editor's display options, kept with the state. */
    ViewOptions& getViewOptions() noexcept { return viewOptions; }
    const ViewOptions& getViewOptions() const noexcept { return viewOptions; }

    /** The preset library, created on first request (message thread only). */
    PresetManager& getPresetManager();
    bool hasPresetManager() const noexcept { return presetManager != nullptr; }

    /** The latency currently reported to the host, in samples. */
    int getReportedTotalLatency() const noexcept { return reportedTotalLatency; }

    static constexpr const char* stateTreeType = "SorvanelExpander"; // the parameter tree's type
    static constexpr const char* pluginVersionString = "3.4.0";
    static constexpr int pluginVersionCode = 0x030400;
    static constexpr int numPluginParameters = 31;

private:
    //==============================================================================================
    // Members, in the order construction and destruction rely on: the tree first, the parts that
    // hold handles into it next, the preset library (which holds the tree) after them.

    // Message thread, and a host's restore thread (guarded by the spin lock).
    juce::String pendingPresetName;
    juce::SpinLock pendingPresetNameLock;
    std::atomic<int> treeInstallCount { 0 };
    std::atomic<float> rangeOfLastInstall { 6.0f };

    juce::AudioProcessorValueTreeState parameters;
    const ParameterHandles params;
    AutoAnalysis analysis;

    // What the timing reactions may do with the engines.
    struct EngineAccess : TempoTiming::Engines
    {
        explicit EngineAccess (SorvanelExpanderAudioProcessor& p) : processor (p) {}
        bool present() const override;
        void takeSettings() override;
        notes::Times<float> runningTimes() override;
        notes::Times<float> timesForCurrentSettings() override;
        SorvanelExpanderAudioProcessor& processor;
    };
    EngineAccess engineAccess { *this };
    TempoTiming timing { params, engineAccess };
    ClickFreeSwitching switching;

    // One engine per output channel, rebuilt by every preparation (audio thread's, under the
    // host's callback lock; no other thread reads them).
    std::vector<std::unique_ptr<PhysicsExpander>> expanders;

    ViewOptions viewOptions;
    DisplayFeeds feeds;
    std::unique_ptr<PresetManager> presetManager;
    std::atomic<PresetManager*> presetManagerForState { nullptr }; // read by a host saving on its own thread

    //==============================================================================================
    // The signal path around the engines (audio thread).
    double currentSampleRate = 44100.0;
    std::vector<DelayLine> dryDelayLines;
    int reportedOversamplingLatency = 0;
    int reportedTotalLatency = -1;
    std::vector<DelayLine> bypassDelayLines;
    juce::AudioBuffer<float> dryBuffer;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGainSmoother { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeupGainSmoother { 0.0f };
    // The dry/wet fraction glides like the gains: a step would click wherever wet and dry differ.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother { 1.0f };

    int lookaheadSamples = 0;
    std::vector<DelayLine> lookaheadDelayLines;

    // Lookahead detection: each channel records the peaks of its undelayed input in 1 ms
    // segments; the level table holds, per channel, the peak of what arrives over the window.
    struct LookaheadDetector
    {
        std::vector<float> segmentPeaks; // completed segments, a ring
        int writePosition = 0;
        float partialPeak = 0.0f;        // the segment being filled
        int partialCount = 0;
        float windowPeak = 0.0f;         // max over segmentPeaks
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f; // the detector high-pass's memory
    };
    std::vector<LookaheadDetector> lookaheadRings;
    std::vector<float> lookaheadLevels;
    std::vector<float> lookaheadPiecePeaks;
    int lookaheadSegmentLength = 44;

    // Switched on or off by parameter changes on any thread, taken over on the audio thread.
    std::atomic<bool> lookaheadActive { false };
    std::atomic<bool> lookaheadChangePending { false };

    //==============================================================================================
    // Pipeline stages and helpers, each in the file of its concern.
    void handleTempo();
    void publishGain() noexcept;
    void processChannels (juce::AudioBuffer<float>& buffer, float mixFraction, double& outputSquares);
    void processEngines (float* const* channels, int numChannels, int start, int length);
    void updateLookaheadLevel (int channel, float piecePeak, int pieceLength);
    float detectorPeak (int channel, const float* samples, int count) noexcept;
    void applyLatencyAndLookaheadChanges (bool lookaheadMayChange);
    void resetLookaheadDetection() noexcept;

    // Where switching meets the path and the engines (Switching.cpp).
    bool latencyChangeWaiting() const noexcept;
    void beginSwitches (bool bypassWanted);
    void delayForBypass (int channel, const float* input, float* output, int numSamples) noexcept;
    void leaveFullBypassIfNeeded() noexcept;
    void holdGainsAtTheirTargets() noexcept;


    // State restore helpers (message thread).
    juce::ValueTree buildRestoredTree (const juce::XmlElement& root);
    RestoreReport lastRestoreReport;
    void installRestoredTree (const juce::XmlElement& root);
    void replaceStateHoldingReactionsBack (const juce::ValueTree& tree);
    std::atomic<juce::Thread::ThreadID> restoringThread { nullptr }; // the thread installing a state

    void pushSettingsToExpander (PhysicsExpander& expander);

    friend struct ProcessorInspector; // white-box access for the test suite

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvanelExpanderAudioProcessor)
};
