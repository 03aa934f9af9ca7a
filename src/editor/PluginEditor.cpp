/*
 * Implements the expander's editor window. The constructor copies view options and parameter
 * values in through bridge, then builds and styles the controls (configureControls,
 * configurePresetBar). It binds them to the parameter tree with attachments and listens to the
 * parameters that reshape other controls. It then sets the window size rules, loads images into
 * the look-and-feels, and starts the refresh timer. parameterValue, writeParameter and
 * writeNormalised are the shared ways to read and write parameters by id. The destructor takes
 * look-and-feels off controls, drops its preset and parameter listeners and stops the timer, then
 * releases the note popup before the members it refers to.
 */
#include "PluginEditor.h"
#include "NoteValueSelector.h"

#include "controls/FontHelpers.h"
#include "processor/PluginProcessor.h"
#include "controls/StillComponentCache.h"

#if SORVANEL_HAS_IMAGES
 #include "SorvanelImages.h"
#endif

using SorvanelFonts::FontOptions;

namespace
{
// Sets the look-and-feel, face colour and unpressed text colour; text defaults to white. It does
// not add the button to any parent.
void styleTextButton (juce::TextButton& button, juce::LookAndFeel& lookAndFeel, juce::Colour colour,
                      juce::Colour text = juce::Colours::white)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, text);
}

// Fills in a caption's text, size, colour and justification without sending a change notification;
// bold picks the "Bold" font style.
void styleCaption (juce::Label& label, const juce::String& text, float height, juce::Colour colour, bool bold,
                   juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (bold ? FontOptions (height).withStyle ("Bold") : FontOptions (height));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}
} // namespace

SorvanelExpanderAudioProcessorEditor::SorvanelExpanderAudioProcessorEditor (SorvanelExpanderAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), bridge (p)
{
    // 1-2. Members start from what the processor holds.
    const auto& options = bridge.viewOptions();
    showExpCurveFlag = options.showExpCurve;
    showOutCurveFlag = options.showOutCurve;
    showDirtEffectFlag = options.showDirtEffect;
    glowEnabledFlag = options.glowEnabled;
    // Applied to the look-and-feel before configureControls gives it to any knob, so knobs are
    // first painted with the stored dirt setting.
    modernSliderLookAndFeel.setDirtEffectEnabled (showDirtEffectFlag);
    // Boolean parameters are read as raw floats, with 0.5 as the cut between off and on.
    noteGridEnabled = parameterValue (paramids::noteGrid) > 0.5f;

    // 3. Knobs, screws, readouts, selector, note controls, switches, tempo entry, link.
    configureControls();

    // 4. The range-output link listens to range.
    bridge.parameters().addParameterListener (paramids::range, this);
    // Records the range value and the bridge's tree-install count when listening starts.
    lastRangeValue = parameterValue (paramids::range);
    seenTreeInstalls = bridge.treeInstallCount();

    // 5. Mode and automation buttons, attachments, oversampling switch and preset bar.
    auto& apvts = bridge.parameters();
    // Only ASSIST is shown at first; NORMAL and ADVANCED are added hidden with addChildComponent.
    styleTextButton (assistButton, metallicModeButtonLookAndFeel, juce::Colour (0xff2d8659));
    assistButton.setButtonText ("ASSIST");
    addAndMakeVisible (assistButton);
    styleTextButton (normalModeButton, metallicModeButtonLookAndFeel, juce::Colour (0xff3498db));
    normalModeButton.setButtonText ("NORMAL");
    addChildComponent (normalModeButton);
    styleTextButton (advancedModeButton, metallicModeButtonLookAndFeel, juce::Colour (0xffe74c3c));
    advancedModeButton.setButtonText ("ADVANCED");
    addChildComponent (advancedModeButton);

    autoGainButton.setButtonText ("AUTO GAIN");
    autoGainButton.setClickingTogglesState (true);
    autoGainButton.setLookAndFeel (&toggleButtonLookAndFeel);
    addAndMakeVisible (autoGainButton);
    styleCaption (autoGainCaption, "AUTO GAIN", 11.0f, juce::Colours::white, false, juce::Justification::centredLeft);
    addAndMakeVisible (autoGainCaption);

    const juce::Colour automationFace (0xff2d374b), automationText (0xffb4c8dc);
    styleTextButton (autoThresholdButton, metallicModeButtonLookAndFeel, automationFace, automationText);
    autoThresholdButton.setButtonText ("AUTO");
    addAndMakeVisible (autoThresholdButton);
    styleTextButton (intAutoButton, metallicModeButtonLookAndFeel, automationFace, automationText);
    intAutoButton.setButtonText ("INT AUTO");
    addAndMakeVisible (intAutoButton);
    styleTextButton (lookaheadButton, metallicModeButtonLookAndFeel, automationFace, automationText);
    lookaheadButton.setButtonText ("LOOKAHEAD");
    lookaheadButton.setClickingTogglesState (true);
    // Lookahead has no ButtonAttachment; its state is copied once from the parameter, and
    // dontSendNotification keeps click handlers from firing.
    lookaheadButton.setToggleState (parameterValue (paramids::lookahead) > 0.5f, juce::dontSendNotification);
    addAndMakeVisible (lookaheadButton);

    // Each attachment takes the range and current value from its parameter and keeps the control
    // and parameter in step from then on.
    thresholdAttachment = std::make_unique<SliderAttachment> (apvts, paramids::threshold, thresholdFader);
    ratioAttachment = std::make_unique<SliderAttachment> (apvts, paramids::ratio, ratioSlider);
    attackAttachment = std::make_unique<SliderAttachment> (apvts, paramids::attack, attackSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (apvts, paramids::release, releaseSlider);
    holdAttachment = std::make_unique<SliderAttachment> (apvts, paramids::hold, holdSlider);
    kneeAttachment = std::make_unique<SliderAttachment> (apvts, paramids::knee, kneeSlider);
    rangeAttachment = std::make_unique<SliderAttachment> (apvts, paramids::range, rangeSlider);
    forceAttachment = std::make_unique<SliderAttachment> (apvts, paramids::forceMultiplier, forceSlider);
    dampingAttachment = std::make_unique<SliderAttachment> (apvts, paramids::damping, dampingSlider);
    makeupAttachment = std::make_unique<SliderAttachment> (apvts, paramids::makeupGain, makeupSlider);
    tiltAttachment = std::make_unique<SliderAttachment> (apvts, paramids::tilt, tiltSlider);
    inputAttachment = std::make_unique<SliderAttachment> (apvts, paramids::inputGain, inputSlider);
    outputAttachment = std::make_unique<SliderAttachment> (apvts, paramids::outputGain, outputSlider);
    mixAttachment = std::make_unique<SliderAttachment> (apvts, paramids::mix, mixSlider);
    safetyAttachment = std::make_unique<SliderAttachment> (apvts, paramids::safety, safetySlider);
    stabilityAttachment = std::make_unique<SliderAttachment> (apvts, paramids::stability, stabilityScrew);
    scHpfAttachment = std::make_unique<SliderAttachment> (apvts, paramids::scHPF, scHpfScrew);
    physicsModeAttachment = std::make_unique<ComboBoxAttachment> (apvts, paramids::physicsMode, physicsModeBox);
    bypassAttachment = std::make_unique<ButtonAttachment> (apvts, paramids::bypass, bypassButton);
    autoGainAttachment = std::make_unique<ButtonAttachment> (apvts, paramids::autoGain, autoGainButton);

    // The HPF screw's own range, and its return to 0 (the stability screw gets its default from
    // its attachment).
    scHpfScrew.setRange (0.0, 300.0, 1.0);
    // Alt plus double-click returns the HPF screw to 0.
    scHpfScrew.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    oversamplingButton.setButtonText ("OVERSAMP");
    oversamplingButton.setClickingTogglesState (true);
    oversamplingButton.setLookAndFeel (&toggleButtonLookAndFeel);
    // Oversampling also has no attachment. Its toggle is taken from the parameter's normalised
    // value, and if the id is not found the button stays off.
    if (auto* os = apvts.getParameter (paramids::oversampling))
        oversamplingButton.setToggleState (os->getValue() > 0.5f, juce::dontSendNotification);
    addAndMakeVisible (oversamplingButton);
    styleCaption (oversamplingCaption, "OVERSAMP 4x", 11.0f, juce::Colours::white, false, juce::Justification::centredLeft);
    addAndMakeVisible (oversamplingCaption);

    // The preset bar is built before the handlers are installed, so the handlers find every
    // control already in place.
    configurePresetBar();
    installControlHandlers();
    installPresetBarHandlers();

    // 6. Listeners for the parameters that change other controls.
    for (auto* id : { paramids::noteGrid, paramids::holdBypass, paramids::bpmSync, paramids::bpmSyncMode })
        apvts.addParameterListener (id, this);
    // Starts the green curve unshifted and takes the waveform clamp setting from its parameter.
    greenCurveOffset = 0.0f;
    clampWaveformsFlag = parameterValue (paramids::clampWaveforms) > 0.5f;

    // 7. Window.
    setSize (900, 720);
    // Both size limits keep the 1.25 ratio (900/720 and 1350/1080), so the fixed aspect ratio set
    // below can reach either end.
    setResizable (true, true);
    setResizeLimits (900, 720, 1350, 1080);
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (1.25);
    // Keeps keyboard focus off the editor window itself.
    setWantsKeyboardFocus (false);

    // 8. State that follows the parameters.
    updateBpmSyncModeButton();
    passNoteGridInputs();
    updatePhysicsControlsAvailability();

    // 9-10. Images and the waveform view.
    decodeImages();
    // Read after decodeImages, together with the other view options taken from bridge.
    showWaveformBarsFlag = bridge.viewOptions().showWaveformBars;

    // Captions, buttons and selectors change only when they repaint themselves: each keeps its
    // picture, so a paint of the window copies them. (Not the two readouts, new every tick.)
    for (auto* child : getChildren())
        if ((dynamic_cast<juce::Label*> (child) != nullptr && child != &inputReadout && child != &gainReadout)
            || dynamic_cast<juce::TextButton*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            StillComponentCache::attach (*child, [this] { return paintShortcuts; }, nullptr);

    // 11. Refresh.
    startTimer (refreshIntervalMs());
}

SorvanelExpanderAudioProcessorEditor::~SorvanelExpanderAudioProcessorEditor()
{
    // These controls were given one of this editor's look-and-feel members; clearing the pointer
    // first keeps JUCE from finding a look-and-feel destroyed while still in use.
    for (auto* c : std::initializer_list<juce::Component*> {
             &attackNoteButton, &holdNoteButton, &releaseNoteButton, &attackDottedButton, &attackTripletButton,
             &holdDottedButton, &holdTripletButton, &releaseDottedButton, &releaseTripletButton, &bypassButton,
             &autoGainButton, &noteGridButton, &oversamplingButton, &autoThresholdButton, &intAutoButton,
             &lookaheadButton, &physicsModeBox, &assistButton, &normalModeButton, &advancedModeButton,
             &tempoSourceButton, &bpmEditor, &presetComboBox, &savePresetButton, &deletePresetButton,
             &previousPresetButton, &nextPresetButton, &abCompareButton, &abSwapButton, &inputReadout,
             &thresholdReadout, &gainReadout })
        c->setLookAndFeel (nullptr);

    // Stops preset callbacks into an editor that is being destroyed.
    bridge.presets().removeListener (this);

    // Each id in listenedIds is unregistered from the parameter tree.
    for (auto* id : listenedIds)
        bridge.parameters().removeParameterListener (id, this);

    // Stopped so no timer tick reaches the editor while its members are torn down.
    stopTimer();

    // The popup refers to the look-and-feels and the anchor; it goes before them.
    noteSelectorPopup.reset();
}

// Gives a knob a rotary style, a value box and suffix chosen by its name, and a caption label.
// Example: "HOLD" matches the "ATTACK RELEASE HOLD" entry and gets a 60 px box with " ms". A name
// in no entry keeps NoTextBox, and if a name were in several entries, the last match would win.
void SorvanelExpanderAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& name)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setName (name);

    struct TextBox
    {
        const char* names;
        int width;
        const char* suffix;
    };
    const TextBox boxes[] { { "RANGE MAKEUP OUTPUT KNEE INPUT", 60, " dB" },
                            { "TILT SAFETY", 48, "%" },
                            { "FORCE DAMPING", 48, "" },
                            { "ATTACK RELEASE HOLD", 60, " ms" },
                            { "RATIO", 60, ":1" },
                            { "MIX", 60, "%" } };
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    for (const auto& box : boxes)
        if (juce::StringArray::fromTokens (box.names, false).contains (name))
        {
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, box.width, 16);
            slider.setTextValueSuffix (box.suffix);
        }

    // Sweeps from 1.2π to 2.8π, a 1.6π (288°) arc. The final true stops the knob at the ends
    // instead of wrapping round.
    slider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff00a8ff));
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff2d2d2d));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff0f0f0));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe0e0e0));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff1a1a1a));
    slider.setLookAndFeel (&modernSliderLookAndFeel);
    addAndMakeVisible (slider);

    // The MAKEUP knob's caption reads WETTRIM; the slider's name stays MAKEUP, which is what the
    // text-box lookup above matched.
    label.setText (name == "MAKEUP" ? "WETTRIM" : name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (FontOptions (10.0f).withStyle ("bold"));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffc0d8f0));
    addAndMakeVisible (label);
}

void SorvanelExpanderAudioProcessorEditor::configureControls()
{
    setupKnob (ratioSlider, ratioLabel, "RATIO");
    setupKnob (attackSlider, attackLabel, "ATTACK");
    // Alt-click on these knobs jumps to the given value.
    attackSlider.altClickValue = 15.63f;
    attackSlider.altClickEnabled = true;
    setupKnob (releaseSlider, releaseLabel, "RELEASE");
    releaseSlider.altClickValue = 250.0f;
    releaseSlider.altClickEnabled = true;
    setupKnob (holdSlider, holdLabel, "HOLD");
    holdSlider.altClickValue = 125.0f;
    holdSlider.altClickEnabled = true;
    // Links the hold knob to the holdBypass parameter; the cast gives null if that parameter is
    // not an AudioParameterBool.
    holdSlider.toggleParameter = dynamic_cast<juce::AudioParameterBool*> (bridge.parameters().getParameter (paramids::holdBypass));
    setupKnob (kneeSlider, kneeLabel, "KNEE");
    kneeSlider.altClickValue = 2.0f;
    kneeSlider.altClickEnabled = true;
    setupKnob (rangeSlider, rangeLabel, "RANGE");
    setupKnob (forceSlider, forceLabel, "FORCE");
    setupKnob (dampingSlider, dampingLabel, "DAMPING");
    setupKnob (makeupSlider, makeupLabel, "MAKEUP");
    setupKnob (tiltSlider, tiltLabel, "TILT");
    setupKnob (inputSlider, inputLabel, "INPUT");
    setupKnob (outputSlider, outputLabel, "OUTPUT");
    setupKnob (mixSlider, mixLabel, "MIX");
    setupKnob (safetySlider, safetyLabel, "SAFETY");
    // Routes the output knob's mouse events to the editor as well.
    outputSlider.addMouseListener (this, false);

    thresholdFader.setName ("THRESHOLD");
    thresholdFader.setSliderStyle (juce::Slider::LinearVertical);
    thresholdFader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    thresholdFader.setColour (juce::Slider::trackColourId, juce::Colour (0xff2d2d2d));
    thresholdFader.setColour (juce::Slider::thumbColourId, juce::Colour (0xff00a8ff));
    thresholdFader.setLookAndFeel (&modernSliderLookAndFeel);
    addAndMakeVisible (thresholdFader);

    stabilityScrew.labelText = "STB";
    stabilityScrew.setTooltip ("Stability: Reduces gain fluctuation at low threshold settings (0-100%)");
    addAndMakeVisible (stabilityScrew);
    scHpfScrew.labelText = "HPF";
    scHpfScrew.setTooltip ("SC HPF: Sidechain High-Pass Filter (0-300Hz, 0=Off)");
    addAndMakeVisible (scHpfScrew);

    // All three readouts share a font, justification and look-and-feel.
    for (auto* readout : { &inputReadout, &thresholdReadout, &gainReadout })
    {
        readout->setLookAndFeel (&metallicLabelLookAndFeel);
        readout->setFont (FontOptions (10.0f).withStyle ("Bold"));
        readout->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*readout);
    }
    // Only the input and gain readouts take clicks, and their mouse events also reach the editor;
    // the threshold readout ignores the mouse.
    for (auto* readout : { &inputReadout, &gainReadout })
    {
        readout->addMouseListener (this, false);
        readout->setInterceptsMouseClicks (true, false);
    }

    // Item IDs start at 1 because ComboBoxAttachment maps parameter choice index i to item ID i +
    // 1.
    physicsModeBox.addItemList ({ "Standard", "F=ma Light", "F=ma Medium", "F=ma Heavy" }, 1);
    physicsModeBox.setLookAndFeel (&metallicComboBoxLookAndFeel);
    addAndMakeVisible (physicsModeBox);
    styleCaption (physicsModeLabel, "Physics Mode", 10.0f, juce::Colours::lightgrey, true, juce::Justification::centred);
    addAndMakeVisible (physicsModeLabel);

    // Note-value controls.
    for (auto* hint : { &attackHintLabel, &holdHintLabel, &releaseHintLabel })
    {
        styleCaption (*hint, {}, 9.0f, juce::Colours::white, false, juce::Justification::centred);
        addAndMakeVisible (*hint);
    }
    for (auto* note : { &attackNoteButton, &holdNoteButton, &releaseNoteButton })
    {
        note->setButtonText ("N");
        note->setLookAndFeel (&circularButtonLookAndFeel);
        addAndMakeVisible (*note);
    }
    struct Variant
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
    };
    // Each timed knob gets a dotted (x1.5) and a triplet (x2/3) toggle. Their texts "D" and "T"
    // are also the keys decodeImages uses to give them images.
    const Variant variants[] { { attackDottedButton, "D", "ATTACK Dotted notes (x1.5)" },
                               { attackTripletButton, "T", "ATTACK Triplet notes (x2/3)" },
                               { holdDottedButton, "D", "HOLD Dotted notes (x1.5)" },
                               { holdTripletButton, "T", "HOLD Triplet notes (x2/3)" },
                               { releaseDottedButton, "D", "RELEASE Dotted notes (x1.5)" },
                               { releaseTripletButton, "T", "RELEASE Triplet notes (x2/3)" } };
    for (const auto& v : variants)
    {
        v.button.setButtonText (v.text);
        v.button.setClickingTogglesState (true);
        v.button.setTooltip (v.tooltip);
        v.button.setLookAndFeel (&circularButtonLookAndFeel);
        addAndMakeVisible (v.button);
    }

    bypassButton.setButtonText ("BYPASS");
    bypassButton.setClickingTogglesState (true);
    bypassButton.setLookAndFeel (&toggleButtonLookAndFeel);
    addAndMakeVisible (bypassButton);
    styleCaption (bypassCaption, "BYPASS", 11.0f, juce::Colours::white, false, juce::Justification::centredLeft);
    addAndMakeVisible (bypassCaption);

    noteGridButton.setButtonText ("NOTE GRID");
    noteGridButton.setClickingTogglesState (true);
    noteGridButton.setLookAndFeel (&toggleButtonLookAndFeel);
    // Read from the parameter again here, and the toggle shows it without sending a notification.
    noteGridEnabled = parameterValue (paramids::noteGrid) > 0.5f;
    noteGridButton.setToggleState (noteGridEnabled, juce::dontSendNotification);
    addAndMakeVisible (noteGridButton);
    styleCaption (noteGridCaption, "NOTE GRID", 11.0f, juce::Colours::white, false, juce::Justification::centredLeft);
    addAndMakeVisible (noteGridCaption);

    // Tempo entry.
    styleCaption (bpmLabel, "BPM:", 10.0f, juce::Colours::white, false, juce::Justification::centredRight);
    addAndMakeVisible (bpmLabel);
    bpmEditor.setLookAndFeel (&metallicTextEditorLookAndFeel);
    // Digits only, at most three, so the field can hold 0 to 999.
    bpmEditor.setInputRestrictions (3, "0123456789");
    bpmEditor.setJustification (juce::Justification::centred);
    bpmEditor.setFont (FontOptions (12.0f));
    bpmEditor.setIndents (0, -2);
    bpmEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a3a));
    bpmEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe0f0ff));
    bpmEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff505050));
    bpmEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff00a8ff));
    // Shows the bridge's manual tempo in the field's text format.
    bpmEditor.setText (tempoFieldText (bridge.manualBpm()), false);
    addAndMakeVisible (bpmEditor);

    tempoSourceButton.setLookAndFeel (&metallicModeButtonLookAndFeel);
    tempoSourceButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Remembers the tempo source shown, so the button's look and this flag start out in agreement.
    shownTempoManual = bridge.tempoIsManual();
    applyTempoSourceAppearance (shownTempoManual);
    addAndMakeVisible (tempoSourceButton);

    linkToggle.offText = "LINK";
    linkToggle.onText = "LINK";
    linkToggle.onColour = juce::Colour (0xff4caf50);
    linkToggle.isOn = parameterValue (paramids::rangeOutputLink) > 0.5f;
    // If the link starts on, the toggle is given a target of 1 and its own timer is started at the
    // editor's refresh interval.
    if (linkToggle.isOn)
    {
        linkToggle.targetValue = 1.0f;
        linkToggle.startTimer (refreshIntervalMs());
    }
    addAndMakeVisible (linkToggle);

    bpmSyncScrew.setName ("ScrewButton");
    bpmSyncScrew.setOpaque (false);
    addAndMakeVisible (bpmSyncScrew);
}

void SorvanelExpanderAudioProcessorEditor::configurePresetBar()
{
    styleCaption (presetLabel, "PRESET", 10.0f, juce::Colours::white, true, juce::Justification::centredLeft);
    addAndMakeVisible (presetLabel);

    presetComboBox.setTextWhenNothingSelected ("Select Preset...");
    presetComboBox.setLookAndFeel (&metallicComboBoxLookAndFeel);
    addAndMakeVisible (presetComboBox);

    const juce::Colour barButton (0xff3a4a60);
    // Builds the six preset-bar buttons in one pass; only A<->B starts hidden.
    for (auto [button, text] : { std::pair { &previousPresetButton, "<" }, std::pair { &nextPresetButton, ">" },
                                 std::pair { &savePresetButton, "Save" }, std::pair { &deletePresetButton, "Delete" },
                                 std::pair { &abCompareButton, "A/B" }, std::pair { &abSwapButton, "A<->B" } })
    {
        styleTextButton (*button, metallicModeButtonLookAndFeel, barButton);
        button->setButtonText (text);
        if (button == &abSwapButton)
            addChildComponent (*button);
        else
            addAndMakeVisible (*button);
    }
    // A/B is a latching toggle; the swap button has no toggle state.
    abCompareButton.setClickingTogglesState (true);
    abCompareButton.setTooltip ("Enable A/B comparison mode");
    abSwapButton.setTooltip ("Swap between A and B slots");

    // The A/B status caption starts hidden and blank.
    styleCaption (abStatusLabel, {}, 10.0f, juce::Colour (0xff00ff00), true, juce::Justification::centred);
    addChildComponent (abStatusLabel);
}

// The table order fixes the indices used below: 0 header, 1 panel, 2 knob filmstrip, then
// off/on/hover triples for N (3-5), T (6-8), D (9-11), bypass (12-14), auto gain (15-17), note
// grid (18-20) and oversampling (21-23), then 24 logo. Without SORVANEL_HAS_IMAGES, images is left
// as it is.
void SorvanelExpanderAudioProcessorEditor::decodeImages()
{
#if SORVANEL_HAS_IMAGES
    const std::pair<const char*, int> data[] {
        { SorvanelImages::img00_header_png, SorvanelImages::img00_header_pngSize },
        { SorvanelImages::img01_panel_png, SorvanelImages::img01_panel_pngSize },
        { SorvanelImages::img02_knob_filmstrip_png, SorvanelImages::img02_knob_filmstrip_pngSize },
        { SorvanelImages::img03_note_off_png, SorvanelImages::img03_note_off_pngSize },
        { SorvanelImages::img04_note_on_png, SorvanelImages::img04_note_on_pngSize },
        { SorvanelImages::img05_note_hover_png, SorvanelImages::img05_note_hover_pngSize },
        { SorvanelImages::img06_triplet_off_png, SorvanelImages::img06_triplet_off_pngSize },
        { SorvanelImages::img07_triplet_on_png, SorvanelImages::img07_triplet_on_pngSize },
        { SorvanelImages::img08_triplet_hover_png, SorvanelImages::img08_triplet_hover_pngSize },
        { SorvanelImages::img09_dotted_off_png, SorvanelImages::img09_dotted_off_pngSize },
        { SorvanelImages::img10_dotted_on_png, SorvanelImages::img10_dotted_on_pngSize },
        { SorvanelImages::img11_dotted_hover_png, SorvanelImages::img11_dotted_hover_pngSize },
        { SorvanelImages::img12_bypass_off_png, SorvanelImages::img12_bypass_off_pngSize },
        { SorvanelImages::img13_bypass_on_png, SorvanelImages::img13_bypass_on_pngSize },
        { SorvanelImages::img14_bypass_hover_png, SorvanelImages::img14_bypass_hover_pngSize },
        { SorvanelImages::img15_autogain_off_png, SorvanelImages::img15_autogain_off_pngSize },
        { SorvanelImages::img16_autogain_on_png, SorvanelImages::img16_autogain_on_pngSize },
        { SorvanelImages::img17_autogain_hover_png, SorvanelImages::img17_autogain_hover_pngSize },
        { SorvanelImages::img18_notegrid_off_png, SorvanelImages::img18_notegrid_off_pngSize },
        { SorvanelImages::img19_notegrid_on_png, SorvanelImages::img19_notegrid_on_pngSize },
        { SorvanelImages::img20_notegrid_hover_png, SorvanelImages::img20_notegrid_hover_pngSize },
        { SorvanelImages::img21_oversamp_off_png, SorvanelImages::img21_oversamp_off_pngSize },
        { SorvanelImages::img22_oversamp_on_png, SorvanelImages::img22_oversamp_on_pngSize },
        { SorvanelImages::img23_oversamp_hover_png, SorvanelImages::img23_oversamp_hover_pngSize },
        { SorvanelImages::img24_logo_png, SorvanelImages::img24_logo_pngSize },
    };
    for (size_t i = 0; i < images.size(); ++i)
        images[i] = juce::ImageCache::getFromMemory (data[i].first, data[i].second);
#endif

    headerImage = images[0];
    panelImage = images[1];
    knobFilmstrip = images[2];
    logoImage = images[24];
    // Only the header, panel and filmstrip count towards imagesLoaded; button images are checked
    // per group below.
    imagesLoaded = images[0].isValid() && images[1].isValid() && images[2].isValid();

    if (knobFilmstrip.isValid())
        modernSliderLookAndFeel.setFilmstrip (knobFilmstrip, 128);
    // Each group is installed only when its first image is valid, and is keyed by the text its
    // buttons carry.
    if (images[3].isValid())
    {
        circularButtonLookAndFeel.setImages ("N", images[3], images[4], images[5]);
        circularButtonLookAndFeel.setImages ("T", images[6], images[7], images[8]);
        circularButtonLookAndFeel.setImages ("D", images[9], images[10], images[11]);
    }
    if (images[12].isValid())
    {
        toggleButtonLookAndFeel.setImages ("BYPASS", images[12], images[13], images[14]);
        toggleButtonLookAndFeel.setImages ("AUTOGAIN", images[15], images[16], images[17]);
        toggleButtonLookAndFeel.setImages ("NOTEGRID", images[18], images[19], images[20]);
        toggleButtonLookAndFeel.setImages ("OVERSAMP", images[21], images[22], images[23]);
    }
}

// Returns the value in the parameter's own range, not normalised; an unknown id reads as 0.
float SorvanelExpanderAudioProcessorEditor::parameterValue (const juce::String& id) const
{
    if (auto* value = bridge.parameters().getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

// Takes a value in the parameter's range, converts it to 0..1 and tells the host; an unknown id is
// ignored.
void SorvanelExpanderAudioProcessorEditor::writeParameter (const juce::String& id, float valueInRange)
{
    if (auto* param = bridge.parameters().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (valueInRange));
}

// For callers that already hold a 0..1 value; it is passed to the host unconverted.
void SorvanelExpanderAudioProcessorEditor::writeNormalised (const juce::String& id, float normalised)
{
    if (auto* param = bridge.parameters().getParameter (id))
        param->setValueNotifyingHost (normalised);
}
