#pragma once

#include "RenderAutomation.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

// The command line of sorvanel-render, parsed but not yet checked against the plug-in.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    bool demo = false;
    bool floatOutput = false;
    juce::String preset;
    juce::File stateFile;
    std::vector<std::pair<juce::String, juce::String>> settings; // id, value text
    std::optional<double> tempo;
    int blockSize = 512;
    juce::File png;
    std::optional<juce::Rectangle<int>> pngArea; // a part of the 900 x 720 editor, for close-ups
    juce::File plot;
    bool quiet = false;

    // Several inputs render into the folder `output` (a batch); "-" reads or writes standard
    // input or output (then `input` or `output` is left empty).
    std::vector<juce::File> inputs;
    bool inputFromStdin = false;
    bool outputToStdout = false;
    bool outputDiscarded = false; // -o /dev/null: render and report, write nothing
    int jobs = 0; // 0: all cores

    juce::String format;      // wav, flac, aiff; empty: from the output's extension
    juce::String bits;        // 16, 24, 32f; empty: 24 (or 32f with floatOutput)
    bool dither = true;
    double tailSeconds = 0.0;

    juce::File presetFile;
    juce::File saveState;
    juce::String savePreset;
    std::vector<AutomationLane> automation; // in command-line order, files included
    std::vector<juce::File> automationFiles; // read while parsing; kept so no output replaces them

    enum class Info
    {
        none,
        version,
        listParams,
        listPresets,
        printSettings
    };
    Info info = Info::none;
    bool json = false;

    // Several inputs, an output named with a trailing slash, or --jobs: `output` is a folder
    // that each input renders into under its own name.
    bool intoFolder = false;

    bool isBatch() const { return intoFolder; }
};

// A failure with its message and the process exit code.
struct RenderError
{
    juce::String message;
    int exitCode;
};

/** Prints "sorvanel-render: warning: <message>" on the error stream. */
void printWarning (const juce::String& message);

namespace exitcodes
{
constexpr int usage = 2;        // bad command line
constexpr int input = 3;        // missing, unreadable or unsupported input
constexpr int setting = 4;      // unknown preset, parameter or value; a state or preset that is refused
constexpr int output = 5;       // output cannot be written
} // namespace exitcodes

/** Parses the arguments (without the program name). Returns the options, or nothing when --help
    was asked for; throws RenderError on a malformed command line. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args);

juce::String renderUsage();
