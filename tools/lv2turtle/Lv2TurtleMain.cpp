// sorvanel-lv2-turtle <bundle folder>
//
// Completes the dsp.ttl that the framework's LV2 helper writes into the bundle after each build,
// from the plug-in's own parameters, so that LV2 hosts see what the VST3 already tells theirs:
//  - the plug-in's class is lv2:ExpanderPlugin (the framework writes plain lv2:Plugin), and it is
//    a doap:Project, which its maintainer and release statements require;
//  - the maintainer's address is a mailto: URI (the framework writes the bare address, which
//    hosts resolve as a file next to the bundle);
//  - every parameter is described again: switches are atom:Bool and lv2:toggled, choices atom:Int,
//    lv2:integer and lv2:enumeration, with scale points in the parameter's own units (the
//    framework writes them in 0..1 while the range is 0..N-1, so a host menu would send 0.333
//    for the second entry), and parameters in dB, ms, % or Hz name their unit.
// The file is replaced atomically. Anything in it that is not where the framework puts it (a
// parameter that is not the plug-in's, a parameter or the plug-in description missing) fails
// the build with a message rather than leaving a half-right bundle.

#include "processor/PluginProcessor.h"

#include <charconv>
#include <iostream>
#include <map>
#include <optional>

namespace
{
// The framework writes each statement as one block ending in " .", blocks separated by an
// empty line.
juce::StringArray splitIntoBlocks (const juce::String& text)
{
    juce::StringArray blocks;
    int start = 0;
    for (;;)
    {
        const auto end = text.indexOf (start, "\n\n");
        if (end < 0)
        {
            blocks.add (text.substring (start));
            return blocks;
        }
        blocks.add (text.substring (start, end));
        start = end + 2;
    }
}

// A decimal literal (never an exponent), the shortest one that reads back as the same float.
juce::String decimal (float value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed);
    juce::String text (buffer, (size_t) (error == std::errc() ? end - buffer : 0));
    if (! text.containsChar ('.'))
        text << ".0";
    return text;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// The LV2 unit of a parameter label, where LV2 has one.
std::optional<juce::String> unitFor (const juce::String& label)
{
    static const std::map<juce::String, juce::String> units {
        { "dB", "units:db" }, { "ms", "units:ms" }, { "%", "units:pc" }, { "Hz", "units:hz" },
    };
    const auto found = units.find (label);
    if (found == units.end())
        return std::nullopt;
    return found->second;
}

juce::String describe (const juce::RangedAudioParameter& param)
{
    const auto& range = param.getNormalisableRange();

    // Hosts take on/off and whole numbers of a property from its value type (Ardour shows a
    // switch, or steps, only then). The plug-in takes any numeric type a host sends.
    const bool discrete = param.isDiscrete();
    const auto valueType = param.isBoolean() ? "atom:Bool" : (discrete ? "atom:Int" : "atom:Float");
    const auto number = [discrete] (float value) { return discrete ? juce::String (juce::roundToInt (value)) : decimal (value); };

    juce::String block;
    block << "plug:" << param.paramID << "\n"
          << "\ta lv2:Parameter ;\n"
          << "\trdfs:label " << quoted (param.getName (1024)) << " ;\n"
          << "\trdfs:range " << valueType << " ;\n"
          << "\tlv2:default " << number (param.convertFrom0to1 (param.getDefaultValue())) << " ;\n"
          << "\tlv2:minimum " << number (range.start) << " ;\n"
          << "\tlv2:maximum " << number (range.end);

    if (const auto unit = unitFor (param.getLabel()))
        block << " ;\n\tunits:unit " << *unit;

    if (discrete)
    {
        block << " ;\n\tlv2:portProperty " << (param.isBoolean() ? "lv2:toggled" : "lv2:integer , lv2:enumeration");

        const int steps = param.getNumSteps();
        block << " ;\n\tlv2:scalePoint ";
        for (int i = 0; i < steps; ++i)
        {
            const float normalised = (float) i / (float) (steps - 1);
            block << (i > 0 ? " , " : "") << "[\n"
                  << "\t\trdfs:label " << quoted (param.getText (normalised, 1024)) << " ;\n"
                  << "\t\trdf:value " << number (param.convertFrom0to1 (normalised)) << " ;\n"
                  << "\t]";
        }
    }

    return block << " .";
}

struct Failure
{
    juce::String message;
};

juce::String rewrite (const juce::String& turtle, juce::AudioProcessor& processor)
{
    std::map<juce::String, const juce::RangedAudioParameter*> parameters;
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (param))
            parameters[ranged->paramID] = ranged;

    auto blocks = splitIntoBlocks (turtle);
    std::map<juce::String, bool> described;
    bool pluginDescribed = false;

    for (auto& block : blocks)
    {
        const auto trimmed = block.trimStart();
        const auto firstLine = trimmed.upToFirstOccurrenceOf ("\n", false, false);

        if (trimmed.startsWith ("plug:") && trimmed.contains ("\n\ta lv2:Parameter ;"))
        {
            const auto iri = firstLine.fromFirstOccurrenceOf ("plug:", false, false).trim();
            const auto found = parameters.find (iri);
            if (found == parameters.end())
                throw Failure { "dsp.ttl describes a parameter the plug-in does not have: " + iri };
            block = describe (*found->second);
            described[iri] = true;
            continue;
        }

        if (trimmed.contains ("\n\tdoap:name "))
        {
            // The plug-in itself, also a doap:Project since it has a maintainer and releases.
            // Already-completed text is accepted, so the tool can run again.
            const juce::String completedClass ("\n\ta lv2:ExpanderPlugin , doap:Project ;");
            for (const auto* framework : { "\n\ta lv2:Plugin ;", completedClass.toRawUTF8() })
                if (block.contains (framework))
                {
                    block = block.replace (framework, completedClass);
                    pluginDescribed = true;
                }

            const auto mbox = block.indexOf ("foaf:mbox <");
            if (mbox >= 0 && block.substring (mbox + 11, mbox + 18) != "mailto:")
                block = block.replaceSection (mbox + 11, 0, "mailto:");
        }
    }

    if (! pluginDescribed)
        throw Failure { "dsp.ttl has no plug-in description of the expected form" };

    for (const auto& [id, param] : parameters)
        if (! described[id])
            throw Failure { "dsp.ttl does not describe the parameter " + id };

    return blocks.joinIntoString ("\n\n");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: sorvanel-lv2-turtle <LV2 bundle folder>\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto dsp = bundle.getChildFile ("dsp.ttl");
    if (! dsp.existsAsFile())
    {
        std::cerr << "sorvanel-lv2-turtle: no dsp.ttl in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        SorvanelExpanderAudioProcessor processor;
        const auto completed = rewrite (dsp.loadFileAsString(), processor);

        juce::TemporaryFile temporary (dsp);
        if (! temporary.getFile().replaceWithText (completed, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
        {
            std::cerr << "sorvanel-lv2-turtle: could not write " << dsp.getFullPathName() << "\n";
            return 1;
        }
    }
    catch (const Failure& failure)
    {
        std::cerr << "sorvanel-lv2-turtle: " << failure.message << " (" << dsp.getFullPathName() << ")\n";
        return 1;
    }
    return 0;
}
