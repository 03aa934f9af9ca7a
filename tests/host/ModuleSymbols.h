#pragma once

#include <juce_core/juce_core.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Names the functions of a loaded shared object from its own symbol table, hidden symbols
// included (the dynamic linker knows only the exported ones), so that a call stack recorded
// inside a plug-in can be attributed to the code it came from.
class ModuleSymbols
{
public:
    // Reads the symbol table of the shared object that holds `anyAddressInside`.
    static ModuleSymbols forAddress (const void* anyAddressInside)
    {
        ModuleSymbols symbols;
        Dl_info info {};
        if (dladdr (anyAddressInside, &info) == 0 || info.dli_fname == nullptr)
            return symbols;

        symbols.base = reinterpret_cast<std::uintptr_t> (info.dli_fbase);
        symbols.path = info.dli_fname;
        symbols.read (juce::File (symbols.path));
        return symbols;
    }

    bool contains (const void* address) const
    {
        Dl_info info {};
        return dladdr (address, &info) != 0 && reinterpret_cast<std::uintptr_t> (info.dli_fbase) == base && base != 0;
    }

    // The demangled name of the function a return address lies in, or an empty string.
    std::string nameOf (const void* returnAddress) const
    {
        // A return address points just past its call; step back into the calling function.
        const auto offset = reinterpret_cast<std::uintptr_t> (returnAddress) - base - 1;
        auto it = std::upper_bound (functions.begin(), functions.end(), offset,
                                    [] (std::uintptr_t o, const Function& f) { return o < f.start; });
        if (it == functions.begin())
            return {};
        --it;
        if (offset >= it->start + it->size)
            return {};

        int status = 0;
        char* demangled = abi::__cxa_demangle (it->name.c_str(), nullptr, nullptr, &status);
        std::string result = status == 0 && demangled != nullptr ? demangled : it->name;
        std::free (demangled);
        return result;
    }

    bool isValid() const { return ! functions.empty(); }
    const std::string& file() const { return path; }

private:
    struct Function
    {
        std::uintptr_t start, size;
        std::string name;
    };

    void read (const juce::File& file)
    {
        juce::MemoryBlock image;
        if (! file.loadFileAsData (image) || image.getSize() < sizeof (Elf64_Ehdr))
            return;

        const auto* bytes = static_cast<const char*> (image.getData());
        const auto size = image.getSize();
        const auto* header = reinterpret_cast<const Elf64_Ehdr*> (bytes);
        if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
            || header->e_shoff + (size_t) header->e_shnum * sizeof (Elf64_Shdr) > size)
            return;

        const auto* sections = reinterpret_cast<const Elf64_Shdr*> (bytes + header->e_shoff);
        for (int s = 0; s < header->e_shnum; ++s)
        {
            const auto& table = sections[s];
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
                continue;

            const auto& strings = sections[table.sh_link];
            if (table.sh_offset + table.sh_size > size || strings.sh_offset + strings.sh_size > size)
                continue;

            const auto* symbols = reinterpret_cast<const Elf64_Sym*> (bytes + table.sh_offset);
            const auto count = table.sh_size / sizeof (Elf64_Sym);
            for (size_t i = 0; i < count; ++i)
            {
                const auto& sym = symbols[i];
                if (ELF64_ST_TYPE (sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strings.sh_size)
                    continue;
                functions.push_back ({ sym.st_value, std::max<std::uintptr_t> (sym.st_size, 1),
                                       std::string (bytes + strings.sh_offset + sym.st_name) });
            }
        }

        std::sort (functions.begin(), functions.end(), [] (const Function& a, const Function& b) { return a.start < b.start; });
    }

    std::uintptr_t base = 0;
    std::string path;
    std::vector<Function> functions;
};
