/*
 * Builds the playable form of a stored grain analysis. The constructor decodes the set and leaves
 * the object empty if it is unusable; otherwise it makes the cycle index and the phase-vocoder
 * source from the layers. For each layer it then builds eight MultiMonoSample variants. Variant 0
 * is the raw layer, and each later variant is the previous variant's undecimated table with
 * spectrum bins zeroed where the layer's WtSpec, cut to a tighter limit, has no partial, so the
 * masking accumulates.
 */
#include "sources/Grain4Src.h"

#include "sources/ShortTimeTransform.h"

#include <cmath>

namespace vexa
{
namespace
{
    // The limits of the wavetable members after the first: each variant keeps fewer partials.
    constexpr float variant_limits[] = { 0.2f, 0.1f, 0.05f, 4.0f, 3.0f, 2.0f, 1.0001f };

    bool usable (const Grain4Set& g)
    {
        // Stricter than Grain4Set::from_var alone: it also requires positive rate, pitch and
        // duration, non-empty layers and at least three marks.
        if (g.layers.size() != 4 || ! (g.sample_rate > 0.0) || ! (g.pitch > 0.0) || ! (g.duration > 0.0))
            return false;
        for (const auto& layer : g.layers)
            if (layer.size() != g.layers[0].size() || layer.empty())
                return false;
        return g.cycle_marks.size() >= 3;
    }
}

Grain4Src::Grain4Src (const juce::var& grain_form, const NMFSet& set)
{
    const Grain4Set g = Grain4Set::from_var (grain_form);
    if (! usable (g))
        return;

    pv = std::make_shared<Pv4Src> (std::array<const std::vector<float>*, 4> { &g.layers[0], &g.layers[1], &g.layers[2], &g.layers[3] });
    sample_rate = g.sample_rate;
    pitch = g.pitch;
    duration = g.duration;
    name = g.name;
    psola = std::make_shared<PsolaIndex> (g.cycle_marks, (int) g.layers[0].size());

    ShortTimeTransform transform (11, 2);
    variants.resize (variant_count);
    for (size_t k = 0; k < 4; ++k)
    {
        variants[0][k] = std::make_shared<MultiMonoSample> (g.layers[k], sample_rate, pitch, octave_count, true);

        // A copy: to_spectrum sorts the partials, and the set may be shared with playing voices.
        WtSpec spec = set.specs[k] != nullptr ? *set.specs[k] : WtSpec (0);
        for (int u = 1; u < variant_count; ++u)
        {
            const auto strongest = spec.to_spectrum (variant_limits[u - 1]);
            const auto& input = variants[(size_t) u - 1][k]->tables[0]->data;
            auto spectrum = transform.forward (input.data(), (int) input.size());
            // Masking stops one bin short of transform.bins, so the top bin is never cleared.
            const int masked_bins = std::min (spectrum.rows, transform.bins - 1);
            for (int j = 0; j < masked_bins; ++j)
            {
                // A bin survives only if the to_spectrum result has a nonzero entry at that index;
                // bins past the end of that result are cleared.
                const bool keep = j < (int) strongest.size() && std::abs (strongest[(size_t) j]) > 0.0f;
                if (! keep)
                    for (int i = 0; i < spectrum.columns; ++i)
                        spectrum.at (j, i) = {};
            }
            variants[(size_t) u][k] = std::make_shared<MultiMonoSample> (transform.inverse (spectrum), sample_rate, pitch, octave_count, true);
        }
    }
}
}
