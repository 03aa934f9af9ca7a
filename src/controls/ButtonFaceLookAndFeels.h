#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Bitmap faces for buttons, looked up by the button's text. Each face set holds an `off`, an
    `on` (toggled) and a `hover` (not toggled, mouse over) image. A button whose text has no set,
    or whose chosen face was never installed, is not drawn at all.
*/
class ButtonFaces
{
public:
    struct FaceSet
    {
        juce::Image off, on, hover;
    };

    /** installKey is what setImages accepts, buttonText what the drawn button says. */
    void addKey (const juce::String& installKey, const juce::String& buttonText);

    /** Copies the images into the set of installKey; any other key changes nothing. */
    void setImages (const juce::String& installKey, const juce::Image& off, const juce::Image& on,
                    const juce::Image& hover);

    /** Draws the face for this button's text and state, centred and scaled to fit. */
    void draw (juce::Graphics& g, juce::Button& button, bool shouldDrawButtonAsHighlighted) const;

private:
    struct Entry
    {
        juce::String installKey, buttonText;
        FaceSet faces;
    };

    std::vector<Entry> entries;
};

//==================================================================================================
/** The round note-value buttons "N", "T" and "D": faces only, no text. */
class CircularButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CircularButtonLookAndFeel();
    ~CircularButtonLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** key: "N", "T" or "D". */
    void setImages (const juce::String& key, const juce::Image& off, const juce::Image& on, const juce::Image& hover);

private:
    ButtonFaces faces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircularButtonLookAndFeel)
};

//==================================================================================================
/** The square image switches "BYPASS", "AUTO GAIN", "NOTE GRID" and "OVERSAMP": faces only. */
class ToggleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ToggleButtonLookAndFeel();
    ~ToggleButtonLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** key: "BYPASS", "AUTOGAIN", "NOTEGRID" or "OVERSAMP" (without the spaces the button texts have). */
    void setImages (const juce::String& key, const juce::Image& off, const juce::Image& on, const juce::Image& hover);

private:
    ButtonFaces faces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButtonLookAndFeel)
};
