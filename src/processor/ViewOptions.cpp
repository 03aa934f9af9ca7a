/*
 * Saves and restores each display flag as a "1" or "0" attribute of a state element, driven by one
 * table that pairs each attribute name with a member pointer and a default. writeTo and readFrom
 * walk the same table, so an entry added there is both saved and restored.
 */
#include "ViewOptions.h"

#include <juce_core/juce_core.h>

namespace
{
// The attribute names are those of saved states: they never change.
struct Option
{
    const char* attribute;
    RelaxedAtomic<bool> ViewOptions::*flag;
    bool defaultValue;
};

constexpr Option options[] { { "showExpCurve", &ViewOptions::showExpCurve, true },
                             { "showOutCurve", &ViewOptions::showOutCurve, true },
                             { "showDirtEffect", &ViewOptions::showDirtEffect, true },
                             { "glowEnabled", &ViewOptions::glowEnabled, false },
                             { "kneeGlowEnabled", &ViewOptions::kneeGlowEnabled, true },
                             { "showWaveformBars", &ViewOptions::showWaveformBars, true },
                             { "ecoMode", &ViewOptions::ecoMode, false } };
} // namespace

void ViewOptions::writeTo (juce::XmlElement& state) const
{
    for (const auto& option : options)
        state.setAttribute (option.attribute, (this->*option.flag).load() ? "1" : "0");
}

void ViewOptions::readFrom (const juce::XmlElement& state)
{
    for (const auto& option : options)
        this->*option.flag = state.getIntAttribute (option.attribute, option.defaultValue ? 1 : 0) != 0;
}
