/*
 * Turns automation from a --automate argument, a CSV file or a JSON file into lanes of (seconds,
 * value text) points, then resolves those lanes against a processor's parameters as sample
 * positions and values. Every time, from whichever source, goes through parseAutomationTime, so
 * all three sources share one rule. JSON is read by its own single-pass Reader, which throws
 * through the caller's fail function at the first problem. AutomationSchedule then answers per
 * sample: valueAt interpolates or steps, applyAt sends only changed values to the parameters, and
 * samplesUntilNextChange says how far a caller can go before the next point or ramp step.
 */
#include "RenderAutomation.h"

#include "RenderOptions.h"

#include "processor/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace
{
// Only parseAutomationArgument uses this; file errors carry the setting exit code instead.
RenderError usageError (const juce::String& message) { return { message, exitcodes::usage }; }

// The fields of a CSV line: separated by commas, each trimmed; a field in double quotes may hold
// commas, and "" inside it is one quote. Nothing for a quote left open.
std::optional<juce::StringArray> csvFields (const juce::String& line)
{
    juce::StringArray fields;
    juce::String field;
    // quoted is true while inside quotes; wasQuoted marks the current field as quoted, so its text
    // is kept untrimmed and spaces or tabs after its closing quote are dropped.
    bool quoted = false, wasQuoted = false;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quoted)
        {
            // A doubled quote inside quotes is one literal quote, and p steps over the second one.
            // At the last character, *(p + 1) is the string's terminating zero, so it does not
            // match.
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
            // A quote opens a quoted field only when the field so far is blank, and that blank
            // text is discarded; a quote after other text is kept as an ordinary character.
            // Example: ` "x,y" , z` gives "x,y" and "z".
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
    // An unclosed quote makes the whole line unreadable, and readAutomationFile reports it as not
    // id,time,value.
    if (quoted)
        return std::nullopt;
    // The last field is added even when empty, so "a,b," gives three fields.
    fields.add (wasQuoted ? field : field.trim());
    return fields;
}

} // namespace

double checkedAutomationSeconds (double seconds)
{
    // NaN and infinities fail isfinite; -1 is the value every caller tests for with seconds < 0.
    return std::isfinite (seconds) && seconds >= 0.0 && seconds <= maxAutomationSeconds ? seconds : -1.0;
}

double parseAutomationTime (const juce::String& text)
{
    auto t = text.trim();
    double scale = 1.0;
    // ms is tested before s because "2500ms" also ends in s; "2500ms" leaves "2500" with scale
    // 0.001, giving 2.5.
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
    // The split at e ignores case, so 1E-3 reads like 1e-3; hasExponent tells "1" (no exponent)
    // from "1e" (an empty exponent, refused).
    const bool hasExponent = t.containsIgnoreCase ("e");
    const auto exponentDigits = exponent.startsWithChar ('-') || exponent.startsWithChar ('+') ? exponent.substring (1) : exponent;
    // Refuses a sign on the mantissa (so every negative time), two points, a lone point and an
    // exponent of more than four digits; ".5" and "5." pass. Example: "1e-3" gives mantissa "1"
    // and exponent digits "3".
    if (mantissa.isEmpty() || ! mantissa.containsOnly ("0123456789.") || mantissa.indexOfChar ('.') != mantissa.lastIndexOfChar ('.')
        || mantissa.retainCharacters ("0123456789").isEmpty()
        || (hasExponent && (exponentDigits.isEmpty() || ! exponentDigits.containsOnly ("0123456789") || exponentDigits.length() > 4)))
        return -1.0;
    // The range applies to the scaled value, so "1000000000ms" is 1000000 s and passes.
    return checkedAutomationSeconds (t.getDoubleValue() * scale);
}

AutomationLane parseAutomationArgument (const juce::String& text)
{
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto list = text.fromFirstOccurrenceOf ("=", false, false);
    // Without '=', id would be the whole text; all three cases get one message naming the expected
    // shape.
    if (id.isEmpty() || ! text.containsChar ('=') || list.trim().isEmpty())
        throw usageError ("--automate needs ID=TIME:VALUE[,TIME:VALUE...], got \"" + text + "\"");

    AutomationLane lane { id, {} };
    // Points are split at every comma and nothing can be quoted, so a value holds no comma; each
    // item splits at its first colon, so a value may hold more colons.
    for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
    {
        if (! item.containsChar (':'))
            throw usageError ("--automate " + id + ": \"" + item.trim() + "\" is not TIME:VALUE");
        const double seconds = parseAutomationTime (item.upToFirstOccurrenceOf (":", false, false));
        if (seconds < 0.0)
            throw usageError ("--automate " + id + ": \"" + item.upToFirstOccurrenceOf (":", false, false).trim()
                              + "\" is not a time (" + automationTimeRule + ")");
        // Values stay as text here; the parseValue function given to AutomationSchedule turns them
        // into parameter units.
        lane.points.push_back ({ seconds, item.fromFirstOccurrenceOf (":", false, false).trim() });
    }
    return lane;
}

namespace
{
//==================================================================================================
// JUCE's JSON reader keeps an object's keys in a list searched on every insert (a document of
// 50,000 keys took 40 s), takes the last of two equal keys and ignores text after the document,
// so the one shape an automation file has is read here.
class Reader
{
public:
    // s and fail are references, so the source text and the function must outlive the Reader;
    // parseAutomationJson keeps both alive through its single document() call.
    Reader (const std::string& source, const std::function<RenderError (const juce::String&)>& failWith)
        : s (source), fail (failWith)
    {
    }

    std::vector<AutomationLane> document()
    {
        std::vector<AutomationLane> lanes;
        // Only the keys of seen are consulted, to refuse an id given twice, with the error placed
        // at the second key.
        std::map<std::string, size_t> seen;
        expect ('{', "the document to start with {");
        // "{}" is accepted and yields no lanes, which readAutomationFile then refuses as holding
        // no points.
        if (! take ('}'))
        {
            do
            {
                space();
                const auto keyAt = p;
                const auto id = string();
                if (seen.count (id) != 0)
                    error ("\"" + id + "\" appears twice; give each parameter one list", keyAt);
                seen.emplace (id, lanes.size());
                expect (':', "':' after \"" + id + "\"");
                // The id is collected as bytes and converted from UTF-8 only once whole, so
                // escaped multi-byte characters come through intact.
                lanes.push_back ({ juce::String::fromUTF8 (id.data(), (int) id.size()), points (id) });
            } while (take (','));
            // lanes.back() exists here because the loop body ran at least once.
            expect ('}', "',' or '}' after the list of \"" + lanes.back().id.toStdString() + "\"");
        }
        space();
        // Only whitespace may follow the closing brace.
        if (p != s.size())
            error ("text after the end of the document");
        return lanes;
    }

private:
    std::vector<AutomationPoint> points (const std::string& id)
    {
        std::vector<AutomationPoint> list;
        expect ('[', "a list of [time, value] pairs for \"" + id + "\"");
        // An empty list gives a lane with no points.
        if (take (']'))
            return list;
        do
        {
            expect ('[', "a [time, value] pair in \"" + id + "\"");
            space();
            const auto timeAt = p;
            const auto time = scalar();
            // A time may be a JSON number or a string such as "2.5s"; both reach
            // parseAutomationTime as text, a number with the digits it was written with. true,
            // false and anything else count as no time.
            const double seconds = time.kind == Scalar::number || time.kind == Scalar::quoted ? parseAutomationTime (time.text) : -1.0;
            if (seconds < 0.0)
                error ("\"" + id + "\": \"" + shortened (time.text) + "\" is not a time (" + automationTimeRule + ")", timeAt);
            expect (',', "',' between the time and the value in \"" + id + "\"");
            space();
            const auto valueAt = p;
            const auto value = scalar();
            // Numbers, quoted names and true/false (as on/off) are values; null, objects and lists
            // come back as other.
            if (value.kind == Scalar::other)
                error ("\"" + id + "\": a value is a number, a name or true/false", valueAt);
            expect (']', "']' after a [time, value] pair in \"" + id + "\"");
            list.push_back ({ seconds, juce::String::fromUTF8 (value.text.data(), (int) value.text.size()) });
        } while (take (','));
        expect (']', "',' or ']' in the list of \"" + id + "\"");
        return list;
    }

    // kind records how the text was written: number keeps the digits as written, quoted holds the
    // unescaped string, boolean holds on or off, and other holds up to 20 characters of what was
    // found, for messages.
    struct Scalar
    {
        enum Kind
        {
            number,
            quoted,
            boolean,
            other
        } kind = other;
        std::string text;
    };

    Scalar scalar()
    {
        space();
        if (p < s.size() && s[p] == '"')
            return { Scalar::quoted, string() };
        // true and false become the words on and off, which parseValue then reads as a switch's
        // value.
        if (s.compare (p, 4, "true") == 0 || s.compare (p, 5, "false") == 0)
        {
            const bool on = s[p] == 't';
            p += on ? 4 : 5;
            return { Scalar::boolean, on ? "on" : "off" };
        }
        // A number as JSON writes it, kept as written.
        const auto start = p;
        if (p < s.size() && s[p] == '-')
            ++p;
        const auto digits = [this]
        {
            const auto from = p;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9')
                ++p;
            return p > from;
        };
        if (! digits())
        {
            p = start;
            // Without a digit there is no number: p goes back to where the scalar began, and the
            // caller reports the snippet.
            return { Scalar::other, s.substr (start, std::min<size_t> (20, s.size() - start)) };
        }
        // The comma expression steps past the point and then demands digits, so a JSON number "1."
        // is reported while "1.5" is read whole.
        if (p < s.size() && s[p] == '.' && (++p, ! digits()))
            error ("a number needs digits after its point", start);
        if (p < s.size() && (s[p] == 'e' || s[p] == 'E'))
        {
            ++p;
            if (p < s.size() && (s[p] == '+' || s[p] == '-'))
                ++p;
            if (! digits())
                error ("a number needs digits in its exponent", start);
        }
        // The text is returned unconverted, such as "-40" or "2.5e0"; the minus passes here and is
        // refused later for times but not for values.
        return { Scalar::number, s.substr (start, p - start) };
    }

    std::string string()
    {
        expect ('"', "a name in double quotes");
        std::string out;
        while (p < s.size() && s[p] != '"')
        {
            const auto c = (unsigned char) s[p++];
            // Bytes at or above 0x80 pass through, so UTF-8 in names is kept byte for byte; only
            // control characters below 0x20 are refused.
            if (c < 0x20)
                error ("a control character inside a string");
            if (c != '\\')
            {
                out += (char) c;
                continue;
            }
            // A backslash at the very end leaves the loop, and the check below reports the
            // unfinished string.
            if (p >= s.size())
                break;
            const char e = s[p++];
            switch (e)
            {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    auto code = hex4();
                    if (code >= 0xd800 && code < 0xdc00 && s.compare (p, 2, "\\u") == 0)
                    {
                        p += 2;
                        const auto low = hex4();
                        code = low >= 0xdc00 && low < 0xe000 ? 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00) : 0xfffd;
                    }
                    else if (code >= 0xd800 && code < 0xe000)
                        code = 0xfffd;
                    // Any lone surrogate has become U+FFFD above; the code point is written out as
                    // UTF-8 through a JUCE String.
                    out += juce::String::charToString ((juce::juce_wchar) code).toStdString();
                    break;
                }
                default: error (std::string ("an unknown escape \\") + e + " in a string");
            }
        }
        if (p >= s.size())
            error ("a string that does not end");
        // Steps over the closing quote.
        ++p;
        return out;
    }

    // Reads exactly four hex digits at p, high digit first, and throws at a missing or non-hex
    // digit; "00e9" gives 0xe9.
    juce::uint32 hex4()
    {
        juce::uint32 code = 0;
        for (int i = 0; i < 4; ++i, ++p)
        {
            const int digit = p < s.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[p]) : -1;
            if (digit < 0)
                error ("\\u needs four hexadecimal digits");
            code = code * 16 + (juce::uint32) digit;
        }
        return code;
    }

    void space()
    {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r'))
            ++p;
    }

    bool take (char c)
    {
        // Whitespace is skipped first, so every take and expect also accepts whitespace before its
        // character.
        space();
        if (p < s.size() && s[p] == c)
        {
            ++p;
            return true;
        }
        return false;
    }

    void expect (char c, const std::string& what)
    {
        if (! take (c))
            error ("expected " + what);
    }

    static std::string shortened (const std::string& text) { return text.size() > 40 ? text.substr (0, 40) + "..." : text; }

    [[noreturn]] void error (const std::string& what, size_t at = std::string::npos)
    {
        // at defaults to the current position p and is clamped to the text's end.
        at = std::min (at == std::string::npos ? p : at, s.size());
        int line = 1;
        size_t lineStart = 0;
        // Line and column come from counting newlines up to at; the column counts bytes, so a
        // multi-byte character before it adds more than one.
        for (size_t i = 0; i < at; ++i)
            if (s[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        // fail builds the RenderError that names the file and carries the exit code; throwing it
        // ends the whole parse at the first problem.
        throw fail ("line " + juce::String (line) + ", column " + juce::String ((int) (at - lineStart) + 1) + ": "
                    + juce::String::fromUTF8 (what.data(), (int) what.size()));
    }

    const std::string& s;
    const std::function<RenderError (const juce::String&)>& fail;
    size_t p = 0;
};

// Reads an automation document {"id": [[time, value], ...], ...} in one pass, in time linear in
// its length, and stops at the first thing that is not that shape: a syntax error, an id given
// twice, a time that breaks the time rule, a value that is no number, name or true/false, or
// text after the document. Numbers keep the text they were written with.
std::vector<AutomationLane> parseAutomationJson (const juce::String& text,
                                                 const std::function<RenderError (const juce::String&)>& fail)
{
    // source must outlive the Reader, which keeps a reference to it.
    const auto source = text.toStdString();
    return Reader (source, fail).document();
}
} // namespace

std::vector<AutomationLane> readAutomationFile (const juce::File& file)
{
    // Read like every other file the renderer is handed: a regular file only (a FIFO would wait
    // for a writer for ever, a device never ends), never more than the cap.
    constexpr std::size_t maxBytes = 4 << 20;
    // 4 << 20 bytes is 4 MiB.
    juce::MemoryBlock bytes;
    if (const auto reason = inputguard::readFile (file, bytes, maxBytes, inputguard::Links::followed());
        reason.isNotEmpty())
        throw RenderError { "cannot read automation file " + file.getFullPathName() + ": it " + reason,
                            exitcodes::setting };
    // Malformed UTF-8 is refused here, before the bytes are converted below.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        throw RenderError { "automation file " + file.getFileName() + " is not UTF-8 text", exitcodes::setting };
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    // Both parsers report through this, so every file error names the file and uses the setting
    // exit code.
    auto bad = [&file] (const juce::String& why)
    { return RenderError { "automation file " + file.getFileName() + ": " + why, exitcodes::setting }; };

    // Editors and spreadsheets may start the file with a byte order mark.
    auto trimmed = text.trimStart();
    // The mark is looked for after leading whitespace, and whitespace after it is trimmed as well.
    if (trimmed.startsWithChar ((juce::juce_wchar) 0xfeff))
        trimmed = trimmed.substring (1).trimStart();

    std::vector<AutomationLane> lanes;
    // The first non-blank character chooses the format: '{' means JSON, anything else is read as
    // CSV.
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
            // lineNumber counts blank and comment lines too, so it advances on every line of the
            // trimmed text.
            ++lineNumber;
            const auto line = rawLine.trim();
            if (line.isEmpty() || line.startsWithChar ('#'))
                continue;
            const auto fields = csvFields (line);
            if (! fields || fields->size() != 3)
                throw bad ("line " + juce::String (lineNumber) + " is not id,time,value");
            // Only the first line can be a header, and only when its second field reads time in
            // any case, as in id,Time,value.
            if (lineNumber == 1 && (*fields)[1].equalsIgnoreCase ("time"))
                continue;
            const double seconds = parseAutomationTime ((*fields)[1]);
            if (seconds < 0.0)
                throw bad ("line " + juce::String (lineNumber) + ": \"" + (*fields)[1].substring (0, 40) + "\" is not a time ("
                           + automationTimeRule + ")");
            const auto& id = (*fields)[0];
            // Lanes keep the order in which ids first appear; later lines for an id append to its
            // lane in file order, unsorted.
            auto [at, added] = laneIndex.emplace (id, lanes.size());
            if (added)
                lanes.push_back ({ id, {} });
            lanes[at->second].points.push_back ({ seconds, (*fields)[2] });
        }
    }

    // A CSV of only blanks, comments and a header gives no lanes; a JSON lane with an empty list
    // still counts as a lane.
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
        // An id must equal a RangedAudioParameter's paramID exactly; parameters of other types
        // cannot be automated.
        if (parameter == nullptr)
            throw RenderError { "cannot automate \"" + lane.id + "\": no parameter has that id (see --list-params)",
                                exitcodes::setting };

        // The same parameter named twice (on the command line and in a file) keeps the later lane.
        lanes.erase (std::remove_if (lanes.begin(), lanes.end(), [parameter] (const Lane& l) { return l.parameter == parameter; }),
                     lanes.end());

        auto points = lane.points;
        // stable_sort keeps points with equal times in their given order, and valueAt takes the
        // last point at or before a sample, so the later one wins at that time.
        std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });

        Lane resolved;
        resolved.parameter = parameter;
        resolved.id = lane.id;
        // Only float parameters interpolate; bools, choices and any other ranged type step.
        resolved.ramps = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        for (const auto& point : points)
        {
            // Rounded to the nearest sample: 2.5 s at 48000 Hz is sample 120000, and 1e-5 s at
            // 44100 Hz becomes sample 0.
            resolved.samples.push_back ((juce::int64) std::llround (point.seconds * sampleRate));
            resolved.seconds.push_back (point.seconds);
            // parseValue may throw for a value it refuses, and the schedule is then not built.
            resolved.values.push_back (parseValue (*parameter, lane.id, point.value));
        }
        lanes.push_back (std::move (resolved));
    }
}

float AutomationSchedule::valueAt (const Lane& lane, juce::int64 sample)
{
    // upper_bound finds the first point after sample, so k below is the last point at or before
    // it.
    const auto next = std::upper_bound (lane.samples.begin(), lane.samples.end(), sample);
    if (next == lane.samples.begin())
        return std::numeric_limits<float>::quiet_NaN(); // before the first point: untouched
    const auto k = (size_t) (next - lane.samples.begin()) - 1;
    // Stepped lanes, and any lane past its last point, hold point k's value.
    if (! lane.ramps || next == lane.samples.end())
        return lane.values[k];

    const auto from = lane.samples[k], to = lane.samples[k + 1];
    // from <= sample < to, so to - from is never zero. Example: points at samples 0 (-40) and
    // 96000 (-20); sample 48000 gives t = 0.5 and the value -30.
    const double t = (double) (sample - from) / (double) (to - from);
    return (float) (lane.values[k] + t * (lane.values[k + 1] - lane.values[k]));
}

void AutomationSchedule::applyAt (juce::int64 sample)
{
    for (auto& lane : lanes)
    {
        const float value = valueAt (lane, sample);
        // lastApplied starts as NaN, which equals nothing, so the first value reached is always
        // sent; after that only changes are.
        if (std::isnan (value) || value == lane.lastApplied)
            continue;
        lane.lastApplied = value;
        // setValueNotifyingHost takes a normalised value, so the value in the parameter's units is
        // converted first.
        lane.parameter->setValueNotifyingHost (lane.parameter->convertTo0to1 (value));
    }
}

int AutomationSchedule::samplesUntilNextChange (juce::int64 sample, int limit) const
{
    juce::int64 until = limit;
    for (const auto& lane : lanes)
    {
        const auto next = std::upper_bound (lane.samples.begin(), lane.samples.end(), sample);
        // upper_bound gives a point strictly after sample, so this distance is at least 1.
        if (next != lane.samples.end())
            until = std::min (until, *next - sample);
        // A ramp between equal values changes nothing and adds no steps; a real ramp caps the span
        // at rampStepSamples. Example: inside a ramp at sample 1000 with the next point at 1010,
        // the result is 10.
        const bool inRamp = lane.ramps && next != lane.samples.begin() && next != lane.samples.end()
                            && lane.values[(size_t) (next - lane.samples.begin()) - 1] != lane.values[(size_t) (next - lane.samples.begin())];
        if (inRamp)
            until = std::min<juce::int64> (until, rampStepSamples);
    }
    // At least 1, even for a limit of 0 or less.
    return (int) std::max<juce::int64> (1, until);
}

std::optional<float> AutomationSchedule::largestValueOf (const juce::RangedAudioParameter& parameter) const
{
    // Ramps are linear between points, so the largest value over time is the largest point value;
    // the constructor leaves at most one lane per parameter, so the first match is the only one.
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
        // lower_bound counts a point exactly at endSample as late; firstSeconds is the time as
        // given, not the rounded sample.
        const auto first = std::lower_bound (lane.samples.begin(), lane.samples.end(), endSample);
        if (first != lane.samples.end())
            late.push_back ({ lane.id, (int) (lane.samples.end() - first), lane.seconds[(size_t) (first - lane.samples.begin())] });
    }
    return late;
}
