#pragma once

#include "core/ReleasePool.h"
#include "params/ParamDescription.h"
#include "params/ParamRegistry.h"

#include "../processor/TestProcessor.h"

namespace vexa::test
{
// The oscillator's host parameters for oscillator 1 as the catalogue will declare them (ranges,
// centres, defaults), until those declarations exist. Registering twice changes nothing.
// Includes by relative path only: the oscillator benchmark uses this too.
inline void register_osc_core_params()
{
    struct Row
    {
        const char* suffix;
        const char* name;
        float min, max, centre, default01;
        bool bipolar;
        float mod_scale;
    };
    const Row rows[] = {
        { "p0", "Saw", 0, 1, 0.5f, 0, false, 1 },           { "p1", "Square", 0, 1, 0.3f, 0, false, 1 },
        { "p2", "Anim", 0, 1, 0.1f, 0, false, 1 },          { "p3", "Dirt", 0, 1, 0.5f, 0, false, 1 },
        { "p4", "FM Amt", 0, 1, 0.1f, 0, false, 1 },        { "p5", "FM Ratio", -4, 4, 0, 0.5f, true, 1 },
        { "p6", "Inharm", -0.3f, 1, 0, 0.5f, true, 1 },     { "p7", "Sync", 0, 1, 0.2f, 0, false, 1 },
        { "p8", "String", 0, 1, 0.05f, 0, false, 1 },       { "pos", "Pos", -1, 1, 0, 0.5f, true, 0.5f },
        { "pA", "Pure", 0, 1, 0.5f, 0, false, 1 },          { "pB", "Spread", 0, 1, 0.5f, 1, false, 1 },
        { "brass", "Brass", 0, 0.7f, 0.35f, 0, false, 1 },  { "wtf", "WTF", 0.125f, 0.875f, 0.5f, 0.5f, true, 1 },
        { "smooth", "Smooth", 0, 1, 0.5f, 0, false, 1 },
    };
    for (const auto& r : rows)
    {
        auto decl = ParamDecl (juce::String ("osc$_") + r.suffix, juce::String (r.name).toUpperCase(), juce::String ("OSC$ ") + r.name)
                        .with_group ("IRIS$")
                        .with_range (r.min, r.max)
                        .with_centre (r.centre)
                        .with_mod_scale (r.mod_scale);
        if (r.bipolar)
            decl = decl.with_bipolar();
        register_for_indices (1, 0, decl.with_default01 (r.default01));
    }
    register_for_indices (1, 0, ParamDecl ("z08_iris$_i2_mode", "MODE", "IRIS$ Mode").with_group ("IRIS$").with_choices ({ "WAVE", "SOFT", "GRAIN", "FLAT" }, 0));
}

// Every registered host parameter in a value-tree state and a registry over them, as the model
// would hold them; set() writes oscillator 1's parameters in real units.
struct OscCoreParams
{
    OscCoreParams()
        : hosted (nullptr, create_host_parameters (nullptr)),
          registry (hosted.state, nullptr, 24, nullptr)
    {
    }

    void set (const juce::String& suffix, float value) { registry.get_param ("osc1_" + suffix)->set_value (value); }
    void set_mode (int index) { registry.get_param ("z08_iris1_i2_mode")->set_value (static_cast<float> (index)); }

    // Every transformer at 0, position and purity 0, layer 0 alone.
    void zero_transformers()
    {
        for (const char* suffix : { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "pos", "pA", "pB", "brass", "smooth" })
            set (suffix, 0.0f);
        set ("wtf", 0.125f);
    }

    // Declared first: the declarations must exist before the host parameters are made.
    bool registered = (register_osc_core_params(), true);
    juce::SharedResourcePointer<ReleasePool> pool;
    HostedParameters hosted;
    ParamRegistry registry;
};
}
