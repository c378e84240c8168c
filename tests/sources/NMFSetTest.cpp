/*
 * Tests NMFSet. It covers the empty set from NMFSet(true) and its 13-element stored form, and the
 * 14-element form when a grain set is attached. It also covers from_var rejecting other forms, the
 * is_valid rules, and make_iris_info's smoothing of envelopes. analysed_set supplies a set with
 * four spectra, four 512-value envelopes and a grain set.
 */
#include "sources/NMFSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vexa
{
namespace
{
    // A set as a re-synthesis leaves it: four 1024-bin layers, 512-value envelopes, a grain set.
    std::shared_ptr<NMFSet> analysed_set()
    {
        auto set = std::make_shared<NMFSet>();
        set->sample_rate = 48000.0;
        set->pitch = 220.0;
        set->duration = 1.5;
        set->name = "cello.wav";
        for (int k = 0; k < 4; ++k)
        {
            auto spec = std::make_shared<WtSpec> (1024);
            // Bin 3 at 0.9 outweighs bin 8(k + 1) at 0.5, so after reading back bin 3 must come
            // first.
            spec->set_partial (8 * (k + 1), 0.5f, 0.0f);
            spec->set_partial (3, 0.9f, 0.0f);
            // A distinct colour per layer so each one can be matched after the round trip.
            spec->set_colour (juce::Colour (static_cast<juce::uint32> (0xff000000u + k)));
            set->specs[static_cast<size_t> (k)] = spec;

            auto env = std::make_shared<WtEnv>();
            for (int i = 0; i < 512; ++i)
                env->values.push_back (static_cast<float> (i) / 511.0f + static_cast<float> (k));
            set->envs[static_cast<size_t> (k)] = env;
        }
        auto grain = std::make_shared<Grain4Set>();
        grain->layers.assign (4, std::vector<float> (64, 0.25f));
        grain->sample_rate = 48000.0;
        grain->pitch = 220.0;
        // The grain duration 2.0 differs from the set's 1.5, so the round trip shows which one
        // get_duration returns.
        grain->duration = 2.0;
        grain->name = "cello.wav";
        grain->cycle_marks = { 0, 20, 40 };
        set->grain = grain;
        return set;
    }

    juce::var with_element (const juce::var& v, int index, juce::var element)
    {
        auto copy = v.clone();
        copy.getArray()->set (index, element);
        return copy;
    }
}

TEST (NMFSet, EmptySetIsValidAndStoresThirteenElements)
{
    const NMFSet empty (true);
    EXPECT_TRUE (empty.is_valid());
    // Mode 1 without a grain set; the analysed set with one reads back as mode 2.
    EXPECT_EQ (empty.get_mode(), 1);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (empty.specs[static_cast<size_t> (k)]->size, 1024);
        EXPECT_TRUE (empty.specs[static_cast<size_t> (k)]->partials.empty());
        EXPECT_TRUE (empty.envs[static_cast<size_t> (k)]->values.empty());
    }

    const auto v = NMFSet::empty_as_var();
    ASSERT_EQ (v.size(), 13);
    EXPECT_TRUE (v[0].isInt());
    EXPECT_EQ (static_cast<int> (v[0]), 555666);
    EXPECT_TRUE (v[1].isDouble());
    EXPECT_EQ (static_cast<double> (v[1]), 44100.0);
    EXPECT_EQ (static_cast<double> (v[2]), 110.0);
    EXPECT_EQ (static_cast<double> (v[3]), 0.2);
    EXPECT_EQ (v[4].toString(), "empty");
    // JSON text equality shows empty_as_var and to_var of an empty set store identical forms.
    EXPECT_EQ (juce::JSON::toString (v), juce::JSON::toString (empty.to_var()));

    const auto back = NMFSet::from_var (v);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->is_valid());
    EXPECT_EQ (back->name, "empty");
    EXPECT_EQ (back->grain, nullptr);

    // A default-constructed set is unfilled: rate -1, null spectra, and invalid.
    const NMFSet unfilled;
    EXPECT_FALSE (unfilled.is_valid());
    EXPECT_EQ (unfilled.sample_rate, -1.0);
    EXPECT_EQ (unfilled.specs[0], nullptr);
}

TEST (NMFSet, AnalysedSetRoundTripsWithItsGrainSet)
{
    const auto set = analysed_set();
    ASSERT_TRUE (set->is_valid());
    const auto v = set->to_var();
    // Element 13 carries the grain set's own 10-element form.
    ASSERT_EQ (v.size(), 14);
    EXPECT_EQ (v[13].size(), 10);

    const auto back = NMFSet::from_var (v);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->is_valid());
    EXPECT_EQ (back->get_mode(), 2);
    EXPECT_EQ (back->sample_rate, 48000.0);
    EXPECT_EQ (back->pitch, 220.0);
    EXPECT_EQ (back->get_duration(), 2.0) << "the grain set's duration wins";
    EXPECT_EQ (back->name, "cello.wav");
    for (size_t k = 0; k < 4; ++k)
    {
        ASSERT_EQ (back->specs[k]->partials.size(), 2u);
        EXPECT_EQ (back->specs[k]->partials[0].bin, 3) << "strongest first";
        EXPECT_EQ (back->specs[k]->colour, set->specs[k]->colour);
        EXPECT_EQ (back->envs[k]->values, set->envs[k]->values);
    }
    ASSERT_NE (back->grain, nullptr);
    EXPECT_TRUE (back->grain->is_valid());
    EXPECT_EQ (back->grain->cycle_marks, set->grain->cycle_marks);

    // set_pitch also changes the attached grain set's pitch.
    back->set_pitch (110.0);
    EXPECT_EQ (back->pitch, 110.0);
    EXPECT_EQ (back->grain->pitch, 110.0);
}

TEST (NMFSet, ReaderRejectsOtherFormsAndLeavesBadLayersNull)
{
    const auto good = NMFSet::empty_as_var();
    juce::var twelve = good.clone(), fifteen = good.clone();
    twelve.getArray()->removeLast();
    fifteen.append (juce::var());
    fifteen.append (juce::var());

    struct Case { const char* name; juce::var v; };
    // Only 13 or 14 elements with the expected tag are read; 12 and 15 elements, another tag, a
    // string or void give null.
    const Case rejected[] = {
        { "12 elements", twelve }, { "15 elements", fifteen },
        { "other magic", with_element (good, 0, 555667) }, { "not an array", juce::var ("set") }, { "void", juce::var() },
    };
    for (const auto& c : rejected)
        EXPECT_EQ (NMFSet::from_var (c.v), nullptr) << c.name;

    // Element 13 void: a default (invalid) grain set.
    auto with_void_grain = good.clone();
    // A void element 13 still yields a grain set, just the invalid default one.
    with_void_grain.append (juce::var());
    const auto voided = NMFSet::from_var (with_void_grain);
    ASSERT_NE (voided, nullptr);
    ASSERT_NE (voided->grain, nullptr);
    EXPECT_FALSE (voided->grain->is_valid());
    EXPECT_TRUE (voided->grain->layers.empty());

    // A malformed layer or envelope comes back null and the set is not playable.
    juce::Array<juce::var> bad_layer { 72367789, 1000, 0, 0 };
    // Elements 5 and 12 replaced by malformed forms: from_var still returns a set, but it fails
    // is_valid.
    const juce::var bad_layers[] = { with_element (good, 5, bad_layer), with_element (good, 12, juce::Array<juce::var> { 525354, 3 }) };
    for (const auto& v : bad_layers)
    {
        const auto set = NMFSet::from_var (v);
        ASSERT_NE (set, nullptr);
        EXPECT_FALSE (set->is_valid());
    }
}

TEST (NMFSet, ValidityNeedsMatchingLayersAndUsableNumbers)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; std::function<void (NMFSet&)> change; };
    // Each case breaks one rule on a fresh empty set; an invalid set also gives no iris info.
    const Case cases[] = {
        { "missing layer", [] (NMFSet& s) { s.specs[2] = nullptr; } },
        { "missing envelope", [] (NMFSet& s) { s.envs[3] = nullptr; } },
        { "layer sizes differ", [] (NMFSet& s) { s.specs[1] = std::make_shared<WtSpec> (2048); } },
        { "envelope lengths differ", [] (NMFSet& s) { s.envs[1] = std::make_shared<WtEnv> (WtEnv { { 1.0f } }); } },
        { "zero rate", [] (NMFSet& s) { s.sample_rate = 0.0; } },
        { "negative pitch", [] (NMFSet& s) { s.pitch = -110.0; } },
        { "NaN duration", [=] (NMFSet& s) { s.duration = nan; } },
        { "infinite pitch", [=] (NMFSet& s) { s.pitch = inf; } },
    };
    for (const auto& c : cases)
    {
        NMFSet set (true);
        c.change (set);
        EXPECT_FALSE (set.is_valid()) << c.name;
        EXPECT_EQ (set.make_iris_info(), nullptr) << c.name;
    }
}

TEST (NMFSet, IrisInfoSmoothsTheEnvelopeBetweenEvery32ndValue)
{
    const auto set = analysed_set();
    const auto info = set->make_iris_info();
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->name, "cello.wav");
    EXPECT_EQ (info->mode, 2);
    for (size_t k = 0; k < 4; ++k)
    {
        const auto& values = set->envs[k]->values;
        const auto& layer = info->layers[k];
        EXPECT_EQ (layer.colour, set->specs[k]->colour);
        EXPECT_EQ (layer.env, values);
        ASSERT_EQ (layer.smooth_env.size(), 512u);
        // The smoothed envelope interpolates linearly between every 32nd value: for k = 0, index
        // 16 is (0 + 32/511) / 2, and index 72 is three quarters of values[64] plus one quarter of
        // values[96].
        EXPECT_FLOAT_EQ (layer.smooth_env[0], values[0]);
        EXPECT_FLOAT_EQ (layer.smooth_env[16], 0.5f * (values[0] + values[32]));
        EXPECT_FLOAT_EQ (layer.smooth_env[64 + 8], 0.75f * values[64] + 0.25f * values[96]);
        // The last block wraps to the first value.
        EXPECT_FLOAT_EQ (layer.smooth_env[480 + 16], 0.5f * (values[480] + values[0]));
    }

    NMFSet empty (true);
    const auto empty_info = empty.make_iris_info();
    ASSERT_NE (empty_info, nullptr);
    EXPECT_EQ (empty_info->mode, 1);
    // The empty set's envelopes hold no values, so its smoothed envelope is empty too.
    EXPECT_TRUE (empty_info->layers[0].smooth_env.empty());
}
}
