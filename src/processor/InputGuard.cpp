#include "InputGuard.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace inputguard
{
bool isSafeToParse (const void* utf8, std::size_t numBytes)
{
    const std::string_view text (static_cast<const char*> (utf8), numBytes);
    if (text.find ('\0') != std::string_view::npos)
        return false;

    // The parser steps over a malformed multi-byte sequence by its lead byte alone, past the end
    // of the text if the sequence is cut short there.
    if (numBytes > (std::size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) numBytes))
        return false;

    // Walk the prolog (byte order mark, declaration, comments, document type) to the first element.
    std::size_t i = text.substr (0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (;;)
    {
        i = text.find_first_not_of (" \t\r\n", i);
        if (i == std::string_view::npos)
            return true;
        if (text[i] != '<' || i + 1 >= text.size())
            break;

        const char next = text[i + 1];
        const char* end = next == '?' ? "?>" : (next == '!' ? (text.substr (i + 2, 2) == "--" ? "-->" : ">") : nullptr);
        if (end == nullptr)
            break; // the first element

        const auto close = text.find (end, i + 2);
        if (close == std::string_view::npos)
            return true; // an unterminated prolog: the parser gives up at the end of the text
        i = close + std::strlen (end);
    }

    return text.find ("<?", i) == std::string_view::npos;
}

bool isSafeToParseBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return true;

    return isSafeToParse (juce::addBytesToPointer (data, 8), (std::size_t) std::min (sizeInBytes - 8, length));
}

juce::ValueTree withoutNonFiniteValues (const juce::ValueTree& tree)
{
    auto result = tree.createCopy();
    for (int i = result.getNumChildren(); --i >= 0;)
    {
        // The parameter tree finds a parameter's child by its "id" alone, whatever the child's type.
        const auto child = result.getChild (i);
        if (child.hasProperty ("value") && ! std::isfinite ((double) child.getProperty ("value")))
            result.removeChild (i, nullptr);
    }
    return result;
}
} // namespace inputguard
