#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/OversamplingSlot.h"
#include "fx/Diffuser.h"

#include <array>
#include <memory>

namespace vexa
{
// The six saturating low-pass models of the analog filter block, one mono instance per channel,
// in the order of its filter-type choice. Each starts with a DC blocker and an oversampling slot
// of its own ratio; the cores, their coefficients and their processing come with the block DSP,
// the state a new model starts in is kept here. Cut-offs in Hz, rates -1 until prepared.
// Threads: made on the message thread by the block's initialisation (the oversampler allocates);
// afterwards owned by the block's audio passes.

struct Oberheim1Filter
{
    struct Stage
    {
        double g = -1.0;
        double beta = 0.0;
        double z = 0.0;
        double rho = 0.0;
    };

    Oberheim1Filter() { oversampling.set_factor (1); }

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

struct ValimakiLadder
{
    ValimakiLadder() { oversampling.set_factor (2); }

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

struct SteinerParker1Filter
{
    SteinerParker1Filter() { oversampling.set_factor (1); }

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

// Two single stages in series.
struct SteinerParkerFilter24
{
    SteinerParker1Filter first;
    SteinerParker1Filter second;
};

struct DiodeFilter
{
    struct Stage
    {
        double alpha = 0.0, beta = 0.0, gamma = 0.0, delta = 0.0, epsilon = 0.0;
        double a0 = 0.0;
        double fb = 0.0;
        double z = 0.0;
        double factor;      // the stage's share in the ladder
    };

    DiodeFilter();

    DcBlocker dc_blocker;
    OversamplingSlot oversampling;
    std::array<Stage, 4> stages { { { 0, 0, 0, 0, 0, 0, 0, 0, 1.0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0.5 },
                                    { 0, 0, 0, 0, 0, 0, 0, 0, 0.5 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0.5 } } };
    JumpRamp input_norm { 0.02f };      // F
    JumpRamp gain_comp { 0.02f };       // Gc
    JumpRamp feedback { 0.02f };        // K
    std::array<double, 4> sg {};
    double cutoff = 350.0;
    double drive = 4.0;
    double sample_rate = -1.0;
    double gamma = 0.0;
    double k = 0.0;
    float norm;                         // 1 / tanh_pade (drive)
};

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
