#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Keeps a component's picture between paints, as Component::setBufferedToImage does, so a
    paint of the window copies it instead of laying out its text and shapes again. It is also
    drawn anew when the component is enabled or disabled (which repaints buttons and sliders but
    not every component) and when lookKey changes: the states its look depends on that never
    repaint it. At any pixel scale but 1, or while inUse says no, the component paints itself as
    usual (a kept picture would be resampled there). */
class StillComponentCache : public juce::CachedComponentImage
{
public:
    StillComponentCache (juce::Component& component, std::function<bool()> inUse, std::function<int()> lookKey)
        : owner (component), use (std::move (inUse)), key (std::move (lookKey))
    {
    }

    /** Gives a component its own cache (the component owns it from then on). */
    static void attach (juce::Component& component, const std::function<bool()>& inUse,
                        const std::function<int()>& lookKey)
    {
        component.setCachedComponentImage (new StillComponentCache (component, inUse, lookKey));
    }

    void paint (juce::Graphics& g) override
    {
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || (use != nullptr && ! use()))
        {
            owner.paintEntireComponent (g, false);
            return;
        }

        const int look = (key != nullptr ? key() * 2 : 0) + (owner.isEnabled() ? 1 : 0);
        const auto bounds = owner.getLocalBounds();
        if (look != drawnLook || image.getBounds() != bounds)
            valid = false;

        if (! valid)
        {
            if (image.getBounds() != bounds)
                image = juce::Image (juce::Image::ARGB, std::max (1, bounds.getWidth()),
                                     std::max (1, bounds.getHeight()), true);
            else
                image.clear (image.getBounds());
            juce::Graphics ig (image);
            owner.paintEntireComponent (ig, true);
            valid = true;
            drawnLook = look;
        }

        // The component's own opacity, as its direct painting would take it.
        g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
        g.drawImageAt (image, 0, 0);
    }

    bool invalidateAll() override
    {
        valid = false;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }

    void releaseResources() override
    {
        image = {};
        valid = false;
    }

private:
    juce::Component& owner;
    std::function<bool()> use;
    std::function<int()> key;
    juce::Image image;
    bool valid = false;
    int drawnLook = -1;
};
