#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>

/**
    The look of the rotary knobs and the vertical threshold fader: a filmstrip (or drawn) knob body
    with a blue value ring that can glow towards cyan on the KNEE knob, a metal fader thumb whose
    colours warn when the threshold is set deep, an optional worn look, and the metallic value boxes.

    The worn look comes from generators with fixed seeds made inside each paint call, so every
    repaint draws the same marks. The knob painting is in ModernSliderKnob.cpp, the fader's in
    ModernSliderFader.cpp.
*/
class ModernSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ModernSliderLookAndFeel() = default;
    ~ModernSliderLookAndFeel() override = default;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    /** Installs the knob filmstrip: `frames` frames of equal height stacked top to bottom. */
    void setFilmstrip (const juce::Image& image, int frames);

    /** Switches the worn look; the owner repaints the knobs afterwards. */
    void setDirtEffectEnabled (bool enabled) { dirtEffectEnabled = enabled; }
    bool isDirtEffectEnabled() const noexcept { return dirtEffectEnabled; }

    /** Knobs are drawn once per look and copied from then on; off, each paint draws them. */
    void setKnobCaching (bool shouldCache);

    /** How strongly a knob of this component name is worn; 0 for knobs that stay clean. */
    static float dirtIntensityFor (const juce::String& componentName);

private:
    void drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                   float rotaryEndAngle, juce::Slider& slider);
    void drawValueRing (juce::Graphics& g, float cx, float cy, float r, float startAngle, float angle,
                        juce::Colour fill, bool glowActive, float glow);
    void drawFilmstripBody (juce::Graphics& g, float cx, float cy, float r, float sliderPos, bool glowMode,
                            float opacity);
    static void drawPaintedBody (juce::Graphics& g, float cx, float cy, float r, float angle);
    static void drawKnobDirt (juce::Graphics& g, float cx, float cy, float r, float angle, float intensity,
                              float opacity);

    void drawFaderThumb (juce::Graphics& g, float thumbX, float thumbY, float thumbW, float v, bool withDirt);
    static void drawFaderDirt (juce::Graphics& g, float thumbX, float thumbY, float thumbW);

    juce::Image filmstrip;
    int filmstripFrames = 128;
    bool hasFilmstrip = false;
    bool dirtEffectEnabled = true;

    // Each knob's picture over its whole component, and the look it shows (placement, position,
    // angles, glow, dimming, wear, fill colour).
    struct CachedKnob
    {
        juce::Image image;
        std::array<float, 13> look {};
        juce::uint32 fill = 0;
    };
    bool cacheKnobs = true;
    std::map<const juce::Slider*, CachedKnob> knobCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernSliderLookAndFeel)
};
