/*
 * Parses the automation document with a hand-written reader over a UTF-8 std::string, using one
 * cursor `p` that every helper moves forward. document() reads the top object, points() reads each
 * id's list of pairs, and scalar() reads each time or value. string(), hex4() and space() read the
 * tokens beneath them. take() and expect() skip whitespace first, so callers need not. Any fault
 * goes through error(), which turns a position into a line and column and throws what `fail`
 * builds, so parsing stops at the first fault. Lanes come out in the order their ids appear.
 */
#include "AutomationJson.h"

#include "RenderOptions.h"

#include <map>
#include <string>

namespace
{
// JUCE's JSON reader keeps an object's keys in a list searched on every insert (a document of
// 50,000 keys took 40 s), takes the last of two equal keys and ignores text after the document,
// so the one shape an automation file has is read here.
class Reader
{
public:
    // Holds references, not copies, to the source and to `fail`, so both must outlive the reader;
    // parseAutomationJson keeps them alive for its one call.
    Reader (const std::string& source, const std::function<RenderError (const juce::String&)>& failWith)
        : s (source), fail (failWith)
    {
    }

    std::vector<AutomationLane> document()
    {
        std::vector<AutomationLane> lanes;
        // Ids read so far, so a repeated id fails at its own key instead of quietly replacing the
        // earlier list.
        std::map<std::string, size_t> seen;
        expect ('{', "the document to start with {");
        // An empty object {} gives no lanes.
        if (! take ('}'))
        {
            do
            {
                space();
                // Saved before the key is read, so a duplicate is reported at its opening quote
                // rather than after it.
                const auto keyAt = p;
                const auto id = string();
                if (seen.count (id) != 0)
                    error ("\"" + id + "\" appears twice; give each parameter one list", keyAt);
                seen.emplace (id, lanes.size());
                expect (':', "':' after \"" + id + "\"");
                lanes.push_back ({ juce::String::fromUTF8 (id.data(), (int) id.size()), points (id) });
            } while (take (','));
            // lanes.back() always exists here, because the do loop ran at least once.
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
        // An empty list [] gives a lane with no points; otherwise each entry must be a two-element
        // array.
        if (take (']'))
            return list;
        do
        {
            expect ('[', "a [time, value] pair in \"" + id + "\"");
            space();
            const auto timeAt = p;
            const auto time = scalar();
            // A time may be a JSON number or a quoted string, and either is passed as written.
            // Booleans and other tokens get -1, so any result below zero reports the time rule.
            const double seconds = time.kind == Scalar::number || time.kind == Scalar::quoted ? parseAutomationTime (time.text) : -1.0;
            if (seconds < 0.0)
                error ("\"" + id + "\": \"" + shortened (time.text) + "\" is not a time (" + automationTimeRule + ")", timeAt);
            expect (',', "',' between the time and the value in \"" + id + "\"");
            space();
            const auto valueAt = p;
            const auto value = scalar();
            // Numbers, quoted names and true/false all pass; a boolean's text is already on or off
            // from scalar().
            if (value.kind == Scalar::other)
                error ("\"" + id + "\": a value is a number, a name or true/false", valueAt);
            expect (']', "']' after a [time, value] pair in \"" + id + "\"");
            list.push_back ({ seconds, juce::String::fromUTF8 (value.text.data(), (int) value.text.size()) });
        } while (take (','));
        expect (']', "',' or ']' in the list of \"" + id + "\"");
        return list;
    }

    // A token's kind and text. Numbers keep their written characters, quoted strings keep their
    // unescaped content, booleans become on or off, and other holds up to 20 characters of what
    // was there, for messages.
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
        // Only the prefix is checked, so truex reads as true and the x then fails at the next
        // expect.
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
            // Rewinds past a lone minus sign, leaving the cursor at the start of the token.
            p = start;
            return { Scalar::other, s.substr (start, std::min<size_t> (20, s.size() - start)) };
        }
        // The comma expression steps over the point before asking for digits, so 1. fails and 1.5
        // passes; .5 never gets here, because the first digits() call fails and it is read as
        // other.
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
        return { Scalar::number, s.substr (start, p - start) };
    }

    std::string string()
    {
        expect ('"', "a name in double quotes");
        std::string out;
        while (p < s.size() && s[p] != '"')
        {
            const auto c = (unsigned char) s[p++];
            // Raw control bytes are rejected. Bytes 0x80 and above pass through, so UTF-8 text is
            // copied unchanged.
            if (c < 0x20)
                error ("a control character inside a string");
            if (c != '\\')
            {
                out += (char) c;
                continue;
            }
            // A backslash as the last byte leaves the loop and reaches the unterminated-string
            // error below.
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
                    // Goes through juce::String to append the code point as UTF-8.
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
        at = std::min (at == std::string::npos ? p : at, s.size());
        int line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < at; ++i)
            if (s[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        throw fail ("line " + juce::String (line) + ", column " + juce::String ((int) (at - lineStart) + 1) + ": "
                    + juce::String::fromUTF8 (what.data(), (int) what.size()));
    }

    const std::string& s;
    const std::function<RenderError (const juce::String&)>& fail;
    // Byte offset into s shared by every method; only the rewind in scalar() moves it back.
    size_t p = 0;
};
} // namespace

std::vector<AutomationLane> parseAutomationJson (const juce::String& text,
                                                 const std::function<RenderError (const juce::String&)>& fail)
{
    // This copy must live as long as the Reader, which keeps only a reference to it.
    const auto source = text.toStdString();
    return Reader (source, fail).document();
}
