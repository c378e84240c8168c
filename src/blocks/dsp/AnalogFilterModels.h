#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/OversamplingSlot.h"
#include "dsp/Diffuser.h"

#include <array>
#include <memory>

namespace vexa
{
// The six saturating low-pass models of the analog filter block, one mono instance per channel,
// in the order of its filter-type choice. Each runs a DC blocker on its input, then an oversampled
// nonlinear core in double precision, and downsamples back into the caller's block. Every model
// has the same four operations: set (cut-off in Hz, resonance; once per block), prepare (host
// rate), reset and process (in place, n <= 32). Cut-offs in Hz; sample_rate is the oversampled
// rate, -1 until prepared; set before prepare only stores its values.
// Threads: made on the message thread by the block's initialisation (the oversampler allocates)
// and prepared there; set, reset and process on the owning voice's audio pass.

struct Oberheim1Filter
{
    struct Stage
    {
        double g = -1.0;
        double beta = 0.0;
        double z = 0.0;
        double rho = 0.0;   // local feedback gain
    };

    Oberheim1Filter() { oversampling.set_factor (1); }

    void set (float cutoff_hz, float resonance) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void process (float* x, int n) noexcept;

    DcBlocker dc_blocker;
    std::array<Stage, 4> stages;
    OversamplingSlot oversampling;
    double cutoff = 350.0;
    double drive = 1.0;
    double sample_rate = -1.0;
    double gamma = 0.0;
    double alpha0 = 0.0;
    double k = 0.0;
    float output_gain = 1.0f;
};

// Four saturating integrators with a thermal scale of 0.624. The first stage inverts, so the
// output is the inverted low-pass of the input and the feedback k y4 is negative feedback.
struct ValimakiLadder
{
    ValimakiLadder() { oversampling.set_factor (2); }

    void set (float cutoff_hz, float resonance) noexcept;
    void prepare (double rate) noexcept;
    // Leaves the integrators as they are: only the DC blocker and the coefficients restart.
    void reset() noexcept;
    void process (float* x, int n) noexcept;

    DcBlocker dc_blocker;
    OversamplingSlot oversampling;
    double sample_rate = -1.0;
    std::array<double, 4> y {};         // integrator outputs
    std::array<double, 4> p {};         // previous integrator inputs
    std::array<double, 4> w_sat {};     // saturated stage outputs
    double w = 0.0;
    double g = 0.0;
    double a0 = 1.0;                    // input gain
    double k = 0.0;                     // feedback
    float output_gain = 1.0f;
};

// Both channels of a stereo ladder at once, each exactly as its own process() would leave it. The
// core is one chain of dependent divisions per sample, so two channels side by side in the lanes of
// one vector cost about what one costs alone. Both must be prepared at the same rate.
void process_ladder_pair (ValimakiLadder& left, ValimakiLadder& right, float* x_left, float* x_right, int n) noexcept;

struct SteinerParker1Filter
{
    SteinerParker1Filter() { oversampling.set_factor (1); }

    void set (float cutoff_hz, float resonance) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void process (float* x, int n) noexcept;

    DcBlocker dc_blocker;
    OversamplingSlot oversampling;
    double cutoff = 350.0;
    double drive = 4.0;
    double sample_rate = -1.0;
    double k = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, c5 = 0.0;
};

// Two single stages in series, slightly detuned against each other.
struct SteinerParkerFilter24
{
    void set (float cutoff_hz, float resonance) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void process (float* x, int n) noexcept;

    SteinerParker1Filter first;
    SteinerParker1Filter second;
};

struct DiodeFilter
{
    struct Stage
    {
        double alpha = 0.0, beta = 0.0, gamma = 0.0, delta = 0.0, epsilon = 0.0;
        double a0 = 0.0;    // the stage's share of its input
        double fb = 0.0;    // feedback input from the next stage
        double z = 0.0;
    };

    DiodeFilter();

    void set (float cutoff_hz, float resonance) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void process (float* x, int n) noexcept;

    DcBlocker dc_blocker;
    OversamplingSlot oversampling;
    std::array<Stage, 4> stages { { { 0, 0, 0, 0, 0, 1.0, 0, 0 }, { 0, 0, 0, 0, 0, 0.5, 0, 0 },
                                    { 0, 0, 0, 0, 0, 0.5, 0, 0 }, { 0, 0, 0, 0, 0, 0.5, 0, 0 } } };
    JumpRamp input_norm { 0.02f };      // F
    JumpRamp gain_comp { 0.02f };       // Gc: only its target is used
    JumpRamp feedback { 0.02f };        // K
    std::array<double, 4> sg {};
    double cutoff = 350.0;
    double drive = 4.0;
    double sample_rate = -1.0;
    double gamma = 0.0;
    double k = 0.0;                     // the current smoothed K
    float norm;                         // 1 / tanh_pade (drive)
};

// Two low-passes and a high-pass in a feedback loop.
struct Korg1Filter
{
    struct Section
    {
        double cutoff = 350.0;
        double alpha = 1.0;
        double beta = 1.0;
        double z = 0.0;
    };

    Korg1Filter() { oversampling.set_factor (1); }

    void set (float cutoff_hz, float resonance) noexcept;
    void prepare (double rate) noexcept;
    // Leaves the second low-pass's state as it is.
    void reset() noexcept;
    void process (float* x, int n) noexcept;

    DcBlocker dc_blocker;
    OversamplingSlot oversampling;
    Section lowpass_a;
    Section lowpass_b;
    Section highpass_c;
    double cutoff = 350.0;
    double drive = 3.2;
    double sample_rate = -1.0;
    double k = 0.0;
    double alpha0 = 0.0;
};

// One creation function per model, as the block's initialisation calls them.
std::shared_ptr<Oberheim1Filter> make_oberheim1_filter();
std::shared_ptr<ValimakiLadder> make_valimaki_ladder();
std::shared_ptr<SteinerParker1Filter> make_steiner_parker1_filter();
std::shared_ptr<SteinerParkerFilter24> make_steiner_parker_filter24();
std::shared_ptr<DiodeFilter> make_diode_filter();
std::shared_ptr<Korg1Filter> make_korg1_filter();
}
