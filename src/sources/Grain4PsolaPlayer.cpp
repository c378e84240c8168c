#include "sources/Grain4PsolaPlayer.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    constexpr int diffuser_stages = 2;
    constexpr float diffuser_ms = 50.0f;
    constexpr int diffuser_seed = 2763812;
    // The widest window of "GRAIN", in source samples each side of the mark.
    constexpr float min_grain_half = 768.0f;
    // The diffuser's rings are sized for rates up to this once at construction, so that a later
    // prepare at the usual (or oversampled) rates never allocates.
    constexpr double presized_rate = 384000.0;
    constexpr float ended = -2.0f;

    // A phase step per output sample from a half-grain's length in table samples and its read rate.
    float phase_increment (double span, double rate) noexcept
    {
        const double inc = 1.0 / (span / rate);
        // A span of 0 or a rate of 0 gives no usable grain: it then lasts a single sample.
        if (! std::isfinite (inc) || inc < 0.0)
            return 1.0f;
        return (float) inc;
    }

    float finite_or (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

    void set_smoothed (LinearSmoother& s, bool& first, float target) noexcept
    {
        if (first)
        {
            s.setCurrentAndTargetValue (target);
            first = false;
        }
        else
            s.setTargetValue (target);
    }
}

Grain4PsolaPlayer::Grain4PsolaPlayer()
    : pv (std::make_shared<Pv4Player>()),
      grains ((size_t) max_grains),
      diffuser (diffuser_stages, diffuser_ms, diffuser_seed),
      dry (chunk),
      variant (Grain4Src::variant_count)
{
    diffuser.prepare (presized_rate);
}

void Grain4PsolaPlayer::prepare (double rate) noexcept
{
    sample_rate = rate;
    for (auto* s : { &wtf, &smooth, &pure_gain })
    {
        s->reset (rate, 0.02);
        s->setCurrentAndTargetValue (s->getTargetValue());
    }
    variant.prepare (rate, 0.05);
    diffuser.prepare (std::min (rate, presized_rate));
    diffuser.set_params (0.25f, 0.1f, -0.25f);
    warmup_length = (int) (warmup_ms * rate / 1000.0);
    fade.reset (rate, 10.0 * warmup_ms / 1000.0);
    pv->set_sample_rate (rate);
}

void Grain4PsolaPlayer::start (std::shared_ptr<Grain4Src> src, float pure, float frequency, float pos, float smooth_value, float wtf_value, int new_mode) noexcept
{
    pure = juce::jlimit (0.0f, 1.0f, finite_or (pure, 0.0f));
    frequency = finite_or (frequency, 0.0f);
    wtf_value = finite_or (wtf_value, 0.5f);
    wtf.setCurrentAndTargetValue (wtf_value);
    mode = juce::jlimit (0, 3, new_mode);

    if (src != src_)
    {
        // Everything the old source owns is let go of while the old source itself is still held,
        // so none of these is the last reference.
        for (auto& layer : tables)
            std::fill (layer.begin(), layer.end(), nullptr);
        psola = nullptr;
        pv->release_source();
    }

    const bool has_variants = src != nullptr && ! src->is_empty();
    if (mode == 1)
    {
        if (src != nullptr && src->pv != nullptr)
            pv->start (src, pure, frequency, pos, iris_pos_to_weights (wtf_value));
    }
    if (mode != 1 && has_variants)
    {
        for (int u = 0; u < Grain4Src::variant_count; ++u)
        {
            const auto& layers = src->variants[(size_t) u];
            octave = layers[0]->index_for (frequency);
            for (size_t k = 0; k < 4; ++k)
                tables[k][(size_t) u] = layers[k]->table_for (frequency);
        }
        loop_length = tables[0][0]->length + 1;
        psola = src->psola;
        grain_width = 1.0f;
        const float median = psola->median;
        if (median > 0.0f && median < min_grain_half)
        {
            int h = 2;
            while ((float) h * median < min_grain_half)
                h *= 2;
            grain_width = (float) h;
        }
    }
    else if (mode != 1)
    {
        for (auto& layer : tables)
            std::fill (layer.begin(), layer.end(), nullptr);
        psola = nullptr;
        loop_length = -1;
        grain_count = -1;
        octave = -1;
        grain_width = 1.0f;
    }
    // Last: the old source keeps what the pointers above let go of alive until here, and the
    // release pool holds it beyond, so nothing is freed on this thread.
    src_ = std::move (src);

    variant.set_max (Grain4Src::variant_count - 1);
    variant.set_initial (pure);
    _point_tables();
    weight_a = variant.get_index() == variant.get_max() ? 1.0f : variant.weight();
    weight_b = 1.0f - weight_a;
    smooth_first = pure_gain_first = true;
    set_params (pos, pure, smooth_value);

    diffuser.reset();
    warmup_left = warmup_length;
    dc.x1 = dc.y1 = 0.0f;
    fade.setCurrentAndTargetValue (0.0f);
    fade.setTargetValue (1.0f);

    if (loop_length > 0 && mode != 1 && has_variants)
    {
        grain_count = 0;
        spawn_grain (-1e-16f, frequency, true);
    }
}

void Grain4PsolaPlayer::set_params (float pos, float pure, float smooth_value) noexcept
{
    position = juce::jlimit (-1.0f, 1.0f, finite_or (pos, 0.0f));
    pure = juce::jlimit (0.0f, 1.0f, finite_or (pure, 0.0f));
    variant.update (pure);
    set_smoothed (smooth, smooth_first, juce::jlimit (0.0f, 1.0f, finite_or (smooth_value, 0.0f)));
    set_smoothed (pure_gain, pure_gain_first, pure);
}

void Grain4PsolaPlayer::render (float* out, int n, float frequency, float wtf_value) noexcept
{
    if (n <= 0)
        return;
    const bool grain_mode = mode != 1;
    if ((grain_mode && (loop_length < 0 || grain_count < 0)) || (! grain_mode && ! _has_pv()) || sample_rate <= 0.0)
    {
        std::fill (out, out + n, 0.0f);
        return;
    }

    frequency = finite_or (frequency, 0.0f);
    wtf.setTargetValue (finite_or (wtf_value, wtf.getTargetValue()));
    if (grain_mode)
        select_tables (out, n);

    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        if (grain_mode)
            render_grains (out + start, count, frequency);
        else
            render_pv (out + start, count, frequency);
        post_process (out + start, count);
    }
}

void Grain4PsolaPlayer::select_tables (float* out, int n) noexcept
{
    std::fill (out, out + n, 0.0f);
    _point_tables();
    variant.skip (n);
    weight_a = variant.get_index() == variant.get_max() ? 1.0f : variant.weight();
    weight_b = 1.0f - weight_a;
}

void Grain4PsolaPlayer::_point_tables() noexcept
{
    const auto index = (size_t) juce::jlimit (0, Grain4Src::variant_count - 1, variant.get_index());
    const auto next = (size_t) juce::jlimit (0, Grain4Src::variant_count - 1, variant.get_next());
    for (size_t k = 0; k < 4; ++k)
    {
        a[k] = tables[k][index] != nullptr ? tables[k][index]->data.data() : nullptr;
        b[k] = tables[k][next] != nullptr ? tables[k][next]->data.data() : nullptr;
    }
}

void Grain4PsolaPlayer::render_pv (float* out, int n, float frequency) noexcept
{
    // One step of the layer-weight ramp per chunk.
    const auto w = iris_pos_to_weights (wtf.getNextValue());
    variant.skip (n);
    pv->render (out, n, variant.get_value(), frequency, position, w);
}

void Grain4PsolaPlayer::render_grains (float* out, int n, float frequency) noexcept
{
    for (int s = 0; s < n; ++s)
    {
        const auto w = iris_pos_to_weights (wtf.getNextValue());
        bool any_ended = false;
        float sum = 0.0f;
        // A grain appended during the walk sounds in the same sample but is not advanced again:
        // its start already counts the step that took its predecessor past the peak, and a second
        // step would put every grain one sample ahead of the cycle it continues (pitch too high by
        // one sample per grain period).
        const int walked = grain_count;
        for (int i = 0; i < grain_count; ++i)
        {
            auto& g = grains[(size_t) i];
            if (i < walked && g.phase < 0.0f)
            {
                g.pos += g.rate_rise;
                g.phase += g.inc_rise;
                // A successor that began past its peak would never rise and so never hand on:
                // with a rising half of a sample or less the note would fall silent.
                if (g.phase >= 0.0f)
                    spawn_grain (std::min (g.phase - 1.0f, -1.0e-6f), frequency, false);
            }
            else if (i < walked)
            {
                g.pos += g.rate_fall;
                g.phase += g.inc_fall;
                if (g.phase >= 1.0f)
                    g.phase = ended;
            }

            if (g.phase == ended)
                any_ended = true;
            else
                sum += (1.0f - std::abs (g.phase)) * read_tables (g.pos, w) * (4.0f * pure_gain.getNextValue() + 1.0f);
        }
        out[s] += sum;

        if (any_ended)
        {
            for (int i = 0; i < grain_count;)
            {
                if (grains[(size_t) i].phase == ended)
                    grains[(size_t) i] = grains[(size_t) --grain_count];
                else
                    ++i;
            }
        }
    }
}

void Grain4PsolaPlayer::spawn_grain (float phase, float frequency, bool fresh) noexcept
{
    if (psola == nullptr || tables[0][0] == nullptr || grain_count < 0)
        return;

    const float p = position < 0.0f ? position + 1.0f : position;
    const auto [m0, m1, m2] = psola->marks_around (p);
    const double speed = tables[0][0]->speed_for (frequency, sample_rate);
    const double s = std::ldexp (1.0, std::max (octave, 0));
    double t0 = m0 / s, t1 = m1 / s, t2 = m2 / s;
    const double median = psola->median;

    if (mode == 2 || t1 == t0 || t1 == t2)
    {
        const double half = median / s * grain_width;
        t0 = t1 - half;
        t2 = t1 + half;
    }

    double rate_rise = speed, rate_fall = speed;
    if (mode == 3 && median > 0.0)
    {
        const double k = s / median;
        rate_rise = speed * (t1 - t0) * k;
        rate_fall = speed * (t2 - t1) * k;
    }

    Grain g;
    g.phase = phase;
    g.inc_rise = phase_increment (t1 - t0, rate_rise);
    g.inc_fall = phase_increment (t2 - t1, rate_fall);
    g.pos = fresh ? t0 : t0 + ((phase + 1.0) / g.inc_rise) * rate_rise;
    g.rate_rise = std::isfinite (rate_rise) ? rate_rise : 0.0;
    g.rate_fall = std::isfinite (rate_fall) ? rate_fall : 0.0;
    if (! std::isfinite (g.pos))
        g.pos = 0.0;

    if (grain_count < max_grains)
    {
        grains[(size_t) grain_count++] = g;
        return;
    }
    // Full: the grain nearest its end makes room.
    int oldest = 0;
    for (int i = 1; i < grain_count; ++i)
        if (grains[(size_t) i].phase > grains[(size_t) oldest].phase)
            oldest = i;
    grains[(size_t) oldest] = g;
}

float Grain4PsolaPlayer::read_tables (double x, const std::array<float, 4>& w) const noexcept
{
    const int length = loop_length;
    if (length <= 0 || a[0] == nullptr || ! std::isfinite (x) || std::abs (x) > 1.0e9)
        return 0.0f;

    // Floor, not truncation: reads left of 0 interpolate towards the right neighbour as elsewhere.
    const double whole = std::floor (x);
    int i = (int) whole;
    const float f = (float) (x - whole);
    if (i >= length)
        i -= length;
    if (i >= length)
        i %= length;
    if (i < 0)
        i += length;
    if (i < 0)
        i = i % length + length;

    float va = 0.0f, va1 = 0.0f, vb = 0.0f, vb1 = 0.0f;
    for (size_t k = 0; k < 4; ++k)
    {
        va += w[k] * a[k][i];
        va1 += w[k] * a[k][i + 1];
        vb += w[k] * b[k][i];
        vb1 += w[k] * b[k][i + 1];
    }
    return ((vb1 - vb) * f + vb) * weight_b + ((va1 - va) * f + va) * weight_a;
}

void Grain4PsolaPlayer::post_process (float* out, int n) noexcept
{
    dc.process_block (out, n);
    dry.copy_from_raw (out, n);
    if (warmup_left > 0)
    {
        // The diffuser fills up on the dry signal while the note starts dry.
        diffuser.process (dry.data, n);
        warmup_left -= n;
        return;
    }

    diffuser.process (out, n);
    for (int i = 0; i < n; ++i)
    {
        const float gs = fade.getNextValue() * smooth.getNextValue();
        out[i] = gs * 0.7f * out[i] + (1.0f - gs) * dry.data[i];
    }
}
}
