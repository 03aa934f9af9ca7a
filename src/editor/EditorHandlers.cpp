/*
 * Wires the editor's controls to their actions: each callback writes a plugin parameter, calls the
 * processor bridge for tempo and view state, or changes state the editor keeps itself. The two
 * analysis buttons share one start/stop routine, and the six dotted and triplet buttons share
 * toggleTimeVariant. The tempo box applies its text through applyTempoEntry on Return or on focus
 * loss. The mode buttons apply a preset through the bridge and then refresh the sync mode button.
 */
#include "PluginEditor.h"

void SorvanelExpanderAudioProcessorEditor::installControlHandlers()
{
    noteGridButton.onClick = [this]
    {
        // The editor's own flag is set before writing, so passNoteGridInputs already sees the new
        // state.
        noteGridEnabled = noteGridButton.getToggleState();
        writeParameter (paramids::noteGrid, noteGridEnabled ? 1.0f : 0.0f);
        passNoteGridInputs();
    };

    // Oversampling is written as a normalised 0/1 value, while lookahead goes through
    // writeParameter.
    oversamplingButton.onClick = [this] { writeNormalised (paramids::oversampling, oversamplingButton.getToggleState() ? 1.0f : 0.0f); };
    lookaheadButton.onClick = [this] { writeParameter (paramids::lookahead, lookaheadButton.getToggleState() ? 1.0f : 0.0f); };

    // While auto threshold is on (normalised above 0.5), either button only switches it off and
    // leaves intAuto as it was. Otherwise intAuto is set before autoThreshold goes on, so the mode
    // is in place when the analysis starts.
    auto startAnalysis = [this] (bool intelligent)
    {
        auto* autoThreshold = bridge.parameters().getParameter (paramids::autoThreshold);
        if (autoThreshold != nullptr && autoThreshold->getValue() > 0.5f)
        {
            writeNormalised (paramids::autoThreshold, 0.0f);
            return;
        }
        writeNormalised (paramids::intAuto, intelligent ? 1.0f : 0.0f);
        writeNormalised (paramids::autoThreshold, 1.0f);
    };
    // Both lambdas hold a copy of startAnalysis, which itself captures this.
    autoThresholdButton.onClick = [startAnalysis] { startAnalysis (false); };
    intAutoButton.onClick = [startAnalysis] { startAnalysis (true); };

    bpmSyncScrew.onClick = [this]
    {
        if (auto* sync = bridge.parameters().getParameter (paramids::bpmSync))
            sync->setValueNotifyingHost (1.0f - sync->getValue());
        // The lamp is read back from the parameter rather than assumed from the flip.
        bpmSyncScrew.lit = parameterValue (paramids::bpmSync) >= 0.5f;
        bpmSyncScrew.repaint();
    };

    assistButton.onClick = [this]
    {
        assistExpanded = true;
        updateBpmSyncModeButton();
    };
    normalModeButton.onClick = [this] { applyTempoPreset (0); };
    advancedModeButton.onClick = [this] { applyTempoPreset (1); };

    tempoSourceButton.onClick = [this]
    {
        // The next tick takes the change and repaints the whole editor for it.
        bridge.setTempoManual (! bridge.tempoIsManual());
        // Only the button's look follows at once, taken from the bridge's new state.
        applyTempoSourceAppearance (bridge.tempoIsManual());
    };

    bpmEditor.onReturnKey = [this] { applyTempoEntry (true); };
    // Focus loss applies the entry without moving focus again; only Return gives focus away.
    bpmEditor.onFocusLost = [this] { applyTempoEntry (false); };

    linkToggle.onClick = [this]
    {
        // The toggle animates toward targetValue on its own timer, which is started only if it is
        // not already running.
        linkToggle.isOn = ! linkToggle.isOn;
        linkToggle.targetValue = linkToggle.isOn ? 1.0f : 0.0f;
        if (! linkToggle.isTimerRunning())
            linkToggle.startTimer (refreshIntervalMs());
        writeParameter (paramids::rangeOutputLink, linkToggle.isOn ? 1.0f : 0.0f);
    };

    attackDottedButton.onClick = [this] { toggleTimeVariant (attackDottedButton, attackDotted, attackSlider); };
    attackTripletButton.onClick = [this] { toggleTimeVariant (attackTripletButton, attackTriplet, attackSlider); };
    holdDottedButton.onClick = [this] { toggleTimeVariant (holdDottedButton, holdDotted, holdSlider); };
    holdTripletButton.onClick = [this] { toggleTimeVariant (holdTripletButton, holdTriplet, holdSlider); };
    releaseDottedButton.onClick = [this] { toggleTimeVariant (releaseDottedButton, releaseDotted, releaseSlider); };
    releaseTripletButton.onClick = [this] { toggleTimeVariant (releaseTripletButton, releaseTriplet, releaseSlider); };

    kneeSlider.onCentreDoubleClick = [this]
    {
        auto& kneeGlow = bridge.viewOptions().kneeGlowEnabled;
        // kneeGlowEnabled is an atomic view option, so it is toggled with load() and never written
        // as a parameter.
        kneeGlow = ! kneeGlow.load();
        kneeSlider.repaint();
    };
    kneeSlider.onRingDoubleClick = [this] { kneeSlider.setValue (2.0, juce::sendNotificationAsync); };

    rangeSlider.onDoubleClick = [this]
    {
        // Only while range and output are linked: makeup becomes the negated range (range -12
        // gives makeup 12), and lastRangeValue records the range that was used.
        if (! linkToggle.isOn)
            return;
        makeupSlider.setValue (-rangeSlider.getValue(), juce::sendNotificationAsync);
        lastRangeValue = (float) rangeSlider.getValue();
    };

    // The note-value popups, one per time knob.
    installNoteButtonHandlers();
}

void SorvanelExpanderAudioProcessorEditor::toggleTimeVariant (juce::TextButton& button, bool& flag, CustomSlider& knob)
{
    flag = ! flag;
    button.setColour (juce::TextButton::textColourOffId, flag ? juce::Colours::orange : juce::Colours::lightgrey);
    // The grid inputs are refreshed before the re-snap, so the knob snaps with the new dotted or
    // triplet flag.
    passNoteGridInputs();
    if (noteGridEnabled)
        knob.reSnapToGrid();
}

void SorvanelExpanderAudioProcessorEditor::applyTempoEntry (bool dropFocus)
{
    // Leading digits only; nothing readable counts as 0 and becomes the lower limit.
    const auto digits = bpmEditor.getText().trim().initialSectionContainingOnly ("0123456789");
    // For example "128.5" gives 128, "abc" gives 0 and then 20, and "1500" gives 999.
    const int bpm = juce::jlimit (20, 999, digits.isEmpty() ? 0 : digits.getIntValue());
    bridge.setManualBpm ((double) bpm);
    // The box is rewritten with the clamped number, so it always shows the tempo actually used.
    bpmEditor.setText (juce::String (bpm), false);
    if (dropFocus)
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
}

void SorvanelExpanderAudioProcessorEditor::applyTempoPreset (int mode)
{
    // The mode and its note times at the current tempo, offsets cleared.
    bridge.applySyncNoteTimes (mode);
    updateBpmSyncModeButton();
}
