#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The dark blue-grey metallic looks of the readouts, the tempo field, the text buttons and the
    combo boxes (with their pop-up lists), drawn with gradients and thin light and dark lines.
*/

/** The numeric readouts; an outline colour of exactly 0xff707070 selects the brighter held look. */
class MetallicLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MetallicLabelLookAndFeel() = default;
    ~MetallicLabelLookAndFeel() override = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    /** The outline colour the owner sets while a readout shows a held value. */
    static constexpr juce::uint32 heldOutlineArgb = 0xff707070;

private:
    /** The field behind the text: gradient, shadow lines and outline. */
    static void drawFace (juce::Graphics& g, float w, float h, bool held);

    struct Face
    {
        juce::Image image;
        bool held;
    };
    std::vector<Face> faces; // drawn once per size and look

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetallicLabelLookAndFeel)
};

/** The tempo entry field: the metallic field face and an accent caret. */
class MetallicTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MetallicTextEditorLookAndFeel() = default;
    ~MetallicTextEditorLookAndFeel() override = default;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetallicTextEditorLookAndFeel)
};

/** Text buttons: a gradient face in the button colour with a light top line and a hover halo. */
class MetallicModeButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MetallicModeButtonLookAndFeel() = default;
    ~MetallicModeButtonLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetallicModeButtonLookAndFeel)
};

/** Combo boxes and the pop-up lists they open. */
class MetallicComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MetallicComboBoxLookAndFeel() = default;
    ~MetallicComboBoxLookAndFeel() override = default;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetallicComboBoxLookAndFeel)
};
