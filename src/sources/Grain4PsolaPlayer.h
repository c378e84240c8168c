#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/Diffuser.h"
#include "dsp/FloatBuffer.h"
#include "sources/Grain4Src.h"
#include "sources/Pv4Player.h"
#include "sources/Wt4Player.h"

#include <array>
#include <memory>
#include <vector>

namespace vexa
{
// Plays a grain source in one of four modes: "WAVE" pitch-synchronous grains around the cycle
// marks, "SOFT" through the phase vocoder, "GRAIN" with a fixed wide window, "FLAT" with every
// cycle stretched to the median length. A DC blocker and a diffuser mixed in by the smooth control
// follow. Threads: construction off the audio thread; prepare from the owner's prepare; start,
// set_params and render on the audio thread, allocation-free (the grain list has a fixed room).
class Grain4PsolaPlayer
{
public:
    static constexpr int default_grains = 100;
    // Room for far more grains than the overlap of neighbouring cycles ever keeps alive; past it a
    // new grain takes the place of the one closest to its end.
    static constexpr int max_grains = 256;
    static constexpr int chunk = 32;

    struct Grain
    {
        float phase = -666.0f;   // -1..0 rising, 0..1 falling, -2 ended
        float inc_rise = -666.0f, inc_fall = -666.0f;
        double pos = -666.0;
        double rate_rise = -666.0, rate_fall = -666.0;
    };

    Grain4PsolaPlayer();

    void prepare (double rate) noexcept;
    void start (std::shared_ptr<Grain4Src> src, float pure, float frequency, float pos, float smooth, float wtf, int mode) noexcept;
    void set_params (float pos, float pure, float smooth) noexcept;   // once per block
    void render (float* out, int n, float frequency, float wtf) noexcept;

    void render_grains (float* out, int n, float frequency) noexcept;
    void spawn_grain (float phase, float frequency, bool fresh) noexcept;
    float read_tables (double x, const std::array<float, 4>& w) const noexcept;
    void post_process (float* out, int n) noexcept;
    void select_tables (float* out, int n) noexcept;
    void render_pv (float* out, int n, float frequency) noexcept;

    int get_grain_count() const noexcept { return grain_count; }
    int get_mode() const noexcept { return mode; }

    double sample_rate = -1.0;
    std::shared_ptr<Pv4Player> pv;
    std::shared_ptr<PsolaIndex> psola;
    std::vector<Grain> grains;
    int grain_count = -1;
    float position = 0.0f;
    int loop_length = -1;
    int mode = 0;
    float grain_width = 1.0f;
    int warmup_length = 0, warmup_left = 0;
    float warmup_ms = 50.0f;
    Diffuser diffuser;
    LinearSmoother smooth, pure_gain;
    bool smooth_first = true, pure_gain_first = true;
    FloatBuffer dry;
    LinearSmoother fade;
    int octave = -1;
    std::array<std::array<std::shared_ptr<MonoSample>, Grain4Src::variant_count>, 4> tables;
    std::array<const float*, 4> a {}, b {};
    VariantChooser variant;
    float weight_a = 1.0f, weight_b = 0.0f;
    DcBlocker dc;
    LinearSmoother wtf;

private:
    void _point_tables() noexcept;
    bool _has_pv() const noexcept { return src_ != nullptr && src_->pv != nullptr; }

    // Holds the note's source so that dropping the pointers into it never frees anything here.
    std::shared_ptr<Grain4Src> src_;
};
}
