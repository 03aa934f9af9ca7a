// Whole controls painted as the editor shows them, with the committed artwork, compared with
// golden pictures under tests/controls/golden (SORVANEL_UPDATE_GOLDEN=1 rewrites them).
#include "ControlTestSupport.h"
#include "controls/ButtonFaceLookAndFeels.h"
#include "controls/CustomSlider.h"
#include "controls/LabelToggleButton.h"
#include "controls/MetallicLookAndFeels.h"
#include "controls/ModernSliderLookAndFeel.h"
#include "controls/ScrewButton.h"
#include "controls/ScrewSlider.h"

#include <SorvanelImages.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ControlTest;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Decodes an image from the embedded binary data; unreadable data gives an invalid Image, which
// Board paints as no background.
juce::Image embedded (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// A panel that paints a background and owns the controls laid on it.
struct Board : public juce::Component
{
    // Fixes the board's size at once, so snapshot renders it at these dimensions.
    Board (int w, int h, juce::Image bg) : background (std::move (bg)) { setSize (w, h); }

    void paint (juce::Graphics& g) override
    {
        // This dark fill shows wherever there is no background image or the background is
        // transparent.
        g.fillAll (juce::Colour (0xff1e2840));
        if (background.isValid())
            g.drawImage (background, getLocalBounds().toFloat());
    }

    // Gives back a reference typed as C, so the caller can go on setting up the control, while
    // ownership moves into owned and lasts as long as the board.
    template <typename C>
    C& add (std::unique_ptr<C> c, juce::Rectangle<int> bounds)
    {
        c->setBounds (bounds);
        addAndMakeVisible (*c);
        // Taken before the move, after which c is empty.
        auto& ref = *c;
        owned.push_back (std::move (c));
        return ref;
    }

    juce::Image background;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

template <typename Knob>
Knob& addKnob (Board& board, juce::LookAndFeel& lf, const juce::String& name, int x, double min, double max,
               double value, const juce::String& suffix)
{
    // Every knob sits at y 8 in a 75 x 75 box; only x differs between them.
    auto& k = board.add (std::make_unique<Knob>(), { x, 8, 75, 75 });
    k.setName (name);
    k.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    k.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    k.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
    k.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff00a8ff));
    k.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff2d2d2d));
    k.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff0f0f0));
    k.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe0e0e0));
    k.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff1a1a1a));
    k.setLookAndFeel (&lf);
    // A 0.1 interval, which each value passed in is a multiple of.
    k.setRange (min, max, 0.1);
    k.setTextValueSuffix (suffix);
    k.setValue (value, juce::dontSendNotification);
    return k;
}

// The defaults are the same as compareWithGolden's: 24 levels, and 0.5% of the pixels.
void expectMatchesGolden (juce::Component& board, const juce::String& name, int levels = 24,
                          float allowedFraction = 0.005f)
{
    const auto message = compareWithGolden (snapshot (board), name, levels, allowedFraction);
    // The streamed message names the failing image and where the actual picture was written.
    EXPECT_TRUE (message.isEmpty()) << message;
}
} // namespace

TEST (GoldenImages, KnobRow)
{
    ModernSliderLookAndFeel filmstripLook, drawnLook;
    filmstripLook.setFilmstrip (embedded (SorvanelImages::img02_knob_filmstrip_png,
                                          SorvanelImages::img02_knob_filmstrip_pngSize),
                                128);

    Board board (560, 100, embedded (SorvanelImages::img01_panel_png, SorvanelImages::img01_panel_pngSize));
    // Plain juce::Slider and CustomSlider share the filmstrip look, so the row shows both classes
    // side by side.
    addKnob<juce::Slider> (board, filmstripLook, "RATIO", 5, 1.0, 20.0, 4.0, ":1");
    addKnob<CustomSlider> (board, filmstripLook, "ATTACK", 85, 0.1, 100.0, 70.0, " ms");
    // Created with a value of true; it is local to the test, so the knob's pointer to it is valid
    // only while the test runs.
    juce::AudioParameterBool holdBypass (juce::ParameterID { "holdBypass", 1 }, "Hold Bypass", true);
    auto& hold = addKnob<CustomSlider> (board, filmstripLook, "HOLD", 165, 0.0, 300.0, 120.0, " ms");
    hold.toggleParameter = &holdBypass; // bypassed: greyed out
    auto& knee = addKnob<CustomSlider> (board, filmstripLook, "KNEE", 245, 0.0, 10.0, 6.0, " dB");
    knee.glowMode = 2;
    knee.glowIntensity = 0.8f;
    // DAMPING sits at its maximum, 1000, with no suffix.
    addKnob<juce::Slider> (board, filmstripLook, "DAMPING", 325, 1.0, 1000.0, 1000.0, {});
    // drawnLook has no filmstrip installed, so MIX and TILT are drawn by the look-and-feel itself.
    addKnob<juce::Slider> (board, drawnLook, "MIX", 405, 0.0, 100.0, 35.0, "%");
    addKnob<juce::Slider> (board, drawnLook, "TILT", 485, -100.0, 100.0, -40.0, "%");

    expectMatchesGolden (board, "knob_row.png");

    // Detaches the look-and-feels from every control before the test ends.
    for (auto& c : board.owned)
        c->setLookAndFeel (nullptr);
}

// The worn look without any text, held to a tight tolerance: every seed and every random read in
// its order shows here. Drawn knobs are light, so their marks stand out.
TEST (GoldenImages, WornKnobsAndFaderThumb)
{
    ModernSliderLookAndFeel lf;
    // No background image, so the board shows only its plain fill.
    Board board (420, 84, {});

    int x = 4;
    for (const auto* name : { "KNEE", "MIX", "ATTACK", "RATIO", "INPUT" })
    {
        auto knobComponent =
            std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        auto& knob = board.add (std::move (knobComponent), { x, 4, 76, 76 });
        knob.setName (name);
        knob.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff00a8ff));
        knob.setRange (0.0, 1.0);
        // Integer division: x is 4, 80, 156, 232 and 308, so x / 76 is 0 to 4, and the values are
        // 0.15, 0.32, 0.49, 0.66 and 0.83.
        knob.setValue (0.15 + 0.17 * (x / 76), juce::dontSendNotification); // a different angle for each
        knob.setLookAndFeel (&lf);
        x += 76;
    }

    // The fader follows the five knobs: 4 + 5 x 76 = 384.
    auto& fader = board.add (std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
                             { 384, 4, 32, 76 });
    fader.setName ("THRESHOLD");
    fader.setRange (-60.0, 0.0, 0.1);
    fader.setValue (-12.0, juce::dontSendNotification);
    fader.setLookAndFeel (&lf);

    // Two levels, and 0.0005 of 420 x 84 = 35280 pixels, which allows only 17 pixels to differ.
    expectMatchesGolden (board, "worn_knobs.png", 2, 0.0005f);

    for (auto& c : board.owned)
        c->setLookAndFeel (nullptr);
}

TEST (GoldenImages, ThresholdFaderZones)
{
    ModernSliderLookAndFeel lf;
    Board board (200, 260, {});

    int x = 8;
    // Four values spread over the -60 to 0 range, one per fader.
    for (const double v : { -10.0, -30.0, -44.9, -52.0 })
    {
        // Faders 48 px apart from x 8: 8, 56, 104 and 152, the last ending at 191 inside the 200
        // px board.
        auto& fader = board.add (std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
                                 { x, 5, 39, 250 });
        fader.setName ("THRESHOLD");
        fader.setRange (-60.0, 0.0, 0.1);
        fader.setValue (v, juce::dontSendNotification);
        fader.setLookAndFeel (&lf);
        x += 48;
    }

    expectMatchesGolden (board, "fader_zones.png");

    for (auto& c : board.owned)
        c->setLookAndFeel (nullptr);
}

TEST (GoldenImages, ButtonsReadoutsAndScrews)
{
    using namespace SorvanelImages;
    CircularButtonLookAndFeel circular;
    // Each key gets its off, on and hover images, in that order.
    circular.setImages ("N", embedded (img03_note_off_png, img03_note_off_pngSize),
                        embedded (img04_note_on_png, img04_note_on_pngSize),
                        embedded (img05_note_hover_png, img05_note_hover_pngSize));
    circular.setImages ("T", embedded (img06_triplet_off_png, img06_triplet_off_pngSize),
                        embedded (img07_triplet_on_png, img07_triplet_on_pngSize),
                        embedded (img08_triplet_hover_png, img08_triplet_hover_pngSize));
    circular.setImages ("D", embedded (img09_dotted_off_png, img09_dotted_off_pngSize),
                        embedded (img10_dotted_on_png, img10_dotted_on_pngSize),
                        embedded (img11_dotted_hover_png, img11_dotted_hover_pngSize));
    ToggleButtonLookAndFeel switches;
    switches.setImages ("BYPASS", embedded (img12_bypass_off_png, img12_bypass_off_pngSize),
                        embedded (img13_bypass_on_png, img13_bypass_on_pngSize),
                        embedded (img14_bypass_hover_png, img14_bypass_hover_pngSize));
    // Installed as AUTOGAIN, while the buttons below read AUTO GAIN, which the look matches to
    // this key.
    switches.setImages ("AUTOGAIN", embedded (img15_autogain_off_png, img15_autogain_off_pngSize),
                        embedded (img16_autogain_on_png, img16_autogain_on_pngSize),
                        embedded (img17_autogain_hover_png, img17_autogain_hover_pngSize));
    MetallicLabelLookAndFeel readoutLook;
    MetallicModeButtonLookAndFeel modeLook;
    MetallicComboBoxLookAndFeel comboLook;
    MetallicTextEditorLookAndFeel fieldLook;

    Board board (340, 150, {});

    // Note-value buttons: off, on, hover.
    int x = 8;
    // Three letters by three states: x moves 26 per button and 6 more per letter, so the last
    // button sits at 8 + 8 x 26 + 2 x 6 = 228.
    for (const auto* letter : { "N", "T", "D" })
    {
        for (int state = 0; state < 3; ++state)
        {
            auto& b = board.add (std::make_unique<juce::TextButton> (letter), { x, 8, 24, 24 });
            b.setLookAndFeel (&circular);
            b.setToggleState (state == 1, juce::dontSendNotification);
            // Hover is set through setState, with no mouse involved; state 1 is shown through the
            // toggle alone.
            b.setState (state == 2 ? juce::Button::buttonOver : juce::Button::buttonNormal);
            x += 26;
        }
        x += 6;
    }

    // Switches with their captions.
    int y = 40;
    for (const auto* text : { "BYPASS", "AUTO GAIN" })
    {
        for (int state = 0; state < 2; ++state)
        {
            // The off switch sits at x 8 and the on switch at x 108, each with its caption 22 px
            // to its right.
            auto& b = board.add (std::make_unique<juce::TextButton> (text), { 8 + state * 100, y, 18, 18 });
            b.setLookAndFeel (&switches);
            b.setToggleState (state == 1, juce::dontSendNotification);
            auto& caption =
                board.add (std::make_unique<juce::Label> (juce::String(), text), { 30 + state * 100, y, 70, 18 });
            // Text is covered by the default 24-level tolerance, which allows for other font
            // rasterisers.
            caption.setFont (juce::Font (11.0f));
            caption.setColour (juce::Label::textColourId, juce::Colours::white);
        }
        y += 22;
    }

    // Readouts, normal and held.
    for (int held = 0; held < 2; ++held)
    {
        // The held flag picks both the text and the outline colour.
        auto& r = board.add (std::make_unique<juce::Label> (juce::String(), held ? "-3.2" : "-18.5"),
                             { 210 + held * 56, 40, 48, 16 });
        r.setLookAndFeel (&readoutLook);
        r.setFont (juce::Font (10.0f, juce::Font::bold));
        r.setJustificationType (juce::Justification::centred);
        r.setColour (juce::Label::outlineColourId, juce::Colour (held ? 0xff707070 : 0xff505050));
    }

    // Mode buttons: normal, hover and pressed.
    const struct
    {
        const char* text;
        juce::uint32 colour;
        juce::Button::ButtonState state;
    } modes[] = { { "ASSIST", 0xff2d8659, juce::Button::buttonNormal },
                  { "SYNC", 0xff2196f3, juce::Button::buttonOver },
                  { "AUTO", 0xff2d374b, juce::Button::buttonDown } };
    // Three 70 px buttons, at x 8, 84 and 160.
    x = 8;
    for (const auto& m : modes)
    {
        auto& b = board.add (std::make_unique<juce::TextButton> (m.text), { x, 90, 70, 20 });
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (m.colour));
        b.setLookAndFeel (&modeLook);
        b.setState (m.state);
        x += 76;
    }

    auto& combo = board.add (std::make_unique<juce::ComboBox>(), { 8, 118, 125, 24 });
    combo.setLookAndFeel (&comboLook);
    combo.addItemList ({ "Standard", "F=ma Light", "F=ma Medium", "F=ma Heavy" }, 1);
    // Item ids start at 1, so id 3 selects the third item, F=ma Medium.
    combo.setSelectedId (3, juce::dontSendNotification);

    auto& tempo = board.add (std::make_unique<juce::TextEditor>(), { 140, 120, 40, 20 });
    tempo.setLookAndFeel (&fieldLook);
    tempo.setJustification (juce::Justification::centred);
    tempo.setFont (juce::Font (12.0f));
    tempo.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe0f0ff));
    tempo.setText ("120");

    auto& stb = board.add (std::make_unique<ScrewSlider>(), { 238, 92, 70, 18 });
    // Left at its default range, with value 0.
    stb.setValue (0.0);
    auto& hpf = board.add (std::make_unique<ScrewSlider>(), { 238, 116, 70, 18 });
    // Labelled HPF, with a 0 to 300 range and a value of 150.
    hpf.labelText = "HPF";
    hpf.setRange (0.0, 300.0, 1.0);
    hpf.setValue (150.0);

    // Only the first screw button is lit; the second keeps its defaults.
    board.add (std::make_unique<ScrewButton>(), { 196, 104, 40, 40 }).lit = true;
    board.add (std::make_unique<ScrewButton>(), { 290, 4, 40, 40 });

    auto& linkOn = board.add (std::make_unique<LabelToggleButton>(), { 216, 66, 32, 14 });
    linkOn.offText = linkOn.onText = "LINK";
    linkOn.isOn = true;
    // Both the animation and its target are 1, so the on state is drawn in full with no animation
    // pending.
    linkOn.animationValue = linkOn.targetValue = 1.0f;
    auto& linkOff = board.add (std::make_unique<LabelToggleButton>(), { 266, 66, 32, 14 });
    // The second LINK button stays off, showing the other state beside it.
    linkOff.offText = linkOff.onText = "LINK";

    expectMatchesGolden (board, "buttons_readouts_screws.png");

    for (auto& c : board.owned)
        c->setLookAndFeel (nullptr);
}
