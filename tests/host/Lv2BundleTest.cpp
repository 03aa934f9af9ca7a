/*
 * Checks the LV2 bundle's metadata by asking questions of the triples parsed from its manifest and
 * dsp files. readTriples runs the parser once per file and splits each output line into subject,
 * predicate and object, and Graph answers lookups by scanning that list. SetUp fills both graphs
 * and finds the plugin URI that every test then uses as a subject. If either file yields no
 * triples, or the manifest declares other than one plugin, the test stops there. The parameter
 * test compares each parameter's range, value type, port properties, unit and scale points with
 * host::parameterSpecs.
 */
#include "HostSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// The built LV2 bundle as an LV2 host reads it: its turtle files, turned into plain triples by
// an RDF parser (sordi), so the checks see statements rather than the files' layout.
namespace
{
// These are namespace prefixes. termValue strips the angle brackets, so lookups build full URIs by
// appending a local name, as in lv2 + "Plugin".
const juce::String lv2 = "http://lv2plug.in/ns/lv2core#";
const juce::String rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const juce::String rdfs = "http://www.w3.org/2000/01/rdf-schema#";
const juce::String units = "http://lv2plug.in/ns/extensions/units#";
const juce::String atom = "http://lv2plug.in/ns/ext/atom#";

// A single statement whose terms have already passed through termValue, so URIs, blank node labels
// and literal text all compare as plain strings.
struct Triple
{
    juce::String subject, predicate, object;
};

// Terms as N-Triples writes them: <uri>, _:blank, "literal" with an optional ^^<type> or @lang.
juce::String termValue (const juce::String& term)
{
    if (term.startsWith ("<"))
        return term.substring (1, term.length() - 1);
    // A literal keeps the text between its opening quote and its last quote. This drops any
    // ^^<type> or @lang suffix: "6.0"^^<...#float> gives 6.0. Escapes inside the literal stay as
    // written.
    if (term.startsWith ("\""))
        return term.substring (1).upToLastOccurrenceOf ("\"", false, false);
    // Blank nodes such as _:b1 stay unchanged, so within one file's output they match wherever the
    // same label appears as a subject or an object.
    return term;
}

std::vector<Triple> readTriples (const juce::File& turtle)
{
    juce::ChildProcess parser;
    // If sordi can't be started or exits with an error, the result is empty, and SetUp reports the
    // file as unreadable.
    if (! parser.start (juce::StringArray { "sordi", "-o", "ntriples", turtle.getFullPathName() }))
        return {};
    const auto text = parser.readAllProcessOutput();
    if (parser.getExitCode() != 0)
        return {};

    std::vector<Triple> triples;
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();
        // Only lines ending in " ." are statements. Blank lines and anything else are skipped.
        if (! line.endsWith (" ."))
            continue;
        line = line.dropLastCharacters (2);
        // The line is split at its first two spaces. Subjects and predicates contain no spaces in
        // N-Triples, so the object keeps everything after them, including spaces inside a literal:
        // <a> <b> "x y" gives a, b and x y.
        const auto subject = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false);
        const auto predicate = rest.upToFirstOccurrenceOf (" ", false, false);
        const auto object = rest.fromFirstOccurrenceOf (" ", false, false);
        triples.push_back ({ termValue (subject), termValue (predicate), termValue (object) });
    }
    return triples;
}

struct Graph
{
    std::vector<Triple> triples;

    std::vector<juce::String> objects (const juce::String& subject, const juce::String& predicate) const
    {
        std::vector<juce::String> found;
        for (const auto& t : triples)
            if (t.subject == subject && t.predicate == predicate)
                found.push_back (t.object);
        return found;
    }

    // The object comes back only if exactly one triple matches. No match or several matches give
    // an empty string, so a property that is missing or duplicated fails every test that compares
    // against it.
    juce::String object (const juce::String& subject, const juce::String& predicate) const
    {
        const auto found = objects (subject, predicate);
        return found.size() == 1 ? found.front() : juce::String();
    }

    std::vector<juce::String> subjects (const juce::String& predicate, const juce::String& object) const
    {
        std::vector<juce::String> found;
        for (const auto& t : triples)
            if (t.predicate == predicate && t.object == object)
                found.push_back (t.subject);
        return found;
    }

    // Used for properties that may repeat, such as rdf:type and lv2:portProperty, where any
    // matching object is enough.
    bool has (const juce::String& subject, const juce::String& predicate, const juce::String& object) const
    {
        const auto found = objects (subject, predicate);
        return std::find (found.begin(), found.end(), object) != found.end();
    }
};

// The LV2 units of the parameters that have one; the others name none.
const std::map<std::string, juce::String> parameterUnits {
    { "threshold", "db" }, { "attack", "ms" },    { "release", "ms" },    { "hold", "ms" },
    { "knee", "db" },      { "range", "db" },     { "tilt", "pc" },       { "makeupGain", "db" },
    { "inputGain", "db" }, { "outputGain", "db" }, { "mix", "pc" },       { "safety", "pc" },
    { "stability", "pc" }, { "scHPF", "hz" },
};

class Lv2Bundle : public ::testing::Test
{
protected:
    // A fatal ASSERT here ends SetUp, and gtest then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << SORVANEL_LV2_BUNDLE;
        manifest.triples = readTriples (bundle.getChildFile ("manifest.ttl"));
        dsp.triples = readTriples (bundle.getChildFile ("dsp.ttl"));
        ASSERT_FALSE (manifest.triples.empty()) << "sordi could not read manifest.ttl";
        ASSERT_FALSE (dsp.triples.empty()) << "sordi could not read dsp.ttl";

        // The plugin URI comes from the manifest's lv2:Plugin declaration. dsp.ttl is then queried
        // with that same URI.
        const auto plugins = manifest.subjects (rdf + "type", lv2 + "Plugin");
        ASSERT_EQ (plugins.size(), 1u);
        plugin = plugins.front();
    }

    // The parameters by id (the last part of their URI).
    std::map<std::string, juce::String> parameters() const
    {
        std::map<std::string, juce::String> byId;
        // The key is the text after the last # and then after the last colon, so a URI ending in
        // #threshold or in :threshold gives threshold. If two URIs share that last part, only the
        // later one is kept, and the size check in the test catches the loss.
        for (const auto& uri : dsp.subjects (rdf + "type", lv2 + "Parameter"))
            byId[uri.fromLastOccurrenceOf ("#", false, false).fromLastOccurrenceOf (":", false, false).toStdString()] = uri;
        return byId;
    }

    const juce::File bundle { SORVANEL_LV2_BUNDLE };
    Graph manifest, dsp;
    juce::String plugin;
};
} // namespace

TEST_F (Lv2Bundle, FolderAndLibraryNamesHaveNoSpaces)
{
    EXPECT_FALSE (bundle.getFileName().containsChar (' ')) << bundle.getFileName();

    const auto binary = manifest.object (plugin, lv2 + "binary");
    ASSERT_TRUE (binary.startsWith ("file://")) << binary;
    EXPECT_FALSE (binary.contains ("%20")) << binary;
    // The file URI must also resolve to a file that exists.
    EXPECT_TRUE (juce::File (juce::URL (binary).getLocalFile()).existsAsFile()) << binary;
}

TEST_F (Lv2Bundle, DescribesAnExpanderWithAMailAddressAndANamedPreset)
{
    EXPECT_TRUE (dsp.has (plugin, rdf + "type", lv2 + "ExpanderPlugin"));

    // The maintainer is a separate node, and its mailbox is read with that node as the subject.
    const auto maintainer = dsp.object (plugin, "http://usefulinc.com/ns/doap#maintainer");
    ASSERT_TRUE (maintainer.isNotEmpty());
    const auto mailbox = dsp.object (maintainer, "http://xmlns.com/foaf/0.1/mbox");
    EXPECT_TRUE (mailbox.startsWith ("mailto:")) << mailbox;
    EXPECT_TRUE (mailbox.contains ("@")) << mailbox;

    // The preset is declared in the manifest. Exactly one must exist, and its label must be
    // Default.
    const auto presets = manifest.subjects (rdf + "type", "http://lv2plug.in/ns/ext/presets#Preset");
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (manifest.object (presets.front(), rdfs + "label"), "Default");
}

TEST_F (Lv2Bundle, ParametersCarryTheirRangesKindsUnitsAndScalePoints)
{
    const auto byId = parameters();
    // With equal counts and every spec found below, the bundle has no missing parameters and no
    // extra ones.
    ASSERT_EQ ((int) byId.size(), host::numParameters);

    for (const auto& spec : host::parameterSpecs)
    {
        SCOPED_TRACE (spec.id);
        const auto found = byId.find (spec.id);
        ASSERT_NE (found, byId.end());
        const auto& uri = found->second;

        // A missing or duplicated property reads as an empty string, which getFloatValue turns
        // into 0. Such a bound therefore fails only where the spec's bound isn't 0.
        const float min = dsp.object (uri, lv2 + "minimum").getFloatValue();
        const float max = dsp.object (uri, lv2 + "maximum").getFloatValue();
        const float defaultValue = dsp.object (uri, lv2 + "default").getFloatValue();
        EXPECT_FLOAT_EQ (min, spec.min);
        EXPECT_FLOAT_EQ (max, spec.max);
        EXPECT_TRUE (defaultValue >= min && defaultValue <= max) << defaultValue;

        // Parameters listed in parameterUnits need exactly that unit URI; attack, for example,
        // needs units#ms. Every other parameter must carry no units:unit at all.
        const auto unit = parameterUnits.find (spec.id);
        if (unit != parameterUnits.end())
            EXPECT_EQ (dsp.object (uri, units + "unit"), units + unit->second);
        else
            EXPECT_TRUE (dsp.objects (uri, units + "unit").empty());

        // The value type is what hosts such as Ardour take switches and steps from.
        const auto valueType = spec.kind == host::Kind::toggle ? "Bool" : (spec.kind == host::Kind::choice ? "Int" : "Float");
        // Toggles must be atom:Bool, choices atom:Int, and everything else atom:Float.
        EXPECT_EQ (dsp.object (uri, rdfs + "range"), atom + valueType);

        // Each port property must appear exactly for its kind. Toggles have toggled, choices have
        // both integer and enumeration, and continuous parameters have none of them.
        const bool toggled = dsp.has (uri, lv2 + "portProperty", lv2 + "toggled");
        const bool integer = dsp.has (uri, lv2 + "portProperty", lv2 + "integer");
        const bool enumeration = dsp.has (uri, lv2 + "portProperty", lv2 + "enumeration");
        EXPECT_EQ (toggled, spec.kind == host::Kind::toggle);
        EXPECT_EQ (integer, spec.kind == host::Kind::choice);
        EXPECT_EQ (enumeration, spec.kind == host::Kind::choice);

        // Scale points in the parameter's own units: what a host sends when one is picked.
        std::set<float> values;
        // Every scale point needs both a value and a label. The values are collected as floats in
        // a set, so duplicates collapse into one.
        for (const auto& point : dsp.objects (uri, lv2 + "scalePoint"))
        {
            const auto value = dsp.object (point, rdf + "value");
            ASSERT_TRUE (value.isNotEmpty());
            EXPECT_TRUE (dsp.object (point, rdfs + "label").isNotEmpty());
            values.insert (value.getFloatValue());
        }

        std::set<float> expected;
        // Toggles start from {0, 1}. The loop then adds 0 to numChoices - 1, so three choices give
        // {0, 1, 2}. An empty expected set means the parameter must have no scale points.
        if (spec.kind == host::Kind::toggle)
            expected = { 0.0f, 1.0f };
        for (int i = 0; i < spec.numChoices; ++i)
            expected.insert ((float) i);
        EXPECT_EQ (values, expected);
    }
}
