// The sixteen compiled-in factory presets.
//
// Values are 32-bit floats written as the shortest decimal that reads back as each of them; several
// sit one unit in the last place away from the round figure (-33.399998, not -33.4) and those
// exact floats are the values, so every literal carries the 'f' suffix.

#include "PresetManager.h"

// Parameter ids in the order of each record's values: addEmbeddedFactoryPreset gives entry i the
// id at position i here, so inserting, removing or reordering an id shifts every later value onto
// a different parameter unless all sixteen records change with it. Each record carries 26 values
// and this list names 26 ids. Parameters not listed here keep their current values on a load,
// because withUnsetParametersKept adds them to the tree.
const char* const PresetManager::factoryPresetParameterIds[numFactoryPresetValues] = {
    "threshold", "ratio", "attack", "release", "hold", "knee", "range", "physicsMode", "forceMultiplier", "damping",
    "tilt", "makeupGain", "inputGain", "outputGain", "mix", "oversampling", "bpmSync", "bpmSyncMode", "autoGain",
    "bypass", "safety", "lookahead", "stability", "scHPF", "holdBypass", "noteGrid"
};

namespace
{
// A short alias for the category field of every record, kept in an unnamed namespace so it is
// visible only in this file. Every factory preset therefore carries
// PresetManager::factoryCategory, the same category string, rather than its own copy.
constexpr const char* factory = PresetManager::factoryCategory;
} // namespace

// Each record, by position:
//   threshold, ratio, attack, release, hold, knee, range, physicsMode, forceMultiplier, damping,
//   tilt, makeupGain, inputGain, outputGain, mix, oversampling, bpmSync, bpmSyncMode, autoGain, bypass,
//   safety, lookahead, stability, scHPF, holdBypass, noteGrid.
// inputGain and outputGain are 2.9802322e-07f (bit pattern 0x34A00000) in every record.
const PresetManager::EmbeddedFactoryPreset PresetManager::embeddedFactoryPresets[numEmbeddedFactoryPresets] = {
    { "01 Default", factory,
      { -30.1f, 3.0f, 31.25f, 250.0f, 125.0f, 2.0f, 8.0f, 3.0f, 1.0f, 1.0f,
        0.0f, -8.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "02 FAT KICK NRM", factory,
      { -35.2f, 2.9f, 31.25f, 250.0f, 125.0f, 2.0f, 8.0f, 3.0f, 1.0f, 0.97999996f,
        0.0f, -8.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "03 TIGHT KICK ADV", factory,
      { -33.399998f, 8.3f, 9.38f, 75.0f, 37.5f, 2.0f, 10.0f, 3.0f, 1.0f, 0.97999996f,
        0.0f, -10.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "04 SUPER TIGHT KICK ADV", factory,
      { -30.1f, 8.0f, 15.63f, 125.0f, 62.5f, 1.5f, 11.900001f, 3.0f, 5.96f, 0.99899995f,
        0.0f, -11.9f, 2.9802322e-07f, 2.9802322e-07f, 50.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "05 FAT SNARE NRM", factory,
      { -27.5f, 3.0f, 18.75f, 300.0f, 75.0f, 3.5f, 8.0f, 3.0f, 1.0f, 0.97999996f,
        0.0f, -8.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "06 TIGHT SNARE ADV", factory,
      { -28.3f, 5.0f, 9.38f, 75.0f, 37.5f, 3.0f, 8.0f, 3.0f, 2.28f, 0.97999996f,
        0.0f, -8.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "07 SUPER TIGHT SNARE ADV", factory,
      { -29.4f, 8.0f, 9.38f, 75.0f, 37.5f, 2.8f, 12.0f, 3.0f, 5.0f, 0.99f,
        0.0f, -12.0f, 2.9802322e-07f, 2.9802322e-07f, 50.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "08 DYNAMIC DRUMBUS ADV", factory,
      { -26.8f, 6.0f, 18.75f, 150.0f, 75.0f, 3.0f, 7.0f, 3.0f, 3.4499998f, 1.0f,
        0.0f, -7.0f, 2.9802322e-07f, 2.9802322e-07f, 80.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "09 FAT BASS NRM", factory,
      { -27.3f, 3.0f, 31.25f, 250.0f, 125.0f, 3.0f, 7.0f, 3.0f, 1.0f, 1.0f,
        0.0f, -7.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "10 TIGHT BASS ADV", factory,
      { -24.9f, 8.0f, 9.38f, 75.0f, 37.5f, 1.4f, 8.5f, 3.0f, 3.1f, 0.97999996f,
        0.0f, -8.5f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "11 EXTREAM BASS ADV", factory,
      { -25.1f, 8.0f, 15.63f, 125.0f, 62.5f, 1.4f, 12.0f, 3.0f, 5.4f, 0.99899995f,
        0.0f, -12.0f, 2.9802322e-07f, 2.9802322e-07f, 60.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "12 TIGHT GUITAR ADV", factory,
      { -25.9f, 4.0f, 9.38f, 75.0f, 37.5f, 1.5f, 8.0f, 3.0f, 2.0f, 1.0f,
        0.0f, -8.0f, 2.9802322e-07f, 2.9802322e-07f, 70.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "13 DYNAMIC PIANO ADV", factory,
      { -19.599998f, 9.0f, 18.75f, 150.0f, 75.0f, 2.9f, 7.0f, 3.0f, 3.1499999f, 1.0f,
        0.0f, -7.0f, 2.9802322e-07f, 2.9802322e-07f, 80.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "14 MILD VOCAL NRM", factory,
      { -28.199999f, 3.0f, 18.75f, 150.0f, 75.0f, 2.0f, 6.0f, 2.0f, 1.0f, 1.0f,
        0.0f, -6.0f, 2.9802322e-07f, 2.9802322e-07f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "15 TIGHT VOCAL ADV", factory,
      { -33.6f, 3.0f, 9.38f, 75.0f, 37.5f, 2.0f, 8.0f, 3.0f, 1.0f, 1.0f,
        0.0f, -8.0f, 2.9802322e-07f, 2.9802322e-07f, 80.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "16 FORCE for BUS and MASTER ADV", factory,
      { -21.9f, 3.7f, 9.38f, 75.0f, 37.5f, 2.0f, 6.0f, 3.0f, 4.0f, 1.0f,
        0.0f, -6.6f, 2.9802322e-07f, 2.9802322e-07f, 20.0f, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        100.0f, 1.0f, 0.0f, 150.0f, 0.0f, 1.0f } },
};
