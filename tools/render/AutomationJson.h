#pragma once

#include "RenderAutomation.h"
#include "RenderOptions.h"

#include <functional>

/** Reads an automation document {"id": [[time, value], ...], ...} in one pass, in time linear
    in its length, and stops at the first thing that is not that shape: a syntax error, an id
    given twice, a time that breaks the time rule, a value that is no number, name or
    true/false, or text after the document. `fail` makes the error thrown, from a message that
    starts with the line and column. Numbers keep the text they were written with. */
std::vector<AutomationLane> parseAutomationJson (const juce::String& text,
                                                 const std::function<RenderError (const juce::String&)>& fail);
