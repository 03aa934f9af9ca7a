/*
 * Holds the parameter ids as string constants, one per parameter, each spelled exactly like the
 * name of its constant. Handles, the parameter layout, saved states and preset files all find a
 * parameter by these strings, so changing one would stop earlier states from reaching that
 * parameter.
 */
#pragma once

/** The parameter ids: the names hosts, saved states, preset files and the factory table use.
    Every lookup of a parameter by name goes through these; none of them may ever change. */
namespace paramids
{
inline constexpr const char* threshold = "threshold";
inline constexpr const char* ratio = "ratio";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* hold = "hold";
inline constexpr const char* holdBypass = "holdBypass";
inline constexpr const char* knee = "knee";
inline constexpr const char* range = "range";
inline constexpr const char* physicsMode = "physicsMode";
inline constexpr const char* forceMultiplier = "forceMultiplier";
inline constexpr const char* damping = "damping";
inline constexpr const char* bpmSync = "bpmSync";
inline constexpr const char* bpmSyncMode = "bpmSyncMode";
inline constexpr const char* noteGrid = "noteGrid";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* tilt = "tilt";
inline constexpr const char* makeupGain = "makeupGain";
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* autoGain = "autoGain";
inline constexpr const char* mix = "mix";
inline constexpr const char* safety = "safety";
inline constexpr const char* stability = "stability";
inline constexpr const char* scHPF = "scHPF";
inline constexpr const char* oversampling = "oversampling";
inline constexpr const char* rangeOutputLink = "rangeOutputLink";
// greenCurveYOffset and clampWaveforms have no handle in ParameterHandles; anything that reads
// them must look them up by id itself.
inline constexpr const char* greenCurveYOffset = "greenCurveYOffset";
inline constexpr const char* clampWaveforms = "clampWaveforms";
inline constexpr const char* autoThreshold = "autoThreshold";
inline constexpr const char* intAuto = "intAuto";
inline constexpr const char* lookahead = "lookahead";
} // namespace paramids
