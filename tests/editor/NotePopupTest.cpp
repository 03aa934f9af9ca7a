#include "EditorTestSupport.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace
{
using juce::Rectangle;

class NotePopup : public EditorFixture
{
protected:
    Editor& openLaidOut()
    {
        auto& e = open();
        tick(); // lays the editor out
        return e;
    }

    NoteValueSelector* popup() { return inspect (*editor).noteSelectorPopup().get(); }

    // Clicks an "N" button the way a click reaches it: as a message dispatched by the loop.
    void clickN (juce::Button& n)
    {
        n.triggerClick();
        pump();
    }

    juce::TextButton& noteButton (const juce::String& name)
    {
        auto* p = popup();
        for (size_t i = 0; i < p->noteValues.size(); ++i)
            if (p->noteValues[i].name == name)
                return *p->noteButtons[i];
        throw std::runtime_error ("no note " + name.toStdString());
    }

    void choose (const juce::String& name)
    {
        noteButton (name).triggerClick();
        pump();
    }
};

//==================================================================================================
// What the popup shows

TEST (NoteValueSelectorTest, TenNoteValuesWithTheirLengthsAndALayoutThatFillsThePanel)
{
    NoteValueSelector selector ({});
    EXPECT_EQ (selector.getWidth(), 200);
    EXPECT_EQ (selector.getHeight(), 300);
    ASSERT_EQ (selector.noteButtons.size(), 10u);
    ASSERT_EQ (selector.noteValues.size(), 10u);
    EXPECT_EQ (selector.getTempoText(), "BPM: 120.0");

    struct Row
    {
        const char* text;
        float multiplier;
    };
    // 15.625 and 31.25 ms are left out: their one-decimal rounding is a tie.
    const Row rows[] { { "1/512 - 3.9 ms", 0.0078125f }, { "1/256 - 7.8 ms", 0.015625f }, { nullptr, 0.03125f },
                       { nullptr, 0.0625f },              { "1/32 - 62.5 ms", 0.125f },    { "1/16 - 125.0 ms", 0.25f },
                       { "1/8 - 250.0 ms", 0.5f },         { "1/4 - 500.0 ms", 1.0f },      { "1/2 - 1000.0 ms", 2.0f },
                       { "1/1 - 2000.0 ms", 4.0f } };
    for (size_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (selector.noteValues[i].multiplier, rows[i].multiplier);
        if (rows[i].text != nullptr)
        {
            EXPECT_EQ (selector.noteButtons[i]->getButtonText(), rows[i].text);
        }
        EXPECT_TRUE (selector.noteButtons[i]->getButtonText().startsWith (selector.noteValues[i].name + " - "));
        EXPECT_EQ (selector.noteButtons[i]->getBounds(), Rectangle<int> (8, 55 + 24 * (int) i, 184, 22));
        EXPECT_EQ (selector.noteButtons[i]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a4a5a));
    }
    EXPECT_EQ (selector.noteButtons[9]->getBottom(), 293);

    // A click hands over the length in milliseconds at the popup's tempo.
    float chosen = 0.0f;
    selector.onNoteSelected = [&chosen] (float ms) { chosen = ms; };
    selector.bpm = 90.0f;
    selector.updateButtonTexts();
    selector.buttonClicked (selector.noteButtons[6].get());
    EXPECT_FLOAT_EQ (chosen, 333.33334f);
    EXPECT_EQ (selector.noteButtons[6]->getButtonText(), "1/8 - 333.3 ms");

    // A button that is not one of the popup's is ignored.
    chosen = 0.0f;
    juce::TextButton stranger;
    selector.buttonClicked (&stranger);
    EXPECT_EQ (chosen, 0.0f);
}

TEST_F (NotePopup, At120BpmTheHeaderAndTheQuarterNoteRead120And500)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openLaidOut();
    clickN (inspect (e).releaseNoteButton());
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (popup()->getTempoText(), "BPM: 120.0");
    EXPECT_EQ (popup()->noteButtons[7]->getButtonText(), "1/4 - 500.0 ms");
    EXPECT_EQ (popup()->getParentComponent(), &e);
    // Topmost, but for children that always stay on top (the resize corner).
    for (int i = e.getIndexOfChildComponent (popup()) + 1; i < e.getNumChildComponents(); ++i)
        EXPECT_TRUE (e.getChildComponent (i)->isAlwaysOnTop());
}

struct ChoiceCase
{
    const char* knob;      // parameter id
    bool freeTempo;
    double tempo;
    const char* note;
    const char* buttonText;
    float expected;        // the parameter afterwards, ms
};

void PrintTo (const ChoiceCase& c, std::ostream* os)
{
    *os << c.knob << (c.freeTempo ? " free " : " host ") << c.tempo << " BPM " << c.note;
}

class NoteChoices : public NotePopup, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P (NoteChoices, AChoiceSetsTheKnobWithinItsRangeAndClosesThePopup)
{
    const auto& c = GetParam();
    proc().getTempo().setFreeMode (c.freeTempo);
    (c.freeTempo ? proc().getTempo().setManualBpm (c.tempo) : proc().getTempo().setHostBpm (c.tempo));
    auto& e = openLaidOut();

    const juce::String id (c.knob);
    auto& n = id == "attack" ? inspect (e).attackNoteButton() : id == "hold" ? inspect (e).holdNoteButton() : inspect (e).releaseNoteButton();
    clickN (n);
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (noteButton (c.note).getButtonText(), c.buttonText);

    choose (c.note);
    EXPECT_NEAR (get (id), c.expected, 1e-3f);
    EXPECT_EQ (popup(), nullptr);
    EXPECT_EQ (inspect (e).noteSelectorAnchor().getComponent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Tempi, NoteChoices,
    ::testing::Values (ChoiceCase { "release", false, 120.0, "1/4", "1/4 - 500.0 ms", 500.0f },
                       ChoiceCase { "attack", false, 120.0, "1/4", "1/4 - 500.0 ms", 100.0f }, // ATTACK's maximum
                       ChoiceCase { "hold", false, 120.0, "1/16", "1/16 - 125.0 ms", 125.0f },
                       ChoiceCase { "release", true, 90.0, "1/8", "1/8 - 333.3 ms", 333.33f }, // interval 0.01
                       // Tempi that must never reach the popup: it works at 120 BPM instead.
                       ChoiceCase { "release", false, 0.0, "1/4", "1/4 - 500.0 ms", 500.0f },
                       ChoiceCase { "release", true, -40.0, "1/4", "1/4 - 500.0 ms", 500.0f },
                       ChoiceCase { "release", false, std::numeric_limits<double>::quiet_NaN(), "1/4",
                                    "1/4 - 500.0 ms", 500.0f },
                       ChoiceCase { "release", true, std::numeric_limits<double>::infinity(), "1/4",
                                    "1/4 - 500.0 ms", 500.0f }));

TEST_F (NotePopup, AnUnusableTempoShowsAsTheFallbackInTheHeader)
{
    proc().getTempo().setHostBpm (0.0);
    auto& e = openLaidOut();
    clickN (inspect (e).attackNoteButton());
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (popup()->getTempoText(), "BPM: 120.0");
    for (const auto& b : popup()->noteButtons)
        EXPECT_FALSE (b->getButtonText().containsIgnoreCase ("inf"));
}

TEST_F (NotePopup, DottedAndTripletChoicesDoNotChangeTheChosenLength)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openLaidOut();
    inspect (e).releaseDottedButton().triggerClick();
    inspect (e).attackTripletButton().triggerClick();
    pump();
    ASSERT_TRUE (inspect (e).releaseDotted());
    ASSERT_TRUE (inspect (e).attackTriplet());

    clickN (inspect (e).releaseNoteButton());
    choose ("1/4");
    EXPECT_NEAR (get ("release"), 500.0f, 1e-3f);

    clickN (inspect (e).attackNoteButton());
    choose ("1/64");
    EXPECT_NEAR (get ("attack"), 31.25f, 1e-3f);
}

//==================================================================================================
// Opening, moving and closing

TEST_F (NotePopup, SameButtonTwiceClosesAnotherButtonMovesThePopupThere)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openLaidOut();

    clickN (inspect (e).attackNoteButton());
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (inspect (e).noteSelectorAnchor().getComponent(), &inspect (e).attackNoteButton());
    clickN (inspect (e).attackNoteButton());
    EXPECT_EQ (popup(), nullptr);
    EXPECT_EQ (inspect (e).noteSelectorAnchor().getComponent(), nullptr);

    clickN (inspect (e).attackNoteButton());
    juce::Component::SafePointer<juce::Component> first (popup());
    proc().getTempo().setHostBpm (60.0); // read anew by the next popup
    clickN (inspect (e).holdNoteButton());
    EXPECT_EQ (first.getComponent(), nullptr); // the attack popup is gone, not hidden
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (inspect (e).noteSelectorAnchor().getComponent(), &inspect (e).holdNoteButton());
    EXPECT_EQ (popup()->getTempoText(), "BPM: 60.0");

    int popups = 0;
    for (auto* child : e.getChildren())
        popups += dynamic_cast<NoteValueSelector*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (popups, 1);

    // Beside HOLD's button; at 900 x 720 its popup would reach below the editor, so it ends at the
    // editor's bottom edge.
    const auto n = inspect (e).holdNoteButton().getBounds();
    EXPECT_EQ (popup()->getBounds(), Rectangle<int> (n.getRight() + 5, 720 - 300, 200, 300));

    const auto releaseBefore = get ("release");
    choose ("1/4"); // 1000 ms at 60 BPM, limited by HOLD's range
    EXPECT_NEAR (get ("hold"), (float) inspect (e).holdSlider().getMaximum(), 1e-3f);
    EXPECT_FLOAT_EQ (get ("release"), releaseBefore);
}

struct PlacementCase
{
    Rectangle<int> anchor;
    Rectangle<int> expected;
};

void PrintTo (const PlacementCase& c, std::ostream* os)
{
    *os << "anchor " << c.anchor.toString() << " popup " << c.expected.toString();
}

class NotePopupPlacement : public NotePopup, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P (NotePopupPlacement, BesideTheAnchorAndInsideTheEditor)
{
    auto& e = openLaidOut();
    juce::Component anchor;
    e.addAndMakeVisible (anchor);
    anchor.setBounds (GetParam().anchor);

    e.showNoteSelector (&anchor, [] (float) {});
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (popup()->getBounds(), GetParam().expected);

    e.showNoteSelector (&anchor, [] (float) {}); // closes again before the anchor goes
    EXPECT_EQ (popup(), nullptr);
    e.removeChildComponent (&anchor);
}

INSTANTIATE_TEST_SUITE_P (
    Edges, NotePopupPlacement,
    ::testing::Values (PlacementCase { { 100, 100, 24, 24 }, { 129, 100, 200, 300 } },   // right of it
                       PlacementCase { { 860, 100, 24, 24 }, { 655, 100, 200, 300 } },   // right edge: left of it
                       PlacementCase { { 671, 10, 24, 24 }, { 700, 10, 200, 300 } },     // just fits on the right
                       PlacementCase { { 672, 10, 24, 24 }, { 467, 10, 200, 300 } },     // one pixel too far
                       PlacementCase { { 100, 696, 24, 24 }, { 129, 420, 200, 300 } },   // bottom edge
                       PlacementCase { { 860, 690, 24, 24 }, { 655, 420, 200, 300 } })); // bottom right corner

TEST_F (NotePopup, PopupClosedByItsOwnClickIsDestroyedOnlyAfterThatClickHasBeenDispatched)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openLaidOut();
    clickN (inspect (e).releaseNoteButton());
    ASSERT_NE (popup(), nullptr);

    juce::Component::SafePointer<juce::Component> watched (popup());
    auto& quarter = noteButton ("1/4");

    // The button's own onClick runs after every listener of the click, the popup's included, and
    // only if the button still exists then.
    bool clickFinished = false, popupAliveAtEndOfClick = false, popupStillInEditor = true;
    quarter.onClick = [&]
    {
        clickFinished = true;
        popupAliveAtEndOfClick = watched != nullptr;
        popupStillInEditor = watched != nullptr && watched->getParentComponent() != nullptr;
    };

    quarter.triggerClick();
    pump();

    EXPECT_TRUE (clickFinished);
    EXPECT_TRUE (popupAliveAtEndOfClick);
    EXPECT_FALSE (popupStillInEditor); // already out of the editor while its click ran out
    EXPECT_EQ (popup(), nullptr);
    EXPECT_NEAR (get ("release"), 500.0f, 1e-3f);

    // By now the deferred destruction has run.
    EXPECT_EQ (watched.getComponent(), nullptr);
    EXPECT_EQ (inspect (e).retiredNoteSelector(), nullptr);

    // A new popup opens normally afterwards.
    clickN (inspect (e).releaseNoteButton());
    EXPECT_NE (popup(), nullptr);
}

TEST_F (NotePopup, EditorClosedBeforeTheDeferredDestructionTakesThePopupWithIt)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openLaidOut();
    clickN (inspect (e).releaseNoteButton());
    juce::Component::SafePointer<juce::Component> watched (popup());

    popup()->buttonClicked (&noteButton ("1/8")); // as the click dispatch calls it
    ASSERT_NE (watched.getComponent(), nullptr);   // waiting for the deferred destruction
    EXPECT_NEAR (get ("release"), 250.0f, 1e-3f);

    editor.reset();
    EXPECT_EQ (watched.getComponent(), nullptr);
    pump(); // the deferred destruction finds no editor and does nothing
}

//==================================================================================================
// The picture

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST_F (NotePopup, PopupIsDrawnOverTheEditorWithItsHeaderTempoAndButtons)
{
    proc().getTempo().setHostBpm (120.0);
    auto& e = openLaidOut();
    tick (3);
    clickN (inspect (e).releaseNoteButton());
    ASSERT_NE (popup(), nullptr);
    const auto p = popup()->getBounds();

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("SORVANEL_PICTURE_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("editor-popup.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Body, left of the buttons, about halfway down: the middle stop of the body gradient.
    EXPECT_TRUE (near (pixel (image, p.getX() + 4, p.getY() + 150), juce::Colour (0xff253545), 6))
        << pixel (image, p.getX() + 4, p.getY() + 150).toDisplayString (true);
    // Header, in a corner free of text.
    EXPECT_TRUE (near (pixel (image, p.getX() + 10, p.getY() + 8), juce::Colour (0xff354555), 8))
        << pixel (image, p.getX() + 10, p.getY() + 8).toDisplayString (true);
    // Border.
    EXPECT_TRUE (near (pixel (image, p.getX() + 100, p.getBottom() - 1), juce::Colour (0xff0a1520), 24))
        << pixel (image, p.getX() + 100, p.getBottom() - 1).toDisplayString (true);
    // A note button's face, beside its text.
    EXPECT_TRUE (near (pixel (image, p.getX() + 12, p.getY() + 55 + 24 * 7 + 11), juce::Colour (0xff3a4a5a), 12))
        << pixel (image, p.getX() + 12, p.getY() + 55 + 24 * 7 + 11).toDisplayString (true);

    // The tempo line is drawn in the accent blue; the title in light blue-grey.
    auto countNear = [&image] (Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        return n;
    };
    EXPECT_GT (countNear ({ p.getX() + 10, p.getY() + 28, 180, 14 }, juce::Colour (0xff00a8ff), 40), 20);
    EXPECT_GT (countNear ({ p.getX() + 4, p.getY() + 4, 192, 20 }, juce::Colour (0xffc0d8f0), 40), 20);
}
} // namespace
