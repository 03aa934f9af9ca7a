/*
 * Applies the parsed options to a processor. The saved state comes first, then a named preset,
 * then a preset file, and then each --set value in command-line order, so each later step
 * overrides the earlier ones. Failures throw RenderError with exitcodes::setting. Values that were
 * clamped and files that were skipped are only warned about.
 */
#include "RenderSetup.h"

#include "presets/PresetManager.h"
#include "processor/InputGuard.h"

#include <cmath>

namespace
{
// A value as messages quote it: a file may hold a megabyte where a number should be.
juce::String quoted (const juce::String& text)
{
    // Longer texts are cut to their first 60 characters followed by "...".
    return "\"" + (text.length() > 60 ? text.substring (0, 60) + "..." : text) + "\"";
}
} // namespace

// A number and nothing else; a choice by its index or its name, a switch as 0 or 1 (or on/off,
// true/false).
float parseParameterValue (juce::RangedAudioParameter& param, const juce::String& id, const juce::String& text)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param);
    const bool isSwitch = dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr;
    // A choice name matches without regard to case and wins over reading the text as a number.
    if (choice != nullptr)
        if (const int index = choice->choices.indexOf (text, true); index >= 0)
            return (float) index;
    if (isSwitch)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            return 1.0f;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            return 0.0f;
    }

    const auto value = inputguard::parseNumber (text, true);
    // Choices and switches need whole numbers, so "1.5" is refused. A switch given 2 passes this
    // test but fails the range check below.
    const bool whole = value.has_value() && *value == std::floor (*value);
    if (! value.has_value() || ! std::isfinite (*value) || ((choice != nullptr || isSwitch) && ! whole))
        throw RenderError { "not a value for " + id + ": " + quoted (text)
                                + (choice != nullptr ? " (give an index or one of: " + choice->choices.joinIntoString (", ") + ")"
                                                     : (isSwitch ? juce::String (" (give 0 or 1)") : juce::String())),
                            exitcodes::setting };

    // The limits are floats (0.1 is held as 0.100000001), and the renderer prints values to four
    // decimals: a limit typed as printed, or a printed value at a limit, reads back as that limit.
    const auto& range = param.getNormalisableRange();
    // For a range of 0.1 to 10 the slack is 5e-5 + 1e-5 = 6e-5. A typed "0.09996" is then within
    // reach and snaps to exactly 0.1.
    const double slack = 5.0e-5 + 1.0e-6 * std::max (std::abs ((double) range.start), std::abs ((double) range.end));
    auto number = *value;
    if (number < range.start && number >= range.start - slack)
        number = range.start;
    if (number > range.end && number <= range.end + slack)
        number = range.end;
    if (number < range.start || number > range.end)
        throw RenderError { "value out of range for " + id + ": " + quoted (text) + " (accepts " + juce::String (range.start)
                                + " to " + juce::String (range.end) + (param.getLabel().isNotEmpty() ? " " + param.getLabel() : juce::String())
                                + ")",
                            exitcodes::setting };
    // Returns the plain value; the caller normalises it.
    return (float) number;
}

void printSkippedPresetFiles (const PresetManager& presets)
{
    for (const auto& refused : presets.getRefusedFiles())
        printWarning ("preset file " + refused.file.getFullPathName() + " skipped: it " + refused.reason);
}

namespace
{
// A preset by name; the files the library refused are named with their reasons.
void loadNamedPreset (PresetManager& presets, const juce::String& name)
{
    // Each requested preset is preceded by the warnings about refused files.
    printSkippedPresetFiles (presets);
    for (const auto& preset : presets.presets)
        if (preset.nameInFile == name)
            printWarning ("preset file " + preset.file.getFullPathName() + " carries the name \"" + name
                          + "\", which another preset holds; it is listed as \"" + preset.name + "\"");

    // When the name is missing or loading fails, a refused file whose stem matches the name gives
    // the specific reason. Otherwise the error lists every known name.
    if (! presets.getAllPresetNames().contains (name) || ! presets.loadPreset (name))
    {
        for (const auto& refused : presets.getRefusedFiles())
            if (refused.file.getFileNameWithoutExtension() == name)
                throw RenderError { "preset \"" + name + "\" cannot be loaded: " + refused.file.getFullPathName() + " " + refused.reason,
                                    exitcodes::setting };
        throw RenderError { "unknown preset \"" + name + "\"; known presets:\n  " + presets.getAllPresetNames().joinIntoString ("\n  "),
                            exitcodes::setting };
    }

    // Only the first listed preset with this name reports its clamped values.
    for (const auto& preset : presets.presets)
        if (preset.name == name)
        {
            for (const auto& note : preset.clampedValues)
                printWarning ("preset \"" + name + "\": " + note);
            break;
        }
}
} // namespace

// The processor's own restore, and nothing else, reads the state; what it refuses is an error.
void restoreStateFile (SorvanelExpanderAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    const auto name = file.getFullPathName();
    // Reads at most inputguard::maxDocumentBytes + 64 bytes and follows links. Any refusal reason
    // ends the render.
    if (const auto reason = inputguard::readFile (file, state, inputguard::maxDocumentBytes + 64, inputguard::Links::followed());
        reason.isNotEmpty())
        throw RenderError { "cannot read state file " + name + ": it " + reason, exitcodes::setting };

    // The state is restored first and judged afterwards from the processor's last restore report.
    // Either a refusal or kept parameters makes the file unusable.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    const auto& report = processor.getLastRestoreReport();
    if (report.refusal.isNotEmpty())
        throw RenderError { name + " is not a usable Sorvanel Expander state: " + report.refusal, exitcodes::setting };
    if (report.parametersKeptBecause.isNotEmpty())
        throw RenderError { name + " is not a usable Sorvanel Expander state: " + report.parametersKeptBecause, exitcodes::setting };
    for (const auto& note : report.clampedValues)
        printWarning (file.getFileName() + ": " + note);
}

void configureProcessor (SorvanelExpanderAudioProcessor& processor, const RenderOptions& options)
{
    // A default juce::File marks an option that was not given.
    if (options.stateFile != juce::File())
        restoreStateFile (processor, options.stateFile);

    if (options.preset.isNotEmpty())
        loadNamedPreset (processor.getPresetManager(), options.preset);

    if (options.presetFile != juce::File())
    {
        juce::StringArray notes;
        const auto reason = processor.getPresetManager().loadPresetFile (options.presetFile, notes);
        if (reason.isNotEmpty())
            throw RenderError { "cannot load preset file " + options.presetFile.getFullPathName() + ": it " + reason,
                                exitcodes::setting };
        for (const auto& note : notes)
            printWarning (options.presetFile.getFileName() + ": " + note);
    }

    for (const auto& [id, text] : options.settings)
    {
        auto* param = processor.getParameterTree().getParameter (id);
        // An unknown id produces an error that lists every parameter id the processor exposes.
        if (param == nullptr)
        {
            juce::StringArray ids;
            for (auto* p : processor.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                    ids.add (withId->paramID);
            throw RenderError { "unknown parameter id \"" + id + "\"; known ids: " + ids.joinIntoString (", "), exitcodes::setting };
        }
        // The plain value from parseParameterValue is normalised before it is set, and the host is
        // notified.
        param->setValueNotifyingHost (param->convertTo0to1 (parseParameterValue (*param, id, text)));
    }
}

