/*
 * Checks the host parameter declarations made by make_global_host_param_decls and their
 * registration through define_host_params. Two local helpers find a declaration by id and turn its
 * normalised default back into a plain value through the declaration's centre skew. The tests
 * compare ids and their order, display names, groups, flags, defaults and choice texts against
 * fixed tables. The last test registers twice and checks that the description registry neither
 * grows nor replaces what the first call stored.
 */
#include "blocks/catalogue/GlobalHostParams.h"
#include "params/ParamDescription.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
// Linear scan over decls that returns a pointer to the first declaration with that id, or nullptr
// when none matches. The pointer stays valid only while decls lives.
const ParamDecl* find (const juce::Array<ParamDecl>& decls, const char* id)
{
    for (auto& d : decls)
        if (d.id == id)
            return &d;
    return nullptr;
}

float value_of (const ParamDecl& d)
{
    // Undoes the skew: default01 raised to 1 / skew gives the fraction of the range, which is then
    // scaled into [min, max]. A skew of 1 makes this linear: min 0, max 12 and default01 0.5 give
    // 6.
    return d.min + (d.max - d.min) * std::pow (d.default01, 1.0f / centre_skew (d.min, d.max, d.centre));
}
}

TEST (GlobalHostParams, SeventyNineIdsInRegistrationOrder)
{
    // The expected order is the registration order, so adding, removing or moving any declaration
    // fails the comparison at the end.
    const juce::StringArray expected {
        "mono_mode", "porta_mode", "legato_time",
        "fil_chain_mix", "z03_03_fil_gain", "osc1_active", "osc1_chain_mix", "osc1_oct",
        "osc1_p0", "osc1_p1", "osc1_p2", "osc1_p3", "osc1_p4", "osc1_p5", "osc1_p6", "osc1_p7", "osc1_p8",
        "osc1_pos", "osc1_pA", "osc1_pB", "osc1_brass", "osc1_wtf", "osc1_gain", "osc1_pan", "osc1_smooth",
        "z05_iris1_coarse", "z05_iris1_fine", "z07_iris1_oct", "z08_iris1_i2_mode",
        "fx1_wet", "fx1_mix",
        "master_gain", "minus_6db", "limiter_on", "osc_mix", "osc_mix_mode",
        "z00_main_adsr_A", "z00_main_adsr_D", "z00_main_adsr_S", "z00_main_adsr_R", "z00_main_adsr_ratio_a",
        "z00_main_adsr_ratio_dr", "z00_main_adsr_amt",
        "z01_ADSR_01_A", "z01_ADSR_02_A", "z01_ADSR_01_D", "z01_ADSR_02_D", "z01_ADSR_01_S", "z01_ADSR_02_S",
        "z01_ADSR_01_R", "z01_ADSR_02_R", "z01_ADSR_01_ratio_a", "z01_ADSR_02_ratio_a", "z01_ADSR_01_ratio_dr",
        "z01_ADSR_02_ratio_dr", "z01_ADSR_01_adsr_amt", "z01_ADSR_02_adsr_amt",
        "cfo1_BPM", "cfo2_BPM", "cfo3_BPM", "cfo1_RATE", "cfo2_RATE", "cfo3_RATE", "cfo1_SYNC", "cfo2_SYNC",
        "cfo3_SYNC", "cfo1_POLY", "cfo2_POLY", "cfo3_POLY", "cfo1_RETRIG", "cfo2_RETRIG", "cfo3_RETRIG",
        "cfo1_LOOPS", "cfo2_LOOPS", "cfo3_LOOPS", "cfo1_BIPOLAR", "cfo2_BIPOLAR", "cfo3_BIPOLAR",
        "z04_Poly",
    };
    // Keeps the table in step with the count the test name promises.
    ASSERT_EQ (expected.size(), 79);

    const auto decls = make_global_host_param_decls();
    juce::StringArray ids;
    for (auto& d : decls)
    {
        ids.add (d.id);
        // Every declaration must be a host parameter, with no '$' in its id, name or group, and
        // with an empty version tag.
        EXPECT_TRUE (d.host_param) << d.id;
        EXPECT_FALSE (d.id.containsChar ('$')) << d.id;
        EXPECT_FALSE (d.name.containsChar ('$')) << d.id;
        EXPECT_FALSE (d.group.containsChar ('$')) << d.id;
        EXPECT_TRUE (d.version_tag.isEmpty()) << d.id;
        // A declaration is automatable exactly when it has no choices, so choice parameters are
        // never automatable.
        EXPECT_EQ (d.automatable, ! d.has_choices()) << d.id;
    }
    // StringArray equality compares element by element, so order matters as much as content.
    EXPECT_EQ (ids, expected);
}

TEST (GlobalHostParams, NamesGroupsAndFlags)
{
    struct Case { const char* id; const char* name; const char* short_name; const char* group; };
    const Case cases[] = {
        { "z01_ADSR_01_A", "Adsr 01 Attack", "A", "MOD" },
        { "z01_ADSR_02_adsr_amt", "Adsr 02 AMT", "AMT", "MOD" },
        { "z00_main_adsr_amt", "Main Adsr AMT", "AMT", "MOD" },
        { "cfo3_RATE", "LFO 3 Rate", "RATE", "MOD" },
        { "cfo1_BPM", "LFO 1 BPM", "BPM", "MOD" },
        { "osc1_p0", "OSC1 Saw", "SAW", "IRIS1" },
        { "osc1_chain_mix", "OSC1 Chain Wet", "WET", "OSC1" },
        { "osc1_active", "OSC1 active", "ACTIVE", "IRIS1" },
        { "z05_iris1_coarse", "IRIS1 Coarse", "COARSE", "PRESET" },
        { "z08_iris1_i2_mode", "IRIS1 Mode", "MODE", "IRIS1" },
        { "osc_mix_mode", "Osc Mix Mode", "MIX", "IRIS2" },
        { "fx1_wet", "FX 1 send", "SEND", "FX1" },
        { "minus_6db", "Minus 6dB", "-6dB", "PRESET" },
        { "fil_chain_mix", "Filter Chain Wet", "WET", "FIL" },
        { "z04_Poly", "Poly", "POLY", "PRESET" },
    };
    const auto decls = make_global_host_param_decls();
    for (auto& c : cases)
    {
        const auto* d = find (decls, c.id);
        // ASSERT stops this test on a missing id, so the dereferences below never see nullptr.
        ASSERT_NE (d, nullptr) << c.id;
        EXPECT_EQ (d->name, juce::String (c.name)) << c.id;
        EXPECT_EQ (d->short_name, juce::String (c.short_name)) << c.id;
        EXPECT_EQ (d->group, juce::String (c.group)) << c.id;
    }

    juce::StringArray not_automatable;
    for (auto& d : decls)
    {
        // No declaration may mention osc2 or iris2.
        EXPECT_FALSE (d.id.contains ("osc2") || d.id.contains ("iris2")) << d.id;
        if (! d.automatable)
            not_automatable.add (d.id);
    }
    // Together with the automatable check in the first test, this names the only four declarations
    // that have choices.
    EXPECT_EQ (not_automatable, juce::StringArray ({ "osc1_active", "z08_iris1_i2_mode", "osc_mix_mode", "z04_Poly" }));

    EXPECT_TRUE (find (decls, "z08_iris1_i2_mode")->description.isEmpty());
    EXPECT_EQ (find (decls, "z05_iris1_fine")->label, "C");
    // An exact float compare is fine here because 0.5 is exactly representable.
    EXPECT_EQ (find (decls, "osc1_pos")->mod_scale, 0.5f);
    EXPECT_TRUE (find (decls, "cfo2_RATE")->bipolar);
    EXPECT_EQ (find (decls, "osc1_p8")->description,
               "This transformer modifies the timbre by mangling the phase and produces a string like timbre.");
}

TEST (GlobalHostParams, DefaultValues)
{
    struct Case { const char* id; float value; float tolerance; int decimals; };
    const Case cases[] = {
        { "master_gain", 6.0f, 1.0e-4f, 1 },
        { "osc1_gain", 11.1f, 0.05f, 1 },
        { "z00_main_adsr_A", 1.191f, 0.001f, -1 },
        { "z00_main_adsr_D", 2.036f, 0.001f, -1 },
        { "z00_main_adsr_S", 0.2f, 1.0e-5f, -1 },
        { "z00_main_adsr_R", 0.957f, 0.001f, -1 },
        { "z00_main_adsr_ratio_a", 0.227f, 0.001f, -1 },
        { "z00_main_adsr_ratio_dr", 100.0f, 1.0e-3f, -1 },
        { "z01_ADSR_01_S", 0.5f, 1.0e-5f, -1 },
        { "z01_ADSR_02_S", 0.5f, 1.0e-5f, -1 },
        { "z01_ADSR_02_A", 1.191f, 0.001f, -1 },
        { "cfo1_BPM", 120.0f, 1.0e-4f, -1 },
        { "cfo3_RATE", 1.0f, 1.0e-5f, -1 },
        { "legato_time", 0.2f, 1.0e-5f, -1 },
        { "osc1_wtf", 0.5f, 1.0e-6f, -1 },
        { "osc1_brass", 0.0f, 0.0f, -1 },
        { "osc1_pB", 1.0f, 0.0f, -1 },
        { "osc1_oct", 0.0f, 1.0e-6f, 0 },
        { "z03_03_fil_gain", 0.0f, 1.0e-6f, -1 },
    };
    const auto decls = make_global_host_param_decls();
    for (auto& c : cases)
    {
        const auto* d = find (decls, c.id);
        ASSERT_NE (d, nullptr) << c.id;
        // Defaults are compared as plain values through value_of. Tolerances run from 0, where the
        // value must come out exact, to 0.05 for osc1_gain.
        EXPECT_NEAR (value_of (*d), c.value, c.tolerance) << c.id;
        EXPECT_EQ (d->decimals, c.decimals) << c.id;
    }

    struct ChoiceCase { const char* id; const char* text; };
    const ChoiceCase choices[] = {
        { "osc1_active", "ON" }, { "osc_mix_mode", "FADE" }, { "z08_iris1_i2_mode", "WAVE" }, { "z04_Poly", "POLY 24" },
    };
    for (auto& c : choices)
    {
        const auto* d = find (decls, c.id);
        ASSERT_NE (d, nullptr);
        // Maps the normalised default onto a choice index, round(default01 * (n - 1)). With three
        // choices and default01 0.5 this gives round(1.0) = 1, the middle entry.
        const int index = (int) std::lround (d->default01 * (float) (d->choices.size() - 1));
        EXPECT_EQ (d->choices[index], juce::String (c.text)) << c.id;
    }
}

TEST (GlobalHostParams, RegisteringTwiceKeepsTheFirstDescriptions)
{
    // The count is taken after a first call, so the check holds whether or not an earlier test
    // already registered these descriptions.
    define_host_params();
    const int count = num_param_descriptions();
    define_host_params();
    EXPECT_EQ (num_param_descriptions(), count);
    // The registry lookup must still return the name and flags from the first registration.
    const auto d = ParamDescription::find ("z01_ADSR_01_A");
    EXPECT_EQ (d.name, "Adsr 01 Attack");
    EXPECT_TRUE (d.host_param);
    EXPECT_FALSE (ParamDescription::find ("z04_Poly").automatable);
}
}
