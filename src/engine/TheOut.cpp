/*
 * Finishes the output block in place. process runs, in order, the pre-limiter Minus 6dB stage, the
 * smoothed master gain with soft clipping, the limiter stage, the post-limiter Minus 6dB stage,
 * the sample guard and the meters. Two atomic counters hold the number of samples since the last
 * clip and since the last limiting; get_clip_state compares them with indicator_hold. prepare must
 * run first to set the meter rates, the length of the gain ramp, the limiter and the stages.
 */
#include "engine/TheOut.h"

#include "core/PluginLog.h"
#include "dsp/SignalUtilities.h"
#include "engine/Model.h"
#include "fx/PeakMeter.h"
#include "fx/SampleGuards.h"
#include "fx/SimpleCompressor.h"
#include "params/PluginParam.h"

#include <cmath>

namespace vexa
{
namespace
{
    // The output meters' speed: a clip shows for 0.488 s.
    constexpr float meter_speed = 0.03f;

    std::shared_ptr<PluginParam> _find (Model* model, const char* id)
    {
        // A null model or a missing id is logged and gives a null parameter; process then reads it
        // as off or 0 dB.
        auto p = model != nullptr ? model->get_param (id) : nullptr;
        if (p == nullptr)
            log_static_error ("TheOut: no parameter", id);
        return p;
    }

    bool _on (const std::shared_ptr<PluginParam>& p) noexcept
    {
        return p != nullptr && p->get_value01() > 0.5f;
    }
}

TheOut::TheOut (Model* model)
    : meter_l (std::make_shared<PeakMeter> (meter_speed)),
      meter_r (std::make_shared<PeakMeter> (meter_speed)),
      master_gain (_find (model, "master_gain")),
      minus_6db (_find (model, "minus_6db")),
      limiter_on (_find (model, "limiter_on")),
      gainer_pre (std::make_shared<Gainer> (0.5f)),
      gainer_post (std::make_shared<Gainer> (0.5f)),
      limiter (std::make_shared<SimpleLimiter>())
{
    // The callables hold their own references, so a stage never outlives what it runs.
    minus6_pre_stage.set_processor ([g = gainer_pre] (float* l, float* r, int n) { apply_gain_stereo (*g, l, r, n); });
    minus6_post_stage.set_processor ([g = gainer_post] (float* l, float* r, int n) { apply_gain_stereo (*g, l, r, n); });
    limiter_stage.set_processor ([lim = limiter] (float* l, float* r, int n)
    {
        float* channels[] = { l, r };
        juce::dsp::AudioBlock<float> block (channels, 2, static_cast<size_t> (n));
        lim->process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

TheOut::~TheOut() = default;

void TheOut::prepare (double rate)
{
    meter_l->set_sample_rate (rate);
    meter_r->set_sample_rate (rate);

    // Resetting the step count also ends any ramp at its target.
    gain.reset (static_cast<int> (std::floor (rate * static_cast<double> (0.02f))));
    sample_rate = rate;

    limiter->prepare_for_rate (rate);

    for (auto* stage : { &minus6_pre_stage, &minus6_post_stage, &limiter_stage })
        stage->prepare (rate);
}

void TheOut::process (StereoBuffer& block, int n) noexcept
{
    // An empty block returns early and leaves both counters unchanged.
    if (n <= 0)
        return;

    const bool lim = _on (limiter_on);
    const bool m6 = _on (minus_6db);
    float* left = block.left.data;
    float* right = block.right.data;

    // The pre stage is on only while the limiter is off, and the post stage only while it is on,
    // so at most one Minus 6dB stage is on at a time.
    minus6_pre_stage.set_on (m6 && ! lim);
    minus6_pre_stage.process (left, right, n);

    // The limiter's reduction is that of its previous block.
    if (lim && limiter->get_max_gain_reduction() < -0.01f)
        samples_since_limit.store (0);
    else
        samples_since_limit.fetch_add (n);

    // A missing master_gain reads as 0 dB, which is a factor of 1.
    gain.setTargetValue (gain_factor (master_gain != nullptr ? master_gain->get_value() : 0.0f));

    bool clipped = false;
    for (int i = 0; i < n; ++i)
    {
        const float g = gain.getNextValue();
        const float l = g * left[i];
        const float r = g * right[i];
        // Clipping is judged after the gain and before the soft clip, so a sample of 1.5 counts as
        // clipped even though the clipper reshapes it.
        clipped = clipped || std::abs (l) > 1.0f || std::abs (r) > 1.0f;
        left[i] = soft_clip (l);
        right[i] = soft_clip (r);
    }

    if (clipped)
        samples_since_clip.store (0);
    else
        samples_since_clip.fetch_add (n);

    limiter_stage.set_on (lim);
    limiter_stage.process (left, right, n);

    minus6_post_stage.set_on (lim && m6);
    minus6_post_stage.process (left, right, n);

    // The guard runs after the limiter and before the meters, so the meters see exactly what goes
    // to the host.
    sanitize_block (block.left, n);
    sanitize_block (block.right, n);

    meter_l->process (left, n);
    meter_r->process (right, n);
}

int TheOut::get_clip_state() const noexcept
{
    // A clip outranks limiting: clipped 5000 samples ago and limited 2000 samples ago gives 2.
    // Both counters start at 100000, so a new instance reports 0.
    if (samples_since_clip.load() < indicator_hold)
        return 2;
    if (samples_since_limit.load() < indicator_hold)
        return 1;
    return 0;
}

void TheOut::reset_limiter() noexcept
{
    limiter->reset();
}

float TheOut::soft_clip (float x) noexcept
{
    return soft_saturate (x);
}

float TheOut::gain_factor (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}
}
