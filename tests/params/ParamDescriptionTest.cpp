/*
 * These tests cover the process-wide registry of ParamDescription entries keyed by id. They check
 * that the first registration wins and what unknown ids return. They also check how a description
 * becomes a JUCE ranged host parameter (range, skew, default, texts), value formatting and
 * parsing, the built-in entries, index families, and the host layout order. Registrations persist
 * for the whole process, so each test uses ids of its own.
 */
#include "params/ParamDescription.h"

#include "params/BuiltinParamDescriptions.h"
#include "processor/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
// FixedAccessor returns the same text whatever id and value it is given, so the tests can control
// the custom text.
struct FixedAccessor : Value2StringAccessor
{
    juce::String text;
    juce::String value_to_string (const juce::String&, float) override { return text; }
};

// Registering first lets find return the entry, and the host parameter is then created from it
// with no processor.
std::unique_ptr<juce::RangedAudioParameter> host_parameter_of (const ParamDecl& decl)
{
    register_description (decl);
    return ParamDescription::find (decl.id)._create_ranged_audio_parameter (nullptr);
}
}

TEST (ParamDescription, FirstRegistrationOfAnIdWins)
{
    register_description (ParamDecl ("desc_first_wins", "", "").with_range (0, 1));
    register_description (ParamDecl ("desc_first_wins", "", "").with_range (0, 10));
    // The second registration with range 0..10 is ignored, so the maximum stays 1.
    EXPECT_EQ (ParamDescription::find ("desc_first_wins").max, 1.0f);
}

TEST (ParamDescription, UnknownIdGivesTheDefaultDescription)
{
    const auto d = ParamDescription::find ("nope");
    // An unknown id returns the default description with the id "*** INVALID ***", a 0..1 range
    // and every flag false.
    EXPECT_EQ (d.id, "*** INVALID ***");
    EXPECT_EQ (d.min, 0.0f);
    EXPECT_EQ (d.max, 1.0f);
    EXPECT_EQ (d.default01, 0.5f);
    EXPECT_EQ (d.centre, 0.5f);
    EXPECT_FALSE (d.continuous || d.host_param || d.automatable || d.bipolar);
    EXPECT_EQ (d.mod_scale, 1.0f);
    // The lookup never makes an entry from the requested id.
    EXPECT_FALSE (ParamDescription::find ("NOPE").id == "NOPE");
}

TEST (ParamDescription, ChoiceDeclarationBecomesAnIndexDescriptionWhateverItHeld)
{
    // The choice list overrides the label, decimals, bipolar flag and modulation scale set before
    // it. Three choices give 0..2, and index 1 gives a default of 0.5.
    register_description (ParamDecl ("desc_wave", "", "").with_label ("Hz").with_decimals (3).with_mod_scale (0.2f)
                              .with_bipolar().with_choices ({ "SAW", "SQUARE", "SINE" }, 1));
    const auto d = ParamDescription::find ("desc_wave");
    EXPECT_EQ (d.max, 2.0f);
    EXPECT_EQ (d.centre, 1.0f);
    EXPECT_EQ (d.default01, 0.5f);
    EXPECT_EQ (d.label, "");
    EXPECT_EQ (d.decimals, -1);
    EXPECT_FALSE (d.bipolar);
    EXPECT_EQ (d.mod_scale, 1.0f);

    auto p = d._create_ranged_audio_parameter (nullptr);
    EXPECT_EQ (p->getNormalisableRange().start, 0.0f);
    EXPECT_EQ (p->getNormalisableRange().end, 2.0f);
    // The host range has no interval and the parameter is not discrete, even though it holds
    // choice indices.
    EXPECT_EQ (p->getNormalisableRange().interval, 0.0f);
    EXPECT_FALSE (p->isAutomatable());
    EXPECT_FALSE (p->isDiscrete());
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), 1.0f);
}

TEST (ParamDescription, LongChoiceListsKeepTheirDeclaredDefaultIndex)
{
    juce::StringArray texts;
    for (int i = 0; i < 24; ++i)
        texts.add (juce::String (i));
    // 7 / 23 * 23 is just below 7 in float; truncating that would give index 6.
    register_description (ParamDecl ("desc_long_choices", "", "").with_choices (texts, 7));
    auto p = ParamDescription::find ("desc_long_choices")._create_ranged_audio_parameter (nullptr);
    EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), 7.0f, 1.0e-4f);
}

TEST (ParamDescription, HostParameterRangeSkewAndDefault)
{
    auto db = host_parameter_of (ParamDecl ("desc_db", "", "").as_decibel_gain());
    // In −120..24 the centre 0 sits at a proportion of 120/144 of the range. The skew is therefore
    // ln 0.5 / ln(120/144) ≈ 3.80, which puts 0 dB at the middle.
    EXPECT_NEAR (db->getNormalisableRange().skew, std::log (0.5) / std::log (120.0 / 144.0), 1.0e-4);
    EXPECT_NEAR (db->getNormalisableRange().skew, 3.8018f, 1.0e-3f);
    EXPECT_NEAR (db->convertFrom0to1 (db->getDefaultValue()), 0.0f, 1.0e-3f);
    EXPECT_NEAR (db->convertFrom0to1 (0.5f), 0.0f, 1.0e-3f) << "the centre sits at the middle";

    struct Case { float default01; float expected; };
    // The normalised default is clamped to 0..1, so −0.2 gives −5 and 1.7 gives 5 in −5..5.
    const Case cases[] = { { -0.2f, -5.0f }, { 1.7f, 5.0f }, { 0.5f, 0.0f } };
    int n = 0;
    for (const auto& c : cases)
    {
        auto p = host_parameter_of (ParamDecl ("desc_default_" + juce::String (n++), "", "")
                                        .with_range (-5, 5).with_default01 (c.default01));
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.expected) << c.default01;
        EXPECT_EQ (p->getNormalisableRange().skew, 1.0f);
    }

    auto skewed = host_parameter_of (ParamDecl ("desc_skewed_default", "", "").with_range (0, 10).with_centre (1).with_default01 (0.25f));
    // p = exp (ln 0.25 / skew), skew = ln 0.5 / ln 0.1
    const double skew = std::log (0.5) / std::log (0.1);
    EXPECT_NEAR (skewed->convertFrom0to1 (skewed->getDefaultValue()), 10.0 * std::exp (std::log (0.25) / skew), 1.0e-3);
}

TEST (ParamDescription, HostParameterIdNameAttributesAndTexts)
{
    // The label "ms" does not become the host label. It is appended to the value text instead,
    // with one decimal.
    auto p = host_parameter_of (ParamDecl ("desc_attr", "", "Attribute Test").with_label ("ms").with_decimals (1));
    auto* ranged = dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (p.get());
    ASSERT_NE (ranged, nullptr);
    EXPECT_EQ (ranged->getParameterID(), "desc_attr");
    EXPECT_EQ (ranged->getVersionHint(), 1);
    EXPECT_EQ (ranged->getName (100), "Attribute Test");
    EXPECT_EQ (ranged->getLabel(), "");
    EXPECT_TRUE (ranged->isAutomatable());
    EXPECT_FALSE (ranged->isMetaParameter());
    EXPECT_FALSE (ranged->isBoolean());
    EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
    juce::AudioProcessorParameter& base = *ranged;
    EXPECT_EQ (base.getText (ranged->convertTo0to1 (0.27f), 3), "0.3 ms") << "the host's length limit is ignored";
    EXPECT_NEAR (ranged->convertFrom0to1 (base.getValueForText ("0.75 ms")), 0.75f, 1.0e-6f);
}

TEST (ParamDescription, FormatParamValue)
{
    struct Case { int decimals; const char* label; float value; const char* expected; };
    // With 0 decimals, halves round away from zero, so 2.5 gives 3 and −2.5 gives −3. With −1
    // decimals a general format is used, which switches to an exponent for 1234567.
    const Case cases[] = {
        { 1,  "dB", -6.02f,      "-6.0 dB" },
        { 2,  "Hz", 4.0f,        "4.00 Hz" },
        { 0,  "",   2.5f,        "3" },
        { 0,  "",   -2.5f,       "-3" },
        { 0,  "",   3.5f,        "4" },
        { -1, "",   0.5f,        "0.5" },
        { -1, "",   120.0f,      "120" },
        { -1, "",   1234567.0f,  "1.23457e+06" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (format_param_value ("id", nullptr, c.value, c.decimals, c.label), juce::String (c.expected)) << c.expected;

    FixedAccessor accessor;
    accessor.text = "1/4";
    // The custom text replaces the number, and the label is still appended.
    EXPECT_EQ (format_param_value ("id", &accessor, 1.0f, 2, "Hz"), "1/4 Hz");
    accessor.text = "";
    EXPECT_EQ (format_param_value ("id", &accessor, 1.0f, 2, "Hz"), "1.00 Hz") << "an empty custom text falls back";
}

TEST (ParamDescription, TextToValueReadsTheLeadingNumber)
{
    // Leading spaces are skipped and the leading number is read. Text without a number gives 0.
    EXPECT_EQ (param_value_from_text ("12.5 ms"), 12.5f);
    EXPECT_EQ (param_value_from_text ("  -3"), -3.0f);
    EXPECT_EQ (param_value_from_text ("abc"), 0.0f);
}

TEST (ParamDescription, BuiltInsAreRegisteredBeforeAnyProcessor)
{
    // None of the built-ins is a host parameter and all are continuous. Only "amt" is automatable.
    const juce::StringArray builtins { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt", "amt" };
    for (const auto& id : builtins)
    {
        const auto d = ParamDescription::find (id);
        EXPECT_EQ (d.id, id);
        EXPECT_FALSE (d.host_param) << id;
        EXPECT_TRUE (d.continuous) << id;
        EXPECT_EQ (d.automatable, id == "amt") << id;
    }

    const auto ratio_a = ParamDescription::find ("ratio_a");
    EXPECT_EQ (ratio_a.min, 0.0001f);
    EXPECT_EQ (ratio_a.max, 100.0f);
    EXPECT_EQ (ratio_a.default01, 0.0f);
    EXPECT_EQ (ratio_a.centre, 1.0f);
    EXPECT_EQ (ratio_a.short_name, "SHAPE A");
    EXPECT_EQ (ParamDescription::find ("R").name, "Release");

    // Other tests of this binary register more; ctest runs each test in a process of its own.
    if (num_param_descriptions() != builtins.size())
        GTEST_SKIP() << "needs a fresh process";
    for (const auto& d : get_param_descriptions())
        EXPECT_TRUE (builtins.contains (d.id)) << d.id;
    // Because no built-in is a host parameter, a fresh process creates no host parameters at all.
    test::HostedParameters hosted (nullptr, create_host_parameters (nullptr));
    EXPECT_EQ (hosted.processor.getParameters().size(), 0);
}

TEST (ParamDescription, HostLayoutIsInCodePointOrderOfIds)
{
    // The ids mix cases to pin the order to code points. 'B' (66) sorts before 'a' (97), so
    // "lay_B_y" comes first, and "cfo1_BIPOLAR" precedes "cfo1_BPM" because 'I' sorts before 'P'.
    const juce::StringArray ids { "lay_b_x", "lay_B_y", "lay_a", "cfo1_BPM", "cfo1_BIPOLAR", "z01_ADSR_01_adsr_amt", "z01_ADSR_01_S" };
    for (const auto& id : ids)
        register_description (ParamDecl (id, "", ""));

    test::HostedParameters hosted (nullptr, create_host_parameters (nullptr));
    juce::StringArray order;
    for (auto* p : hosted.processor.getParameters())
    {
        auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getVersionHint(), 1);
        order.add (param->getParameterID());
    }
    EXPECT_FALSE (order.contains ("amt")) << "built-ins are no host parameters";

    const auto before = [&order] (const char* a, const char* b) { return order.indexOf (a) < order.indexOf (b); };
    EXPECT_TRUE (before ("lay_B_y", "lay_a"));
    EXPECT_TRUE (before ("lay_a", "lay_b_x"));
    EXPECT_TRUE (before ("cfo1_BIPOLAR", "cfo1_BPM"));
    EXPECT_TRUE (before ("z01_ADSR_01_S", "z01_ADSR_01_adsr_amt"));
    // Every neighbouring pair must be strictly increasing, which also rules out duplicate ids in
    // the layout.
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT (order[i - 1].compare (order[i]), 0) << order[i];
}
}

namespace vexa
{
TEST (ParamDescription, RegisterForIndicesExpandsTheFamily)
{
    // A count of 3 registers indices 1 to 3 without padding, so "fam4_BPM" stays unknown. A count
    // of 0 registers nothing, not even index 0.
    register_for_indices (3, 0, ParamDecl ("fam$_BPM", "BPM", "LFO $ BPM").with_range (20, 400));
    register_for_indices (0, 0, ParamDecl ("fam_none$", "", ""));
    for (int i = 1; i <= 3; ++i)
    {
        const auto d = ParamDescription::find ("fam" + juce::String (i) + "_BPM");
        EXPECT_EQ (d.name, "LFO " + juce::String (i) + " BPM");
        EXPECT_EQ (d.max, 400.0f);
    }
    EXPECT_EQ (ParamDescription::find ("fam4_BPM").id, invalid_param_id());
    EXPECT_EQ (ParamDescription::find ("fam_none0").id, invalid_param_id());
    EXPECT_EQ (ParamDescription::find ("fam_none1").id, invalid_param_id());
}

TEST (ParamDescription, OneEntryChoiceListStillMakesAUsableParameter)
{
    // Even a single choice must give a minimum below the maximum, with a finite default that maps
    // to index 0.
    register_description (ParamDecl ("desc_one_choice", "", "").with_choices ({ "only" }, 0));
    const auto d = ParamDescription::find ("desc_one_choice");
    EXPECT_LT (d.min, d.max);
    EXPECT_EQ (d.default01, 0.0f);
    EXPECT_TRUE (std::isfinite (d.get_default_value()));
    auto p = d._create_ranged_audio_parameter (nullptr);
    EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), 0.0f);
}
}
