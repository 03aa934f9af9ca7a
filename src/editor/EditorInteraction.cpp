#include "NoteValueSelector.h"
#include "PluginEditor.h"

#include <cmath>

float SorvanelExpanderAudioProcessorEditor::currentInputLevelDb() const
{
    const float peak = bridge.inputPeakLevel();
    return peak > 0.0001f ? juce::jlimit (-120.0f, 20.0f, 20.0f * std::log10 (peak)) : -80.0f;
}

float SorvanelExpanderAudioProcessorEditor::currentGainMagnitudeDb() const
{
    // As the audio thread published it after its last block: the engines themselves are rebuilt
    // by a host's preparation and are never read from here.
    return std::abs (bridge.currentGainDb());
}

void SorvanelExpanderAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A click anywhere ends typing in the tempo box; its focus-lost handler applies the entry.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        juce::Component::unfocusAllComponents();

    // Presses on the output knob and the readouts arrive here too: test them in editor pixels.
    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto* origin = e.eventComponent;

    // The output knob clears a latched clip (the knob still gets the press itself).
    if (origin == &outputSlider && clipLatched)
    {
        clipLatched = false;
        bridge.acknowledgeClip();
        repaint();
        return;
    }

    // The view toggles painted on the display and the panel.
    auto& options = bridge.viewOptions();
    if (expCurveToggleArea.contains (p))
        options.showExpCurve = showExpCurveFlag = ! showExpCurveFlag;
    else if (outCurveToggleArea.contains (p))
        options.showOutCurve = showOutCurveFlag = ! showOutCurveFlag;
    else if (clampToggleArea.contains (p))
    {
        const bool wasOn = clampWaveformsFlag;
        clampWaveformsFlag = ! clampWaveformsFlag;
        writeParameter (paramids::clampWaveforms, wasOn ? 0.0f : 1.0f);
    }
    else if (barsToggleArea.contains (p))
        options.showWaveformBars = showWaveformBarsFlag = ! showWaveformBarsFlag;
    else if (glowToggleArea.contains (p))
        options.glowEnabled = glowEnabledFlag = ! glowEnabledFlag;
    else if (ecoToggleArea.contains (p))
    {
        options.ecoMode = ! options.ecoMode;
        stopTimer();
        startTimer (refreshIntervalMs());
    }
    else if (dirtToggleArea.contains (p))
    {
        showDirtEffectFlag = ! showDirtEffectFlag;
        modernSliderLookAndFeel.setDirtEffectEnabled (showDirtEffectFlag);
        options.showDirtEffect = showDirtEffectFlag;
    }
    else
    {
        // On the threshold line (within 8 pixels) a press starts a drag.
        if (displayArea.contains (p))
        {
            const float t = juce::jlimit (0.0f, 1.0f, ((float) thresholdFader.getValue() + 60.0f) / 60.0f);
            const float lineY = (float) displayArea.getBottom() - 2.0f - (float) displayArea.getHeight() * t;
            if (std::abs ((float) p.y - lineY) <= 8.0f)
            {
                draggingThreshold = true;
                return;
            }
        }

        // The readouts hold their maximum from the moment they are switched on.
        if (origin == &inputReadout || inputReadout.getBounds().contains (p))
        {
            inputHold = ! inputHold;
            if (inputHold)
                inputHoldValue = currentInputLevelDb();
            inputReadout.repaint();
            repaint();
            return;
        }
        if (origin == &gainReadout || gainReadout.getBounds().contains (p))
        {
            gainHold = ! gainHold;
            if (gainHold)
                gainHoldValue = currentGainMagnitudeDb();
            gainReadout.repaint();
            repaint();
            return;
        }

        if (thresholdGrabArea.contains (p))
        {
            draggingThreshold = true;
            return;
        }

        if (displayArea.contains (p))
        {
            toggleWaveformFreeze();
            repaint();
            return;
        }

        // A press elsewhere closes an open note-value popup.
        if (noteSelectorPopup != nullptr && ! noteSelectorPopup->getBounds().contains (p))
        {
            removeChildComponent (noteSelectorPopup.get());
            noteSelectorPopup.reset();
            noteSelectorAnchor = nullptr;
        }
        return;
    }

    repaint();
}

void SorvanelExpanderAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingThreshold || displayArea.getHeight() <= 0)
        return;

    // The display's top edge is 0 dB, its bottom -60 dB; the drag goes on outside the display.
    const auto p = e.getEventRelativeTo (this).getPosition();
    const float t = juce::jlimit (0.0f, 1.0f, (float) (p.y - displayArea.getY()) / (float) displayArea.getHeight());
    const double lowest = thresholdFader.getMinimum(), highest = thresholdFader.getMaximum();
    const double value = juce::jlimit (lowest, highest, highest - t * (highest - lowest));
    thresholdFader.setValue (value, juce::sendNotificationAsync);
    repaint();
}

void SorvanelExpanderAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    draggingThreshold = false;
}

void SorvanelExpanderAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! displayArea.contains (e.getEventRelativeTo (this).getPosition()))
        return;
    greenCurveOffset = 0.0f;
    writeParameter (paramids::greenCurveYOffset, 0.0f);
    repaint();
}

void SorvanelExpanderAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e,
                                                           const juce::MouseWheelDetails& wheel)
{
    // Outside the display the wheel does nothing, and is not handed on to the host either.
    if (! displayArea.contains (e.getEventRelativeTo (this).getPosition()))
        return;
    greenCurveOffset = juce::jlimit (-800.0f, 800.0f, greenCurveOffset + wheel.deltaY * 50.0f);
    writeParameter (paramids::greenCurveYOffset, greenCurveOffset);
    repaint();
}

bool SorvanelExpanderAudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

void SorvanelExpanderAudioProcessorEditor::toggleWaveformFreeze()
{
    if (waveformFrozen)
    {
        frozenWaveform.clear();
        frozenGain.clear();
        waveformFrozen = false;
        return;
    }

    // Fresh copies from the processor, not the live buffers.
    bridge.copyWaveform (frozenWaveform);
    bridge.copyGainHistory (frozenGain);
    waveformFrozen = true;
}
