#include "RenderAutomation.h"

#include "AutomationJson.h"
#include "RenderOptions.h"

#include "processor/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace
{
RenderError usageError (const juce::String& message) { return { message, exitcodes::usage }; }

// The fields of a CSV line: separated by commas, each trimmed; a field in double quotes may hold
// commas, and "" inside it is one quote. Nothing for a quote left open.
std::optional<juce::StringArray> csvFields (const juce::String& line)
{
    juce::StringArray fields;
    juce::String field;
    bool quoted = false, wasQuoted = false;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quoted)
        {
            if (c == '"' && *(p + 1) == '"')
            {
                field << '"';
                ++p;
            }
            else if (c == '"')
                quoted = false;
            else
                field << c;
        }
        else if (c == '"' && field.trim().isEmpty())
        {
            quoted = wasQuoted = true;
            field.clear();
        }
        else if (c == ',')
        {
            fields.add (wasQuoted ? field : field.trim());
            field.clear();
            wasQuoted = false;
        }
        else if (! (wasQuoted && (c == ' ' || c == '\t')))
            field << c;
    }
    if (quoted)
        return std::nullopt;
    fields.add (wasQuoted ? field : field.trim());
    return fields;
}

} // namespace

double checkedAutomationSeconds (double seconds)
{
    return std::isfinite (seconds) && seconds >= 0.0 && seconds <= maxAutomationSeconds ? seconds : -1.0;
}

double parseAutomationTime (const juce::String& text)
{
    auto t = text.trim();
    double scale = 1.0;
    if (t.endsWithIgnoreCase ("ms"))
    {
        scale = 0.001;
        t = t.dropLastCharacters (2).trimEnd();
    }
    else if (t.endsWithIgnoreCase ("s"))
        t = t.dropLastCharacters (1).trimEnd();

    // A decimal number as JSON writes one: digits with at most one point, then an optional
    // exponent ("1e-05" is how many programs write 0.00001).
    const auto mantissa = t.upToFirstOccurrenceOf ("e", false, true);
    const auto exponent = t.fromFirstOccurrenceOf ("e", false, true);
    const bool hasExponent = t.containsIgnoreCase ("e");
    const auto exponentDigits = exponent.startsWithChar ('-') || exponent.startsWithChar ('+') ? exponent.substring (1) : exponent;
    if (mantissa.isEmpty() || ! mantissa.containsOnly ("0123456789.") || mantissa.indexOfChar ('.') != mantissa.lastIndexOfChar ('.')
        || mantissa.retainCharacters ("0123456789").isEmpty()
        || (hasExponent && (exponentDigits.isEmpty() || ! exponentDigits.containsOnly ("0123456789") || exponentDigits.length() > 4)))
        return -1.0;
    return checkedAutomationSeconds (t.getDoubleValue() * scale);
}

AutomationLane parseAutomationArgument (const juce::String& text)
{
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto list = text.fromFirstOccurrenceOf ("=", false, false);
    if (id.isEmpty() || ! text.containsChar ('=') || list.trim().isEmpty())
        throw usageError ("--automate needs ID=TIME:VALUE[,TIME:VALUE...], got \"" + text + "\"");

    AutomationLane lane { id, {} };
    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        if (! item.containsChar (':'))
            throw usageError ("--automate " + id + ": \"" + item.trim() + "\" is not TIME:VALUE");
        const double seconds = parseAutomationTime (item.upToFirstOccurrenceOf (":", false, false));
        if (seconds < 0.0)
            throw usageError ("--automate " + id + ": \"" + item.upToFirstOccurrenceOf (":", false, false).trim()
                              + "\" is not a time (" + automationTimeRule + ")");
        lane.points.push_back ({ seconds, item.fromFirstOccurrenceOf (":", false, false).trim() });
    }
    return lane;
}

std::vector<AutomationLane> readAutomationFile (const juce::File& file)
{
    // Read like every other file the renderer is handed: a regular file only (a FIFO would wait
    // for a writer for ever, a device never ends), never more than the cap.
    constexpr std::size_t maxBytes = 4 << 20;
    juce::MemoryBlock bytes;
    if (const auto reason = inputguard::readFile (file, bytes, maxBytes, inputguard::Links::followed());
        reason.isNotEmpty())
        throw RenderError { "cannot read automation file " + file.getFullPathName() + ": it " + reason,
                            exitcodes::setting };
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        throw RenderError { "automation file " + file.getFileName() + " is not UTF-8 text", exitcodes::setting };
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    auto bad = [&file] (const juce::String& why)
    { return RenderError { "automation file " + file.getFileName() + ": " + why, exitcodes::setting }; };

    // Editors and spreadsheets may start the file with a byte order mark.
    auto trimmed = text.trimStart();
    if (trimmed.startsWithChar ((juce::juce_wchar) 0xfeff))
        trimmed = trimmed.substring (1).trimStart();

    std::vector<AutomationLane> lanes;
    if (trimmed.startsWithChar ('{'))
    {
        // {"threshold": [[0, -40], ["2.5s", -20]], "physicsMode": [[0, "Standard"], [4, 3]]}
        lanes = parseAutomationJson (trimmed, bad);
    }
    else
    {
        // id,time,value per line (CR LF or LF); a header line and '#' comments are skipped.
        std::map<juce::String, size_t> laneIndex;
        int lineNumber = 0;
        for (const auto& rawLine : juce::StringArray::fromLines (trimmed))
        {
            ++lineNumber;
            const auto line = rawLine.trim();
            if (line.isEmpty() || line.startsWithChar ('#'))
                continue;
            const auto fields = csvFields (line);
            if (! fields || fields->size() != 3)
                throw bad ("line " + juce::String (lineNumber) + " is not id,time,value");
            if (lineNumber == 1 && (*fields)[1].equalsIgnoreCase ("time"))
                continue;
            const double seconds = parseAutomationTime ((*fields)[1]);
            if (seconds < 0.0)
                throw bad ("line " + juce::String (lineNumber) + ": \"" + (*fields)[1].substring (0, 40) + "\" is not a time ("
                           + automationTimeRule + ")");
            const auto& id = (*fields)[0];
            auto [at, added] = laneIndex.emplace (id, lanes.size());
            if (added)
                lanes.push_back ({ id, {} });
            lanes[at->second].points.push_back ({ seconds, (*fields)[2] });
        }
    }

    if (lanes.empty())
        throw bad ("it holds no automation points");
    return lanes;
}

AutomationSchedule::AutomationSchedule (
    const std::vector<AutomationLane>& source, juce::AudioProcessor& processor, double sampleRate,
    const std::function<float (juce::RangedAudioParameter&, const juce::String&, const juce::String&)>& parseValue)
{
    for (const auto& lane : source)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == lane.id)
                parameter = ranged;
        if (parameter == nullptr)
            throw RenderError { "cannot automate \"" + lane.id + "\": no parameter has that id (see --list-params)",
                                exitcodes::setting };

        // The same parameter named twice (on the command line and in a file) keeps the later lane.
        lanes.erase (std::remove_if (lanes.begin(), lanes.end(), [parameter] (const Lane& l) { return l.parameter == parameter; }),
                     lanes.end());

        auto points = lane.points;
        std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });

        Lane resolved;
        resolved.parameter = parameter;
        resolved.id = lane.id;
        resolved.ramps = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        for (const auto& point : points)
        {
            resolved.samples.push_back ((juce::int64) std::llround (point.seconds * sampleRate));
            resolved.seconds.push_back (point.seconds);
            resolved.values.push_back (parseValue (*parameter, lane.id, point.value));
        }
        lanes.push_back (std::move (resolved));
    }
}

float AutomationSchedule::valueAt (const Lane& lane, juce::int64 sample)
{
    const auto next = std::upper_bound (lane.samples.begin(), lane.samples.end(), sample);
    if (next == lane.samples.begin())
        return std::numeric_limits<float>::quiet_NaN(); // before the first point: untouched
    const auto k = (size_t) (next - lane.samples.begin()) - 1;
    if (! lane.ramps || next == lane.samples.end())
        return lane.values[k];

    const auto from = lane.samples[k], to = lane.samples[k + 1];
    const double t = (double) (sample - from) / (double) (to - from);
    return (float) (lane.values[k] + t * (lane.values[k + 1] - lane.values[k]));
}

void AutomationSchedule::applyAt (juce::int64 sample)
{
    for (auto& lane : lanes)
    {
        const float value = valueAt (lane, sample);
        if (std::isnan (value) || value == lane.lastApplied)
            continue;
        lane.lastApplied = value;
        lane.parameter->setValueNotifyingHost (lane.parameter->convertTo0to1 (value));
    }
}

int AutomationSchedule::samplesUntilNextChange (juce::int64 sample, int limit) const
{
    juce::int64 until = limit;
    for (const auto& lane : lanes)
    {
        const auto next = std::upper_bound (lane.samples.begin(), lane.samples.end(), sample);
        if (next != lane.samples.end())
            until = std::min (until, *next - sample);
        const bool inRamp = lane.ramps && next != lane.samples.begin() && next != lane.samples.end()
                            && lane.values[(size_t) (next - lane.samples.begin()) - 1] != lane.values[(size_t) (next - lane.samples.begin())];
        if (inRamp)
            until = std::min<juce::int64> (until, rampStepSamples);
    }
    return (int) std::max<juce::int64> (1, until);
}

std::optional<float> AutomationSchedule::largestValueOf (const juce::RangedAudioParameter& parameter) const
{
    for (const auto& lane : lanes)
        if (lane.parameter == &parameter && ! lane.values.empty())
            return *std::max_element (lane.values.begin(), lane.values.end());
    return std::nullopt;
}

std::vector<AutomationSchedule::LatePoints> AutomationSchedule::pointsFrom (juce::int64 endSample) const
{
    std::vector<LatePoints> late;
    for (const auto& lane : lanes)
    {
        const auto first = std::lower_bound (lane.samples.begin(), lane.samples.end(), endSample);
        if (first != lane.samples.end())
            late.push_back ({ lane.id, (int) (lane.samples.end() - first), lane.seconds[(size_t) (first - lane.samples.begin())] });
    }
    return late;
}
