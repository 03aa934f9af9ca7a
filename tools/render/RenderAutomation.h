#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// Parameter automation during a render: points in time per parameter, applied at their exact
// sample through the parameters' own setters, as a host's automation reaches the plug-in.
//
// Float parameters ramp linearly (in their own units) from one point to the next; switches and
// choices step at each point. Before its first point a parameter keeps the value the state,
// preset and --set gave it; after its last point it stays at the last value.

struct AutomationPoint
{
    double seconds = 0.0;
    juce::String value; // in the parameter's own units, or a choice's name, or on/off
};

struct AutomationLane
{
    juce::String id;
    std::vector<AutomationPoint> points;
};

/** Parses "ID=TIME:VALUE[,TIME:VALUE...]"; TIME is seconds, optionally with an "s" or "ms"
    suffix. Throws RenderError (usage) on a malformed text. */
AutomationLane parseAutomationArgument (const juce::String& text);

/** Reads a CSV ("id,time,value" lines; '#' comments and a header line allowed) or JSON
    ({"id": [[time, value], ...], ...}) automation file. Throws RenderError. */
std::vector<AutomationLane> readAutomationFile (const juce::File& file);

/** The latest time a point may have: 1,000,000 s (eleven days) is more than any render. */
constexpr double maxAutomationSeconds = 1.0e6;
constexpr const char* automationTimeRule = "seconds from 0 to 1000000 as a decimal number, optionally with an exponent "
                                           "and an s or ms suffix, e.g. 2.5, 2.5s, 2500ms, 1e-3";

/** The one rule for a time, however it comes in (the command line, a CSV line, a JSON file as
    text or as a number): "1.5", "1.5s", "1500ms", "1e-3"; from 0 to maxAutomationSeconds.
    Returns a negative number when the text breaks the rule. */
double parseAutomationTime (const juce::String& text);

/** `seconds` when a number is a time by that rule, else a negative number. */
double checkedAutomationSeconds (double seconds);

/** The automation resolved against a processor's parameters at one sample rate. */
class AutomationSchedule
{
public:
    /** Ramps move in steps of this many samples between their points; the points themselves fall
        on their exact sample. */
    static constexpr int rampStepSamples = 32;

    /** Resolves ids and values (throws RenderError with the setting exit code when one is unknown
        or out of range). `parseValue` turns a value text into the parameter's own units. */
    AutomationSchedule (const std::vector<AutomationLane>& lanes, juce::AudioProcessor& processor, double sampleRate,
                        const std::function<float (juce::RangedAudioParameter&, const juce::String& id, const juce::String&)>& parseValue);

    bool empty() const { return lanes.empty(); }

    /** Sets every automated parameter to its value at `sample` (only those that change). */
    void applyAt (juce::int64 sample);

    /** Samples from `sample` to the next moment a value changes, at most `limit`; at least 1. */
    int samplesUntilNextChange (juce::int64 sample, int limit) const;

    /** The largest value the automation gives `parameter`, or nothing when it does not move it. */
    std::optional<float> largestValueOf (const juce::RangedAudioParameter& parameter) const;

    /** For each parameter with points at or after `endSample` (where they change nothing): its
        id, how many, and the first one's time in seconds. */
    struct LatePoints
    {
        juce::String id;
        int count = 0;
        double firstSeconds = 0.0;
    };
    std::vector<LatePoints> pointsFrom (juce::int64 endSample) const;

private:
    struct Lane
    {
        juce::RangedAudioParameter* parameter = nullptr;
        juce::String id;
        std::vector<double> seconds;
        bool ramps = false;
        std::vector<juce::int64> samples;
        std::vector<float> values;
        float lastApplied = std::numeric_limits<float>::quiet_NaN();
    };

    static float valueAt (const Lane& lane, juce::int64 sample);

    std::vector<Lane> lanes;
};
