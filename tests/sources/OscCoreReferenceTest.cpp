/*
 * Holds the oscillator core to a stored table of its own renders: two cases, each with a settings
 * change half-way, in five quality modes and both channels. render_case builds fresh parameters
 * and a core for one case and mode, renders 128 host blocks, and keeps the first left and right
 * sample of each block. The test either writes those values to the path named by an environment
 * variable and skips, or walks the same cases in the same order and compares each kept row with
 * the included table.
 */
#include "sources/OscCore.h"

#include "OscCoreParams.h"
#include "TestSets.h"
#include "processor/ModulationTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vexa
{
namespace
{
    // Renders of the oscillator core as the code produced them before its inner loops were
    // restructured for speed: two settings, each quality mode, both channels. A restructured
    // core must give the same sound: equal, or within -120 dB where the rounding differs.
    constexpr int reference_modes = 5;
    constexpr int reference_blocks = 128;       // host blocks of 32
    constexpr int reference_stride = 16 * 2;    // host samples between kept values
    // 128 blocks × 32 host samples ÷ 32 gives 128 values per channel. The count is the same in
    // every mode, since block length and stride both grow by 2^mode.
    constexpr int kept_per_channel = reference_blocks * 32 / reference_stride;

    // first is written before the core is built and second at block 64 of 128. Names are suffixes
    // after osc1_, and values are in the parameters' own units.
    struct ReferenceCase
    {
        const char* name;
        float frequency;
        std::vector<std::pair<const char*, float>> first, second;   // settings, then a change half-way
    };

    // Built once and shared by the writer and the checker, so both visit the cases, and therefore
    // the table rows, in one order.
    const std::vector<ReferenceCase>& reference_cases()
    {
        static const std::vector<ReferenceCase> cases {
            { "every transformer", 440.0f,
              { { "p0", 0.3f }, { "p1", 0.2f }, { "p2", 0.1f }, { "p3", 0.2f }, { "p4", 0.1f }, { "p5", 1.5f }, { "p6", 0.1f },
                { "p7", 0.2f }, { "p8", 0.3f }, { "pos", 0.3f }, { "pA", 0.3f }, { "pB", 1.0f }, { "brass", 0.2f },
                { "wtf", 0.5f }, { "smooth", 0.5f } },
              { { "p0", 0.7f }, { "p1", 0.6f }, { "p2", 0.4f }, { "p4", 0.3f }, { "p6", -0.2f }, { "p7", 0.0f },
                { "p8", 0.0f }, { "pos", -0.4f }, { "pA", 0.9f }, { "pB", 0.4f }, { "brass", 0.5f }, { "wtf", 0.8f } } },
            { "plain, then shaped", 1250.0f,
              { { "p0", 0.0f }, { "p1", 0.0f }, { "p2", 0.0f }, { "p3", 0.0f }, { "p4", 0.0f }, { "p5", 0.0f }, { "p6", 0.0f },
                { "p7", 0.0f }, { "p8", 0.0f }, { "pos", 0.0f }, { "pA", 0.0f }, { "pB", 0.0f }, { "brass", 0.0f },
                { "wtf", 0.125f }, { "smooth", 0.0f } },
              { { "p0", 0.5f }, { "p1", 0.3f }, { "p3", 0.6f }, { "p5", -2.0f }, { "p7", 0.6f }, { "pB", 0.7f } } },
        };
        return cases;
    }

    using Kept = std::array<std::vector<float>, 2>;

    Kept render_case (const ReferenceCase& c, int mode)
    {
        // Fresh parameters for each render, so settings from an earlier case or mode never carry
        // over; anything a case leaves out keeps its registered default.
        test::OscCoreParams params;
        test::FakeVoice voice { 3 };
        for (const auto& [suffix, value] : c.first)
            params.set (suffix, value);

        OscCore core ("osc1_", &voice, params.registry);
        // Mode m runs at 48 kHz × 2^m (768 kHz at mode 4), so each block covers the same host time
        // in every mode.
        core.prepare (48000.0 * static_cast<double> (1 << mode));
        core.start_note (std::make_shared<Wt4Sample> (test::harmonic_set (40, 0.8f)), c.frequency);

        const int block = 32 << mode;
        std::vector<float> left (static_cast<size_t> (block)), right (static_cast<size_t> (block));
        Kept kept;
        // Denormals are flushed for the whole render, so the kept values depend on that
        // floating-point mode as well as on the code.
        const juce::ScopedNoDenormals no_denormals;
        for (int b = 0; b < reference_blocks; ++b)
        {
            // The second settings arrive at block 64, so the later half of each row records how
            // the core follows a change.
            if (b == reference_blocks / 2)
                for (const auto& [suffix, value] : c.second)
                    params.set (suffix, value);
            core.render (left.data(), right.data(), block, c.frequency);
            // The step, 32 << mode, equals the block length, so only i = 0 runs and each block
            // gives its first sample.
            for (int i = 0; i < block; i += reference_stride << mode)
            {
                kept[0].push_back (left[static_cast<size_t> (i)]);
                kept[1].push_back (right[static_cast<size_t> (i)]);
            }
        }
        return kept;
    }

#include "OscCoreReference.inc"
}

TEST (OscCoreReference, RendersMatchTheKeptRendersInEveryQualityMode)
{
    const auto& cases = reference_cases();

    // Writes the table afresh when asked to, from the code as it stands.
    if (const char* path = std::getenv ("OMBREX_WRITE_OSC_REFERENCE"))
    {
        FILE* f = std::fopen (path, "w");
        ASSERT_NE (f, nullptr);
        std::fprintf (f, "// Written by OscCoreReferenceTest with OMBREX_WRITE_OSC_REFERENCE set.\n");
        // Each row holds kept_per_channel values. Rows follow case, then mode, then left before
        // right, the same nesting the checker uses.
        std::fprintf (f, "constexpr float reference_renders[][%d] = {\n", kept_per_channel);
        for (const auto& c : cases)
            for (int mode = 0; mode < reference_modes; ++mode)
                for (const auto& channel : render_case (c, mode))
                {
                    std::fprintf (f, "    {");
                    for (float v : channel)
                        std::fprintf (f, " %a,", static_cast<double> (v));
                    std::fprintf (f, " },\n");
                }
        std::fprintf (f, "};\n");
        std::fclose (f);
        GTEST_SKIP() << "wrote " << path;
    }
    // 2 cases × 5 modes × 2 channels gives 20 rows; a table written for another case list fails
    // here.
    ASSERT_EQ (std::size (reference_renders), cases.size() * reference_modes * 2);

    size_t row = 0;
    for (const auto& c : cases)
        for (int mode = 0; mode < reference_modes; ++mode)
            for (const auto& channel : render_case (c, mode))
            {
                const auto& want = reference_renders[row++];
                ASSERT_EQ (channel.size(), static_cast<size_t> (kept_per_channel));
                float peak = 0.0f, worst = 0.0f;
                for (size_t i = 0; i < channel.size(); ++i)
                {
                    peak = std::max (peak, std::abs (want[i]));
                    worst = std::max (worst, std::abs (channel[i] - want[i]));
                }
                // A near-silent row would meet any relative bound, so each kept row must peak
                // above 0.01.
                EXPECT_GT (peak, 0.01f) << c.name << ", quality " << mode;
                // The bound scales with the row's peak: 1e-6 is −120 dB, so a peak of 0.5 allows
                // 5e-7.
                EXPECT_LE (worst, 1.0e-6f * peak) << c.name << ", quality " << mode << ", row " << row - 1;
            }
}
}
