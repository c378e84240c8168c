#include "ombrex-render/PluginRenderer.h"
#include "plugin/PluginToolKit.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vexa::test
{
namespace
{
    // Every n-th sample of each channel of the demo, kept. A prime stride keeps the kept samples
    // from lining up with the block boundaries.
    constexpr int kept_stride = 509;

#include "DemoReference.inc"

    // The demo through the built plug-in, as the render tool plays it, with the factory start-up
    // sound installed.
    juce::AudioBuffer<float> render_demo (juce::String& error)
    {
        const auto factory = run_program ({ OMBREX_FACTORY_TOOL });
        if (factory.exit_code != 0)
        {
            error = factory.output;
            return {};
        }
        render::RenderSettings settings;
        auto plugin = render::load_vst3 (juce::File (OMBREX_VST3_BUNDLE), settings, error);
        juce::MidiMessageSequence midi;
        if (plugin == nullptr || ! render::read_midi_file (juce::File (OMBREX_DEMO_MIDI), midi, error))
            return {};
        render::RenderFigures figures;
        return render::render (*plugin, midi, settings, figures);
    }
}

class DemoReference : public UserFoldersTest
{
};

// The demo render must stay what it was before the voice path was restructured for speed: equal,
// or within -120 dB where the rounding differs.
TEST_F (DemoReference, TheDemoRenderMatchesTheKeptRender)
{
    juce::String error;
    const auto audio = render_demo (error);
    ASSERT_EQ (audio.getNumChannels(), 2) << error;

    // Writes the table afresh when asked to, from the plug-in as it stands.
    if (const char* path = std::getenv ("OMBREX_WRITE_DEMO_REFERENCE"))
    {
        FILE* f = std::fopen (path, "w");
        ASSERT_NE (f, nullptr);
        std::fprintf (f, "// Written by DemoReferenceTest with OMBREX_WRITE_DEMO_REFERENCE set.\n");
        std::fprintf (f, "constexpr int kept_length = %d;\n", audio.getNumSamples());
        std::fprintf (f, "constexpr float kept_renders[2][%d] = {\n", (audio.getNumSamples() + kept_stride - 1) / kept_stride);
        for (int c = 0; c < 2; ++c)
        {
            std::fprintf (f, "    {");
            for (int i = 0; i < audio.getNumSamples(); i += kept_stride)
                std::fprintf (f, " %a,", static_cast<double> (audio.getSample (c, i)));
            std::fprintf (f, " },\n");
        }
        std::fprintf (f, "};\n");
        std::fclose (f);
        GTEST_SKIP() << "wrote " << path;
    }

    ASSERT_EQ (audio.getNumSamples(), kept_length);
    for (int c = 0; c < 2; ++c)
    {
        float peak = 0.0f, worst = 0.0f;
        for (int i = 0, k = 0; i < audio.getNumSamples(); i += kept_stride, ++k)
        {
            const float want = kept_renders[c][k];
            peak = std::max (peak, std::abs (want));
            worst = std::max (worst, std::abs (audio.getSample (c, i) - want));
        }
        EXPECT_GT (peak, 0.01f) << "channel " << c;
        EXPECT_LE (worst, 1.0e-6f * peak) << "channel " << c;
    }
}
}
