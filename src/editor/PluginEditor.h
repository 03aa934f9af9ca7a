#pragma once

#include "controls/ButtonFaceLookAndFeels.h"
#include "controls/CustomSlider.h"
#include "controls/LabelToggleButton.h"
#include "controls/MetallicLookAndFeels.h"
#include "controls/ModernSliderLookAndFeel.h"
#include "controls/ScrewButton.h"
#include "controls/ScrewSlider.h"
#include "presets/PresetManager.h"
#include "processor/EditorBridge.h"
#include "processor/ParameterIds.h"
#include "processor/ViewOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class NoteValueSelector;
class SorvanelExpanderAudioProcessor;

/**
    The plug-in's window: a fixed-layout hardware panel of 900 x 720, resizable to 1350 x 1080 at
    the ratio 1.25. One class, its code split by concern:
      PluginEditor.cpp       construction, destruction, knob set-up
      EditorLayout.cpp       resized()
      EditorRefresh.cpp      the refresh timer and the parameter listener
      EditorHandlers.cpp     the ordinary controls' handlers and the tempo presets
      EditorInteraction.cpp  mouse and keyboard on the editor's own surface
      EditorDisplay.cpp      the waveform and gain display
      EditorMeters.cpp       the transfer curve and the meters
      EditorPainting.cpp     paint(): the panel
      EditorPresetBar.cpp    the preset bar and A/B comparison
      EditorNotePopup.cpp    the note-value popup
*/
class SorvanelExpanderAudioProcessorEditor : public juce::AudioProcessorEditor,
                                             public juce::Timer,
                                             public PresetManager::Listener,
                                             public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit SorvanelExpanderAudioProcessorEditor (SorvanelExpanderAudioProcessor&);
    ~SorvanelExpanderAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;
    void presetLoaded (const juce::String& presetName) override;
    void presetListChanged() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The operations named by the editor's design, public as such.
    void setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& name);
    void updatePhysicsControlsAvailability();
    void updateBpmSyncModeButton();
    void toggleWaveformFreeze();
    void drawWaveform (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawExpansionCurve (juce::Graphics& g, juce::Rectangle<float> bounds, float opacity = 1.0f);
    float calculateKneeExpansion (float inputDb, float threshold, float ratio, float knee, float range) const;
    void drawInputMeter (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawMeter (juce::Graphics& g, juce::Rectangle<float> bounds, float value);
    void updatePresetComboBox();
    void savePreset();
    void deleteCurrentPreset();
    void showFactoryNameConflictAlert (const juce::String& name);
    void updateAbStatusLabel();
    void showNoteSelector (juce::Component* anchor, std::function<void (float)> onSelect);

private:
    friend struct EditorInspector; // white-box access for the test suite

    /** The highest y the transfer curve can reach in bounds with the given range: the output is
        at most the input, at most 0 dB, plus the range. */
    static float transferCurveTop (juce::Rectangle<float> bounds, float rangeDb);

    /** Where paint() draws the waveform display: inside displayArea, clear of the meters. */
    juce::Rectangle<float> displayBounds() const;

    /** The refresh interval: 50 ms in eco mode, else 16 ms. */
    int refreshIntervalMs() const noexcept { return bridge.viewOptions().ecoMode ? 50 : 16; }

    // The processor only builds the bridge; everything the editor sees and does goes through it.
    SorvanelExpanderAudioProcessor& processorRef;
    EditorBridge bridge;

    //==============================================================================================
    // Components. Each attachment is declared after the component it binds, so it goes first.
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    juce::Slider thresholdFader;
    std::unique_ptr<SliderAttachment> thresholdAttachment;

    juce::Slider ratioSlider;
    juce::Label ratioLabel;
    std::unique_ptr<SliderAttachment> ratioAttachment;
    CustomSlider attackSlider;
    juce::Label attackLabel;
    std::unique_ptr<SliderAttachment> attackAttachment;
    CustomSlider holdSlider;
    juce::Label holdLabel;
    std::unique_ptr<SliderAttachment> holdAttachment;
    CustomSlider releaseSlider;
    juce::Label releaseLabel;
    std::unique_ptr<SliderAttachment> releaseAttachment;
    CustomSlider kneeSlider;
    juce::Label kneeLabel;
    std::unique_ptr<SliderAttachment> kneeAttachment;
    CustomSlider rangeSlider;
    juce::Label rangeLabel;
    std::unique_ptr<SliderAttachment> rangeAttachment;
    juce::Slider makeupSlider;
    juce::Label makeupLabel;
    std::unique_ptr<SliderAttachment> makeupAttachment;
    juce::Slider forceSlider;
    juce::Label forceLabel;
    std::unique_ptr<SliderAttachment> forceAttachment;
    juce::Slider dampingSlider;
    juce::Label dampingLabel;
    std::unique_ptr<SliderAttachment> dampingAttachment;
    juce::Slider tiltSlider;
    juce::Label tiltLabel;
    std::unique_ptr<SliderAttachment> tiltAttachment;
    juce::Slider safetySlider;
    juce::Label safetyLabel;
    std::unique_ptr<SliderAttachment> safetyAttachment;
    juce::Slider inputSlider;
    juce::Label inputLabel;
    std::unique_ptr<SliderAttachment> inputAttachment;
    juce::Slider mixSlider;
    juce::Label mixLabel;
    std::unique_ptr<SliderAttachment> mixAttachment;
    juce::Slider outputSlider;
    juce::Label outputLabel;
    std::unique_ptr<SliderAttachment> outputAttachment;

    ScrewSlider stabilityScrew;
    std::unique_ptr<SliderAttachment> stabilityAttachment;
    ScrewSlider scHpfScrew;
    std::unique_ptr<SliderAttachment> scHpfAttachment;

    juce::ComboBox physicsModeBox;
    std::unique_ptr<ComboBoxAttachment> physicsModeAttachment;
    juce::Label physicsModeLabel;

    juce::TextButton bypassButton;
    std::unique_ptr<ButtonAttachment> bypassAttachment;
    juce::Label bypassCaption;
    juce::TextButton autoGainButton;
    std::unique_ptr<ButtonAttachment> autoGainAttachment;
    juce::Label autoGainCaption;
    juce::TextButton noteGridButton;
    juce::Label noteGridCaption;
    juce::TextButton oversamplingButton;
    juce::Label oversamplingCaption;

    juce::TextButton assistButton, normalModeButton, advancedModeButton;
    juce::TextButton autoThresholdButton, intAutoButton, lookaheadButton;
    juce::TextButton tempoSourceButton;

    juce::Label presetLabel;
    juce::ComboBox presetComboBox;
    juce::TextButton previousPresetButton, nextPresetButton, savePresetButton, deletePresetButton;
    juce::TextButton abCompareButton, abSwapButton;
    juce::Label abStatusLabel;

    juce::Label bpmLabel;
    juce::TextEditor bpmEditor;
    LabelToggleButton linkToggle;
    ScrewButton bpmSyncScrew;

    juce::Label attackHintLabel, holdHintLabel, releaseHintLabel;
    juce::TextButton attackNoteButton, holdNoteButton, releaseNoteButton;
    juce::TextButton attackDottedButton, attackTripletButton, holdDottedButton, holdTripletButton;
    juce::TextButton releaseDottedButton, releaseTripletButton;

    juce::Label inputReadout, thresholdReadout, gainReadout;

    //==============================================================================================
    // Editor state shared by the editor's files.
    bool layoutReady = false;
    bool imagesLoaded = false;
    juce::Rectangle<int> displayArea, thresholdGrabArea, inputMeterArea, outputMeterArea;
    juce::Image displayImage;
    juce::Rectangle<float> displayImageBounds;
    std::vector<float> waveformBuffer = std::vector<float> (1024, 0.0f);
    std::vector<float> gainBuffer;
    bool waveformFrozen = false;
    std::vector<float> frozenWaveform, frozenGain;
    float greenCurveOffset = 0.0f;
    bool draggingThreshold = false;
    bool inputHold = false, gainHold = false;
    float inputHoldValue = -60.0f, gainHoldValue = 0.0f;
    bool clipLatched = false;
    float meterGain = 0.0f, meterInputDb = -80.0f, meterPeak = 0.0f;
    int meterPeakHold = 0;
    bool noteGridEnabled = true;
    bool attackDotted = false, attackTriplet = false, holdDotted = false, holdTriplet = false;
    bool releaseDotted = false, releaseTriplet = false;
    bool assistExpanded = false;
    float lastRangeValue = 0.0f;
    bool ignoreNextRangeChange = true;
    int seenTreeInstalls = 0; // the processor's treeInstallCount the link last saw
    int physicsCheckCounter = 0;
    bool showExpCurveFlag = true, showOutCurveFlag = true, showDirtEffectFlag = true, glowEnabledFlag = false;
    bool showWaveformBarsFlag = true, clampWaveformsFlag = true;
    juce::Rectangle<int> expCurveToggleArea, outCurveToggleArea, clampToggleArea, barsToggleArea, glowToggleArea,
        ecoToggleArea, dirtToggleArea;
    std::unique_ptr<NoteValueSelector> noteSelectorPopup;
    juce::Component::SafePointer<juce::Component> noteSelectorAnchor;
    bool abModeEnabled = false;
    int currentAbSlot = 0;

    //==============================================================================================
    // Look-and-feels, after the components so they are destroyed before them.
    ModernSliderLookAndFeel modernSliderLookAndFeel;
    CircularButtonLookAndFeel circularButtonLookAndFeel;
    ToggleButtonLookAndFeel toggleButtonLookAndFeel;
    MetallicComboBoxLookAndFeel metallicComboBoxLookAndFeel;
    MetallicModeButtonLookAndFeel metallicModeButtonLookAndFeel;
    MetallicTextEditorLookAndFeel metallicTextEditorLookAndFeel;
    MetallicLabelLookAndFeel metallicLabelLookAndFeel;

    // The 25 decoded images, last so they go first.
    std::array<juce::Image, 25> images;
    juce::Image headerImage, panelImage, knobFilmstrip, logoImage;

    //==============================================================================================
    // Display, meters and panel painting (EditorDisplay.cpp, EditorMeters.cpp, EditorPainting.cpp):
    // helpers, and everything painting keeps between paints, so that a repaint allocates nothing
    // of its own beyond what the graphics calls need.

    /** One sampled column of the display's curves; a y below 0 marks a missing point. */
    struct CurveYResult
    {
        float expansionY = -1.0f;
        float outputY = -1.0f;
        bool outputHot = false;
    };

    /** The parameter values the display reads on every paint, fetched once. */
    struct DisplayParameterValues
    {
        explicit DisplayParameterValues (juce::AudioProcessorValueTreeState& apvts)
            : makeupGain (apvts.getRawParameterValue (paramids::makeupGain)), mix (apvts.getRawParameterValue (paramids::mix)),
              outputGain (apvts.getRawParameterValue (paramids::outputGain)), autoGain (apvts.getRawParameterValue (paramids::autoGain))
        {
        }

        std::atomic<float>* makeupGain;
        std::atomic<float>* mix;
        std::atomic<float>* outputGain;
        std::atomic<float>* autoGain;
    };

    /** The painted texts' fonts, made once. */
    struct PaintFonts
    {
        PaintFonts();
        juce::Font plain8, bold8, plain9, plain10, bold12, bold16;
    };

    /** A line of the given thickness, exactly as Graphics::drawLine draws it, through scratchPath. */
    void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness);
    /** Graphics::drawRoundedRectangle, through fillPathTight. */
    void strokeRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness);
    /** One bar of the bar view over the display's plain background, its pixels filled opaque at
        their blend, except in gridRows, where the centre line lies under it. */
    void fillBar (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour, juce::Rectangle<int> gridRows);
    /** Graphics::fillEllipse, through scratchPath and fillPathTight. */
    void fillEllipseTight (juce::Graphics& g, float x, float y, float w, float h);
    /** Fills a small path with the clip narrowed to it first: the software renderer sizes its
        scan-line table by the clip, not the shape, so this paints the same pixels far faster. */
    void fillPathTight (juce::Graphics& g, const juce::Path& path);
    /** Fills a tall path only in its rows above middleTop and from middleBottom down: the rounded
        ends of a shape whose straight middle is filled as rectangles. */
    static void fillPathEnds (juce::Graphics& g, const juce::Path& path, int middleTop, int middleBottom);
    /** One display curve from curveYResults, segment by segment; yOf gives column j's y (below 0:
        missing), rgbOf the colour of the segment from j to j + 1. */
    void drawCurveSegments (juce::Graphics& g, float x, float y, int step, bool eco,
                            const std::function<float (int)>& yOf, const std::function<juce::uint32 (int)>& rgbOf);
    /** The shortcut for drawCurveSegments: the same curve in runs of segments, each stroked as one
        path into curveStrokes (glow, then line) for fillCurveStrokes. */
    void drawCurvePaths (float x, float y, int step, bool eco,
                         const std::function<float (int)>& yOf, const std::function<juce::uint32 (int)>& rgbOf);
    /** Fills the stroked curves; forTwoPasses: as mergedPasses says, leaving out fadeArea. */
    void fillCurveStrokes (juce::Graphics& g, bool forTwoPasses, juce::Rectangle<int> fadeArea);
    /** The dirt effect of the worn look (panel specks, spot and edge dirt, the stain). */
    void paintDirtEffect (juce::Graphics& g, int w, int h);
    /** paintDirtEffect through dirtLayer: drawn once, then its non-empty tiles copied. */
    void drawDirtLayer (juce::Graphics& g, int w, int h);
    /** The input level in dB as the readouts and the hold show it. */
    float currentInputLevelDb() const;
    /** The size of the engines' gain, in dB, as the readout and the gain meter show it. */
    float currentGainMagnitudeDb() const;
    /** What the tempo field shows for a stored tempo (one nothing can use as the fallback). */
    static juce::String tempoFieldText (double bpm);

    DisplayParameterValues displayParameterValues { bridge.parameters() };
    PaintFonts paintFonts;
    std::vector<CurveYResult> curveYResults; // per call of drawWaveform; capacity kept
    juce::Path scratchPath;                  // reused for lines, ellipses, rectangles and the transfer curve

    // strokeRoundedRectangle's outlines, by area, corner, thickness and pixel scale.
    struct RoundedOutline
    {
        std::array<float, 7> key;
        juce::Path outline;
    };
    std::vector<RoundedOutline> roundedOutlines;
    juce::Image fadeStripImage; // the display's fading strip, filled once per size

    /** The shortcuts painting takes (narrowed clips, skipping what the second pass hides, reusing
        the bar image and the resampled panel); off only in tests, to show they leave every pixel
        as it was. */
    bool paintShortcuts = true;

    // The bar view's image is drawn once per change of what it shows, so the second pass of a
    // paint only blits it again.
    std::vector<float> barImageSource;
    float barImageThreshold = 0.0f;
    juce::Image barImageDrawnInto; // the image the bars were last drawn into (held, so never mistaken)

    // Set by paint() while the display is drawn once for both passes: the share of the first pass
    // that shows through the second's blit of the bar image (0 in the plain view, whose fill is
    // opaque), the opacity the two blits give the image together, and where the image lies.
    struct MergedDisplayPasses
    {
        bool active = false;
        float showThrough = 0.0f;
        float blitOpacity = 1.0f;
        juce::Rectangle<int> imageArea;
    };
    MergedDisplayPasses mergedPasses;

    // The curves' stroked runs in drawing order (kept, so a paint allocates nothing new).
    struct CurveStroke
    {
        juce::Path outline;
        juce::Colour colour;
    };
    std::vector<CurveStroke> curveStrokes; // the first curveStrokeCount are this paint's
    size_t curveStrokeCount = 0;

    /** A meter's parts that never move (body and scale below the bar, frame and caption above
        it), drawn once per size into an image that paints then copy. */
    struct MeterLayer
    {
        juce::Image image;
        juce::Rectangle<int> area;
        std::vector<std::pair<juce::Image, juce::Rectangle<int>>> pieces; // what is copied, and where
    };
    std::array<MeterLayer, 4> meterLayers; // the input meter's two, then the gain meter's
    struct MeterPainter; // the parts both meters share (EditorMeters.cpp)
    void drawMeterLayer (juce::Graphics& g, MeterLayer& layer, juce::Rectangle<float> bounds,
                         const std::function<void (juce::Graphics&)>& paintLayer);

    // The transfer curve's stroked outline, and what it was made for (threshold, ratio, knee,
    // range, the display's bounds and the pixel scale).
    juce::Path transferCurveOutline;
    std::array<float, 9> transferCurveKey {};

    // The worn look, drawn once per size and placement of the buttons it gathers around, kept as
    // the runs of 16 x 16 tiles that hold anything (most of the window holds nothing, and
    // blending transparent pixels costs as much as any others).
    struct DirtLayer
    {
        std::array<int, 10> key {};
        std::vector<std::pair<juce::Image, juce::Point<int>>> pieces;
    };
    DirtLayer dirtLayer;

    // The panel image resampled to the editor's size, made once per size.
    juce::Image panelBandImage;
    int panelBandEditorHeight = 0;
    bool panelBandHoldsLogo = false; // the logo lies within the band and is drawn into its image
    // The header band resampled to the editor's width over the fill it lies on, made once per size.
    juce::Image headerStillImage;
    // End of display, meters and panel painting.
    //==============================================================================================

    // Construction steps, each in the file of its concern.
    void configureControls();
    void installControlHandlers();
    void configurePresetBar();
    void installPresetBarHandlers();
    void decodeImages();
    void passNoteGridInputs();
    void applyTempoSourceAppearance (bool freeMode);
    bool applyHoldCaptionRule();
    void applyTempoPreset (int mode);
    void toggleTimeVariant (juce::TextButton& button, bool& flag, CustomSlider& knob);
    void applyTempoEntry (bool dropFocus);
    void handleParameterChange (const juce::String& parameterID, float newValue);
    float parameterValue (const juce::String& id) const;
    void writeParameter (const juce::String& id, float valueInRange);
    void writeNormalised (const juce::String& id, float normalised);

    // Parameter notifications from other threads reach the components through this queue,
    // drained on the message thread; it never locks or allocates on the notifying thread.
    struct PendingChange
    {
        std::atomic<bool> pending { false };
        std::atomic<float> value { 0.0f };
    };
    static constexpr const char* listenedIds[] { paramids::range, paramids::noteGrid, paramids::holdBypass, paramids::bpmSync, paramids::bpmSyncMode };
    std::array<PendingChange, 5> pendingChanges;
    std::atomic<bool> anyPendingChange { false };
    void deliverPendingChanges();

    bool firstTickDone = false;
    bool shownTempoManual = false; // the tempo source the last tick showed

    // What the window showed after the last tick that repainted it: a tick repaints only what has
    // changed since, so an editor whose host is stopped costs next to nothing.
    static constexpr float notShownYet = -1.0e30f;
    std::array<float, 16> shownDisplayValues {};
    std::array<float, 4> shownCurveValues {};
    std::array<float, 6> shownMeterValues {};
    std::vector<float> shownWaveform, shownGain;
    int shownClipState = -1;
    bool shownHoldOutOfAction = false;
    /** The areas of the display and the meters whose pictures changed since the last tick. */
    juce::RectangleList<int> changedDisplayRegions();

    //==============================================================================================
    // Preset bar, A/B comparison and note-value popup (EditorPresetBar.cpp, EditorNotePopup.cpp).
    void installNoteButtonHandlers();
    void chooseNoteValue (juce::Slider& knob, float ms);
    void stepPreset (bool forward);
    void toggleAbMode();
    void swapAbSlots();
    void showPresetDialog (std::unique_ptr<juce::AlertWindow> dialog,
                           std::function<void (int result, juce::AlertWindow& dialog)> onResult);

    // Open preset dialogs; they close with the editor, so none outlives the window it belongs to.
    juce::OwnedArray<juce::AlertWindow> presetDialogs;

    // A popup closed from inside its own click waits here until that click's dispatch is over.
    std::unique_ptr<NoteValueSelector> retiredNoteSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvanelExpanderAudioProcessorEditor)
};
