/*
 * Implements the processing of the catalogue's stereo effect blocks: the analog and multimode
 * filters, comb filter, EQs, drives, crusher, saturation, gain/pan/width, diffusor, chorus and
 * multiband compressor. Each block reads its numbered parameters and choices on every call. A
 * smoother is either stepped per sample or read once and then skipped by the block length, so the
 * next call starts where this block ended. prepare must run before process. reset and start_note
 * put state back for a fresh note, and several blocks defer their reset to process through a
 * reset_pending flag. The analog filter splits its work into a begin pass and an end pass, so that
 * a group of voices can run their settled ladders together in one call.
 */
#include "blocks/catalogue/AudioBlocks.h"

#include "blocks/dsp/LadderGroup.h"
#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vexa
{
namespace
{
    // Only the first n samples of each channel are scaled.
    void scale (StereoBuffer& buffer, float gain, int n) noexcept
    {
        buffer.left.apply_gain (gain, n);
        buffer.right.apply_gain (gain, n);
    }

    float db_to_gain_or_silence (float db) noexcept
    {
        // At -100 dB and below the result is exact silence. Otherwise decibels become a linear
        // gain, e.g. 0 dB gives 1 and -6 dB gives about 0.501.
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }
}

//==================================================================================================
// Analog filter block: Cutoff, Reso, Track; choice Type.
namespace analog
{
    // The filter type is read as choice 0 rather than as one of these parameters.
    constexpr int cutoff = 0, reso = 1, track = 2;
}

// Creates one instance of each of the six models per channel and registers them in both hosts in
// the same order. A host's model index therefore matches the case numbers in _set_model and the
// bit positions in _touched_models.
void AnalogFilterBlock::_init()
{
    oberheim_left = make_oberheim1_filter();
    oberheim_right = make_oberheim1_filter();
    ladder_left = make_valimaki_ladder();
    ladder_right = make_valimaki_ladder();
    steiner_left = make_steiner_parker1_filter();
    steiner_right = make_steiner_parker1_filter();
    steiner24_left = make_steiner_parker_filter24();
    steiner24_right = make_steiner_parker_filter24();
    diode_left = make_diode_filter();
    diode_right = make_diode_filter();
    korg_left = make_korg1_filter();
    korg_right = make_korg1_filter();

    // Fresh models are marked touched, so the next reset clears every one of them.
    _touched_models = all_models;
    // Clearing first keeps a repeated _init from registering the models a second time.
    host_left.models.clearQuick();
    host_right.models.clearQuick();
    // The lambdas capture this and dereference the member pointer when called, so each host
    // reaches whichever model object the member holds at that moment.
    host_left.add_model ([this] (float* x, int n) { oberheim_left->process (x, n); });
    host_left.add_model ([this] (float* x, int n) { ladder_left->process (x, n); });
    host_left.add_model ([this] (float* x, int n) { steiner_left->process (x, n); });
    host_left.add_model ([this] (float* x, int n) { steiner24_left->process (x, n); });
    host_left.add_model ([this] (float* x, int n) { diode_left->process (x, n); });
    host_left.add_model ([this] (float* x, int n) { korg_left->process (x, n); });
    host_right.add_model ([this] (float* x, int n) { oberheim_right->process (x, n); });
    host_right.add_model ([this] (float* x, int n) { ladder_right->process (x, n); });
    host_right.add_model ([this] (float* x, int n) { steiner_right->process (x, n); });
    host_right.add_model ([this] (float* x, int n) { steiner24_right->process (x, n); });
    host_right.add_model ([this] (float* x, int n) { diode_right->process (x, n); });
    host_right.add_model ([this] (float* x, int n) { korg_right->process (x, n); });

    for (auto* host : { &host_left, &host_right })
    {
        host->set_warmup (warmup_samples);
        host->set_fade_time (fade_seconds);
    }
}

void AnalogFilterBlock::prepare (double rate)
{
    // The models exist only after _init. The host and smoother setup below runs either way.
    if (oberheim_left != nullptr)
    {
        oberheim_left->prepare (rate);
        oberheim_right->prepare (rate);
        ladder_left->prepare (rate);
        ladder_right->prepare (rate);
        steiner_left->prepare (rate);
        steiner_right->prepare (rate);
        steiner24_left->prepare (rate);
        steiner24_right->prepare (rate);
        diode_left->prepare (rate);
        diode_right->prepare (rate);
        korg_left->prepare (rate);
        korg_right->prepare (rate);
        // Every model is marked, so the next reset clears all six after a rate change.
        _touched_models = all_models;
    }
    host_left.prepare (rate);
    host_right.prepare (rate);
    // Only the cutoff smoother is given a time here.
    set_smoother_time (analog::cutoff, cutoff_smoothing_seconds);
}

void AnalogFilterBlock::reset() noexcept
{
    if (oberheim_left != nullptr)
    {
        // A model untouched since its last reset stands as a reset leaves it.
        const auto touched = std::exchange (_touched_models, 0u);
        // Resets the pair only when its bit was set in the mask just cleared. For example, a mask
        // of 0b000010 resets the ladder pair alone.
        const auto reset_pair = [touched] (int model, auto& left, auto& right)
        {
            if ((touched & (1u << model)) != 0)
            {
                left->reset();
                right->reset();
            }
        };
        // These indices match the registration order in _init and the cases in _set_model.
        reset_pair (0, oberheim_left, oberheim_right);
        reset_pair (1, ladder_left, ladder_right);
        reset_pair (2, steiner_left, steiner_right);
        reset_pair (3, steiner24_left, steiner24_right);
        reset_pair (4, diode_left, diode_right);
        reset_pair (5, korg_left, korg_right);
    }
    // The smoothers are snapped whether or not the models exist.
    snap_all_smoothers();
}

void AnalogFilterBlock::start_note (float frequency_hz) noexcept
{
    // The note is stored before reset, so the next pass tracks it.
    note_frequency = frequency_hz;
    reset();
    // The hosts use select_now here, where _begin_pass uses switch_to, so a note starts on the
    // chosen type directly.
    host_left.select_now (_chosen_model());
    host_right.select_now (_chosen_model());
}

int AnalogFilterBlock::_chosen_model() const noexcept
{
    // An out-of-range choice picks the nearest model, e.g. -1 gives 0 and any value at or above
    // num_models gives the last one.
    return juce::jlimit (0, num_models - 1, get_choice (0));
}

void AnalogFilterBlock::_set_model (int m, float c, float r) noexcept
{
    // Setting the bit before the switch means that even an unknown index is marked.
    _touched_models |= 1u << m;
    // Each model receives its own mapping of r: Oberheim gets 0.7·r³, diode 0.99·r, Korg r³, and
    // the rest take r unchanged. For example, r = 0.5 gives 0.0875 for Oberheim, 0.495 for diode
    // and 0.125 for Korg.
    switch (m)
    {
        case 0:
            oberheim_left->set (c, 0.7f * r * r * r);
            oberheim_right->set (c, 0.7f * r * r * r);
            break;
        case 1:
            ladder_left->set (c, r);
            ladder_right->set (c, r);
            break;
        case 2:
            steiner_left->set (c, r);
            steiner_right->set (c, r);
            break;
        case 3:
            steiner24_left->set (c, r);
            steiner24_right->set (c, r);
            break;
        case 4:
            diode_left->set (c, 0.99f * r);
            diode_right->set (c, 0.99f * r);
            break;
        case 5:
            korg_left->set (c, r * r * r);
            korg_right->set (c, r * r * r);
            break;
        default: break;
    }
}

// Does everything up to the ladder stage and tells the caller how to finish. Pass::unprepared
// leaves the buffer untouched. Pass::ladder means the ladder pair still has to run on the buffer.
// Pass::done means the hosts have already filtered it. In both prepared cases the buffer is left
// at a quarter level for _end_pass.
AnalogFilterBlock::Pass AnalogFilterBlock::_begin_pass (StereoBuffer& buffer, int n) noexcept
{
    // The models have no coefficients before their first prepare.
    if (oberheim_left == nullptr || oberheim_left->sample_rate <= 0.0)
        return Pass::unprepared;

    // The smoothers are updated before they are read, so the values below include any parameter
    // change since the last block.
    update_param_smoother (analog::reso);
    update_param_smoother (analog::track);
    update_param_smoother (analog::cutoff);
    // Coefficients hold for the whole block: the start-of-block values serve it.
    const float c0 = get_smoothed_value (analog::cutoff);
    const float r = get_smoothed_value (analog::reso);
    const float k = get_smoothed_value (analog::track);
    // Advancing by n moves the smoothers past this block, so the next call reads the value at the
    // end of this one.
    for (int i : { analog::cutoff, analog::reso, analog::track })
        skip_smoother (i, n);

    // Before a note is known the cut-off is used as set.
    const float ratio = note_frequency > 0.0f ? note_frequency / tracking_reference_hz : 1.0f;
    // The ratio is the note over tracking_reference_hz, e.g. a note an octave above the reference
    // gives 2. Track is passed as the second argument.
    const float c = c0 * _tracking_power (ratio, k);

    // The models saturate: they are driven at a quarter of the level and brought back after.
    scale (buffer, 0.25f, n);
    const int m = _chosen_model();
    _set_model (m, c, r);
    // switch_to is called every block with the current type. A changed type is handled by the
    // hosts, as the comment below says.
    host_left.switch_to (m);
    host_right.switch_to (m);
    for (const auto* host : { &host_left, &host_right })
        _touched_models |= (1u << host->current) | (1u << host->target);
    // A settled ladder runs both channels side by side; a type change goes through the hosts' fade.
    const bool settled_ladder = m == ladder_model && ! host_left.is_switching() && ! host_right.is_switching()
                                && host_left.current == ladder_model && host_right.current == ladder_model;
    if (settled_ladder)
        return Pass::ladder;

    // The hosts filter in place.
    host_left.process (buffer.left.data, n);
    host_right.process (buffer.right.data, n);
    return Pass::done;
}

void AnalogFilterBlock::_end_pass (StereoBuffer& buffer, int n) noexcept
{
    // Together with the quarter scaling in _begin_pass, this gives a net factor of 0.75 around the
    // filter.
    scale (buffer, 3.0f, n);
}

void AnalogFilterBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // In the single-voice path a settled ladder runs as a pair here. An unprepared block returns
    // before any scaling.
    const auto pass = _begin_pass (buffer, n);
    if (pass == Pass::unprepared)
        return;
    if (pass == Pass::ladder)
        process_ladder_pair (*ladder_left, *ladder_right, buffer.left.data, buffer.right.data, n);
    _end_pass (buffer, n);
}

// Runs _begin_pass for every voice and collects the voices whose settled ladder still needs
// filtering. All of those go through one process_ladder_group call, and then every prepared voice
// is finished. Every block must be an AnalogFilterBlock because of the static_cast, and count must
// not exceed max_group, the size of both arrays.
void AnalogFilterBlock::process_group (VoiceBlock* const* blocks, StereoBuffer* const* buffers, int count, int n) noexcept
{
    std::array<LadderJob, max_group> ladders {};
    // Left uninitialised; each entry below count is written before it is read.
    std::array<Pass, max_group> passes;
    int ladder_count = 0;
    for (int i = 0; i < count; ++i)
    {
        auto& block = static_cast<AnalogFilterBlock&> (*blocks[i]);
        auto& buffer = *buffers[i];
        passes[(size_t) i] = block._begin_pass (buffer, n);
        if (passes[(size_t) i] == Pass::ladder)
            ladders[(size_t) ladder_count++] = { block.ladder_left.get(), block.ladder_right.get(), buffer.left.data, buffer.right.data };
    }

    // Only the first ladder_count entries are filled.
    process_ladder_group (ladders.data(), ladder_count, n);

    for (int i = 0; i < count; ++i)
        if (passes[(size_t) i] != Pass::unprepared)
            _end_pass (*buffers[i], n);
}

//==================================================================================================
// Multimode filter block: Cutoff, Reso, Track, Offset; choices Mode, Routing.
namespace multimode
{
    // Mode is choice 0 and Routing is choice 1.
    constexpr int cutoff = 0, reso = 1, track = 2, offset = 3;
}

void MmFilterBlock::_init()
{
    // All four filters get their mode before the ramp and drive settings.
    _apply_mode();
    for (auto* f : { &first_left, &first_right, &second_left, &second_right })
    {
        f->set_ramp_time (0.01f);
        f->set_drive_exp (0.0f);
    }
}

void MmFilterBlock::_apply_mode() noexcept
{
    // The mode is applied only when choice 0 changes and lies in 0..num_modes-1. An out-of-range
    // choice keeps the previous mode, and last_filter_type is not updated in that case.
    const int choice = get_choice (0);
    if (choice == last_filter_type || ! juce::isPositiveAndBelow (choice, MultimodeFilter::num_modes))
        return;
    for (auto* filter : { &first_left, &first_right, &second_left, &second_right })
        filter->set_mode (mode_of_choice[choice]);
    last_filter_type = choice;
}

void MmFilterBlock::prepare (double rate)
{
    for (auto* f : { &first_left, &first_right, &second_left, &second_right })
        f->prepare (rate);
    // Kept for the upper bound of the note check in compute_cutoffs.
    filter_sample_rate = rate;
    // No note reaches the effects chain: tracking then leaves the cut-off as set.
    if (block_prefix.startsWith ("fx"))
        note_frequency = tracking_reference_hz;
}

std::pair<float, float> MmFilterBlock::compute_cutoffs() const noexcept
{
    // Tracks the note as cut1 = Cutoff · (f / reference)^Track, and cut2 sits Offset semitones
    // above cut1. A note outside 20 Hz to 0.499·rate, including 0 before any note, falls back to
    // the reference and gives a ratio of 1. For example, Track 1, a note an octave above the
    // reference, Cutoff 1000 and Offset 12 give cut1 = 2000 and cut2 = 4000.
    float f = note_frequency;
    if (f < 20.0f || f > 0.499f * (float) filter_sample_rate)
        f = tracking_reference_hz;
    // Track is taken smoothed, while Cutoff and Offset are read directly.
    const float t = get_smoothed_value (multimode::track);
    const float cut1 = get_param_value (multimode::cutoff) * std::pow (f / tracking_reference_hz, t);
    const float cut2 = cut1 * std::pow (2.0f, get_param_value (multimode::offset) / 12.0f);
    // Both values are clamped to 25–20500 Hz separately, so a large offset can hit the top clamp
    // while cut1 does not.
    return { juce::jlimit (25.0f, 20500.0f, cut1), juce::jlimit (25.0f, 20500.0f, cut2) };
}

void MmFilterBlock::reset() noexcept
{
    // The smoothers are snapped first, so the reso and track read below are their targets.
    snap_all_smoothers();
    update_param_smoother (multimode::reso);
    update_param_smoother (multimode::track);
    const float r = get_smoothed_value (multimode::reso);
    const auto [cut1, cut2] = compute_cutoffs();
    // set_now is used here, where process calls set_cutoff and set_resonance.
    first_left.set_now (cut1, r);
    first_right.set_now (cut1, r);
    second_left.set_now (cut2, r);
    second_right.set_now (cut2, r);
}

void MmFilterBlock::start_note (float frequency_hz) noexcept
{
    // The note is stored before reset, so compute_cutoffs tracks it.
    note_frequency = frequency_hz;
    reset();
}

void MmFilterBlock::process (StereoBuffer& buffer, int n) noexcept
{
    _apply_mode();
    update_param_smoother (multimode::reso);
    update_param_smoother (multimode::track);
    const float r = get_smoothed_value (multimode::reso);
    const auto [cut1, cut2] = compute_cutoffs();

    // The routings work as follows. single runs only the first pair. serial feeds the first pair's
    // output through the second. parallel filters a copy of the input through the second pair and
    // averages the two results.
    const int routing = get_choice (1);
    if (routing == parallel)
    {
        // The copy must come before the first pair overwrites the buffer in place.
        input_copy.left.copy_from (buffer.left, n);
        input_copy.right.copy_from (buffer.right, n);
    }

    first_left.set_cutoff (cut1);
    first_left.set_resonance (r);
    first_right.set_cutoff (cut1);
    first_right.set_resonance (r);
    first_left.process (buffer.left.data, buffer.left.data, n);
    first_right.process (buffer.right.data, buffer.right.data, n);

    if (routing != single)
    {
        second_left.set_cutoff (cut2);
        second_left.set_resonance (r);
        second_right.set_cutoff (cut2);
        second_right.set_resonance (r);
        if (routing == serial)
        {
            second_left.process (buffer.left.data, buffer.left.data, n);
            second_right.process (buffer.right.data, buffer.right.data, n);
        }
        else
        {
            second_left.process (input_copy.left.data, input_copy.left.data, n);
            second_right.process (input_copy.right.data, input_copy.right.data, n);
            for (int i = 0; i < n; ++i)
            {
                // Halving the sum keeps a signal that both filters pass unchanged at its input
                // level.
                buffer.left.data[i] = (buffer.left.data[i] + input_copy.left.data[i]) * 0.5f;
                buffer.right.data[i] = (buffer.right.data[i] + input_copy.right.data[i]) * 0.5f;
            }
        }
    }

    // Reso and track were read at the start of the block and are advanced by n here.
    skip_smoother (multimode::reso, n);
    skip_smoother (multimode::track, n);
}

//==================================================================================================
// Comb filter block: Amt, Pitch, FB, Harm, Damp; choice Mode.
namespace comb
{
    constexpr int amount = 0, pitch = 1, feedback = 2, harm = 3, damp = 4;
}

void CombFilterBlock::prepare (double rate)
{
    comb_left.prepare (rate);
    comb_right.prepare (rate);
    mix.set_sample_rate (rate);
    // reset runs after prepare, so the delay lines are empty at the new rate.
    reset();
}

void CombFilterBlock::reset() noexcept
{
    comb_left.clear();
    comb_right.clear();
    // The mix smoother snaps on its next target.
    mix.snap_next = true;
}

float CombFilterBlock::pitch_frequency (float note_hz) const noexcept
{
    // Pitch shifts the note in semitones and the result is clamped to 25–10000 Hz. For example,
    // 220 Hz with Pitch 12 gives 440, and 8000 Hz with Pitch 12 clamps to 10000.
    return juce::jlimit (25.0f, 10000.0f, note_hz * std::pow (2.0f, get_param_value (comb::pitch) / 12.0f));
}

void CombFilterBlock::start_note (float frequency_hz) noexcept
{
    note_frequency = frequency_hz;
    const float f = pitch_frequency (frequency_hz);
    const float fb = get_param_value (comb::feedback);
    for (auto* c : { &comb_left, &comb_right })
    {
        // A note restarts both combs at the new frequency. start_note passes true to set_feedback,
        // whereas process passes false.
        c->restart (f);
        c->set_feedback (fb, true);
    }
}

void CombFilterBlock::set_note_pitch (float frequency_hz) noexcept
{
    // Retunes without restart, unlike start_note.
    note_frequency = frequency_hz;
    const float f = pitch_frequency (frequency_hz);
    comb_left.set_frequency (f);
    comb_right.set_frequency (f);
}

void CombFilterBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // No note reaches the effects chain, so the comb follows effects_chain_hz.
    if (in_effects_chain)
        set_note_pitch (effects_chain_hz);

    const float fb = get_param_value (comb::feedback);
    const float harm = get_param_value (comb::harm);
    for (auto* c : { &comb_left, &comb_right })
    {
        c->set_feedback (fb, false);
        c->set_allpass (harm);
    }

    update_param_smoother (comb::damp);
    // The loop lowpass is 22020 − Damp, e.g. Damp 20000 gives 2020 Hz.
    const float h = get_smoothed_value (comb::damp);
    skip_smoother (comb::damp, n);
    // Damp at its minimum leaves the loop open to 22 kHz.
    comb_left.set_lowpass (22020.0f - h);
    comb_right.set_lowpass (22020.0f - h);

    // Retuning every block lets Pitch changes follow. With note 0 the previous tuning stays.
    if (note_frequency > 0.0f)
        set_note_pitch (note_frequency);

    // Amount sets both the wet target and, in the second mode, the damping.
    const float a = get_param_value (comb::amount);
    mix.set_target (a);
    // Dry is copied only when the mix is not resting at fully wet and a dry buffer exists. At rest
    // at 1 the output is the comb alone.
    const bool mixing = ! mix.rests_at (1.0f) && dry != nullptr;
    if (mixing)
    {
        dry->left.copy_from (buffer.left, n);
        dry->right.copy_from (buffer.right, n);
    }

    // Choice 0 equal to 1 selects the second comb mode.
    const bool physis = get_choice (0) == 1;
    // Damping is Amount + 0.3 held to 0.1–0.9, e.g. Amount 0 gives 0.3 and Amount 0.8 gives 0.9.
    const float damping = juce::jlimit (0.1f, 0.9f, a + 0.3f);
    comb_left.set_mode (physis, damping);
    comb_right.set_mode (physis, damping);

    // In this mode the comb is driven at a quarter level and restored after the comb runs.
    if (physis)
        scale (buffer, 0.25f, n);
    comb_left.process (buffer.left.data, buffer.left.data, n);
    comb_right.process (buffer.right.data, buffer.right.data, n);

    if (physis)
    {
        // Brings the quarter level back and limits it softly above 1.
        for (auto* channel : { buffer.left.data, buffer.right.data })
            for (int i = 0; i < n; ++i)
            {
                // Inside ±1 the restored sample passes unchanged. Beyond that it bends toward
                // ±1.4, e.g. q = 2 gives 1 + 0.4·tanh 1 ≈ 1.305.
                const float q = 4.0f * channel[i];
                if (q > 1.0f)
                    channel[i] = 1.0f + 0.4f * std::tanh (q - 1.0f);
                else if (q < -1.0f)
                    channel[i] = -1.0f - 0.4f * std::tanh (-1.0f - q);
                else
                    channel[i] = q;
            }
    }

    if (mixing)
    {
        for (int i = 0; i < n; ++i)
        {
            // The mix ramps per sample between the dry copy and the comb output.
            const float g = mix.next();
            buffer.left.data[i] = g * buffer.left.data[i] + (1.0f - g) * dry->left.data[i];
            buffer.right.data[i] = g * buffer.right.data[i] + (1.0f - g) * dry->right.data[i];
        }
    }
}

//==================================================================================================
void EQBlock::prepare (double rate)
{
    // Fixes the band layout: highpass and second peak off, low shelf at 200 Hz, first peak at 500
    // Hz and high shelf at 2 kHz. Only the three gains change in process.
    eq.prepare (rate);
    eq.hp_on = 0.0f;
    eq.hp_freq = 50.0f;
    eq.ls_on = 1.0f;
    eq.ls_freq = 200.0f;
    eq.pk1_on = 1.0f;
    eq.pk1_freq = 500.0f;
    eq.pk2_on = 0.0f;
    eq.hs_on = 1.0f;
    eq.hs_freq = 2000.0f;
}

void EQBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // Parameter 0 gives 24 dB per unit, while parameters 1 and 2 give 12 dB per unit. For example,
    // all three at 0.5 give 12, 6 and 6 dB.
    eq.ls_gain_db = 24.0f * get_param_value (0);
    eq.pk1_gain_db = 12.0f * get_param_value (1);
    eq.hs_gain_db = 12.0f * get_param_value (2);
    eq.process (buffer, buffer, n);
    // output_gain is applied after the EQ to both channels.
    scale (buffer, output_gain, n);
}

void MagicEqBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // Parameters 0–4 are read each block, and both channels get the same five amounts.
    const float v[] = { get_param_value (0), get_param_value (1), get_param_value (2), get_param_value (3),
                        get_param_value (4) };
    for (auto* eq : { &eq_left, &eq_right })
        eq->set_amounts (v[0], v[1], v[2], v[3], v[4]);
    eq_left.process (buffer.left.data, n);
    eq_right.process (buffer.right.data, n);
}

//==================================================================================================
// Asym drive block: Drive, Asym.
void AsymDriveBlock::prepare (double rate)
{
    // set_highpass receives only the rate.
    highpass_left.set_highpass (rate);
    highpass_right.set_highpass (rate);
}

void AsymDriveBlock::process (StereoBuffer& buffer, int n) noexcept
{
    constexpr int drive = 0, asym = 1;
    update_param_smoother (drive);
    update_param_smoother (asym);

    // Offsetting the input by a before the tanh makes the curve asymmetric and adds a constant
    // part, which passes through the highpass at the end.
    const auto shape = [] (float x, float d, float a, float norm) noexcept { return tanh_pade ((x + a) * d) * norm; };
    // For example, d = 1 and a = 0 give 1/(tanh 1 + 0.1) ≈ 1/0.862 ≈ 1.16 with an exact tanh.
    const auto norm_of = [] (float d, float a) noexcept { return 1.0f / (tanh_pade ((std::abs (a) + 1.0f) * d) + 0.1f); };
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    // While either parameter moves, drive, asym and norm are stepped per sample. Otherwise one set
    // of values serves the whole block.
    if (is_smoother_moving (drive) || is_smoother_moving (asym))
    {
        for (int i = 0; i < n; ++i)
        {
            const float d = next_smoothed_value (drive);
            const float a = next_smoothed_value (asym);
            const float norm = norm_of (d, a);
            left[i] = shape (left[i], d, a, norm);
            right[i] = shape (right[i], d, a, norm);
        }
    }
    else
    {
        const float d = get_smoothed_value (drive);
        const float a = get_smoothed_value (asym);
        const float norm = norm_of (d, a);
        for (int i = 0; i < n; ++i)
        {
            left[i] = shape (left[i], d, a, norm);
            right[i] = shape (right[i], d, a, norm);
        }
    }
    // The highpass runs on the shaped output of both paths.
    highpass_left.process_block (left, n);
    highpass_right.process_block (right, n);
}

//==================================================================================================
// Crush block: Wet, Amplitude, Phase.
void CrushBlock::prepare (double rate)
{
    crusher_left.prepare (rate);
    crusher_right.prepare (rate);
}

void CrushBlock::reset() noexcept
{
    crusher_left.reset();
    crusher_right.reset();
}

void CrushBlock::process (StereoBuffer& buffer, int n) noexcept
{
    const float wet = get_param_value (0);
    const float amp = get_param_value (1);
    const float phase = get_param_value (2);
    // set takes amplitude, phase and wet, which is a different order from the parameters Wet,
    // Amplitude and Phase.
    crusher_left.set (amp, phase, wet);
    crusher_right.set (amp, phase, wet);
    crusher_left.process (buffer.left.data, n);
    crusher_right.process (buffer.right.data, n);
}

//==================================================================================================
// Saturation block: Drive, Wet, Atten; choice Type.
namespace saturation
{
    constexpr int drive = 0, wet = 1, atten = 2;

    // Pairs a shaping function with a factor that scales Drive before the curve is applied.
    struct Curve
    {
        float (*shape) (float);
        float drive_factor;
    };

    float cubic (float v) noexcept
    {
        // Input is hard-limited beyond ±2/3. Between those points, 2.25v − 1.6875v³ reaches
        // exactly ±1 at ±2/3 with zero slope, e.g. v = 1/3 gives 0.75 − 0.0625 = 0.6875.
        if (v >= 2.0f / 3.0f)
            return 1.0f;
        if (v <= -2.0f / 3.0f)
            return -1.0f;
        return 2.25f * v - 1.6875f * v * v * v;
    }

    float pade (float v) noexcept { return tanh_pade (v); }
    float parabolic (float v) noexcept { return parabolic_clip (v); }
    // The library sine: the parabolic one of the oscillators is neither odd nor 0 at 0, which
    // would turn silence into an offset.
    float sine (float v) noexcept { return sine_clip (v); }

    // The array is indexed by the Type choice, which process clamps to 0–4.
    constexpr Curve curves[] = { { pade, 0.1f }, { pade, 0.5f }, { sine, 0.7f }, { parabolic, 1.2f }, { cubic, 3.0f } };
}

void SaturationBlock::prepare (double rate)
{
    output_gain.set_sample_rate (rate);
}

void SaturationBlock::reset() noexcept
{
    snap_all_smoothers();
    // The output gain snaps on its next target.
    output_gain.snap_next = true;
}

void SaturationBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // The dry copy is taken before shaping overwrites the buffer in place.
    dry.left.copy_from (buffer.left, n);
    dry.right.copy_from (buffer.right, n);

    const auto& curve = saturation::curves[juce::jlimit (0, 4, get_choice (0))];
    update_param_smoother (saturation::drive);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    // Normalised so that an input of 1 leaves at 1 at every drive.
    if (is_smoother_moving (saturation::drive))
    {
        for (int i = 0; i < n; ++i)
        {
            const float k = curve.drive_factor * next_smoothed_value (saturation::drive);
            // Dividing by shape(k) maps an input of 1 to 1. For example, cubic with k = 0.3 has
            // shape(k) ≈ 0.629, so norm ≈ 1.59.
            const float norm = 1.0f / curve.shape (k);
            left[i] = curve.shape (k * left[i]) * norm;
            right[i] = curve.shape (k * right[i]) * norm;
        }
    }
    else
    {
        const float k = curve.drive_factor * get_smoothed_value (saturation::drive);
        const float norm = 1.0f / curve.shape (k);
        for (int i = 0; i < n; ++i)
        {
            left[i] = curve.shape (k * left[i]) * norm;
            right[i] = curve.shape (k * right[i]) * norm;
        }
    }

    update_param_smoother (saturation::wet);
    // Atten is a positive number of decibels, e.g. 6 gives about 0.5. Values of 100 and above
    // silence the wet path.
    output_gain.set_target (db_to_gain_or_silence (-get_param_value (saturation::atten)));
    for (int i = 0; i < n; ++i)
    {
        const float w = next_smoothed_value (saturation::wet);
        const float g = output_gain.next();
        // The attenuation applies to the wet path only, so at w = 0 the dry signal passes
        // unchanged.
        left[i] = g * w * left[i] + (1.0f - w) * dry.left.data[i];
        right[i] = g * w * right[i] + (1.0f - w) * dry.right.data[i];
    }
}

//==================================================================================================
// Gain block: Gain (dB), Pan, Wide.
namespace gain_params
{
    constexpr int gain = 0, pan = 1, wide = 2;
}

float GainBlock::target_gain() const noexcept
{
    // Parameter 0 is in decibels, and -100 dB or less gives silence.
    return db_to_gain_or_silence (get_param_value (gain_params::gain));
}

void GainBlock::prepare (double rate)
{
    // A juce SmoothedValue ramp length is given in samples, here floor(seconds × rate).
    gain.reset ((int) std::floor ((double) gain_smoothing_seconds * rate));
    gain_sample_rate = rate;
}

void GainBlock::reset() noexcept
{
    // Before the first prepare the rate is 0 and reset does nothing.
    if (gain_sample_rate > 0.0)
        prepare (gain_sample_rate);
}

void GainBlock::start_note (float) noexcept
{
    // A note starts at the target gain and pan without a ramp, while wide keeps smoothing.
    gain.setCurrentAndTargetValue (target_gain());
    snap_smoother (gain_params::pan);
}

void GainBlock::process (StereoBuffer& buffer, int n) noexcept
{
    gain.setTargetValue (target_gain());
    update_param_smoother (gain_params::pan);
    update_param_smoother (gain_params::wide);

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    for (int i = 0; i < n; ++i)
    {
        const float d = gain.getNextValue();
        const float p = next_smoothed_value (gain_params::pan);
        const float w = next_smoothed_value (gain_params::wide);
        const float l = left[i];
        const float r = right[i];
        // Wide scales the side signal. w = 1 gives left = l·d and right = r·d. w = 0 gives (l +
        // r)·d on both channels.
        const float side = (l - r) * w;
        const float norm = d / (1.0f + w);
        // Pan attenuates only the opposite side: p = 1 mutes the left, p = -1 mutes the right, and
        // p = 0 leaves both.
        left[i] = (l + r + side) * norm * std::min (1.0f - p, 1.0f);
        right[i] = (l + r - side) * norm * std::min (1.0f + p, 1.0f);
    }
}
}

namespace vexa
{
// ---- diffusor ----

namespace
{
namespace diffusor
{
    // The parameter indices are Wet 0 and Sugar 1.
    enum { wet, sugar };
    // The fade-in lasts four diffusion times.
    constexpr float fade_lengths = 4.0f;
}
}

void DiffusorBlock::prepare (double rate)
{
    // dry is created only once and keeps its 32-sample construction argument.
    if (dry == nullptr)
        dry = std::make_shared<StereoBuffer> (32);
    diffuser->prepare (rate);
    // For example, diffusion_ms = 50 gives a fade of 0.2 s.
    fade_in.ramp_seconds = diffusor::fade_lengths * diffusion_ms / 1000.0f;
    fade_in.set_sample_rate (rate);
    // Jumping to the target means preparing starts no fade by itself.
    fade_in.jump_to (fade_in.get_target());
    // The warm-up is one diffusion time in samples, e.g. 50 ms at 48 kHz gives 2400.
    warm_up_samples = (std::int32_t) ((double) diffusion_ms * rate / 1000.0);
}

void DiffusorBlock::_reset_now() noexcept
{
    // The flag is cleared first, so a reset requested during this call is kept for the next one.
    reset_pending.store (false);
    snap_all_smoothers();
    if (diffuser != nullptr)
        diffuser->reset();
    fade_in.jump_to (0.0f);
    // With snap off, the new target of 1 ramps from 0 instead of jumping.
    fade_in.snap_next = false;
    fade_in.set_target (1.0f);
    warm_up_countdown = warm_up_samples;
}

void DiffusorBlock::process (StereoBuffer& buffer, int n) noexcept
{
    if (dry == nullptr || diffuser == nullptr)
        return;
    // The reset is carried out here, inside process, when requested.
    if (reset_pending.load())
        _reset_now();

    update_all_param_smoothers();
    // Sugar is read once per block. Skipping n − 1 afterwards advances its smoother by n in total.
    const float sugar = next_smoothed_value (diffusor::sugar);
    skip_smoother (diffusor::sugar, n - 1);

    dry->left.copy_from (buffer.left, n);
    dry->right.copy_from (buffer.right, n);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    diffuser->set_params (0.25f, sugar, -0.25f);
    // The diffuser runs even during warm-up, so it fills while dry is output.
    diffuser->process (left, right, n);

    const float* dry_left = dry->left.data;
    const float* dry_right = dry->right.data;
    // The countdown can go below zero, and any value at or below zero ends the warm-up.
    if (warm_up_countdown > 0)
    {
        // The diffuser fills first; the fade waits for it.
        warm_up_countdown -= n;
        std::copy (dry_left, dry_left + n, left);
        std::copy (dry_right, dry_right + n, right);
        return;
    }

    // While the fade or Wet moves, the mix is stepped per sample. Otherwise one m serves the whole
    // block.
    if (fade_in.is_moving() || is_smoother_moving (diffusor::wet))
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = fade_in.next() * next_smoothed_value (diffusor::wet);
            // The wet side is scaled by diffused_level and the dry side is not.
            left[i] = (1.0f - m) * dry_left[i] + m * diffused_level * left[i];
            right[i] = (1.0f - m) * dry_right[i] + m * diffused_level * right[i];
        }
        return;
    }

    const float m = fade_in.get_current() * get_smoothed_value (diffusor::wet);
    for (int i = 0; i < n; ++i)
    {
        left[i] = (1.0f - m) * dry_left[i] + m * diffused_level * left[i];
        right[i] = (1.0f - m) * dry_right[i] + m * diffused_level * right[i];
    }
}

// ---- Juno-60 chorus ----

void Juno60ChorusBlock::_reset_now() noexcept
{
    // The flag is cleared before the chorus reset.
    reset_pending.store (false);
    chorus.reset();
}

void Juno60ChorusBlock::process (StereoBuffer& buffer, int n) noexcept
{
    // The reset is carried out here, inside process, when requested.
    if (reset_pending.load())
        _reset_now();
    // Mode and mix are set from choice 0 and parameter 0 each block.
    chorus.set_mode (get_choice (0));
    chorus.set_mix (get_param_value (0));
    chorus.process (buffer.left.data, buffer.right.data, n);
}

// ---- multiband compressor ----

namespace
{
namespace compressor_params
{
    // The parameter indices are Low, Mid, High and Wet, and the choices are use_low 0 and use_high
    // 1.
    enum { low, mid, high, wet };
    enum { use_low, use_high };
}
}

void MultiBandCompressorBlock::prepare (double rate)
{
    compressor.prepare (rate);
    // Only band indices present in this block's parameter list get the band smoothing time.
    for (int band : { compressor_params::low, compressor_params::mid, compressor_params::high })
        if (band < num_params)
            set_smoother_time (band, band_smoothing_seconds);
}

void MultiBandCompressorBlock::_reset_now() noexcept
{
    // The flag is cleared before the compressor and smoothers are reset.
    reset_pending.store (false);
    compressor.reset();
    snap_all_smoothers();
}

void MultiBandCompressorBlock::process (StereoBuffer& buffer, int n) noexcept
{
    if (reset_pending.load())
        _reset_now();

    // The dry copy is taken before the compressor overwrites the buffer.
    dry.left.copy_from (buffer.left, n);
    dry.right.copy_from (buffer.right, n);

    using namespace compressor_params;
    for (int band : { low, mid, high })
        update_param_smoother (band);
    // One value per band serves the whole block.
    compressor.low_amount = next_smoothed_value (low);
    compressor.mid_amount = next_smoothed_value (mid);
    compressor.high_amount = next_smoothed_value (high);
    // Choice value 1 enables the band, and any other value disables it.
    compressor.use_low = get_choice (use_low) == 1;
    compressor.use_high = get_choice (use_high) == 1;

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    compressor.process (left, right, n);

    update_param_smoother (wet);
    for (int i = 0; i < n; ++i)
    {
        // The wet mix ramps per sample between the compressed output and the dry copy.
        const float w = next_smoothed_value (wet);
        left[i] = w * left[i] + (1.0f - w) * dry.left.data[i];
        right[i] = w * right[i] + (1.0f - w) * dry.right.data[i];
    }

    for (int band : { low, mid, high })
        skip_smoother (band, n);
}
}
