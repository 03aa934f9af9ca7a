#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Collects what a component and its children ask to have repainted, in the component's own
// coordinates, as a window would collect it. Installed on a visible editor around a tick (installing
// it repaints the whole component once, so the regions are cleared after that):
//     e.setCachedComponentImage (new RepaintRecorder (e, regions)); regions.clear(); tick();
//     e.setCachedComponentImage (nullptr);
struct RepaintRecorder : juce::CachedComponentImage
{
    RepaintRecorder (juce::Component& c, juce::RectangleList<int>& r) : component (c), regions (r) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        regions.add (area.getIntersection (component.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int>& regions;
};
