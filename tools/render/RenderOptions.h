#pragma once

#include <juce_core/juce_core.h>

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
    juce::File plot;
    bool quiet = false;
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
