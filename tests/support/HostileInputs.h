#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Documents that once took the plug-in or its tools down, made at run time so that none of the
// large ones is committed.
namespace hostile
{
inline std::string presetWith (const std::string& rootAttributes, const std::string& body = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SorvanelExpander presetName=\"Hostile\" " + rootAttributes
           + "><PARAM id=\"threshold\" value=\"-20.0\"/>" + body + "</SorvanelExpander>\n";
}

// ValueTree::fromXml allocates whatever the number before the dot claims.
inline std::string base64Claim (const char* claim)
{
    return presetWith (std::string ("base64:foo=\"") + claim + ".AAAA\"");
}

// One level of the XML reader's recursion per element: the stack runs out near 100,000.
inline std::string deeplyNested (int depth)
{
    std::string text = "<SorvanelExpander presetName=\"Deep\">";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    return text + "</SorvanelExpander>";
}

// Five levels of ten references each: 10^5 copies of the innermost text.
inline std::string entityExpansion()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE SorvanelExpander [\n<!ENTITY e0 \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\">\n";
    for (int level = 1; level <= 5; ++level)
    {
        text += "<!ENTITY e" + std::to_string (level) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&e" + std::to_string (level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<SorvanelExpander presetName=\"&e5;\"/>\n";
}

// A valid preset document of about the given size, made of PARAM elements.
inline std::string manyParameters (size_t bytes)
{
    std::string text = "<SorvanelExpander presetName=\"Big\">";
    const std::string param = "<PARAM id=\"threshold\" value=\"-20.0\"/>";
    text.reserve (bytes + param.size() + 32);
    while (text.size() < bytes)
        text += param;
    return text + "</SorvanelExpander>";
}

// Inputs the fuzzer found that hung the XML reader for ever.
inline std::string instructionHang() { return "<?xml version=\"1.0\"?><SorvanelExpander><?x?>e</SorvanelExpander>"; }
inline std::string nulByteHang()
{
    static const char text[] = "<SorvanelExpander>\xff\0\xab\x10<?\?>u</SorvanelExpander>";
    return std::string (text, sizeof (text) - 1);
}

// The text inside the wrapper AudioProcessor::copyXmlToBinary writes.
inline juce::MemoryBlock stateBlob (const std::string& text)
{
    juce::MemoryOutputStream blob;
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.size() + 1);
    blob.write (text.data(), text.size());
    blob.writeByte (0);
    return blob.getMemoryBlock();
}
} // namespace hostile
