#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace vexa
{
// Feed-forward stereo compressor with look-ahead: the louder channel's peak level drives a
// soft-knee gain computer, the smoothed reduction is turned into straight ramps (in dB) that start
// one look-ahead time before every deeper reduction, and the audio is delayed by that same time.
// Threads: built and set up on the message thread; prepare on a sample-rate change; process and
// reset on the audio thread; get_max_gain_reduction and is_reducing from any thread.
class SimpleCompressor : public juce::dsp::ProcessorBase
{
public:
    // Level detector and static curve with attack/release smoothing, all in dB.
    class GainComputer
    {
    public:
        void prepare (double sample_rate) noexcept;
        // Writes one smoothed reduction (0 or negative) per detector sample.
        void process (const float* detector, float* reduction_db, int n) noexcept;

        void set_threshold (float db) noexcept { threshold_db = db; }
        void set_ratio (float ratio) noexcept { slope = 1.0f / ratio - 1.0f; }
        void set_knee (float db) noexcept { knee_db = db; half_knee_db = db / 2.0f; }
        void set_makeup (float db) noexcept { makeup_db = db; }
        void set_attack (float seconds) noexcept;
        void set_release (float seconds) noexcept;

        double sample_rate = 0.0;
        float knee_db = 0.0f;
        float half_knee_db = 0.0f;
        float threshold_db = -10.0f;
        float attack_seconds = 0.01f;
        float release_seconds = 0.15f;
        float slope = -0.5f;                           // 1 / ratio - 1
        float makeup_db = 0.0f;
        std::atomic<float> max_gain_reduction_db { 0.0f }; // deepest smoothed reduction of the last block
        std::atomic<float> state_db { 0.0f };
        float attack_coeff = 1.0f;
        float release_coeff = 1.0f;

    private:
        float _static_reduction (float level_db) const noexcept;
    };

    // Holds the reductions back by the look-ahead time and bends every deeper one into a ramp
    // that starts that time earlier.
    class LookAhead
    {
    public:
        void prepare (double sample_rate, int block_size);
        // Negative times count as 0. Re-prepares (allocates) once a sample rate is known.
        void set_delay (float seconds);
        // In place: the reductions come back delay_samples late, with every drop ramped in.
        void process (float* reduction_db, int n) noexcept;

        double sample_rate = 0.0;
        int block_size = -1;
        float delay_seconds = 0.005f;
        int delay_samples = 0;
        int write_position = 0;
        int last_pushed = 0;
        std::vector<float> buffer;

    private:
        void _push (const float* src, int n) noexcept;
        void _fade() noexcept;
        void _read (float* dst, int n) noexcept;
    };

    // The audio delay that keeps the signal in step with the look-ahead.
    class Delay : public juce::dsp::ProcessorBase
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec) override;
        void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
        void reset() noexcept override;
        // 0 or less bypasses the delay. Re-prepares (allocates) with the stored specification.
        void set_delay (float seconds);

        juce::dsp::ProcessSpec spec { -1.0, 0, 0 };
        float delay_seconds = 0.005f;
        int delay_samples = 0;
        bool bypassed = false;
        int write_position = 0;
        juce::AudioBuffer<float> buffer;
    };

    SimpleCompressor();

    // Allocates; sizes everything for spec.maximumBlockSize samples per call.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // The output stage's form: 32-sample blocks.
    void prepare_for_rate (double rate);

    // Any channel count; blocks longer than the prepared block size are taken in prepared-size
    // pieces. Before the first prepare the audio passes unchanged.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void process_stereo (float* left, float* right, int n) noexcept;
    // Clears the smoothing state and the audio delay; the look-ahead history is kept.
    void reset() noexcept override;

    float get_max_gain_reduction() const noexcept { return gain_computer.max_gain_reduction_db.load(); }
    bool is_reducing() const noexcept { return get_max_gain_reduction() < -0.01f; }

    void set_threshold (float db) noexcept { gain_computer.set_threshold (db); }
    void set_ratio (float ratio) noexcept { gain_computer.set_ratio (ratio); }
    void set_knee (float db) noexcept { gain_computer.set_knee (db); }
    void set_makeup (float db) noexcept { gain_computer.set_makeup (db); }
    void set_attack (float seconds) noexcept { gain_computer.set_attack (seconds); }
    void set_release (float seconds) noexcept { gain_computer.set_release (seconds); }

    GainComputer gain_computer;
    LookAhead look_ahead;
    juce::AudioBuffer<float> side_chain;
    Delay delay;
    double sample_rate = -1.0;

private:
    void _process_piece (const juce::dsp::AudioBlock<float>& block) noexcept;
};

// The output stage's brickwall: 0 dB threshold, 12 dB knee, 1000:1, instant attack, 10 ms release,
// -0.2 dB makeup, 5 ms look-ahead.
class SimpleLimiter : public SimpleCompressor
{
public:
    SimpleLimiter();
};
}
