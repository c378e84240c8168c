/*
 * Turns a magnitude spectrum into a display colour. The hue comes from matching the spectrum's
 * 20-band mel profile against a prototype table, read once from embedded data into one
 * process-wide list. Saturation falls as the spectrum gets peakier, and brightness follows its
 * centroid. colour_of_spectrum loads the list on first use, before hue_from_spectrum reads it.
 */
#include "sources/ColourAnalysis.h"

#include "core/PluginLog.h"

#include <BinaryData.h>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vexa
{
void HueList::load (juce::InputStream& in)
{
    const int count = in.readInt();
    const int length = in.readInt();
    prototypes.clear();
    hues.clear();
    // A table is small; anything beyond what the stream can hold is not a table.
    if (count <= 0 || length <= 0 || (juce::int64) count * (length + 1) * 4 > in.getNumBytesRemaining())
        return;
    prototypes.assign ((size_t) count, std::vector<float> ((size_t) length));
    hues.assign ((size_t) count, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        for (auto& v : prototypes[(size_t) i])
            v = in.readFloat();
        hues[(size_t) i] = in.readFloat();
    }
}

HueList& shared_hue_list()
{
    // A function-local static is built on the first call and shared by every caller.
    static HueList list;
    return list;
}

void load_hue_list (HueList& list)
{
    juce::MemoryInputStream in (BinaryData::protos_bin, (size_t) BinaryData::protos_binSize, false);
    list.load (in);
}

double mel_of (double f)
{
    return 2595.0 * std::log10 (1.0 + f / 700.0);
}

std::array<float, 20> mel_band_profile (const std::vector<float>& s, double rate)
{
    std::array<float, 20> bands {};
    const double nyquist = rate / 2.0;
    const double top = mel_of (22050.0);
    const auto n = s.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Bin i of n stands for i x nyquist / n Hz; the loop stops at the first bin above 22050
        // Hz.
        const double f = (double) i * nyquist / (double) n;
        if (f > 22050.0)
            break;
        // The band index is the mel value as a share of the mel value of 22050 Hz, times 20,
        // clamped to 19 so that 22050 Hz itself lands in the last band.
        const int band = std::min (19, (int) (20.0 * mel_of (f) / top));
        bands[(size_t) band] = std::max (bands[(size_t) band], s[i]);
    }
    const float peak = *std::max_element (bands.begin(), bands.end());
    if (peak > 0.0f)
        for (auto& b : bands)
            b /= peak;
    return bands;
}

float hue_from_spectrum (const std::vector<float>& s, double rate)
{
    const auto& list = shared_hue_list();
    if (list.hues.empty())
    {
        log_static_error ("Could not create hue list");
        // With no table loaded, the hue is random and kept just below 1.
        return juce::Random().nextFloat() * 0.9999999f;
    }

    const auto p = mel_band_profile (s, rate);
    std::vector<double> d (list.hues.size());
    for (size_t i = 0; i < d.size(); ++i)
    {
        double sum = 0.0;
        const auto& proto = list.prototypes[i];
        for (size_t b = 0; b < p.size(); ++b)
        {
            // A prototype shorter than 20 bands counts its missing bands as 0.
            const double diff = (double) p[b] - (b < proto.size() ? (double) proto[b] : 0.0);
            sum += diff * diff;
        }
        d[i] = std::sqrt (sum);
    }
    std::vector<size_t> order (d.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return d[a] < d[b]; });
    // With only one prototype, both neighbours are the same one.
    const size_t a = order[0], b = order.size() > 1 ? order[1] : order[0];

    const double two_pi = juce::MathConstants<double>::twoPi;
    const double ha = list.hues[a], hb = list.hues[b];
    // Each hue becomes a unit vector weighted by the other prototype's distance, so the nearer
    // prototype pulls harder. For example, distances 1 and 3 weight the nearer hue 3 and the
    // farther one 1. The vector sum averages correctly across the wrap at 1.
    const double y = std::sin (two_pi * ha) * d[b] + std::sin (two_pi * hb) * d[a];
    const double x = std::cos (two_pi * ha) * d[b] + std::cos (two_pi * hb) * d[a];
    double phi = std::atan2 (y, x);
    if (phi < 0.0)
        phi += two_pi;
    return (float) (phi / two_pi);
}

float centroid01 (const std::vector<float>& s, double rate)
{
    const double nyquist = std::min (rate, 44100.0) / 2.0;
    double total = 0.0, weighted = 0.0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        total += s[i];
        // Bin i contributes nyquist / (i + 1), so the result is a magnitude-weighted mean that
        // sits near nyquist when the energy lies in the lowest bins.
        weighted += (double) s[i] * nyquist / (double) (i + 1);
    }
    const double centroid = weighted / (total + 1e-11);
    const double logc = std::log (centroid + 1e-11) / std::log (nyquist);
    // log_c values of 0.4 and below map to 0, and 0.9 and above map to 1.
    const float c = (float) juce::jlimit (0.0, 1.0, (logc - 0.4) * 2.0);
    log_static ("Centroid 01: centroid=" + juce::String (centroid) + " log_cent=" + juce::String (logc)
                + " cent01=" + juce::String (c) + " freq_weighted_mag_sum=" + juce::String (weighted)
                + " mag_sum=" + juce::String (total));
    return c;
}

float peak_ratio (const std::vector<float>& s)
{
    std::vector<float> sorted = s;
    std::sort (sorted.begin(), sorted.end());
    const auto k = (size_t) ((double) sorted.size() * 0.97);
    double low = 0.0, high = 0.0;
    for (size_t i = 0; i < sorted.size(); ++i)
        (i < k ? low : high) += sorted[i];
    // Each sum is divided by its share of the values (0.97 or 0.03) rather than by a count. The
    // tiny addend keeps an all-zero top from dividing by zero.
    return (float) ((low / 0.97) / (high / (double) (1.0f - 0.97f) + 1e-14));
}

float raised_cosine_step (float x, float w)
{
    if (x >= w)
        return 1.0f;
    return 0.5f - 0.5f * std::cos (x * juce::MathConstants<float>::pi / w);
}

juce::Colour colour_of_spectrum (const std::vector<float>& s, double rate)
{
    auto& list = shared_hue_list();
    if (list.hues.empty())
    {
        load_hue_list (list);
        log_static ("Read binary with " + juce::String ((int) list.hues.size()) + " prototypes.");
    }

    const float hue = hue_from_spectrum (s, rate);
    // f = 0 gives saturation 1 and f = 1 gives 0. The log curve raised to the fourth power makes
    // saturation fall fastest for small f.
    const float f = juce::jlimit (0.0f, 1.0f, peak_ratio (s) * 4.0f);
    const float sat = juce::jlimit (0.0f, 1.0f, std::pow (1.0f - std::log1p (30.0f * f) / std::log1p (30.0f), 4.0f));
    const float c = centroid01 (s, rate);
    const float val = 0.9f * juce::jlimit (0.0f, 1.0f, raised_cosine_step (c, 0.7f));
    log_static ("Colour: hue=" + juce::String (hue) + " sat=" + juce::String (sat) + " val=" + juce::String (val)
                + " cent_01=" + juce::String (c));
    // Brightness never drops below 0.4, so even a high spectrum stays visible.
    return juce::Colour::fromHSV (hue, sat, std::max (0.4f, val), 1.0f);
}
}
