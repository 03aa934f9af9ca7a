// Scanning a User folder of 10,000 files, a tenth of them hostile (FIFOs, links to devices,
// oversized, deeply nested, entity expansions, base64 claims, processing instructions): the
// time of one scan and the process's resident and peak memory afterwards.
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Returns the number after the first line of /proc/self/status that begins with field, divided by
// 1024; for "VmRSS:   20480 kB", atof skips the spaces, stops at " kB" and gives 20480 / 1024 =
// 20.0. A missing field or an unreadable file gives 0.0.
double statusMegabytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::atof (line.c_str() + std::strlen (field)) / 1024.0;
    return 0.0;
}

void writeText (const juce::File& file, const std::string& text)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    out << text;
}

// Builds a temporary home holding the user preset folder with 10,000 preset files, the first 1,000
// hostile, and keeps the processor whose preset manager scans it.
struct HostileFolder
{
    static constexpr int numFiles = 10000;
    static constexpr int numHostile = 1000;

    HostileFolder()
    {
        home = juce::File::createTempFile ("sorvanel-scan-bench");
        home.createDirectory();
        // HOME is set before the processor is made and before the user preset folder is looked up;
        // the last argument overwrites any value already there.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<SorvanelExpanderAudioProcessor>();

        const auto folder = PresetManager::getUserPresetFolder();
        folder.createDirectory();

        // A real preset, as the library writes it.
        auto xml = processor->getParameterTree().copyState().createXml();
        xml->setAttribute ("presetName", "Preset");
        const auto good = xml->toString();

        std::string nested = "<SorvanelExpander>";
        // 100,000 opening tags, none of them closed.
        for (int i = 0; i < 100000; ++i)
            nested += "<a>";
        // Each entity repeats the one before it ten times, five levels deep, and the name
        // attribute uses the last.
        std::string entities = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                               "<SorvanelExpander presetName=\"&e;\"/>";

        for (int i = 0; i < numFiles; ++i)
        {
            const auto file = folder.getChildFile ("p" + juce::String (i).paddedLeft ('0', 5) + ".svpreset");
            const auto path = file.getFullPathName().toRawUTF8();
            if (i >= numHostile)
            {
                // Files 1000 to 9999 are the real preset, each with a name of its own, "Preset
                // 1000" and so on.
                writeText (file, good.replace ("presetName=\"Preset\"", "presetName=\"Preset " + juce::String (i) + "\"").toStdString());
                continue;
            }
            // Hostile kinds by last digit: 200 sparse files and 100 each of FIFOs, two device
            // links, two base64 claims, entity chains and processing instructions; in the default
            // case files 9, 19, ..., 99 get the nesting and the other 90 an undefined entity.
            switch (i % 10)
            {
                case 0: case 1: // 2 MB that take no disk space
                    writeText (file, "");
                    // 2 << 20 is 2,097,152 bytes; growing an empty file with truncate leaves it
                    // sparse.
                    juce::ignoreUnused (::truncate (path, 2 << 20));
                    break;
                // Opening a FIFO for reading blocks until a writer opens it.
                case 2: juce::ignoreUnused (::mkfifo (path, 0600)); break;
                case 3: juce::ignoreUnused (::symlink ("/dev/zero", path)); break;
                case 4: juce::ignoreUnused (::symlink ("/dev/urandom", path)); break;
                case 5: writeText (file, "<SorvanelExpander base64:foo=\"-1.AAAA\"/>"); break;
                case 6: writeText (file, "<SorvanelExpander base64:foo=\"2000000000.AAAA\"/>"); break;
                case 7: writeText (file, entities); break;
                case 8: writeText (file, "<?xml version=\"1.0\"?><SorvanelExpander><?x?>e</SorvanelExpander>"); break;
                default: writeText (file, i < 100 ? nested : "<SorvanelExpander><PARAM id=\"threshold\" value=\"&nbsp;\"/></SorvanelExpander>");
            }
        }
        library = &processor->getPresetManager();
    }

    ~HostileFolder()
    {
        processor.reset();
        home.deleteRecursively();
    }

    juce::File home;
    std::unique_ptr<SorvanelExpanderAudioProcessor> processor;
    PresetManager* library = nullptr;
};

void BM_ScanTenThousandFilesSomeHostile (benchmark::State& state)
{
    // Static, so the folder is built once on the first run and its setup stays outside the timed
    // loop.
    static HostileFolder folder;
    auto& library = *folder.library;

    for (auto _ : state)
        library.scanForPresets();

    // The embedded factory presets are subtracted so that only entries from the folder are
    // counted.
    const auto listed = library.presets.size() - PresetManager::numEmbeddedFactoryPresets;
    state.counters["files"] = HostileFolder::numFiles;
    state.counters["listed"] = (double) listed;
    state.counters["refused"] = (double) library.getRefusedFiles().size();
    state.counters["rss_MB"] = statusMegabytes ("VmRSS:");
    state.counters["peak_rss_MB"] = statusMegabytes ("VmHWM:");
}
BENCHMARK (BM_ScanTenThousandFilesSomeHostile)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
