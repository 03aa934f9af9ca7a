/*
 * Turns the renderer's command line into a RenderOptions value, and also supplies the help text
 * and the warning printer. parseRenderOptions walks the arguments once, left to right, filling
 * fields as each option appears. Options that take a value pull the next argument through
 * takeValue, numbers pass through numberWithin for bounds and wholeness, and paths are resolved
 * against the working directory by fileFrom. A bad option throws a RenderError carrying the usage
 * exit code, while --help yields an empty optional. After the loop, information requests return
 * early; otherwise inputs, output and folder mode are checked together, so those errors surface
 * before anything is rendered.
 */
#include "RenderOptions.h"

#include "processor/InputGuard.h"

#include <cmath>
#include <iostream>

// Writes to standard error with the tool's prefix, so a warning never mixes into standard output,
// which carries the rendered WAV when the output is "-".
void printWarning (const juce::String& message)
{
    std::cerr << "sorvanel-render: warning: " << message << std::endl;
}

// The ranges and rules stated here (tempo 20 to 999, block 1 to 8192, jobs, --png-area inside 900
// x 720, exit codes) are enforced by parseRenderOptions below, so a change to one must be matched
// in the other.
juce::String renderUsage()
{
    return "Usage: sorvanel-render [INPUT] -o OUTPUT [options]\n"
           "       sorvanel-render -o FOLDER [--jobs N] INPUT... [options]\n"
           "       sorvanel-render --version | --list-params | --list-presets [--json]\n"
           "\n"
           "Runs audio files (WAV, AIFF or FLAC; mono or stereo; 8000 to 768000 Hz) through the\n"
           "Sorvanel Expander, offline, with the code a host runs. WAV and AIFF may hold PCM of any\n"
           "width, float, A-law, mu-law or ADPCM; an encoding it cannot read is refused by name,\n"
           "and a FLAC is decoded in full first (one damaged in the middle is refused, one cut\n"
           "short renders what it holds, with a warning). The output lines up with the input: the\n"
           "plug-in's latency is compensated, also while --automate moves lookahead or\n"
           "oversampling. An INPUT or OUTPUT of \"-\" reads or writes WAV on standard input or\n"
           "output, so the renderer sits in a pipe (standard input up to 4 GiB, the most a WAV\n"
           "header describes; give a longer recording as a file). \"--\" ends the options.\n"
           "\n"
           "Settings apply in this order: --state, then --preset, then --preset-file, then each\n"
           "--set in command-line order; --automate then moves parameters during the render. The\n"
           "host tempo is 120 BPM, transport playing, unless --tempo gives another.\n"
           "\n"
           "Input and output:\n"
           "  -o, --output FILE   the file to write; .wav, .flac or .aiff picks the format (a\n"
           "                      name without one needs --format); /dev/null renders for the\n"
           "                      report alone. With several inputs, a trailing slash or\n"
           "                      --jobs, the folder to write each input's render into, under\n"
           "                      the input's name (made when its parent exists); two inputs\n"
           "                      that would write one name are refused before rendering\n"
           "  --demo              render a built-in drum loop instead of an input file\n"
           "  --format F          wav, flac or aiff, whatever the output is called\n"
           "  --bits B            16, 24 (default) or 32f (32-bit float, WAV only)\n"
           "  --float             the same as --bits 32f\n"
           "  --no-dither         no TPDF dither when reducing to 16 or 24 bits (dither is on)\n"
           "  --tail SECONDS      also render this much silence after the input, so release and\n"
           "                      hold ring out (default 0)\n"
           "  --jobs N            render several inputs on N threads (default: all cores); -o\n"
           "                      then names a folder, also for one input\n"
           "\n"
           "Settings:\n"
           "  --state FILE        restore a saved plug-in state\n"
           "  --preset NAME       load a factory or user preset (see --list-presets)\n"
           "  --preset-file FILE  load a .svpreset file from anywhere\n"
           "  --set ID=VALUE      set a parameter in its own units, a choice by name or index, a\n"
           "                      switch as on/off (repeatable; see --list-params), e.g.\n"
           "                      --set threshold=-30 --set \"physicsMode=F=ma Heavy\"\n"
           "  --automate ID=TIME:VALUE[,TIME:VALUE...]\n"
           "                      move a parameter during the render; TIME in seconds, or with\n"
           "                      an s or ms suffix (0 to 1000000, e.g. 2.5, 2500ms, 1e-3; the\n"
           "                      same rule in files). Numbers ramp linearly from point to point\n"
           "                      (in steps of 32 samples), choices and switches step; each point\n"
           "                      lands on its exact sample; two points at one time make a step\n"
           "                      for a number too. Before its first point a parameter\n"
           "                      keeps its setting, after its last it stays (repeatable)\n"
           "  --automate-file F   the same from a file: CSV lines id,time,value (fields may be\n"
           "                      quoted) or JSON {\"id\": [[time, value], ...]} (each id once);\n"
           "                      points after the end of the render are reported\n"
           "  --tempo BPM         host tempo, 20 to 999 (default 120)\n"
           "  --block N           block size, 1 to 8192 (default 512)\n"
           "  --save-state FILE   write the plug-in state as it is at the end of the render\n"
           "  --save-preset NAME  save the settings as they are at the end as a user preset\n"
           "                      (the name is checked before rendering; replacing one is said)\n"
           "\n"
           "Information:\n"
           "  --version           the version, then exit\n"
           "  --list-params       every parameter: id, name, range, default, unit, choices\n"
           "  --list-presets      factory and user presets with their categories\n"
           "  --print-settings    the settings after --state, --preset and --set, then exit\n"
           "  --json              with the three above: JSON instead of a table\n"
           "  --png FILE.png      draw the editor showing the end of the render\n"
           "  --png-area X,Y,W,H  draw only this part of the 900 x 720 editor\n"
           "  --plot FILE.png     draw input level, gain and output level over the render\n"
           "  -q, --quiet         no progress bar (it is drawn only on a terminal)\n"
           "  -h, --help          this text\n"
           "\n"
           "At the end it reports the output's sample peak and true peak (4x oversampled), and\n"
           "warns when an integer output clipped: --float keeps levels above full scale.\n"
           "\n"
           "Examples:\n"
           "  sorvanel-render drums.wav -o drums.flac --preset \"08 DYNAMIC DRUMBUS ADV\"\n"
           "  sorvanel-render in.wav -o out.wav --automate mix=0:0,4:100 --plot gain.png\n"
           "  sorvanel-render -o rendered --jobs 4 takes/*.wav\n"
           "  ffmpeg -i in.mp3 -f wav - | sorvanel-render - -o - --bits 16 | ffmpeg -i - out.mp3\n"
           "\n"
           "Exit codes:\n"
           "  0 done; 2 bad command line; 3 input problem; 4 unknown preset, parameter or value,\n"
           "  or a state, preset or automation file that is refused; 5 output cannot be written\n"
           "  (checked before rendering; also a reader of standard output that went away). A\n"
           "  batch exits with the first failing file's code.\n";
}

namespace
{
// Returns the argument after position i and advances i onto it, so the caller's ++i then skips the
// value. For args {"-o"} with i = 0, 0 + 1 >= 1 and it throws "-o needs a value". A value that
// starts with '-' is taken as it stands, so "-o -" yields "-" and "--tempo -5" hands "-5" on to
// the range check.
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
    // Refuses a failed parse, NaN or infinity, anything outside the inclusive bounds, and, when
    // whole is set, any fraction: "4.5" for --jobs gives 4.5 != floor 4.5 = 4, so nullopt, while
    // "1024" passes.
    if (! value || ! std::isfinite (*value) || *value < low || *value > high || (whole && *value != std::floor (*value)))
        return std::nullopt;
    return value;
}

// Relative paths resolve against the working directory as it is while parsing, so every File in
// the options is absolute from here on.
juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

// Returns nullopt only for -h or --help, and does so the moment it is met: options before it have
// already been checked and may throw, options after it are never looked at.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions o;
    // Tracked apart from o.output because "-o -" leaves o.output as an empty File, so an empty
    // File cannot mean "no -o given".
    bool outputGiven = false;
    // The text exactly as typed, because the trailing-slash test for folder mode reads it rather
    // than the resolved File.
    juce::String outputText;

    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // After "--" every argument is an input except a lone "-", which still falls through to
        // the standard-input branch and its read-only-once check.
        if (optionsEnded && a != "-")
        {
            o.inputs.push_back (fileFrom (a));
            continue;
        }
        if (a == "--")
        {
            optionsEnded = true; // what follows are inputs, even when they start with '-'
            continue;
        }
        if (a == "-h" || a == "--help")
            return std::nullopt;
        // A repeated -o overwrites all three output fields, so the last one given wins.
        if (a == "-o" || a == "--output")
        {
            const auto path = takeValue (args, i);
            outputGiven = true;
            outputText = path;
            o.outputToStdout = path == "-";
            o.output = o.outputToStdout ? juce::File() : fileFrom (path);
            // The null device, as sox and ffmpeg take it: a run for the report alone.
            o.outputDiscarded = ! o.outputToStdout && o.output == juce::File ("/dev/null");
        }
        else if (a == "--demo")
            o.demo = true;
        else if (a == "--float")
            o.floatOutput = true;
        else if (a == "--no-dither")
            o.dither = false;
        else if (a == "-q" || a == "--quiet")
            o.quiet = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--version")
            o.info = RenderOptions::Info::version;
        else if (a == "--list-params")
            o.info = RenderOptions::Info::listParams;
        else if (a == "--list-presets")
            o.info = RenderOptions::Info::listPresets;
        else if (a == "--print-settings")
            o.info = RenderOptions::Info::printSettings;
        else if (a == "--preset")
            o.preset = takeValue (args, i);
        else if (a == "--preset-file")
            o.presetFile = fileFrom (takeValue (args, i));
        else if (a == "--save-preset")
        {
            // The name is only required to be non-empty here; an empty quoted argument is refused.
            o.savePreset = takeValue (args, i);
            if (o.savePreset.isEmpty())
                throw RenderError { "--save-preset needs a name", exitcodes::usage };
        }
        else if (a == "--save-state")
            o.saveState = fileFrom (takeValue (args, i));
        else if (a == "--state")
            o.stateFile = fileFrom (takeValue (args, i));
        else if (a == "--png-area")
        {
            const auto text = takeValue (args, i);
            const auto parts = juce::StringArray::fromTokens (text, ",", "");
            std::optional<double> v[4];
            // The loop runs only when the text split into exactly four parts; otherwise every v
            // stays empty and the check below refuses it. X and Y may start at 0, W and H at 1;
            // even indexes (X, W) are capped at 900, odd ones (Y, H) at 720.
            for (int k = 0; k < 4 && parts.size() == 4; ++k)
                v[k] = numberWithin (parts[k].trim(), k < 2 ? 0.0 : 1.0, k % 2 == 0 ? 900.0 : 720.0, true);
            // Each part can be in range while the rectangle is not: "850,0,100,720" has 850 + 100
            // = 950 > 900, so it is refused.
            if (! (v[0] && v[1] && v[2] && v[3]) || *v[0] + *v[2] > 900.0 || *v[1] + *v[3] > 720.0)
                throw RenderError { "--png-area needs X,Y,W,H inside the 900 x 720 editor, got \"" + text + "\"", exitcodes::usage };
            // The casts lose nothing, since numberWithin required whole numbers.
            o.pngArea = juce::Rectangle<int> ((int) *v[0], (int) *v[1], (int) *v[2], (int) *v[3]);
        }
        else if (a == "--png")
            o.png = fileFrom (takeValue (args, i));
        else if (a == "--plot")
            o.plot = fileFrom (takeValue (args, i));
        else if (a == "--format")
            o.format = takeValue (args, i).toLowerCase();
        else if (a == "--bits")
            o.bits = takeValue (args, i).toLowerCase();
        else if (a == "--automate")
            o.automation.push_back (parseAutomationArgument (takeValue (args, i)));
        else if (a == "--automate-file")
        {
            // The file is read at once, during parsing, and its lanes are appended after any given
            // earlier; the path is also kept in automationFiles.
            o.automationFiles.push_back (fileFrom (takeValue (args, i)));
            for (auto& lane : readAutomationFile (o.automationFiles.back()))
                o.automation.push_back (std::move (lane));
        }
        else if (a == "--set")
        {
            const auto setting = takeValue (args, i);
            // Refuses text without '=' or with '=' first ("=5"), but "threshold=" passes with an
            // empty value. The split is at the first '=', so "physicsMode=F=ma Heavy" gives id
            // "physicsMode" and value "F=ma Heavy"; both halves are trimmed.
            if (! setting.containsChar ('=') || setting.startsWithChar ('='))
                throw RenderError { "--set needs ID=VALUE, got \"" + setting + "\"", exitcodes::usage };
            o.settings.emplace_back (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     setting.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (a == "--tempo")
        {
            const auto text = takeValue (args, i);
            // Stays empty when --tempo is not given.
            o.tempo = numberWithin (text, 20.0, 999.0, false);
            if (! o.tempo)
                throw RenderError { "--tempo must be a number of beats per minute from 20 to 999, got \"" + text + "\"",
                                    exitcodes::usage };
        }
        else if (a == "--tail")
        {
            const auto text = takeValue (args, i);
            const auto seconds = numberWithin (text, 0.0, 3600.0, false);
            if (! seconds)
                throw RenderError { "--tail must be a number of seconds from 0 to 3600, got \"" + text + "\"", exitcodes::usage };
            o.tailSeconds = *seconds;
        }
        else if (a == "--jobs")
        {
            const auto text = takeValue (args, i);
            // Any --jobs, even 1, also switches the output into folder mode below.
            const auto jobs = numberWithin (text, 1.0, 1024.0, true);
            if (! jobs)
                throw RenderError { "--jobs must be a whole number from 1 to 1024, got \"" + text + "\"", exitcodes::usage };
            o.jobs = (int) *jobs;
        }
        else if (a == "--block")
        {
            const auto text = takeValue (args, i);
            const auto size = numberWithin (text, 1.0, 8192.0, true);
            if (! size)
                throw RenderError { "--block must be a whole number from 1 to 8192, got \"" + text + "\"", exitcodes::usage };
            o.blockSize = (int) *size;
        }
        else if (a == "-")
        {
            if (o.inputFromStdin)
                throw RenderError { "standard input (\"-\") can be read only once", exitcodes::usage };
            o.inputFromStdin = true;
        }
        else if (a.startsWith ("-") && a.length() > 1)
            throw RenderError { "unknown option " + a + " (see --help)", exitcodes::usage };
        else
            o.inputs.push_back (fileFrom (a));
    }

    // Information requests skip every output and input check, so --version works without -o; the
    // last information option given wins, and errors thrown in the loop still apply.
    if (o.info == RenderOptions::Info::version || o.info == RenderOptions::Info::listParams
        || o.info == RenderOptions::Info::listPresets || o.info == RenderOptions::Info::printSettings)
        return o;

    if (! outputGiven)
        throw RenderError { "no output file: give -o OUTPUT (see --help)", exitcodes::usage };
    if (o.pngArea && o.png == juce::File())
        throw RenderError { "--png-area goes with --png FILE", exitcodes::usage };
    // Counts every source: files, standard input and the built-in demo.
    const int sources = (int) o.inputs.size() + (o.inputFromStdin ? 1 : 0) + (o.demo ? 1 : 0);
    if (sources == 0)
        throw RenderError { "no input: give an input file, - for standard input, or --demo (see --help)", exitcodes::usage };
    // The demo and standard input each stand alone; when both are given, the demo message is the
    // one shown.
    if ((o.demo || o.inputFromStdin) && sources > 1)
        throw RenderError { o.demo ? "give either input files or --demo, not both" : "standard input cannot be part of a batch",
                            exitcodes::usage };

    // A trailing slash or --jobs says the output is a folder, as several inputs do; the folder
    // itself is made only once everything else has been checked.
    o.intoFolder = ! o.outputToStdout && (o.inputs.size() > 1 || outputText.endsWithChar ('/') || o.jobs > 0);
    // With "-o -" intoFolder is false even for several inputs, which then reach the batch refusal
    // at the end instead.
    if (o.intoFolder)
    {
        if (o.demo || o.inputFromStdin)
            throw RenderError { juce::String (o.demo ? "--demo" : "standard input")
                                    + " has no file name to render under into a folder; give -o a file name",
                                exitcodes::usage };
        // These outputs name a single file, which a batch of renders into one folder cannot share.
        if (o.png != juce::File() || o.plot != juce::File() || o.saveState != juce::File() || o.savePreset.isNotEmpty())
            throw RenderError { "--png, --plot, --save-state and --save-preset take one output file, not a folder", exitcodes::usage };
        // The reason names the first cause that applies, in order: several inputs, then a trailing
        // slash, then --jobs.
        const auto why = "-o " + o.output.getFullPathName() + " names a folder to render into ("
                         + (o.inputs.size() > 1 ? juce::String ("several inputs")
                                                : outputText.endsWithChar ('/') ? juce::String ("a trailing slash") : juce::String ("--jobs"))
                         + "), but ";
        // A path that exists but is not a folder fails with the output exit code rather than
        // usage.
        if (o.output.exists() && ! o.output.isDirectory())
            throw RenderError { why + "it is a file", exitcodes::output };
        // Either the folder exists or its parent does, so only the last level is ever made: "-o
        // out/renders/" with no "out" is refused.
        if (! o.output.isDirectory() && ! o.output.getParentDirectory().isDirectory())
            throw RenderError { why + "it does not exist, and neither does the folder it would be made in ("
                                    + o.output.getParentDirectory().getFullPathName() + ")",
                                exitcodes::output };
    }
    else if (o.inputs.size() > 1)
        throw RenderError { "--png, --plot, --save-state, --save-preset and -o - take one input, not a batch", exitcodes::usage };
    else if (! o.inputs.empty())
        o.input = o.inputs.front();
    // With one input file, o.input holds it; with standard input or the demo, o.input stays as
    // constructed and the source is told by the flags.
    return o;
}
