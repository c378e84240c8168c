#pragma once

#include "dsp/ParamSmoother.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vexa
{
// The stereo channel equaliser: high-pass, low shelf, two peaks and a high shelf, each switchable.
// The band settings are plain fields its owner writes; a band is on above 0.5. Frequencies and
// gains glide over 0.01 s, updated every 32 samples; a gain of -100 dB or lower silences its band.
// Threads: made and prepared on the message thread; process and reset on the audio thread.
class ChannelEQ : public IFx
{
public:
    enum Band { high_pass, low_shelf, peak_1, peak_2, high_shelf, band_count };
    // hp_freq, ls_freq, ls_gain_db, pk1_freq, pk1_gain_db, pk2_freq, pk2_gain_db, hs_gain_db;
    // hs_freq is used unsmoothed.
    static constexpr int smoother_count = 8;
    static constexpr float smoothing_seconds = 0.01f;

    ChannelEQ();

    // Copies in to out unless they are the same buffer, then filters out in place.
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    // Every smoother re-timed to the rate, its value jumping to its target.
    void prepare (double rate) override;
    // Clears the state of all ten filters.
    void reset() noexcept override;

    float hp_on = 0.0f;
    float hp_freq = 120.0f;
    float ls_on = 0.0f;
    float ls_freq = 120.0f;
    float ls_gain_db = 0.0f;
    float pk1_on = 0.0f;
    float pk1_freq = 500.0f;
    float pk1_gain_db = 0.0f;
    float pk2_on = 0.0f;
    float pk2_freq = 500.0f;
    float pk2_gain_db = 0.0f;
    float hs_on = 0.0f;
    float hs_gain_db = 0.0f;
    float hs_freq = 5000.0f;

    double sample_rate = -1.0;

    struct FilterPair
    {
        juce::SingleThreadedIIRFilter left;
        juce::SingleThreadedIIRFilter right;
    };
    std::array<FilterPair, band_count> bands;
    std::array<ParamSmoother, smoother_count> smoothers;
    // False until the first update, which makes every smoother jump.
    bool started = false;

private:
    void _update_coefficients() noexcept;
};
}
