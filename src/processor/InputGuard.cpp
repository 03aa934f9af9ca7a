/*
 * Stands between outside documents and the framework's XML parser, and reads files under limits. A
 * file goes through parseFile: readFile resolves a link by the given rules, opens only a regular
 * file and reads at most one byte past the cap, then parseText runs checkText, which drops a byte
 * order mark, checks size, NUL bytes, UTF-8 and an optional XML declaration, and scans the
 * markup's shape with counters for elements, depth and attributes, before the framework parser
 * runs. parseStateBlob unwraps a host's state blob and joins the same path at parseText. Every
 * refusal is a short phrase that reads after the name of what was checked, such as "is a
 * directory"; an empty string means accepted.
 */
#include "InputGuard.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    #include <climits>
    #include <cstdlib>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace inputguard
{
namespace
{
// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF. The parser steps over
// a multi-byte character by its lead byte alone, past the end of the text when one is cut short.
bool isValidUtf8 (const unsigned char* s, std::size_t n) noexcept
{
    // i advances by a whole sequence each step, so each lead byte is judged on its own.
    for (std::size_t i = 0; i < n;)
    {
        const unsigned char lead = s[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t length = 0;
        juce::uint32 code = 0, minimum = 0;
        // Lead bytes 0xc0 and 0xc1 could only start an overlong two-byte form, and 0xf5 and up
        // only code points past U+10FFFF, so they fall to the refusal below together with stray
        // continuation bytes 0x80 to 0xbf.
        if (lead >= 0xc2 && lead < 0xe0)
            length = 2, code = lead & 0x1fu, minimum = 0x80;
        else if (lead >= 0xe0 && lead < 0xf0)
            length = 3, code = lead & 0x0fu, minimum = 0x800;
        else if (lead >= 0xf0 && lead < 0xf5)
            length = 4, code = lead & 0x07u, minimum = 0x10000;
        else
            return false;

        // A sequence cut short by the end of the text is refused before any of its missing bytes
        // are read.
        if (n - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3fu);
        }
        // Example: E0 80 80 decodes to 0, below the three-byte minimum 0x800, so it is overlong
        // and refused; ED A0 80 decodes to 0xD800, a surrogate, and is refused too.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// Entities as the framework writes them: "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" and "&#N;"
// or "&#xH;" for a Unicode character N. Returns the length of the one at s[0], or 0. A code
// beyond Unicode would come back as text that is not UTF-8.
std::size_t entityLength (std::string_view s) noexcept
{
    // The parser takes the named ones in any case.
    for (std::string_view name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        if (s.size() >= name.size()
            && std::equal (name.begin(), name.end(), s.begin(), [] (char a, char b) { return a == std::tolower ((unsigned char) b); }))
            return name.size();

    // The shortest character reference, "&#1;", has four characters.
    if (s.size() < 4 || s[1] != '#')
        return 0;

    const bool hex = s[2] == 'x' || s[2] == 'X';
    std::size_t i = hex ? 3 : 2;
    const std::size_t firstDigit = i;
    juce::uint32 code = 0;
    // At most eight digits are read, so code stays within 32 bits: eight hex digits reach at most
    // 0xFFFFFFFF and eight decimal ones 99,999,999. A longer run stops at its ninth digit, which
    // is not ';', so the entity is refused.
    for (; i < s.size() && i < firstDigit + 8; ++i)
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[i])
                              : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0)
            break;
        code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
    }

    // Example: "&#x41;" reads hex digits 4 and 1 into 0x41, stops at i = 5 on ';' and returns 6.
    // "&#0;", "&#xD800;" and "&#;" (no digits, so i equals firstDigit) all return 0.
    const bool isCharacter = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    return i > firstDigit && i < s.size() && s[i] == ';' && isCharacter ? i + 1 : 0;
}

bool startsWith (std::string_view s, std::size_t at, std::string_view prefix) noexcept
{
    return s.substr (at, prefix.size()) == prefix;
}

juce::String tooLarge (std::size_t limit)
{
    return "is larger than " + juce::String ((juce::int64) limit) + " bytes";
}

// The shape of the markup after the optional declaration: elements, attributes, entities and
// comments only, within the caps. `at` is where the declaration (if any) ended.
juce::String checkMarkup (std::string_view s, std::size_t at)
{
    // elements counts every opening tag seen so far; depth counts the ones still open.
    int elements = 0, depth = 0;

    for (std::size_t i = at; i < s.size();)
    {
        const char c = s[i];
        if (c == '&')
        {
            const auto length = entityLength (s.substr (i));
            if (length == 0)
                return "holds an entity other than &amp; &quot; &apos; &lt; &gt; or a character number";
            i += length;
            continue;
        }
        if (c != '<')
        {
            ++i;
            continue;
        }

        if (i + 1 >= s.size())
            return "ends inside a tag";

        const char next = s[i + 1];
        if (next == '?')
            return "holds a processing instruction";

        if (next == '!')
        {
            // A comment is the only "<!" form allowed.
            if (! startsWith (s, i, "<!--"))
                return "holds a document type, entity declaration or CDATA section";
            // The search starts after "<!--", so the dashes of "<!-->" cannot close the comment
            // they open.
            const auto end = s.find ("-->", i + 4);
            if (end == std::string_view::npos)
                return "ends inside a comment";
            i = end + 3;
            continue;
        }

        if (next == '/')
        {
            // A closing tag's name is not checked here; only its end is found and the depth
            // lowered.
            const auto end = s.find ('>', i);
            if (end == std::string_view::npos)
                return "ends inside a tag";
            if (--depth < 0)
                return "closes more elements than it opens";
            i = end + 1;
            continue;
        }

        // Both counters rise before the tag is scanned, so the element being opened counts against
        // the caps.
        if (++elements > maxElements)
            return "has more than " + juce::String (maxElements) + " elements";
        if (++depth > maxDepth)
            return "nests elements more than " + juce::String (maxDepth) + " deep";

        // The tag up to its '>', with its quoted attribute values.
        int attributes = 0;
        // Attributes are counted by their opening quotes: each quote met outside a value opens
        // one.
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < s.size(); ++j)
        {
            const char t = s[j];
            if (quote != 0)
            {
                if (t == quote)
                    quote = 0;
                else if (t == '<')
                    return "has a '<' inside an attribute value";
                else if (t == '&')
                {
                    const auto length = entityLength (s.substr (j));
                    if (length == 0)
                        return "holds an entity other than &amp; &quot; &apos; &lt; &gt; or a character number";
                    // length - 1, because the loop's ++j steps past the entity's last character.
                    j += length - 1;
                }
                continue;
            }

            if (t == '"' || t == '\'')
            {
                quote = t;
                if (++attributes > maxAttributesPerElement)
                    return "has an element with more than " + juce::String (maxAttributesPerElement) + " attributes";
            }
            else if (t == '>' || t == '<')
                break;
            else if (t == 'b' && startsWith (s, j, "base64:"))
                return "has a base64: attribute";
        }

        // A '<' before the tag's '>' stops the scan above and lands here, refused like a tag cut
        // off by the end.
        if (j >= s.size() || s[j] == '<')
            return "ends inside a tag";
        // A self-closing tag opens and closes at once. Example: "<a><b/></a>" takes depth to 1, to
        // 2 and back to 1 at "<b/>", then to 0.
        if (s[j - 1] == '/')
            --depth;
        i = j + 1;
    }
    // Elements still open at the end are not refused here; the parser reports such a document as
    // not well-formed.
    return {};
}

// The document text without its byte order mark.
std::string_view withoutByteOrderMark (std::string_view s) noexcept
{
    return startsWith (s, 0, "\xEF\xBB\xBF") ? s.substr (3) : s;
}

juce::String checkDocument (std::string_view text)
{
    // The size is checked first, before any pass over the whole text.
    if (text.size() > maxDocumentBytes)
        return tooLarge (maxDocumentBytes);
    if (text.find ('\0') != std::string_view::npos)
        return "holds a NUL byte";
    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text.data()), text.size()))
        return "is not valid UTF-8";

    // Only white space and the declaration may come before the root.
    auto i = text.find_first_not_of (" \t\r\n");
    if (i == std::string_view::npos)
        return "holds no document";
    // "<?xml" counts as the declaration only when white space or '?' follows, so "<?xml-stylesheet
    // ...?>" goes on to checkMarkup and is refused there as a processing instruction.
    if (startsWith (text, i, "<?xml") && i + 5 < text.size() && std::strchr (" \t\r\n?", text[i + 5]) != nullptr)
    {
        const auto end = text.find ("?>", i);
        if (end == std::string_view::npos)
            return "ends inside its XML declaration";
        i = end + 2;
    }
    return checkMarkup (text, i);
}

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
juce::String describeNonRegular (mode_t mode)
{
    if (S_ISDIR (mode))
        return "is a directory";
    if (S_ISFIFO (mode))
        return "is a FIFO";
    if (S_ISSOCK (mode))
        return "is a socket";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "is a device";
    return "is not a regular file";
}

juce::String errorText (int error)
{
    // A missing file gets its own phrase; any other error carries the system's message.
    return error == ENOENT ? juce::String ("does not exist") : "cannot be opened (" + juce::String (std::strerror (error)) + ")";
}

juce::String realPath (const juce::String& path)
{
    char resolved[PATH_MAX];
    // realpath resolves every link on the way and each "." or ".."; a failure gives an empty
    // string, which callers take as a dangling link.
    return ::realpath (path.toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : juce::String();
}

// Opens without following a final symbolic link and without waiting for a FIFO's writer, and
// hands back the descriptor only for a regular file.
int openRegularFile (const juce::String& path, juce::String& reason)
{
    // O_NOFOLLOW makes a final symbolic link fail with ELOOP, and O_NONBLOCK keeps the open of a
    // FIFO from waiting for a writer.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        reason = errno == ELOOP ? juce::String ("is a symbolic link") : errorText (errno);
        return -1;
    }

    struct stat info {};
    // fstat looks at what was actually opened, not at the path again. When fstat fails, info stays
    // zeroed and the reason is "is not a regular file".
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        reason = describeNonRegular (info.st_mode);
        ::close (fd);
        return -1;
    }
    return fd;
}

// The path to open for a file that may be a link, following the rules for links.
juce::String pathToOpen (const juce::File& file, const Links& links, juce::String& reason)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    // lstat looks at the link itself rather than at its target.
    if (::lstat (path.toRawUTF8(), &info) != 0)
    {
        reason = errorText (errno);
        return {};
    }
    // A path that is no link is returned as it is; openRegularFile still refuses it if it has
    // become a link since.
    if (! S_ISLNK (info.st_mode))
        return path;

    if (! links.follow)
    {
        reason = "is a symbolic link";
        return {};
    }

    // The fully resolved target is returned, so the later open with O_NOFOLLOW does not meet a
    // link as the final component.
    const auto target = realPath (path);
    if (target.isEmpty())
    {
        reason = "is a symbolic link to nothing";
        return {};
    }
    if (links.mustStayInside != juce::File())
    {
        // The folder is resolved too, so both paths are compared in resolved form even when the
        // folder is reached through a link.
        const auto folder = realPath (links.mustStayInside.getFullPathName());
        if (folder.isEmpty() || ! juce::File (target).isAChildOf (juce::File (folder)))
        {
            reason = "is a symbolic link to a file outside " + links.mustStayInside.getFullPathName();
            return {};
        }
    }
    return target;
}
#endif
} // namespace

//==================================================================================================
juce::String checkText (const void* utf8, std::size_t numBytes)
{
    // A null pointer with no bytes reads as an empty document; with a nonzero count, as a missing
    // one.
    if (utf8 == nullptr)
        return numBytes == 0 ? "holds no document" : "is missing";
    return checkDocument (withoutByteOrderMark ({ static_cast<const char*> (utf8), numBytes }));
}

Document parseText (const void* utf8, std::size_t numBytes)
{
    Document result;
    result.refusal = checkText (utf8, numBytes);
    if (result.refusal.isNotEmpty())
        return result;

    // The byte order mark is dropped again, because checkText hands back only a reason.
    const auto text = withoutByteOrderMark ({ static_cast<const char*> (utf8), numBytes });
    juce::XmlDocument parser (juce::String::fromUTF8 (text.data(), (int) text.size()));
    result.xml = parser.getDocumentElement();
    if (result.xml == nullptr)
        result.refusal = "is not well-formed XML (" + parser.getLastParseError() + ")";
    return result;
}

Document parseStateBlob (const void* data, std::size_t sizeInBytes)
{
    // The framework's wrapper: magic, text length, text. Like the framework, the text is read
    // up to the given length or the end of the blob, and it ends at its first zero byte.
    if (data == nullptr || sizeInBytes <= 8)
        return { nullptr, "is too short to be a saved state" };
    // The first four bytes must equal the framework's magic number, read little-endian.
    if (juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return { nullptr, "is not a saved state (no state header)" };

    // The length is read as signed, so a value with its top bit set comes out negative and is
    // refused as empty.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return { nullptr, "holds an empty state" };

    // Example: a 100-byte blob claiming 1000 bytes of text gives 92 available. One byte over the
    // document cap is allowed for the text's terminating zero, which the count can include; the
    // text before it is still held to the cap in checkDocument.
    const auto available = std::min (sizeInBytes - 8, (std::size_t) length);
    if (available > maxDocumentBytes + 1)
        return { nullptr, tooLarge (maxDocumentBytes) };

    const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, 8));
    // The text ends at its first zero byte, or at the end of what is available when there is none.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    return parseText (text, zero != nullptr ? (std::size_t) (zero - text) : available);
}

juce::String readFile (const juce::File& file, juce::MemoryBlock& into, std::size_t maxBytes, const Links& links)
{
    // Reset first, so that each refusal leaves into empty.
    into.reset();
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    juce::String reason;
    const auto path = pathToOpen (file, links, reason);
    if (path.isEmpty())
        return reason;

    const int fd = openRegularFile (path, reason);
    if (fd < 0)
        return reason;

    // At most one byte more than allowed is read, whatever the file's size claims.
    into.setSize (std::min<std::size_t> (maxBytes + 1, 65536));
    std::size_t total = 0;
    for (;;)
    {
        if (total == into.getSize())
        {
            if (total > maxBytes)
                break;
            into.setSize (std::min (maxBytes + 1, total * 2));
        }
        const auto got = ::read (fd, static_cast<char*> (into.getData()) + total, into.getSize() - total);
        // A read interrupted by a signal is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            reason = "cannot be read (" + juce::String (std::strerror (errno)) + ")";
            break;
        }
        if (got == 0)
            break;
        total += (std::size_t) got;
    }
    ::close (fd);

    if (reason.isEmpty() && total > maxBytes)
        reason = tooLarge (maxBytes);
    // On any failure into ends empty; on success it is cut down to the bytes actually read.
    into.setSize (reason.isEmpty() ? total : 0);
    return reason;
#else
    if (file.isSymbolicLink() && ! links.follow)
        return "is a symbolic link";
    if (! file.existsAsFile())
        return "is not a regular file";
    // The size is checked first, and the read below asks for one byte more than the cap, which
    // catches a file that grew after the check.
    if ((std::size_t) file.getSize() > maxBytes)
        return tooLarge (maxBytes);
    juce::FileInputStream stream (file);
    if (! stream.openedOk() || stream.readIntoMemoryBlock (into, (juce::ssize_t) maxBytes + 1) > maxBytes)
    {
        into.reset();
        return stream.openedOk() ? tooLarge (maxBytes) : juce::String ("cannot be read");
    }
    return {};
#endif
}

juce::String whyNotAReadableRegularFile (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    juce::String reason;
    // Links are followed here without a folder limit.
    const auto path = pathToOpen (file, Links::followed(), reason);
    if (path.isEmpty())
        return reason;
    const int fd = openRegularFile (path, reason);
    // The file is opened only to test it and is closed at once.
    if (fd >= 0)
        ::close (fd);
    return reason;
#else
    return file.existsAsFile() ? juce::String() : juce::String ("is not a regular file");
#endif
}

Document parseFile (const juce::File& file, const Links& links)
{
    juce::MemoryBlock bytes;
    if (auto reason = readFile (file, bytes, maxDocumentBytes, links); reason.isNotEmpty())
        return { nullptr, reason };
    return parseText (bytes.getData(), bytes.getSize());
}

// Not the framework's reader, which overflows a signed integer on a long exponent.
std::optional<double> parseNumber (const juce::String& text, bool wholeText)
{
    // std::from_chars takes neither leading white space nor a '+', so both are handled here. A
    // second sign after the first, as in "+-5", is refused.
    const auto utf8 = text.toStdString();
    const char* p = utf8.data();
    const char* const end = p + utf8.size();

    auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (p < end && isSpace (*p))
        ++p;

    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    if (p == end || *p == '-' || *p == '+')
        return std::nullopt;

    double value = 0.0;
    // from_chars ignores the locale, so "1,5" reads as 1 without wholeText and as nothing with it.
    const auto [next, error] = std::from_chars (p, end, value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return std::nullopt;

    // from_chars leaves value unchanged on an out-of-range result, so it is set here.
    if (error == std::errc::result_out_of_range)
    {
        // Tell overflow from underflow by the exponent's sign.
        const auto* exponent = std::find_if (p, next, [] (char c) { return c == 'e' || c == 'E'; });
        // Example: "1e400" gives infinity, "1e-400" gives 0, and "-1e400" becomes minus infinity
        // through negative below. With no 'e' at all, exponent equals next, and a number that long
        // can only have overflowed, so it becomes infinity.
        value = exponent + 1 < next && exponent[1] == '-' ? 0.0 : std::numeric_limits<double>::infinity();
    }

    if (wholeText && ! std::all_of (next, end, isSpace))
        return std::nullopt;

    // The sign is applied last, so "-0" gives -0.0.
    return negative ? -value : value;
}

float valueInRange (const juce::RangedAudioParameter& param, double value, juce::StringArray& notes)
{
    const auto& range = param.getNormalisableRange();
    // Example: for a range of 0 to 100, a value of 150 is clamped to 100 with the note "<id> 150
    // is outside 0 to 100, clamped to 100". The comparison is made in double, before the
    // conversion to float.
    const auto clamped = juce::jlimit ((double) range.start, (double) range.end, value);
    if (clamped != value)
        notes.add (param.paramID + " " + juce::String (value) + " is outside " + juce::String (range.start) + " to "
                   + juce::String (range.end) + ", clamped to " + juce::String (clamped));
    return (float) clamped;
}

juce::String notANumberNote (const juce::String& id, const juce::String& text, const juce::String& keptAt)
{
    constexpr int longest = 40; // a value is a short number; the note need not repeat a long text
    // Example: a 50-character text is shown as its first 40 characters followed by "...".
    const auto shown = text.length() > longest ? text.substring (0, longest) + "..." : text;
    return id + " \"" + shown + "\" is not a number, kept at " + keptAt;
}
} // namespace inputguard
