#include "EditorBridge.h"

#include "PluginProcessor.h"
#include "dsp/NoteValues.h"
#include "presets/PresetManager.h"

juce::AudioProcessorValueTreeState& EditorBridge::parameters() const noexcept { return processor.parameters; }

void EditorBridge::copyWaveform (std::vector<float>& destination) const { processor.getWaveformData (destination, 0); }
void EditorBridge::copyGainHistory (std::vector<float>& destination) const { processor.getExpanderGainData (destination, 0); }
float EditorBridge::inputPeakLevel() const noexcept { return processor.getDisplayFeeds().inputPeakLevel(); }
float EditorBridge::effectiveMakeupDb() const noexcept { return processor.getAutoAnalysis().effectiveMakeupDb(); }
float EditorBridge::kneeGlowLevel() const noexcept { return processor.getDisplayFeeds().kneeGlowLevel(); }
float EditorBridge::currentGainDb() const noexcept { return processor.getDisplayFeeds().currentGainDb(); }
bool EditorBridge::clipDetected() const noexcept { return processor.getDisplayFeeds().clipDetected(); }
juce::int64 EditorBridge::clipTimeMs() const noexcept { return processor.getDisplayFeeds().clipTimeMs(); }
void EditorBridge::acknowledgeClip() noexcept { processor.getDisplayFeeds().acknowledgeClip(); }

int EditorBridge::treeInstallCount() const noexcept { return processor.treeInstallCount.load(); }
float EditorBridge::rangeOfLastInstall() const noexcept { return processor.rangeOfLastInstall.load(); }

ViewOptions& EditorBridge::viewOptions() const noexcept { return processor.getViewOptions(); }

double EditorBridge::effectiveBpm() const noexcept { return processor.getEffectiveBPM(); }
bool EditorBridge::hostIsPlaying() const noexcept { return processor.hostIsPlaying; }
bool EditorBridge::takeTempoModeChange() noexcept { return processor.tempoModeChanged.exchange (false); }
bool EditorBridge::tempoIsManual() const noexcept { return processor.bpmFreeMode; }

void EditorBridge::setTempoManual (bool manual)
{
    processor.bpmFreeMode = manual;
    processor.tempoModeChanged = true;
    processor.parameterChanged (juce::String(), 0.0f);
}

double EditorBridge::manualBpm() const noexcept { return processor.manualBPM; }

void EditorBridge::setManualBpm (double bpm)
{
    processor.manualBPM = bpm;
    if (processor.bpmFreeMode)
        processor.parameterChanged (juce::String(), 0.0f);
}

void EditorBridge::applySyncNoteTimes (int mode)
{
    auto write = [this] (const char* id, float value)
    {
        if (auto* param = processor.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    write ("bpmSyncMode", (float) mode);

    const auto times = notes::syncTimes (notes::quarterNoteMs (processor.getEffectiveBPM()), mode);
    write ("attack", (float) times.attack);
    write ("hold", (float) times.hold);
    write ("release", (float) times.release);

    processor.bpmSyncAttackOffset = 0.0f;
    processor.bpmSyncHoldOffset = 0.0f;
    processor.bpmSyncReleaseOffset = 0.0f;
    processor.syncPresetApplied = true;

    processor.updateTimingParametersForBPMSync();
    processor.updateBPMSyncUIParameters();

    processor.syncPresetApplied = true;
}

bool EditorBridge::syncNoteTimesApplied() const noexcept { return processor.syncPresetApplied; }

PresetManager& EditorBridge::presets() const { return processor.getPresetManager(); }
bool EditorBridge::hasPresets() const noexcept { return processor.hasPresetManager(); }
void EditorBridge::installPresetTree (const juce::ValueTree& tree) const { processor.installPresetTree (tree); }
juce::String EditorBridge::takePendingPresetName() const { return processor.takePendingPresetName(); }
