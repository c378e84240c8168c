/*
 * Supplies the fixed table of built-in parameter entries. It is built once on the first call as a
 * function-local static and returned by reference for the rest of the program's run.
 */
#include "params/BuiltinParamDescriptions.h"

namespace vexa
{
const std::vector<BuiltinParamEntry>& builtin_param_entries()
{
    // "amt" belongs to the modulation-source base and comes first; the envelope parameters follow.
    static const std::vector<BuiltinParamEntry> entries {
        { "amt",      "AMT",      "Amt",      0.0f,    1.0f,   1.0f,  0.5f, true },
        { "A",        "A",        "Attack",   0.0f,    10.0f,  0.15f, 0.8f, false },
        { "D",        "D",        "Decay",    0.001f,  10.0f,  0.2f,  1.0f, false },
        { "S",        "S",        "Sustain",  0.0f,    1.0f,   0.8f,  0.5f, false },
        { "R",        "R",        "Release",  0.01f,   20.0f,  0.4f,  1.0f, false },
        { "ratio_a",  "SHAPE A",  "Slope A",  0.0001f, 100.0f, 0.0f,  1.0f, false },
        { "ratio_dr", "SHAPE DR", "Slope DR", 0.001f,  100.0f, 1.0f,  1.0f, false },
        { "adsr_amt", "AMT",      "AMT",      0.0f,    1.0f,   1.0f,  0.5f, false },
    };
    return entries;
}
}
