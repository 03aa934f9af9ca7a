/*
 * Forwards each editor request to the owning processor or to one of its parts (display feeds, auto
 * analysis, tempo, view options, preset manager). The bridge keeps no state of its own beyond the
 * reference to the processor, so each call reads or writes the processor's current state directly.
 * The tempo setters are the only methods here that do more than one forwarded call.
 */
#include "EditorBridge.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

juce::AudioProcessorValueTreeState& EditorBridge::parameters() const noexcept { return processor.getParameterTree(); }

void EditorBridge::copyWaveform (std::vector<float>& destination) const { processor.getWaveformData (destination, 0); }
void EditorBridge::copyGainHistory (std::vector<float>& destination) const { processor.getExpanderGainData (destination, 0); }
float EditorBridge::inputPeakLevel() const noexcept { return processor.getDisplayFeeds().inputPeakLevel(); }
float EditorBridge::effectiveMakeupDb() const noexcept { return processor.getAutoAnalysis().effectiveMakeupDb(); }
float EditorBridge::kneeGlowLevel() const noexcept { return processor.getDisplayFeeds().kneeGlowLevel(); }
float EditorBridge::currentGainDb() const noexcept { return processor.getDisplayFeeds().currentGainDb(); }
bool EditorBridge::clipDetected() const noexcept { return processor.getDisplayFeeds().clipDetected(); }
juce::int64 EditorBridge::clipTimeMs() const noexcept { return processor.getDisplayFeeds().clipTimeMs(); }
void EditorBridge::acknowledgeClip() noexcept { processor.getDisplayFeeds().acknowledgeClip(); }

int EditorBridge::treeInstallCount() const noexcept { return processor.getTreeInstallCount(); }
float EditorBridge::rangeOfLastInstall() const noexcept { return processor.getRangeOfLastInstall(); }

ViewOptions& EditorBridge::viewOptions() const noexcept { return processor.getViewOptions(); }

double EditorBridge::effectiveBpm() const noexcept { return processor.getEffectiveBPM(); }
double EditorBridge::hostBpm() const noexcept { return processor.getTempo().hostBpm(); }
bool EditorBridge::hostIsPlaying() const noexcept { return processor.getTempo().hostIsPlaying(); }
bool EditorBridge::takeTempoModeChange() noexcept { return processor.getTempo().takeTempoModeChange(); }
bool EditorBridge::tempoIsManual() const noexcept { return processor.getTempo().isFreeMode(); }

// The order matters: the mode is stored first, then the change is announced so that
// takeTempoModeChange() reports it once, and only then is the processor's parameter listener
// called with an empty id and 0, as if a parameter had changed, so it runs with the new mode
// already in place.
void EditorBridge::setTempoManual (bool manual)
{
    processor.getTempo().setFreeMode (manual);
    processor.getTempo().announceTempoModeChange();
    processor.parameterChanged (juce::String(), 0.0f);
}

double EditorBridge::manualBpm() const noexcept { return processor.getTempo().manualBpm(); }

// The new value is always stored. The listener is called only while the tempo is manual; in host
// mode the stored value is kept without calling it.
void EditorBridge::setManualBpm (double bpm)
{
    processor.getTempo().setManualBpm (bpm);
    if (processor.getTempo().isFreeMode())
        processor.parameterChanged (juce::String(), 0.0f);
}

void EditorBridge::applySyncNoteTimes (int mode) { processor.getTempo().applySyncNoteTimes (mode); }
bool EditorBridge::syncNoteTimesApplied() const noexcept { return processor.getTempo().syncNoteTimesApplied(); }

PresetManager& EditorBridge::presets() const { return processor.getPresetManager(); }
bool EditorBridge::hasPresets() const noexcept { return processor.hasPresetManager(); }
void EditorBridge::installPresetTree (const juce::ValueTree& tree) const { processor.installPresetTree (tree); }
juce::String EditorBridge::takePendingPresetName() const { return processor.takePendingPresetName(); }
