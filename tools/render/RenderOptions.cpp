#include "RenderOptions.h"

#include "processor/InputGuard.h"

#include <cmath>
#include <iostream>

void printWarning (const juce::String& message)
{
    std::cerr << "sorvanel-render: warning: " << message << std::endl;
}

juce::String renderUsage()
{
    return "Usage: sorvanel-render [INPUT] -o OUTPUT [options]\n"
           "\n"
           "Runs an audio file (WAV, AIFF or FLAC; mono or stereo; any sample rate) through the\n"
           "Sorvanel Expander and writes a WAV file (24-bit, or 32-bit float with --float).\n"
           "The output is aligned with the input: the plug-in's latency is compensated.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE   the WAV file to write (required)\n"
           "  --demo              render a built-in drum loop instead of an input file\n"
           "  --preset NAME       load a factory or user preset first\n"
           "  --state FILE        restore a saved plug-in state first\n"
           "  --set ID=VALUE      set a parameter in its own units (repeatable), e.g.\n"
           "                      --set threshold=-30 --set physicsMode=3\n"
           "  --tempo BPM         host tempo, with the transport playing\n"
           "  --block N           block size, 1 to 8192 (default 512)\n"
           "  --float             write 32-bit float instead of 24-bit integer\n"
           "  --png FILE          draw the editor showing the end of the render\n"
           "  --plot FILE         draw input level, gain and output level over the file\n"
           "  -q, --quiet         no progress bar\n"
           "  -h, --help          this text\n"
           "\n"
           "Exit codes: 0 done, 2 bad command line, 3 input problem, 4 unknown preset, parameter\n"
           "or value, or a state or preset file that is refused, 5 output cannot be written\n"
           "(checked before rendering).\n";
}

namespace
{
juce::String takeValue (const juce::StringArray& args, int& i)
{
    if (i + 1 >= args.size())
        throw RenderError { args[i] + " needs a value", exitcodes::usage };
    return args[++i];
}

// A number from the whole text and nothing else ("-3-0", "120..5" are none), within its bounds.
std::optional<double> numberWithin (const juce::String& text, double low, double high, bool whole)
{
    const auto value = inputguard::parseNumber (text, true);
    if (! value || ! std::isfinite (*value) || *value < low || *value > high || (whole && *value != std::floor (*value)))
        return std::nullopt;
    return value;
}

juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions o;
    bool haveInput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "-h" || a == "--help")
            return std::nullopt;
        if (a == "-o" || a == "--output")
            o.output = fileFrom (takeValue (args, i));
        else if (a == "--demo")
            o.demo = true;
        else if (a == "--float")
            o.floatOutput = true;
        else if (a == "-q" || a == "--quiet")
            o.quiet = true;
        else if (a == "--preset")
            o.preset = takeValue (args, i);
        else if (a == "--state")
            o.stateFile = fileFrom (takeValue (args, i));
        else if (a == "--png")
            o.png = fileFrom (takeValue (args, i));
        else if (a == "--plot")
            o.plot = fileFrom (takeValue (args, i));
        else if (a == "--set")
        {
            const auto setting = takeValue (args, i);
            if (! setting.containsChar ('=') || setting.startsWithChar ('='))
                throw RenderError { "--set needs ID=VALUE, got \"" + setting + "\"", exitcodes::usage };
            o.settings.emplace_back (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     setting.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (a == "--tempo")
        {
            const auto text = takeValue (args, i);
            o.tempo = numberWithin (text, 20.0, 999.0, false);
            if (! o.tempo)
                throw RenderError { "--tempo must be a number of beats per minute from 20 to 999, got \"" + text + "\"",
                                    exitcodes::usage };
        }
        else if (a == "--block")
        {
            const auto text = takeValue (args, i);
            const auto size = numberWithin (text, 1.0, 8192.0, true);
            if (! size)
                throw RenderError { "--block must be a whole number from 1 to 8192, got \"" + text + "\"", exitcodes::usage };
            o.blockSize = (int) *size;
        }
        else if (a.startsWith ("-") && a.length() > 1)
            throw RenderError { "unknown option " + a + " (see --help)", exitcodes::usage };
        else if (! haveInput)
        {
            o.input = fileFrom (a);
            haveInput = true;
        }
        else
            throw RenderError { "more than one input file given: " + a, exitcodes::usage };
    }

    if (o.output == juce::File())
        throw RenderError { "no output file: give -o OUTPUT (see --help)", exitcodes::usage };
    if (haveInput == o.demo)
        throw RenderError { haveInput ? "give either an input file or --demo, not both"
                                      : "no input: give an input file or --demo (see --help)",
                            exitcodes::usage };
    return o;
}
