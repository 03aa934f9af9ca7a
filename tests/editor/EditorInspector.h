/*
 * Gives tests and benchmarks reach into the editor's private members through one aggregate that
 * holds only a reference to the editor. Nearly every accessor hands back a reference to the member
 * itself, so a caller can read the live value and also overwrite it, as the interaction tests do
 * when they plant marker buffers or install a note popup. A few accessors go through the editor's
 * own objects instead (the view options through its bridge, the dirt painting through its own
 * method). The seams at the end return a loaded value, a raw pointer or a count rather than a
 * reference. The inspector keeps no state of its own, so it is built afresh for each use by
 * inspect and must not outlive the editor it wraps.
 */
#pragma once

#include "editor/NoteValueSelector.h"
#include "editor/PluginEditor.h"

/**
    White-box access to the editor's private parts, for tests and benchmarks only: the one place
    that names them from outside, so the editor's own interface stays what a host and the design
    need. Use as inspect (editor).presetComboBox().
*/
struct EditorInspector
{
    // The editor under inspection, held by reference: copies of the inspector all alias the same
    // editor, and each one is valid only while that editor lives.
    SorvanelExpanderAudioProcessorEditor& e;

    // The view options as the editor reaches them.
    ViewOptions& viewOptions() const { return e.bridge.viewOptions(); }

    // Components.
    auto& thresholdFader() const { return e.thresholdFader; }
    // auto& yields a reference to the member with the member's own type. Constness does not pass
    // through the reference member e, so these const functions still give writable access, and a
    // test can assign through them.
    auto& ratioSlider() const { return e.ratioSlider; }
    auto& ratioLabel() const { return e.ratioLabel; }
    auto& attackSlider() const { return e.attackSlider; }
    auto& attackLabel() const { return e.attackLabel; }
    auto& holdSlider() const { return e.holdSlider; }
    auto& holdLabel() const { return e.holdLabel; }
    auto& releaseSlider() const { return e.releaseSlider; }
    auto& releaseLabel() const { return e.releaseLabel; }
    auto& kneeSlider() const { return e.kneeSlider; }
    auto& kneeLabel() const { return e.kneeLabel; }
    auto& rangeSlider() const { return e.rangeSlider; }
    auto& rangeLabel() const { return e.rangeLabel; }
    auto& makeupSlider() const { return e.makeupSlider; }
    auto& makeupLabel() const { return e.makeupLabel; }
    auto& forceSlider() const { return e.forceSlider; }
    auto& forceLabel() const { return e.forceLabel; }
    auto& dampingSlider() const { return e.dampingSlider; }
    auto& dampingLabel() const { return e.dampingLabel; }
    auto& tiltSlider() const { return e.tiltSlider; }
    auto& safetySlider() const { return e.safetySlider; }
    auto& inputSlider() const { return e.inputSlider; }
    auto& mixSlider() const { return e.mixSlider; }
    auto& outputSlider() const { return e.outputSlider; }
    auto& outputLabel() const { return e.outputLabel; }
    auto& stabilityScrew() const { return e.stabilityScrew; }
    auto& scHpfScrew() const { return e.scHpfScrew; }
    auto& physicsModeBox() const { return e.physicsModeBox; }
    auto& noteGridButton() const { return e.noteGridButton; }
    auto& oversamplingButton() const { return e.oversamplingButton; }
    auto& oversamplingCaption() const { return e.oversamplingCaption; }
    auto& assistButton() const { return e.assistButton; }
    auto& normalModeButton() const { return e.normalModeButton; }
    auto& advancedModeButton() const { return e.advancedModeButton; }
    auto& autoThresholdButton() const { return e.autoThresholdButton; }
    auto& intAutoButton() const { return e.intAutoButton; }
    auto& lookaheadButton() const { return e.lookaheadButton; }
    auto& tempoSourceButton() const { return e.tempoSourceButton; }
    auto& presetComboBox() const { return e.presetComboBox; }
    auto& previousPresetButton() const { return e.previousPresetButton; }
    auto& nextPresetButton() const { return e.nextPresetButton; }
    auto& savePresetButton() const { return e.savePresetButton; }
    auto& deletePresetButton() const { return e.deletePresetButton; }
    auto& abCompareButton() const { return e.abCompareButton; }
    auto& abSwapButton() const { return e.abSwapButton; }
    auto& abStatusLabel() const { return e.abStatusLabel; }
    auto& bpmEditor() const { return e.bpmEditor; }
    auto& linkToggle() const { return e.linkToggle; }
    auto& bpmSyncScrew() const { return e.bpmSyncScrew; }
    auto& attackHintLabel() const { return e.attackHintLabel; }
    auto& holdHintLabel() const { return e.holdHintLabel; }
    auto& releaseHintLabel() const { return e.releaseHintLabel; }
    auto& attackNoteButton() const { return e.attackNoteButton; }
    auto& holdNoteButton() const { return e.holdNoteButton; }
    auto& releaseNoteButton() const { return e.releaseNoteButton; }
    auto& attackDottedButton() const { return e.attackDottedButton; }
    auto& attackTripletButton() const { return e.attackTripletButton; }
    auto& releaseDottedButton() const { return e.releaseDottedButton; }
    auto& releaseTripletButton() const { return e.releaseTripletButton; }
    auto& inputReadout() const { return e.inputReadout; }
    auto& thresholdReadout() const { return e.thresholdReadout; }
    // Tests press this readout in its own pixels to switch the gain hold; its text then shows the
    // held or live gain with one decimal and " dB".
    auto& gainReadout() const { return e.gainReadout; }

    // Editor state.
    auto& layoutReady() const { return e.layoutReady; }
    auto& imagesLoaded() const { return e.imagesLoaded; }
    auto& displayArea() const { return e.displayArea; }
    auto& thresholdGrabArea() const { return e.thresholdGrabArea; }
    auto& inputMeterArea() const { return e.inputMeterArea; }
    auto& outputMeterArea() const { return e.outputMeterArea; }
    auto& displayImage() const { return e.displayImage; }
    // The display buffers are writable here, so a test can fill them with a marker value and then
    // check whether a tick or a freeze replaced it.
    auto& waveformBuffer() const { return e.waveformBuffer; }
    auto& gainBuffer() const { return e.gainBuffer; }
    auto& waveformFrozen() const { return e.waveformFrozen; }
    auto& frozenWaveform() const { return e.frozenWaveform; }
    auto& frozenGain() const { return e.frozenGain; }
    auto& greenCurveOffset() const { return e.greenCurveOffset; }
    auto& draggingThreshold() const { return e.draggingThreshold; }
    auto& inputHold() const { return e.inputHold; }
    // The hold flag flips on each press on the gain readout. gainHoldValue starts from the gain
    // published at the moment of the switch-on.
    auto& gainHold() const { return e.gainHold; }
    auto& inputHoldValue() const { return e.inputHoldValue; }
    auto& gainHoldValue() const { return e.gainHoldValue; }
    auto& clipLatched() const { return e.clipLatched; }
    // The gain the meter draws; the gain-feed tests compare it with the published gain after a
    // tick.
    auto& meterGain() const { return e.meterGain; }
    auto& meterInputDb() const { return e.meterInputDb; }
    auto& meterPeak() const { return e.meterPeak; }
    auto& meterPeakHold() const { return e.meterPeakHold; }
    auto& attackDotted() const { return e.attackDotted; }
    auto& attackTriplet() const { return e.attackTriplet; }
    auto& releaseDotted() const { return e.releaseDotted; }
    auto& lastRangeValue() const { return e.lastRangeValue; }
    auto& showExpCurveFlag() const { return e.showExpCurveFlag; }
    auto& showOutCurveFlag() const { return e.showOutCurveFlag; }
    auto& showDirtEffectFlag() const { return e.showDirtEffectFlag; }
    auto& glowEnabledFlag() const { return e.glowEnabledFlag; }
    auto& showWaveformBarsFlag() const { return e.showWaveformBarsFlag; }
    auto& clampWaveformsFlag() const { return e.clampWaveformsFlag; }
    auto& expCurveToggleArea() const { return e.expCurveToggleArea; }
    auto& outCurveToggleArea() const { return e.outCurveToggleArea; }
    auto& clampToggleArea() const { return e.clampToggleArea; }
    auto& barsToggleArea() const { return e.barsToggleArea; }
    auto& glowToggleArea() const { return e.glowToggleArea; }
    auto& ecoToggleArea() const { return e.ecoToggleArea; }
    auto& dirtToggleArea() const { return e.dirtToggleArea; }
    // The popup is an owning pointer. Tests may assign a new selector through it and expect it to
    // become null once the editor closes the popup.
    auto& noteSelectorPopup() const { return e.noteSelectorPopup; }
    // The anchor is read through getComponent(), which gives null once the editor clears it after
    // closing the popup.
    auto& noteSelectorAnchor() const { return e.noteSelectorAnchor; }
    auto& abModeEnabled() const { return e.abModeEnabled; }
    auto& currentAbSlot() const { return e.currentAbSlot; }

    // Look-and-feels.
    auto& modernSliderLookAndFeel() const { return e.modernSliderLookAndFeel; }

    // Painting.
    void paintDirtEffect (juce::Graphics& g, int w, int h) const { e.paintDirtEffect (g, w, h); }
    // Painting caches, exposed so paint tests can look at what a paint pass left behind.
    auto& paintFonts() const { return e.paintFonts; }
    auto& curveYResults() const { return e.curveYResults; }
    auto& paintShortcuts() const { return e.paintShortcuts; }
    auto& panelBandImage() const { return e.panelBandImage; }

    // Seams of the refresh and the popups.
    bool firstTickDone() const { return e.firstTickDone; }
    // Reads the atomic flag once. The result is a snapshot and may be out of date by the time the
    // caller uses it.
    bool hasPendingChanges() const { return e.anyPendingChange.load(); }
    // A non-owning view of the retired selector: null when none is retired. The editor keeps
    // ownership, so the pointer must not be kept past the editor's next change to it.
    const NoteValueSelector* retiredNoteSelector() const { return e.retiredNoteSelector.get(); }
    // The number of open preset dialogs, counted from the editor's own container at the moment of
    // the call.
    int openPresetDialogs() const { return e.presetDialogs.size(); }
};

// Builds the aggregate by brace initialisation and returns it by value, so each inspect
// (editor).x() call works directly on that editor.
inline EditorInspector inspect (SorvanelExpanderAudioProcessorEditor& editor)
{
    return { editor };
}
