#pragma once

#include "sources/Wt4Sample.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Layer weights of the "wtf" control: layers fade in one after another up to 0.5, then out.
std::array<float, 4> iris_pos_to_weights (float x) noexcept;

// Per-sample layer weights: envelope at the gliding playback position times the "wtf" weights,
// smoothed per layer. Threads: audio thread (the player's).
class LayerWeightReader
{
public:
    void prepare (double sample_rate) noexcept;
    void set_env (std::shared_ptr<Wt4Env> e) noexcept;
    // The position is circular: a glide takes the shorter way around.
    void set_params (float pos, float wtf, float smooth) noexcept;
    std::array<float, 4> next() noexcept;
    // The next m weights, as m calls of next() give them; while position and "wtf" rest, one
    // envelope read serves the whole run.
    void next_block (std::array<float, 4>* out, int m) noexcept;

    float get_position() const noexcept { return position_.getCurrentValue(); }
    float get_position_target() const noexcept { return position_.getTargetValue(); }

private:
    bool first_pos_ = true;
    LinearSmoother position_;
    bool position_first_ = true;
    LinearSmoother wtf_;
    bool wtf_first_ = true;
    std::shared_ptr<Wt4Env> env_;
    float smooth_ = 1.0f;
    std::array<LinearSmoother, 4> w_;
    bool w_first_ = true;

    // What the last run at rest read the envelope with (compared bit for bit); known until next()
    // runs again elsewhere or the envelope changes.
    struct RestInputs
    {
        const Wt4Env* env;
        float position, wtf, smooth;
        float unused;   // fills the record, so that no padding takes part in the comparison
    };
    RestInputs rest_inputs_ {};
    bool rest_known_ = false;
};

// Picks the mip level from the playback speed (table samples per output sample), with hysteresis:
// level L serves speeds up to 2^(L+1) and is left downwards below 0.75 x 2^L.
class MipLevelChooser
{
public:
    int init (int level_count, double source_rate, double player_rate, double source_pitch, float frequency) noexcept;
    int choose (double speed) noexcept;
    bool needs_change (double speed) const noexcept;

    int get_level() const noexcept { return level_; }
    double get_lower() const noexcept { return lower_; }
    double get_upper() const noexcept { return upper_; }

private:
    int count_ = 1;
    double src_rate_ = -1.0, own_rate_ = -1.0, pitch_ = -1.0;
    double lower_ = 0.0, upper_ = 2.0;
    int level_ = 0;
};

// Which two neighbouring members of the mip set play and how much of each ("Pure"): the value
// glides through one pair at a time and must reach an edge before the pair changes.
class VariantChooser
{
public:
    explicit VariantChooser (int count) noexcept;

    void prepare (double sample_rate, double ramp_seconds = 0.02) noexcept;
    void set_max (int new_max) noexcept { max_ = new_max; }
    int set_initial (float x) noexcept;
    void update (float x) noexcept;
    float weight() const noexcept;   // 1: member index only, 0: member next only
    void skip (int n) noexcept { value_.skip (n); }

    int get_index() const noexcept { return index_; }
    int get_next() const noexcept { return next_; }
    int get_max() const noexcept { return max_; }
    float get_value() const noexcept { return value_.getCurrentValue(); }

private:
    void _set_pair (int index) noexcept;

    int max_;
    int index_ = -1, next_ = -1;
    float lower_ = -1.0f, upper_ = -1.0f;
    LinearSmoother value_;
    bool first_value_ = true;
    double sample_rate_ = -1.0;
};

// Plays a Wt4Sample's four layers at once: interpolated table reads weighted by the layer weights,
// cross-faded between two members, at the mip level that the speed needs.
// Threads: prepare off the audio thread; start, set_params and render on it (no allocation).
class Wt4Player
{
public:
    explicit Wt4Player (int variant_count);

    void prepare (double sample_rate) noexcept;
    void start (std::shared_ptr<Wt4Sample> s, float pure, float frequency) noexcept;
    void set_params (float pos, float pure, float wtf, float smooth) noexcept;   // once per block
    void render (float* out, int n, float frequency) noexcept;
    void render_chunk (float* out, int m, const Wt4& a, const Wt4& b, double speed) noexcept;

    int get_level() const noexcept { return levels_.get_level(); }
    const VariantChooser& get_variant() const noexcept { return variant_; }
    double get_read_pos() const noexcept { return read_pos_; }

private:
    double sample_rate_ = -1.0;
    double read_pos_ = 0.0;
    std::shared_ptr<Wt4Sample> sample_;
    LayerWeightReader weights_;
    int table_length_ = 0;
    int mask_ = 0;
    MipLevelChooser levels_;
    VariantChooser variant_;
};
}
