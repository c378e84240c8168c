/*
 * These tests check what IModSrc does by itself, using NamedSource, which supplies only a type
 * name. They cover id building with two-digit indices, the display names of each source type, and
 * the default values as a sine of a shared sample counter. They also check that the maximum over
 * voices reads only active voices.
 */
#include "params/IModSrc.h"

#include "modulation/ModSysRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
// Only what the interface itself does: the type name is the one thing a source must give.
struct NamedSource : IModSrc
{
    // The uuid is fixed, and the number is set after construction because the base constructor
    // takes only the uuid and the owner.
    NamedSource (juce::String type, int n, const Synth* owner = nullptr) : IModSrc ("uuid", owner), type_name (std::move (type)) { number = n; }
    juce::String get_type_name() override { return type_name; }
    juce::String type_name;
};
}

TEST (IModSrc, IndexedIdsUseTwoDigits)
{
    struct Case { const char* prefix; int n; const char* expected; };
    const Case cases[] = {
        { "P", 0, "P_00" }, { "P", 9, "P_09" }, { "P", 10, "P_10" }, { "ADSR", 1, "ADSR_01" }, { "ADSR", 12, "ADSR_12" }, { "X", 123, "X_123" },
    };
    // Indices are padded to two digits, but longer numbers such as 123 are kept whole.
    for (const auto& c : cases)
        EXPECT_EQ (to_two_digits (c.prefix, c.n), juce::String (c.expected)) << c.prefix << " " << c.n;

    EXPECT_EQ (make_indexed_param_id ("ADSR", 2, "attack"), "ADSR_02_attack");
    NamedSource envelope ("ADSR", 2);
    EXPECT_EQ (envelope.make_param_id ("A"), "ADSR_02_A");
}

TEST (IModSrc, DisplayNamesNumberOnlyTheNumberedTypes)
{
    struct Case { const char* type; int n; const char* expected; };
    const Case cases[] = {
        { "CFO", 3, "LFO 3" }, { "MAIN_ADSR", 1, "MAIN ADSR" }, { "STRIKE", 2, "VELOCITY" }, { "ADSR", 1, "ADSR 1" },
        { "EXP", 1, "EXP 1" }, { "KEYTRACK", 1, "KEYTRACK 1" }, { "MACRO", 4, "MACRO 4" }, { "PB_WHEEL", 5, "PB WHEEL" },
    };
    // Only some types get their number appended. CFO is shown as LFO, underscores become spaces,
    // and STRIKE is shown as VELOCITY.
    for (const auto& c : cases)
        EXPECT_EQ (NamedSource (c.type, c.n).get_display_name(), juce::String (c.expected)) << c.type;
}

TEST (IModSrc, DefaultValuesAreASlowSineOfTheRunningTime)
{
    NamedSource source ("X", 1);
    // Without a sample counter all default values read 0.
    EXPECT_EQ (source.get_global_value(), 0.0f) << "no counter yet";

    std::atomic<std::int64_t> counter { 0 };
    source.set_sample_counter (&counter);
    for (std::int64_t c : { 0, 32000, 44100, 1000000 })
    {
        counter = c;
        // The expected value is sin(counter / 44100), so a counter of 44100 gives sin(1).
        const float expected = std::sin ((float) c / 44100.0f);
        EXPECT_FLOAT_EQ (source.get_global_value(), expected) << c;
        EXPECT_FLOAT_EQ (source.get_value (nullptr), expected) << c;
        EXPECT_FLOAT_EQ (source.get_global_value_2(), expected) << c;
    }
    EXPECT_TRUE (source.is_bipolar());
    EXPECT_FALSE (source.query_flag());
    EXPECT_TRUE (source.get_own_param_ids().isEmpty());
}

TEST (IModSrc, MaxOverActiveVoicesReadsOnlyActiveVoices)
{
    Synth synth;
    std::vector<std::unique_ptr<test::TestVoice>> voices;
    for (int i = 0; i < 4; ++i)
    {
        voices.push_back (std::make_unique<test::TestVoice> (i, &synth));
        synth.voices.add (voices.back().get());
    }
    NamedSource source ("MAIN_ADSR", 1, &synth);
    const juce::Array<float> values { 0.9f, 0.2f, 0.7f, 0.4f };

    struct Case { std::vector<int> active; juce::Array<float> values; float expected; const char* what; };
    const Case cases[] = {
        { {}, values, 0.0f, "no active voice" },
        { { 1, 3 }, values, 0.4f, "the largest of the active ones" },
        { { 0, 2 }, values, 0.9f, "voice 0 counts" },
        { { 1 }, { -0.5f, -0.3f }, 0.0f, "never below 0" },
        { { 3 }, { 0.5f }, 0.0f, "a short list reads 0" },
    };
    for (const auto& c : cases)
    {
        // Every voice is reset to idle first. The active ones alternate between playing and
        // released, so both states are shown to count.
        for (auto& v : voices)
            v->state = Voice::idle;
        for (int i : c.active)
            voices[(size_t) i]->state = i % 2 == 0 ? Voice::playing : Voice::released;
        synth.active_voices = (int) c.active.size();
        float got = -1.0f;
        {
            // The call runs under the realtime guard, so reading voices must not trip it.
            test::RealtimeGuard guard;
            got = source.max_over_active_voices (c.values);
        }
        EXPECT_FLOAT_EQ (got, c.expected) << c.what;
    }
}
}
