#include "PresetBarTestSupport.h"

namespace
{
using juce::Colour;

Colour buttonColour (const juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); }
Colour textColour (const juce::Label& l) { return l.findColour (juce::Label::textColourId); }

float treeValue (const juce::ValueTree& tree, const juce::String& id)
{
    return (float) tree.getChildWithProperty ("id", id).getProperty ("value");
}

class AbComparison : public PresetBarFixture
{
protected:
    void toggleAb()
    {
        inspect (*editor).abCompareButton().triggerClick();
        pump();
    }

    // The swap is called straight after a knob change, before the parameter tree's own timer
    // could have caught up with the new value: the A/B code has to see it anyway.
    void swap() { inspect (*editor).abSwapButton().onClick(); }

    PresetManager::AbTestState& record() { return library().abTestState; }
};

TEST_F (AbComparison, SwitchingOnTakesSlotAAndShowsTheSwapControls)
{
    auto& e = openWithLibrary();
    EXPECT_FALSE (inspect (e).abSwapButton().isVisible());
    EXPECT_FALSE (inspect (e).abStatusLabel().isVisible());

    set ("threshold", -25.0f); // not yet in the parameter tree when A/B is switched on
    toggleAb();

    EXPECT_TRUE (inspect (e).abModeEnabled());
    EXPECT_TRUE (inspect (e).abCompareButton().getToggleState());
    EXPECT_EQ (buttonColour (inspect (e).abCompareButton()), Colour (0xff4a9eff));
    // What shows is blue: a toggled-on button is drawn with its "on" colour.
    const auto face = inspect (e).abCompareButton().createComponentSnapshot (inspect (e).abCompareButton().getLocalBounds(), true, 1.0f)
                          .getPixelAt (3, inspect (e).abCompareButton().getHeight() / 2);
    EXPECT_GT (face.getBlue(), face.getRed() + 60) << face.toDisplayString (true);
    EXPECT_TRUE (inspect (e).abSwapButton().isVisible());
    EXPECT_TRUE (inspect (e).abStatusLabel().isVisible());
    EXPECT_EQ (inspect (e).abSwapButton().getBounds(), juce::Rectangle<int> (311, 35, 40, 20));
    EXPECT_EQ (inspect (e).abStatusLabel().getBounds(), juce::Rectangle<int> (356, 35, 50, 20));
    EXPECT_EQ (inspect (e).abStatusLabel().getText(), "A: Current State");
    EXPECT_EQ (textColour (inspect (e).abStatusLabel()), Colour (0xff00ff00));

    EXPECT_TRUE (record().active);
    EXPECT_TRUE (record().hasSlotA);
    EXPECT_FALSE (record().hasSlotB);
    EXPECT_EQ (record().currentSlot, 0);
    EXPECT_EQ (record().slotAName, "Current State");
    EXPECT_FLOAT_EQ (treeValue (record().slotAState, "threshold"), -25.0f);
}

TEST_F (AbComparison, SlotANamesTheLoadedPreset)
{
    auto& e = openWithLibrary();
    ASSERT_TRUE (library().loadPreset ("02 FAT KICK NRM"));
    toggleAb();
    EXPECT_EQ (inspect (e).abStatusLabel().getText(), "A: 02 FAT KICK NRM");
}

TEST_F (AbComparison, SwapsCarryEachSlotsOwnChanges)
{
    auto& e = openWithLibrary();
    set ("threshold", -20.0f);
    set ("ratio", 2.0f);
    toggleAb();

    // A change after switching on ends up in slot B's first copy.
    set ("threshold", -30.0f);
    swap();
    EXPECT_FLOAT_EQ (get ("threshold"), -30.0f);
    EXPECT_TRUE (record().hasSlotB);
    EXPECT_EQ (record().currentSlot, 1);
    EXPECT_FLOAT_EQ (treeValue (record().slotBState, "threshold"), -30.0f);
    EXPECT_EQ (inspect (e).currentAbSlot(), 1);
    EXPECT_EQ (inspect (e).abStatusLabel().getText(), "B: Slot B");
    EXPECT_EQ (textColour (inspect (e).abStatusLabel()), Colour (0xffffff00));
    EXPECT_EQ (library().getCurrentPresetName(), "Slot B");
    EXPECT_EQ (inspect (e).presetComboBox().getText(), "Slot B");
    EXPECT_EQ (inspect (e).presetComboBox().getSelectedId(), 0);

    // Back to A: the value A had when A/B was switched on.
    swap();
    EXPECT_FLOAT_EQ (get ("threshold"), -20.0f);
    EXPECT_EQ (inspect (e).abStatusLabel().getText(), "A: Current State");
    EXPECT_EQ (textColour (inspect (e).abStatusLabel()), Colour (0xff00ff00));
    EXPECT_EQ (library().getCurrentPresetName(), "Current State");

    // A change made on A survives two swaps, and one made on B comes back with B.
    set ("ratio", 6.0f);
    swap();
    EXPECT_FLOAT_EQ (get ("ratio"), 2.0f);
    EXPECT_FLOAT_EQ (get ("threshold"), -30.0f);
    set ("knee", 9.0f);
    swap();
    EXPECT_FLOAT_EQ (get ("ratio"), 6.0f);
    EXPECT_FLOAT_EQ (get ("threshold"), -20.0f);
    EXPECT_NE (get ("knee"), 9.0f);
    swap();
    EXPECT_FLOAT_EQ (get ("knee"), 9.0f);
    EXPECT_FLOAT_EQ (get ("ratio"), 2.0f);
}

TEST_F (AbComparison, SwitchingOffEmptiesTheSlotsAndKeepsTheSettings)
{
    auto& e = openWithLibrary();
    toggleAb();
    set ("threshold", -31.0f);
    swap();
    toggleAb();

    EXPECT_FALSE (inspect (e).abModeEnabled());
    EXPECT_FALSE (inspect (e).abCompareButton().getToggleState());
    EXPECT_EQ (buttonColour (inspect (e).abCompareButton()), Colour (0xff555555));
    EXPECT_FALSE (inspect (e).abSwapButton().isVisible());
    EXPECT_FALSE (inspect (e).abStatusLabel().isVisible());

    EXPECT_FALSE (record().active);
    EXPECT_FALSE (record().hasSlotA);
    EXPECT_FALSE (record().hasSlotB);
    EXPECT_FALSE (record().slotAState.isValid());
    EXPECT_FALSE (record().slotBState.isValid());
    EXPECT_TRUE (record().slotAName.isEmpty());
    EXPECT_TRUE (record().slotBName.isEmpty());

    EXPECT_FLOAT_EQ (get ("threshold"), -31.0f);
    EXPECT_EQ (library().getCurrentPresetName(), "Slot B");

    // Off, the swap does nothing.
    const auto before = get ("threshold");
    swap();
    EXPECT_FLOAT_EQ (get ("threshold"), before);
    EXPECT_EQ (inspect (e).currentAbSlot(), 1);
}

TEST_F (AbComparison, LoadingAPresetInAbModeLeavesTheSlotsAlone)
{
    auto& e = openWithLibrary();
    set ("threshold", -22.0f);
    toggleAb();
    set ("threshold", -33.0f);
    swap(); // B holds -33

    ASSERT_TRUE (library().loadPreset ("01 Default"));
    const auto defaultThreshold = get ("threshold");
    ASSERT_NE (defaultThreshold, -33.0f);
    EXPECT_FLOAT_EQ (treeValue (record().slotBState, "threshold"), -33.0f);

    swap(); // to A
    EXPECT_FLOAT_EQ (get ("threshold"), -22.0f);
    swap(); // to B again: its stored value, not the preset's
    EXPECT_FLOAT_EQ (get ("threshold"), -33.0f);
    EXPECT_EQ (inspect (e).abStatusLabel().getText(), "B: Slot B");
}

TEST_F (AbComparison, ANewEditorStartsWithAbOffAndItsFirstToggleStartsAfresh)
{
    openWithLibrary();
    toggleAb();
    set ("threshold", -35.0f);
    swap();
    editor.reset();
    ASSERT_TRUE (record().active); // the record outlives the editor

    auto& e = openWithLibrary();
    EXPECT_FALSE (inspect (e).abModeEnabled());
    EXPECT_FALSE (inspect (e).abSwapButton().isVisible());
    EXPECT_FALSE (inspect (e).abStatusLabel().isVisible());

    toggleAb();
    EXPECT_TRUE (inspect (e).abModeEnabled());
    EXPECT_FALSE (record().hasSlotB);
    EXPECT_EQ (record().slotAName, "Slot B");
    EXPECT_FLOAT_EQ (treeValue (record().slotAState, "threshold"), -35.0f);
    EXPECT_EQ (inspect (e).abStatusLabel().getText(), "A: Slot B");
}
} // namespace

TEST_F (AbComparison, LoadsAndSwapsBringBackExactlyTheStoredTimesAndMakeup)
{
    auto& e = openWithLibrary();
    set ("autoGain", 0.0f);
    set ("range", 6.0f);
    set ("makeupGain", -8.0f); // already the preset's: the load itself leaves the makeup alone
    set ("tilt", 50.0f);
    inspect (e).linkToggle().triggerClick();
    pump();
    ASSERT_EQ (get ("rangeOutputLink"), 1.0f);

    // "05 FAT SNARE NRM" stores range 8, makeup -8, tilt 0 and 18.75 / 75 / 300 ms.
    ASSERT_TRUE (library().loadPreset ("05 FAT SNARE NRM"));
    pump();
    auto expectPreset = [this] (const char* when)
    {
        EXPECT_FLOAT_EQ (get ("attack"), 18.75f) << when;
        EXPECT_FLOAT_EQ (get ("hold"), 75.0f) << when;
        EXPECT_FLOAT_EQ (get ("release"), 300.0f) << when;
        EXPECT_FLOAT_EQ (get ("range"), 8.0f) << when;
        EXPECT_FLOAT_EQ (get ("makeupGain"), -8.0f) << when;
    };
    expectPreset ("after the load");

    // The user's own moves on slot B are still linked and tilted ...
    toggleAb();
    swap();
    set ("range", 10.0f);
    pump();
    EXPECT_NEAR (get ("makeupGain"), -10.0f, 0.05f);
    set ("tilt", 50.0f);
    EXPECT_GT (get ("attack"), 18.75f);

    // ... and slot A comes back exactly as stored.
    swap();
    pump();
    expectPreset ("after swapping back to A");
}
