#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Stands in for JUCE 8's juce::FontOptions, which JUCE 7 lacks: a font description by height and
    style name that turns into a juce::Font wherever one is expected. Every font in the plug-in is
    made through it, so moving to JUCE 8 means deleting this file and the namespace prefix.

        g.setFont (SorvanelFonts::FontOptions (10.0f).withStyle ("Bold"));
*/
namespace SorvanelFonts
{
struct FontOptions
{
    explicit FontOptions (float fontHeight) noexcept : height (fontHeight) {}

    [[nodiscard]] FontOptions withStyle (const juce::String& styleName) const
    {
        auto copy = *this;
        copy.style = styleName;
        return copy;
    }

    [[nodiscard]] float getHeight() const noexcept { return height; }
    [[nodiscard]] const juce::String& getStyle() const noexcept { return style; }

    /** The default sans-serif face at this height; "bold" in any letter case selects its bold face. */
    [[nodiscard]] juce::Font toFont() const
    {
        if (style.isEmpty() || style.equalsIgnoreCase ("Regular") || style.equalsIgnoreCase ("plain"))
            return juce::Font (height, juce::Font::plain);

        if (style.equalsIgnoreCase ("bold"))
            return juce::Font (height, juce::Font::bold);

        return juce::Font (juce::Font::getDefaultSansSerifFontName(), style, height);
    }

    // Implicit, as juce::Font accepts juce::FontOptions in JUCE 8.
    operator juce::Font() const { return toFont(); } // NOLINT(google-explicit-constructor)

private:
    float height;
    juce::String style;
};
} // namespace SorvanelFonts
