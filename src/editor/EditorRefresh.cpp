#include "PluginEditor.h"
#include "NoteValueSelector.h"

#include "dsp/NoteValues.h"

#include <cmath>

namespace
{
juce::String withOneDecimal (double value, const char* unit) { return juce::String (value, 1) + unit; }

// Moves every entry one place towards the start and clears the last one.
void shiftTowardsStart (std::vector<float>& values, size_t count)
{
    if (count == 0)
        return;
    std::move (values.begin() + 1, values.begin() + (std::ptrdiff_t) count, values.begin());
    values[count - 1] = 0.0f;
}

// True when `now` differs from what was shown, which then takes it.
template <typename Values>
bool changedSinceShown (Values& shown, const Values& now)
{
    if (shown == now)
        return false;
    shown.assign (now.begin(), now.end());
    return true;
}

template <size_t size>
bool changedSinceShown (std::array<float, size>& shown, const std::array<float, size>& now)
{
    if (shown == now)
        return false;
    shown = now;
    return true;
}

// How far a meter's drawing reaches beyond its area: the bar's glow 4.5 pixels to the sides, the
// markers 2 pixels above the top, all anti-aliased.
constexpr int meterReachX = 6, meterReachY = 3;
} // namespace

juce::String SorvanelExpanderAudioProcessorEditor::tempoFieldText (double bpm)
{
    // A tempo nothing can use (0, not a number, endless) shows as the 120 BPM the note values then
    // work at.
    if (! (std::isfinite (bpm) && bpm > 0.0))
        bpm = NoteValueSelector::fallbackBpm;
    return juce::String ((int) std::min (bpm, 9999.0));
}

void SorvanelExpanderAudioProcessorEditor::timerCallback()
{
    deliverPendingChanges();

    // 1. Bring-up.
    if (! firstTickDone)
    {
        firstTickDone = true;
        layoutReady = true;
        shownDisplayValues.fill (notShownYet);
        shownCurveValues.fill (notShownYet);
        shownMeterValues.fill (notShownYet);
        resized();
        repaint();
        bridge.presets().addListener (this);
        updatePresetComboBox();
    }

    // 2. A preset name restored with the state goes to the preset library.
    // Taken under the lock its writer holds: a host may restore a state on another thread.
    if (const auto restoredName = bridge.takePendingPresetName(); restoredName.isNotEmpty())
    {
        bridge.presets().setCurrentPresetName (restoredName);
        updatePresetComboBox(); // show the restored name, not "Select Preset..."
    }

    // 3. Clip indication.
    if (bridge.clipDetected())
        clipLatched = true;
    if ((int) clipLatched != shownClipState)
    {
        shownClipState = (int) clipLatched;
        const auto fill = clipLatched ? juce::Colours::red : juce::Colour (0xff3498db);
        outputSlider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        outputSlider.setColour (juce::Slider::rotarySliderOutlineColourId, fill);
        outputSlider.setColour (juce::Slider::thumbColourId,
                                clipLatched ? juce::Colours::red.brighter (0.3f) : juce::Colour (0xff62afe3));
        outputSlider.repaint();
    }

    // 4-7. Readouts (a label repaints itself when its text or colour changes).
    const float inputDb = currentInputLevelDb();
    const float threshold = (float) thresholdFader.getValue();
    const float gain = currentGainMagnitudeDb();
    const bool playing = bridge.hostIsPlaying();

    auto showReadout = [] (juce::Label& readout, bool hold, float& holdValue, float value)
    {
        if (hold)
        {
            holdValue = std::max (holdValue, value);
            readout.setText (withOneDecimal (holdValue, " dB"), juce::dontSendNotification);
            readout.setColour (juce::Label::outlineColourId, juce::Colour (0xff707070));
        }
        else
        {
            readout.setText (withOneDecimal (value, " dB"), juce::dontSendNotification);
            readout.setColour (juce::Label::outlineColourId, juce::Colour (0xff505050));
        }
    };
    showReadout (inputReadout, inputHold, inputHoldValue, inputDb);
    thresholdReadout.setText (withOneDecimal (threshold, " dB"), juce::dontSendNotification);
    showReadout (gainReadout, gainHold, gainHoldValue, gain);

    // 8. Display data; while the host is stopped the picture keeps moving with zeros.
    if (! waveformFrozen)
    {
        bridge.copyWaveform (waveformBuffer);
        try
        {
            bridge.copyGainHistory (gainBuffer);
        }
        catch (...)
        {
            gainBuffer.clear();
        }

        if (! playing && waveformBuffer.size() >= 1024)
            for (int i = 0; i < 4; ++i)
            {
                shiftTowardsStart (waveformBuffer, 1024);
                shiftTowardsStart (gainBuffer, gainBuffer.size());
            }
    }

    // 9. Meters.
    auto fallPeak = [this]
    {
        if (meterPeak > 0.0f)
            meterPeak *= 0.95f;
        if (meterPeak < 0.01f)
            meterPeak = 0.0f;
    };
    if (playing)
    {
        meterGain = gain;
        meterInputDb = inputDb;
        if (bypassButton.getToggleState())
            fallPeak();
        else if (meterGain > meterPeak)
        {
            meterPeak = meterGain;
            meterPeakHold = (int) (holdSlider.getValue() * 0.06);
        }
        else if (meterPeakHold > 0)
            --meterPeakHold;
        else if (meterPeak > 0.0f)
            meterPeak = 0.0f;
    }
    else
    {
        meterGain *= 0.88f;
        if (meterGain < 0.001f)
            meterGain = 0.0f;
        if (bypassButton.getToggleState())
            fallPeak();
        else if (meterPeakHold > 0)
            --meterPeakHold;
        else
            meterPeak = 0.0f;

        if (meterInputDb > -75.0f)
        {
            const float linear = 0.9f * std::pow (10.0f, (meterInputDb + 80.0f) / 20.0f);
            meterInputDb = std::max (20.0f * std::log10 (linear), -100.0f) - 80.0f;
            if (meterInputDb < -75.0f)
                meterInputDb = -80.0f;
        }
    }

    // 10. Suggested note times at the current tempo.
    const bool advanced = parameterValue (paramids::bpmSyncMode) >= 0.5f;
    const auto suggested = notes::syncTimes (notes::quarterNoteMs (bridge.effectiveBpm()), advanced ? 1 : 0);
    const auto hintColour = juce::Colour (advanced ? 0xffe74c3c : 0xff3498db);
    const std::pair<juce::Label*, double> hints[] { { &attackHintLabel, suggested.attack },
                                                    { &holdHintLabel, suggested.hold },
                                                    { &releaseHintLabel, suggested.release } };
    for (auto [label, ms] : hints)
    {
        label->setText (juce::String (ms, 2) + " ms", juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, hintColour);
    }

    // 11. Tempo box: never overwrite what the user is typing.
    const bool manualTempo = bridge.tempoIsManual();
    if (manualTempo)
    {
        if (! bpmEditor.hasKeyboardFocus (true))
            bpmEditor.setText (tempoFieldText (bridge.manualBpm()), false);
    }
    else
        bpmEditor.setText (tempoFieldText (bridge.hostBpm()), false);

    // 12-13. Tempo source: a switch from the button or from host automation of the sync raises
    // the change, which is taken every tick; a restored state switches it without.
    if (bridge.takeTempoModeChange() || manualTempo != shownTempoManual)
    {
        shownTempoManual = manualTempo;
        applyTempoSourceAppearance (manualTempo);
        repaint();
    }
    tempoSourceButton.setEnabled (parameterValue (paramids::bpmSync) < 0.5f);

    // 14. Physics controls, about once a second.
    if (++physicsCheckCounter >= 60)
    {
        physicsCheckCounter = 0;
        updatePhysicsControlsAvailability();
    }

    // 15. Hold caption; the knob is drawn dimmed while hold is out of action.
    if (applyHoldCaptionRule() != shownHoldOutOfAction)
    {
        shownHoldOutOfAction = ! shownHoldOutOfAction;
        holdSlider.repaint();
    }

    // 16. Makeup under automatic gain.
    if (parameterValue (paramids::autoGain) >= 0.5f)
    {
        makeupSlider.setEnabled (false);
        makeupSlider.setAlpha (0.6f);
        makeupSlider.setValue (bridge.effectiveMakeupDb(), juce::dontSendNotification);
    }
    else
    {
        // Leaving automatic gain: the knob showed the automatic value without writing it, so bring
        // it back to the parameter, or the next edit or range link would start from a stale value.
        if (! makeupSlider.isEnabled())
            makeupSlider.setValue (parameterValue (paramids::makeupGain), juce::dontSendNotification);
        makeupSlider.setEnabled (true);
        makeupSlider.setAlpha (1.0f);
    }

    // 17. Automatic threshold buttons pulse while the analysis runs.
    const juce::Colour idleFace (0xff323c50);
    for (auto* b : { &autoThresholdButton, &intAutoButton })
    {
        b->setColour (juce::TextButton::buttonColourId, idleFace);
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::lightgrey);
    }
    if (parameterValue (paramids::autoThreshold) >= 0.5f)
    {
        const bool intelligent = parameterValue (paramids::intAuto) >= 0.5f;
        auto& active = intelligent ? intAutoButton : autoThresholdButton;
        const double t = juce::Time::getMillisecondCounterHiRes();
        const auto pulse = (float) ((std::sin (t * 0.005) * 0.5 + 0.5) * 0.3);
        active.setColour (juce::TextButton::buttonColourId,
                          juce::Colour (intelligent ? 0xff00c8ff : 0xff00ff64).interpolatedWith (juce::Colours::white, pulse));
        active.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    }

    // 18. Lookahead switch.
    const bool lookaheadOn = parameterValue (paramids::lookahead) >= 0.5f;
    lookaheadButton.setToggleState (lookaheadOn, juce::dontSendNotification);
    const auto lookaheadFace = lookaheadOn ? juce::Colour (0xff00b4dc) : idleFace;
    const auto lookaheadText = lookaheadOn ? juce::Colours::black : juce::Colours::lightgrey;
    lookaheadButton.setColour (juce::TextButton::buttonColourId, lookaheadFace);
    lookaheadButton.setColour (juce::TextButton::buttonOnColourId, lookaheadFace);
    lookaheadButton.setColour (juce::TextButton::textColourOffId, lookaheadText);
    lookaheadButton.setColour (juce::TextButton::textColourOnId, lookaheadText);

    // 19. Knee glow, drawn on the knee knob.
    const bool kneeGlow = bridge.viewOptions().kneeGlowEnabled.load();
    const int glowMode = kneeGlow ? 2 : 0;
    const float glowIntensity = kneeGlow ? bridge.kneeGlowLevel() : 0.0f;
    if (kneeSlider.glowMode != glowMode || kneeSlider.glowIntensity != glowIntensity)
    {
        kneeSlider.glowMode = glowMode;
        kneeSlider.glowIntensity = glowIntensity;
        kneeSlider.repaint();
    }

    // 20. The meters and the display, where what they show has changed.
    for (auto area : changedDisplayRegions())
        repaint (area);
}

juce::RectangleList<int> SorvanelExpanderAudioProcessorEditor::changedDisplayRegions()
{
    juce::RectangleList<int> regions;
    const auto view = displayBounds();
    const float threshold = (float) thresholdFader.getValue();
    const float w = (float) getWidth(), h = (float) getHeight();

    // The meters: their bars, the peak marker, and the threshold on the input meter's scale.
    const bool peakShown = meterPeak > 0.01f && meterPeakHold >= 0;
    const std::array<float, 6> meters { juce::jlimit (0.0f, 1.0f, (meterInputDb + 40.0f) / 40.0f),
                                        juce::jlimit (0.0f, 1.0f, meterGain / 20.0f),
                                        peakShown ? meterPeak : -1.0f,
                                        threshold >= -40.0f ? threshold : -41.0f,
                                        w,
                                        h };
    if (changedSinceShown (shownMeterValues, meters))
        for (auto area : { inputMeterArea, outputMeterArea })
            if (! area.isEmpty())
                regions.add (area.expanded (meterReachX, meterReachY));

    // The display: its points, the threshold, the output estimate's inputs and the view options.
    auto read = [] (const std::atomic<float>* value) { return value != nullptr ? value->load() : 0.0f; };
    const auto& p = displayParameterValues;
    const float makeup = read (p.autoGain) >= 0.5f ? bridge.effectiveMakeupDb() : read (p.makeupGain);
    int options = 0;
    for (const bool option : { (bool) bridge.viewOptions().ecoMode, waveformFrozen, showWaveformBarsFlag, showExpCurveFlag,
                               showOutCurveFlag, clampWaveformsFlag, glowEnabledFlag,
                               ! gainBuffer.empty() && gainBuffer.size() == waveformBuffer.size() })
        options = 2 * options + (option ? 1 : 0);
    const std::array<float, 16> display { threshold,   read (p.mix),          read (p.outputGain),
                                          makeup,      greenCurveOffset,      (float) options,
                                          view.getX(), view.getY(),           view.getWidth(),
                                          view.getHeight(), (float) displayArea.getX(), (float) displayArea.getY(),
                                          (float) displayArea.getWidth(), (float) displayArea.getHeight(), w, h };
    // The transfer curve, drawn over the display; a wide range lifts it above the display's top.
    const std::array<float, 4> curve { threshold, (float) ratioSlider.getValue(), (float) kneeSlider.getValue(),
                                       (float) rangeSlider.getValue() };
    const bool curveMoved = changedSinceShown (shownCurveValues, curve);
    const bool displayMoved = changedSinceShown (shownDisplayValues, display)
                              | changedSinceShown (shownWaveform, waveformFrozen ? frozenWaveform : waveformBuffer)
                              | changedSinceShown (shownGain, waveformFrozen ? frozenGain : gainBuffer) | curveMoved;
    if (displayMoved && ! displayArea.isEmpty())
    {
        // The threshold pointer sits left of the view, the curves' glow and the frame just outside it.
        // (One rectangle: a clip of one rectangle makes every shape painted within it cheaper.)
        regions.add (displayArea.getUnion (view.getSmallestIntegerContainer().expanded (10, 4)));
        if (! clampWaveformsFlag)
            regions.add ({ displayArea.getX(), getHeight() - 250, displayArea.getWidth(), 250 });
        const float curveTop = transferCurveTop (view, (float) rangeSlider.getMaximum());
        if (curveMoved && curveTop < view.getY())
            regions.add (view.withTop (curveTop).withBottom (view.getY()).expanded (8.0f).getSmallestIntegerContainer());
    }

    regions.clipTo (getLocalBounds());
    return regions;
}

void SorvanelExpanderAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Host automation may notify from the audio thread: components are touched only on the
    // message thread. Other threads leave the newest value for the next refresh tick.
    for (size_t i = 0; i < pendingChanges.size(); ++i)
        if (parameterID == listenedIds[i])
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                pendingChanges[i].pending = false; // anything older is superseded
                handleParameterChange (parameterID, newValue);
            }
            else
            {
                pendingChanges[i].value = newValue;
                pendingChanges[i].pending = true;
                anyPendingChange = true;
            }
            return;
        }
}

void SorvanelExpanderAudioProcessorEditor::deliverPendingChanges()
{
    if (! anyPendingChange.exchange (false))
        return;
    for (size_t i = 0; i < pendingChanges.size(); ++i)
        if (pendingChanges[i].pending.exchange (false))
            handleParameterChange (listenedIds[i], pendingChanges[i].value.load());
}

void SorvanelExpanderAudioProcessorEditor::handleParameterChange (const juce::String& parameterID, float newValue)
{
    if (parameterID == paramids::noteGrid)
    {
        noteGridEnabled = newValue > 0.5f;
        noteGridButton.setToggleState (noteGridEnabled, juce::dontSendNotification);
        attackDottedButton.setVisible (noteGridEnabled);
        attackTripletButton.setVisible (noteGridEnabled);
        passNoteGridInputs();
        for (auto* b : { &holdDottedButton, &holdTripletButton, &releaseDottedButton, &releaseTripletButton })
            b->setVisible (noteGridEnabled);
        for (auto* knob : { &attackSlider, &holdSlider, &releaseSlider })
            knob->snapToNoteGrid = noteGridEnabled;
        repaint();
    }
    else if (parameterID == paramids::holdBypass)
    {
        holdSlider.repaint();
        shownHoldOutOfAction = applyHoldCaptionRule();
    }
    else if (parameterID == paramids::range)
    {
        // lastRangeValue already holds the range the editor opened with, so the first change is a
        // real move and is linked like any other (dropping it would leave the output unbalanced).
        ignoreNextRangeChange = false;

        // A state, preset or A/B slot brings its own makeup along with its range: the link
        // follows moves of the range from there on, not the install itself.
        if (const int installs = bridge.treeInstallCount(); installs != seenTreeInstalls)
        {
            seenTreeInstalls = installs;
            lastRangeValue = bridge.rangeOfLastInstall();
        }

        if (linkToggle.isOn && parameterValue (paramids::autoGain) < 0.5f)
        {
            // The knob holds the newest manual makeup (its write may still be on its way), unless it
            // is still showing the automatic value from before auto gain went off.
            const double makeup = makeupSlider.isEnabled() ? makeupSlider.getValue() : parameterValue (paramids::makeupGain);
            makeupSlider.setValue (makeup - (newValue - lastRangeValue), juce::sendNotificationAsync);
        }
        lastRangeValue = newValue;
    }
    else if (parameterID == paramids::bpmSync)
    {
        passNoteGridInputs();
        // The lamp mirrors the parameter, also when the host or a preset switches it.
        bpmSyncScrew.lit = newValue >= 0.5f;
        bpmSyncScrew.repaint();
    }
    else if (parameterID == paramids::bpmSyncMode)
        updateBpmSyncModeButton();
}

void SorvanelExpanderAudioProcessorEditor::passNoteGridInputs()
{
    const double tempo = bridge.effectiveBpm();
    const std::tuple<CustomSlider*, bool, bool> knobs[] { { &attackSlider, attackDotted, attackTriplet },
                                                          { &holdSlider, holdDotted, holdTriplet },
                                                          { &releaseSlider, releaseDotted, releaseTriplet } };
    for (auto [knob, dotted, triplet] : knobs)
    {
        knob->snapToNoteGrid = noteGridEnabled;
        knob->gridTempo = tempo;
        knob->gridDotted = dotted;
        knob->gridTriplet = triplet;
    }
    for (auto* note : { &attackNoteButton, &holdNoteButton, &releaseNoteButton })
        note->setToggleState (noteGridEnabled, juce::dontSendNotification);
}

void SorvanelExpanderAudioProcessorEditor::updatePhysicsControlsAvailability()
{
    float normalised = 0.0f;
    if (auto* mode = bridge.parameters().getParameter (paramids::physicsMode))
        normalised = mode->getValue();
    const bool standard = (int) (normalised * 3.0f + 0.5f) == 0;

    // (Each repaints itself when its alpha changes.)
    for (auto* c : std::initializer_list<juce::Component*> { &forceSlider, &forceLabel, &dampingSlider, &dampingLabel })
    {
        c->setEnabled (! standard);
        c->setAlpha (standard ? 0.4f : 1.0f);
    }
}

void SorvanelExpanderAudioProcessorEditor::updateBpmSyncModeButton()
{
    bpmSyncScrew.lit = parameterValue (paramids::bpmSync) >= 0.5f;
    bpmSyncScrew.repaint();

    if (assistExpanded)
    {
        assistButton.setVisible (false);
        normalModeButton.setVisible (true);
        advancedModeButton.setVisible (true);
        const bool advanced = (int) parameterValue (paramids::bpmSyncMode) == 1;
        normalModeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (advanced ? 0xff4a4a5a : 0xff3498db));
        advancedModeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (advanced ? 0xffe74c3c : 0xff5a4a4a));
    }
    else
    {
        assistButton.setButtonText ("ASSIST");
        assistButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d8659));
        assistButton.setVisible (true);
        normalModeButton.setVisible (false);
        advancedModeButton.setVisible (false);
    }
}

void SorvanelExpanderAudioProcessorEditor::applyTempoSourceAppearance (bool freeMode)
{
    tempoSourceButton.setButtonText (freeMode ? "FREE" : "SYNC");
    tempoSourceButton.setColour (juce::TextButton::buttonColourId, juce::Colour (freeMode ? 0xff4caf50 : 0xff2196f3));
    bpmEditor.setReadOnly (! freeMode);
    bpmEditor.setAlpha (freeMode ? 1.0f : 0.7f);
}

bool SorvanelExpanderAudioProcessorEditor::applyHoldCaptionRule()
{
    const bool holdOutOfAction = (holdSlider.snapToNoteGrid && holdSlider.getValue() <= holdSlider.getMinimum())
                                 || parameterValue (paramids::holdBypass) >= 0.5f;
    holdLabel.setColour (juce::Label::textColourId, holdOutOfAction ? juce::Colour (0xff838383) : juce::Colours::lightgrey);
    return holdOutOfAction;
}
