/*
 * Renders one voice from a Wt4Sample. For each output sample it interpolates two adjacent frames
 * of a mip level, sums the four layers under per-sample weights and cross-fades two neighbouring
 * members of the mip set. LayerWeightReader makes the smoothed layer weights from position and
 * "wtf", MipLevelChooser picks the level from the speed, and VariantChooser holds the member pair
 * and its fade. start needs the rate set by prepare, and render works in chunks of at most 32
 * samples.
 */
#include "sources/Wt4Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
 #include <xmmintrin.h>
#endif

namespace vexa
{
std::array<float, 4> iris_pos_to_weights (float x) noexcept
{
    std::array<float, 4> w {};
    if (x < 0.5f)
    {
        // Rising side: layer k ramps in as x goes from k / 8 to (k + 1) / 8, so x = 0.3 gives y =
        // 2.4 and weights 1, 1, 0.4, 0.
        const float y = 8.0f * x;
        for (int k = 0; k < 4; ++k)
            w[static_cast<size_t> (k)] = juce::jlimit (0.0f, 1.0f, y - static_cast<float> (k));
    }
    else
    {
        // The falling side mirrors it from 0.5: layer k fades out as y goes from k to k + 1, so x
        // = 0.75 gives 0, 0, 1, 1 and x = 1 gives all 0.
        const float y = 8.0f * (x - 0.5f);
        for (int k = 0; k < 4; ++k)
            w[static_cast<size_t> (k)] = juce::jlimit (0.0f, 1.0f, static_cast<float> (k + 1) - y);
    }
    return w;
}

//==============================================================================
void LayerWeightReader::prepare (double sample_rate) noexcept
{
    position_.reset (sample_rate, 0.01);
    wtf_.reset (sample_rate, 0.01);
    for (auto& w : w_)
        w.reset (sample_rate, 0.001);
}

void LayerWeightReader::set_env (std::shared_ptr<Wt4Env> e) noexcept
{
    rest_known_ = false;
    env_ = std::move (e);
    // With a new envelope, the next set_params and next() jump straight to their values instead of
    // gliding from the old ones.
    first_pos_ = position_first_ = wtf_first_ = w_first_ = true;
}

void LayerWeightReader::set_params (float pos, float wtf, float smooth) noexcept
{
    if (wtf_first_)
    {
        wtf_.setCurrentAndTargetValue (wtf);
        wtf_first_ = false;
    }
    else
    {
        wtf_.setTargetValue (wtf);
    }
    smooth_ = smooth;

    if (first_pos_)
    {
        first_pos_ = false;
    }
    else
    {
        const float c = position_.getCurrentValue();
        // When the values are more than half a turn apart, the current value moves by a whole turn
        // so that the glide crosses the wrap: current 0.9 and target 0.1 become -0.1 gliding to
        // 0.1.
        if (std::abs (c - pos) > 0.5f)
        {
            for (float candidate : { c - 1.0f, c + 1.0f })
            {
                if (std::abs (candidate - pos) <= 0.5f)
                {
                    position_.setCurrentAndTargetValue (candidate);
                    position_first_ = false;
                    break;
                }
            }
        }
    }

    if (position_first_)
    {
        position_.setCurrentAndTargetValue (pos);
        position_first_ = false;
    }
    else
    {
        position_.setTargetValue (pos);
    }
}

std::array<float, 4> LayerWeightReader::next() noexcept
{
    rest_known_ = false;
    // Adding 2 keeps p positive while a glide runs below 0, so the int cast takes the floor; a
    // position of -0.1 reads the envelope at 0.9.
    const float p = position_.getNextValue() + 2.0f;
    const float e_pos = p - static_cast<float> (static_cast<int> (p));
    const Frame4 e = env_ != nullptr ? env_->read (e_pos, smooth_) : Frame4 {};
    const auto w = iris_pos_to_weights (wtf_.getNextValue());

    for (size_t k = 0; k < 4; ++k)
    {
        // Each layer's target is its "wtf" weight times its envelope value; the first sample after
        // a new envelope sets it outright.
        const float t = w[k] * e.lane[k];
        if (w_first_)
            w_[k].setCurrentAndTargetValue (t);
        else
            w_[k].setTargetValue (t);
    }
    w_first_ = false;

    return { w_[0].getNextValue(), w_[1].getNextValue(), w_[2].getNextValue(), w_[3].getNextValue() };
}

void LayerWeightReader::next_block (std::array<float, 4>* out, int m) noexcept
{
    if (m <= 0)
        return;
    // While position or "wtf" glide, or before any weights exist, each sample needs its own
    // envelope read.
    if (w_first_ || position_.isSmoothing() || wtf_.isSmoothing())
    {
        for (int s = 0; s < m; ++s)
            out[s] = next();
        return;
    }

    // Position and "wtf" sit at their targets, so every sample would read the same envelope values
    // and hand the same targets on: setting them once changes nothing. If the last run at rest read
    // the envelope with the same inputs and the weights rest at what it set, this run reads nothing.
    const RestInputs inputs { env_.get(), position_.getTargetValue(), wtf_.getTargetValue(), smooth_, 0.0f };
    if (rest_known_ && std::memcmp (&inputs, &rest_inputs_, sizeof (RestInputs)) == 0
        && ! (w_[0].isSmoothing() || w_[1].isSmoothing() || w_[2].isSmoothing() || w_[3].isSmoothing()))
    {
        const std::array<float, 4> rest { w_[0].getTargetValue(), w_[1].getTargetValue(), w_[2].getTargetValue(), w_[3].getTargetValue() };
        std::fill (out, out + m, rest);
        return;
    }
    // One full step reads the envelope once and sets the targets that every later sample of this
    // run would set again.
    out[0] = next();
    for (size_t k = 0; k < 4; ++k)
    {
        const float target = w_[k].getTargetValue();
        if (target != target)   // a NaN target restarts its glide at each setting
        {
            for (int s = 1; s < m; ++s)
                out[s] = next();
            return;
        }
    }
    rest_inputs_ = inputs;
    rest_known_ = true;
    // Weights at rest give their targets for the rest of the run.
    if (! (w_[0].isSmoothing() || w_[1].isSmoothing() || w_[2].isSmoothing() || w_[3].isSmoothing()))
    {
        const std::array<float, 4> rest { w_[0].getTargetValue(), w_[1].getTargetValue(), w_[2].getTargetValue(), w_[3].getTargetValue() };
        std::fill (out + 1, out + m, rest);
        return;
    }
    for (int s = 1; s < m; ++s)
        for (size_t k = 0; k < 4; ++k)
            out[s][k] = w_[k].getNextValue();
}

//==============================================================================
int MipLevelChooser::init (int level_count, double source_rate, double player_rate, double source_pitch, float frequency) noexcept
{
    count_ = level_count;
    src_rate_ = source_rate;
    own_rate_ = player_rate;
    pitch_ = source_pitch;
    // Speed is table samples per output sample: 440 Hz on a 220 Hz source at equal rates gives 2
    // and level 0; 880 Hz gives 4 and level 1.
    return choose (static_cast<double> (frequency) / pitch_ * src_rate_ / own_rate_);
}

int MipLevelChooser::choose (double speed) noexcept
{
    lower_ = 0.75;
    upper_ = 2.0;
    level_ = 0;
    // Bounds restart at level 0 and double with each level until the speed fits or the top level
    // is reached; speed 5 stops at level 2, with bounds 3 to 8.
    if (speed <= 2.0)
        return level_;

    while (level_ < count_ - 1)
    {
        ++level_;
        lower_ *= 2.0;
        upper_ *= 2.0;
        if (speed <= upper_)
            break;
    }
    return level_;
}

bool MipLevelChooser::needs_change (double speed) const noexcept
{
    // At level 1, with bounds 1.5 to 4, a speed of 1.8 keeps the level even though choose would
    // give level 0; the end levels never ask to move past the ends.
    return (speed < lower_ && level_ > 0) || (speed > upper_ && level_ < count_ - 1);
}

//==============================================================================
VariantChooser::VariantChooser (int count) noexcept : max_ (count - 1) {}

void VariantChooser::prepare (double sample_rate, double ramp_seconds) noexcept
{
    sample_rate_ = sample_rate;
    value_.reset (sample_rate, ramp_seconds);
}

void VariantChooser::_set_pair (int index) noexcept
{
    // With max 0 both index and next are 0. The edges place the pair on the 0..1 scale: index 1 of
    // max 3 spans 1/3 to 2/3.
    index_ = juce::jlimit (0, std::max (max_, 0), index);
    next_ = std::min (index_ + 1, max_);
    // A single member has no pair to cross-fade; its edges collapse to 0.
    lower_ = max_ > 0 ? static_cast<float> (index_) / static_cast<float> (max_) : 0.0f;
    upper_ = max_ > 0 ? static_cast<float> (next_) / static_cast<float> (max_) : 0.0f;
}

int VariantChooser::set_initial (float x) noexcept
{
    value_.setCurrentAndTargetValue (x);
    first_value_ = false;
    // Comparisons keep a NaN or out-of-range value to a member that exists.
    const float clamped = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
    // Truncation picks the pair whose lower edge is at or below x: x = 0.5 with max 3 gives pair 1
    // and 2, and x = 1 gives index 3 paired with itself.
    _set_pair (static_cast<int> (static_cast<float> (max_) * clamped));
    return next_;
}

void VariantChooser::update (float x) noexcept
{
    const float v = value_.getCurrentValue();
    // The pair moves only once the glide has ended exactly on an edge and x lies beyond it. Member
    // next plays alone just before the move and is member index alone just after, so the sound
    // does not jump.
    if (v == lower_ && x < v && index_ > 0)
        _set_pair (index_ - 1);
    else if (v == upper_ && x > v && index_ < max_)
        _set_pair (index_ + 1);

    // The target stays inside the current pair: x = 0.9 with pair 1 and 2 of max 3 glides to 2/3,
    // and a later update moves on to pair 2 and 3.
    const float target = juce::jlimit (lower_, upper_, x);
    if (first_value_)
    {
        value_.setCurrentAndTargetValue (target);
        first_value_ = false;
    }
    else
    {
        value_.setTargetValue (target);
    }
}

float VariantChooser::weight() const noexcept
{
    const float v = juce::jlimit (lower_, upper_, value_.getCurrentValue());
    return (upper_ - v) / (upper_ - lower_);
}

//==============================================================================
Wt4Player::Wt4Player (int variant_count) : variant_ (variant_count) {}

void Wt4Player::prepare (double sample_rate) noexcept
{
    sample_rate_ = sample_rate;
    weights_.prepare (sample_rate);
    variant_.prepare (sample_rate);
}

void Wt4Player::start (std::shared_ptr<Wt4Sample> s, float pure, float frequency) noexcept
{
    sample_ = std::move (s);
    // With nothing to play the voice is marked empty; render checks the same conditions and writes
    // silence.
    if (sample_ == nullptr || sample_->mips == nullptr || sample_->mips->members.empty())
    {
        table_length_ = mask_ = 0;
        return;
    }

    const auto& members = sample_->mips->members;
    table_length_ = members.front()->length;
    // Table lengths are twice a power-of-two bin count, so the mask wraps an index: 1025 & 1023 is
    // 1.
    mask_ = table_length_ - 1;
    // The member count bounds the level; render also keeps it inside the tables' levels.
    levels_.init (static_cast<int> (members.size()), sample_->sample_rate, sample_rate_, sample_->pitch, frequency);
    weights_.set_env (sample_->env);
    variant_.set_max (static_cast<int> (members.size()) - 1);
    variant_.set_initial (pure);
    read_pos_ = 0.0;
}

void Wt4Player::set_params (float pos, float pure, float wtf, float smooth) noexcept
{
    weights_.set_params (pos, wtf, smooth);
    variant_.update (pure);
}

void Wt4Player::render (float* out, int n, float frequency) noexcept
{
    const auto* members = sample_ != nullptr && sample_->mips != nullptr ? &sample_->mips->members : nullptr;
    if (members == nullptr || members->empty() || members->front()->levels.empty())
    {
        std::fill (out, out + std::max (n, 0), 0.0f);
        return;
    }

    // The speed is recomputed for each block, but the level changes only outside the chooser's
    // hysteresis band.
    const double speed = static_cast<double> (frequency) / sample_->pitch * sample_->sample_rate / sample_rate_;
    if (levels_.needs_change (speed))
        levels_.choose (speed);
    // The fade is advanced by the whole block first, so every chunk of this block uses the weight
    // at the block's end.
    variant_.skip (n);

    const auto level_of = [&] (int member) -> const Wt4&
    {
        const auto& levels = (*members)[static_cast<size_t> (member)]->levels;
        // The level is clamped to each member's own level count, since the chooser is bounded by
        // the member count.
        return *levels[static_cast<size_t> (std::min (levels_.get_level(), static_cast<int> (levels.size()) - 1))];
    };
    const Wt4& a = level_of (variant_.get_index());
    const Wt4& b = level_of (variant_.get_next());

    // Chunks of 32 match the weights buffer that render_chunk fills, so m never exceeds 32.
    for (int done = 0; done < n; done += 32)
        render_chunk (out + done, std::min (32, n - done), a, b, speed);
}

void Wt4Player::render_chunk (float* out, int m, const Wt4& a, const Wt4& b, double speed) noexcept
{
    // At the last member, index and next coincide, so that member plays alone at full weight
    // without going through weight().
    const float c = variant_.get_index() == variant_.get_max() ? 1.0f : variant_.weight();
    const float d = 1.0f - c;

    std::array<float, 4> weights[32];
    weights_.next_block (weights, m);

    // c x a + d x b with c = 1 and d = 0 is a (plus a zero that the layer sums, starting from +0,
    // cannot tell apart), so a single member skips the other's reads.
    const auto frames = [&] (auto single) noexcept
    {
        constexpr bool one = decltype (single)::value;
        int s = 0;
#if defined(__SSE2__)
        // Four samples at a time: each sample's four layer terms side by side in one vector, then four
        // samples' vectors turned so that each layer's terms add up across the samples in the scalar
        // order (0 + layer 0 + layer 1 + ...), which keeps the results equal.
        const __m128 vc = _mm_set1_ps (c), vd = _mm_set1_ps (d);
        const auto mix = [&] (size_t i) noexcept
        {
            if constexpr (one)
                return _mm_load_ps (a.frames[i].lane);
            else
                return _mm_add_ps (_mm_mul_ps (vc, _mm_load_ps (a.frames[i].lane)), _mm_mul_ps (vd, _mm_load_ps (b.frames[i].lane)));
        };
        // For sample j, t0[j] and t1[j] hold the four layer terms of frames i and i + 1; i + 1 can
        // be the guard frame at index length.
        for (; s + 4 <= m; s += 4)
        {
            __m128 t0[4], t1[4];
            float f[4];
            for (int j = 0; j < 4; ++j)
            {
                read_pos_ += speed;
                const auto whole = static_cast<int> (read_pos_);
                const auto i = static_cast<size_t> (whole & mask_);
                f[j] = static_cast<float> (read_pos_ - whole);
                const __m128 w = _mm_loadu_ps (weights[s + j].data());
                t0[j] = _mm_mul_ps (w, mix (i));
                t1[j] = _mm_mul_ps (w, mix (i + 1));
            }
            _MM_TRANSPOSE4_PS (t0[0], t0[1], t0[2], t0[3]);
            _MM_TRANSPOSE4_PS (t1[0], t1[1], t1[2], t1[3]);
            const __m128 zero = _mm_setzero_ps();
            const __m128 s0 = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (zero, t0[0]), t0[1]), t0[2]), t0[3]);
            const __m128 s1 = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (zero, t1[0]), t1[1]), t1[2]), t1[3]);
            const __m128 vf = _mm_loadu_ps (f);
            _mm_storeu_ps (out + s, _mm_add_ps (_mm_mul_ps (s0, _mm_sub_ps (_mm_set1_ps (1.0f), vf)), _mm_mul_ps (s1, vf)));
        }
#endif
        // Handles the samples left after the vector loop, or every sample without SSE2; read_pos_
        // advances before each read, so a voice's first sample reads at speed, not at 0.
        for (; s < m; ++s)
        {
            read_pos_ += speed;
            const auto& w = weights[s];
            const auto whole = static_cast<int> (read_pos_);
            const auto i = static_cast<size_t> (whole & mask_);
            const auto f = static_cast<float> (read_pos_ - whole);

            const auto& a0 = a.frames[i];
            const auto& a1 = a.frames[i + 1];
            const auto& b0 = b.frames[i];
            const auto& b1 = b.frames[i + 1];
            float s0 = 0.0f, s1 = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                if constexpr (one)
                {
                    s0 += w[static_cast<size_t> (k)] * a0.lane[k];
                    s1 += w[static_cast<size_t> (k)] * a1.lane[k];
                }
                else
                {
                    s0 += w[static_cast<size_t> (k)] * (c * a0.lane[k] + d * b0.lane[k]);
                    s1 += w[static_cast<size_t> (k)] * (c * a1.lane[k] + d * b1.lane[k]);
                }
            }
            out[s] = s0 * (1.0f - f) + s1 * f;
        }
    };
    if (d == 0.0f)
        frames (std::true_type {});
    else
        frames (std::false_type {});

    // read_pos_ runs unwrapped through the chunk while each index is masked; afterwards whole
    // periods are dropped and the fraction kept, so 1030.25 in a 1024 table becomes 6.25.
    if (read_pos_ >= table_length_)
    {
        const auto whole = static_cast<int> (read_pos_);
        read_pos_ = static_cast<double> (whole & mask_) + (read_pos_ - whole);
    }
}
}
