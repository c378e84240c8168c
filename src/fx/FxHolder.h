#pragma once

#include "dsp/FloatBuffer.h"
#include "fx/ConnectionGroup.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vexa
{
// What every effect block needs around its engine: parameter bindings, a one-second on/off fade
// with a reset once off, skipping the engine once input and output have been silent for its tail,
// flushing near-zero wet samples, and ramped output gain and dry/wet mix.
// Threads: built on the message thread (connections are added then); prepare and process on the
// audio thread; request_reset from any thread.
class FxHolder
{
public:
    // The controlling values, shared with the owning block whose connections write them.
    struct HolderParams
    {
        using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

        float gain_db = 0.0f;                   // at or below -100 the gain is exactly 0
        float mix = 0.0f;                       // 0 dry only .. 1 wet only
        float on = 1.0f;                        // on when at least 0.5
        bool skip_silence = false;
        double tail_seconds = 2.0;
        std::int32_t input_silent_samples = 100000;
        std::int32_t output_silent_samples = 100000;
        std::int32_t tail_samples = 100000;
        bool flush_small = false;
        float flush_threshold = 1e-7f;
        Ramp on_ramp;
        Ramp gain_ramp;                         // linear gain
        Ramp mix_ramp;
    };

    static constexpr int max_block = 32;

    explicit FxHolder (std::shared_ptr<IFx> engine);

    // One sub-block of n <= 32 samples (the wet buffer's size); in and out may be the same buffer.
    void process (const StereoBuffer& in, StereoBuffer& wet, StereoBuffer& out, int n) noexcept;
    // In place with the holder's own wet scratch; longer blocks are taken in 32-sample pieces.
    void process_in_place (StereoBuffer& buffer, int n) noexcept;
    // Prepares the engine and the ramps; nothing happens for the rate already prepared.
    void prepare (double sample_rate);
    // Served at the start of the next process.
    void request_reset() noexcept { reset_requested_.exchange (true); }

    // Turns silence skipping on with a tail of `seconds`.
    void set_tail (double seconds) noexcept;
    // Turns flushing on: wet samples below `threshold` in magnitude become 0.
    void set_flush_threshold (float threshold) noexcept;
    void update_tail_samples() noexcept;

    const std::shared_ptr<IFx>& get_engine() const noexcept { return engine_; }
    const std::shared_ptr<ConnectionGroup>& get_connections() const noexcept { return connections_; }
    const std::shared_ptr<HolderParams>& get_params() const noexcept { return params_; }
    const std::shared_ptr<StereoBuffer>& get_wet() const noexcept { return wet_; }

private:
    void _flush (StereoBuffer& wet, int n) const noexcept;

    std::shared_ptr<IFx> engine_;
    std::shared_ptr<ConnectionGroup> connections_;
    double sample_rate_ = -1.0;
    std::shared_ptr<StereoBuffer> wet_;
    std::atomic<bool> reset_requested_ { false };
    bool engine_idle_ = true;               // reset and not run since
    std::shared_ptr<HolderParams> params_;
};
}
