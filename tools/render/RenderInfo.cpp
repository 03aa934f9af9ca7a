/*
 * Builds the text the renderer prints instead of rendering: its version line, the parameter list,
 * the preset list and the current settings. Each listing walks the processor's ranged parameters
 * and sorts them by kindOf into switch, choice or float. Values go through valueAsSettingText, so
 * switches read on/off and choices read by name. Tables align columns with padded; the JSON form
 * keeps floats as numbers cut to six decimals by rounded.
 */
#include "RenderInfo.h"

#include "presets/PresetManager.h"

#ifndef SORVANEL_VERSION
 // Without a build-time version, both names in versionText show "unknown".
 #define SORVANEL_VERSION "unknown"
#endif

namespace
{
// Any ranged parameter that is neither a bool nor a choice, integer ones included, is reported as
// "float".
juce::String kindOf (juce::RangedAudioParameter& p)
{
    if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
        return "switch";
    if (dynamic_cast<juce::AudioParameterChoice*> (&p) != nullptr)
        return "choice";
    return "float";
}

// Numbers with as many decimals as the parameter's step shows, without trailing zeros.
juce::String number (double v)
{
    // The number is written with four decimals, then trailing zeros and a bare point are cut:
    // 0.2500 gives "0.25" and 3.0000 gives "3".
    auto s = juce::String (v, 4);
    // Zeros are trimmed only after a decimal point, so "100" cannot become "1".
    if (s.containsChar ('.'))
        s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.00001 prints as "-0.0000" and trims to "-0", which is shown
    // as "0".
    return s == "-0" ? juce::String ("0") : s;
}

std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> list;
    // Parameters that are not ranged have no range or default to report and are left out of every
    // listing.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            list.push_back (ranged);
    return list;
}

// JSON numbers as the parameter shows them, not the float's last binary digits.
double rounded (double v) { return std::round (v * 1.0e6) / 1.0e6; }

// Pads to at least one space even when the text is wider than its column: "ID" at width 20 gets 18
// spaces, and a 25-character name still gets one.
juce::String padded (const juce::String& s, int width) { return s + juce::String::repeatedString (" ", juce::jmax (1, width - s.length())); }
} // namespace

juce::String versionText()
{
    return juce::String ("sorvanel-render ") + SORVANEL_VERSION + "\nSorvanel Expander v" + SORVANEL_VERSION + ", built with "
           + juce::SystemStats::getJUCEVersion() + "\n";
}

juce::String valueAsSettingText (juce::RangedAudioParameter& parameter, float value)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return choice->choices[juce::jlimit (0, choice->choices.size() - 1, juce::roundToInt (value))];
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return value >= 0.5f ? "on" : "off";
    return number (value);
}

juce::String parameterListText (juce::AudioProcessor& processor, bool json)
{
    juce::Array<juce::var> entries;
    juce::String table = padded ("ID", 20) + padded ("NAME", 22) + padded ("RANGE", 51) + padded ("DEFAULT", 13) + "UNIT\n";

    for (auto* p : rangedParameters (processor))
    {
        const auto& range = p->getNormalisableRange();
        // The default is kept normalised to 0..1 and is converted into the parameter's own units
        // before it is shown.
        const float def = p->convertFrom0to1 (p->getDefaultValue());
        const auto kind = kindOf (*p);
        juce::StringArray choices;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            choices = choice->choices;

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", p->paramID);
        entry->setProperty ("name", p->getName (100));
        entry->setProperty ("kind", kind);
        entry->setProperty ("min", rounded (range.start));
        entry->setProperty ("max", rounded (range.end));
        entry->setProperty ("step", rounded (range.interval));
        // Switches and choices take their default as a name, the same way --set reads them back.
        entry->setProperty ("default", kind == "float" ? juce::var (rounded (def)) : juce::var (valueAsSettingText (*p, def)));
        entry->setProperty ("unit", p->getLabel());
        if (! choices.isEmpty())
        {
            juce::Array<juce::var> names;
            for (const auto& c : choices)
                names.add (c);
            entry->setProperty ("choices", names);
        }
        entries.add (juce::var (entry));

        juce::String rangeText;
        if (kind == "switch")
            rangeText = "off | on";
        else if (kind == "choice")
            rangeText = choices.joinIntoString (" | ");
        else
            rangeText = number (range.start) + " to " + number (range.end) + " step " + number (range.interval);
        table += padded (p->paramID, 20) + padded (p->getName (100), 22) + padded (rangeText, 51)
                 + padded (valueAsSettingText (*p, def), 13) + p->getLabel() + "\n";
    }
    // Both the table and the JSON entries are built on every call; the flag only picks which one
    // is returned.
    return json ? juce::JSON::toString (entries) + "\n" : table;
}

juce::String presetListText (const PresetManager& presets, bool json)
{
    juce::Array<juce::var> entries;
    juce::String table = padded ("CATEGORY", 12) + "NAME\n";
    for (const auto& preset : presets.presets)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", preset.name);
        entry->setProperty ("category", preset.category);
        entry->setProperty ("factory", preset.isFactory);
        entries.add (juce::var (entry));
        table += padded (preset.category, 12) + preset.name + "\n";
    }
    // The user preset folder line is added only to the table, so JSON output stays a plain array.
    if (! json)
        table += "\nUser presets live in " + PresetManager::getUserPresetFolder().getFullPathName() + "\n";
    return json ? juce::JSON::toString (entries) + "\n" : table;
}

juce::String settingsText (juce::AudioProcessor& processor, double tempo, bool tempoGiven, bool json)
{
    auto* root = new juce::DynamicObject();
    juce::String text;
    for (auto* p : rangedParameters (processor))
    {
        // The current value is normalised and is converted to plain units before it is formatted.
        const auto plain = p->convertFrom0to1 (p->getValue());
        const auto value = valueAsSettingText (*p, plain);
        // Numbers as JSON numbers, as --list-params gives them; choices and switches by name.
        root->setProperty (p->paramID, kindOf (*p) == "float" ? juce::var (rounded (plain)) : juce::var (value));
        text += padded (p->paramID + "=" + value, 32) + "# " + p->getName (100)
                + (p->getLabel().isNotEmpty() ? ", " + p->getLabel() : juce::String()) + "\n";
    }
    root->setProperty ("tempo", tempo);
    // tempoGiven only adds a note to the text; JSON always carries the tempo as a number.
    text += "# tempo " + number (tempo) + " BPM" + (tempoGiven ? "" : " (the default; --tempo changes it)") + "\n";
    return json ? juce::JSON::toString (juce::var (root)) + "\n" : text;
}
