/*
 * Renders one synthesiser voice in two halves around its filter chain. render_front works out the
 * pitch, lets the oscillator module fill the voice buffer, picks where the filter section runs and
 * returns the chain to run there. render_back mixes and scales the filter section, then adds the
 * enveloped voice into the synthesiser's dry and FX buses. render runs both halves for one voice,
 * render_block does the same work without the buses, and warm_up runs the oscillator and filter
 * steps into discarded buffers for voices started together. The pass field, section_buffer and the
 * ramps carry state from the front half to the back half, so front must come first within a block.
 */
#include "engine/TheVoice.h"

#include "dsp/RampedCrossfade.h"
#include "engine/BlockChain.h"
#include "engine/Model.h"
#include "engine/TheOsc.h"
#include "engine/TheSynth.h"
#include "engine/VoiceBlock.h"
#include "params/PluginParam.h"
#include "sources/Wt4Sample.h"

#include <array>
#include <cmath>

namespace vexa
{
namespace
{
    // A switch counts as on above half its normalised range; a missing parameter counts as off.
    bool is_on (const std::shared_ptr<PluginParam>& param) noexcept
    {
        return param != nullptr && param->get_value01() > 0.5f;
    }
}

// The oscillator module gets the "osc1_" prefix and this voice as its owner. Any of the four
// parameters may come back null from the model, and every reader below checks for that.
TheVoice::TheVoice (Model& owner, TheSynth& synth_)
    : Voice (&synth_),
      model (&owner),
      the_synth (&synth_),
      osc (std::make_shared<TheOsc> ("osc1_", this, *owner.param_registry)),
      fx1_wet (owner.get_param ("fx1_wet")),
      fil_on (owner.get_param ("fil_on")),
      fil_chain_mix (owner.get_param ("fil_chain_mix")),
      fil_gain (owner.get_param ("z03_03_fil_gain"))
{
}

TheVoice::~TheVoice() = default;

void TheVoice::set_osc_chain (std::shared_ptr<BlockChain> chain)
{
    osc->set_osc_chain (std::move (chain));
}

std::shared_ptr<BlockChain> TheVoice::get_osc_chain() const
{
    return osc->osc_chain;
}

void TheVoice::apply_cpu_mode()
{
    osc->set_cpu_mode (cpu_mode);
}

void TheVoice::update_reference_pitch()
{
    osc->set_reference_pitch (synth->reference_pitch);
}

// A negative module position is wrapped by adding one, e.g. -0.25 becomes 0.75.
float TheVoice::get_osc_position() const noexcept
{
    if (state.load() == idle)
        return -1.0f;
    const float pos = osc->get_position();
    return pos < 0.0f ? pos + 1.0f : pos;
}

// Equal temperament: pitch 69 gives the reference pitch and every 12 semitones double it, e.g.
// pitch 81 at a reference of 440 gives 2^1 × 440 = 880 Hz.
float TheVoice::frequency_of (float pitch) const noexcept
{
    return std::pow (2.0f, (pitch - 69.0f) / 12.0f) * synth->reference_pitch;
}

// With latch, the current note's key is stored in note; otherwise the stored key is reused, so
// later blocks keep the note's key. The key is clamped to 1..120 before the per-note bend, scaled
// by the glide range, is added.
float TheVoice::compute_pitch (bool latch) noexcept
{
    if (latch)
        note = (float) get_note().initialNote;
    const float key = juce::jlimit (1.0f, 120.0f, note);
    float p = get_note_bend() * the_synth->get_glide_range() + key;

    // In mono mode every voice reports its target pitch to the book. Only the book's owner
    // replaces that target with the next glide value, so the sounding pitch slides from note to
    // note.
    if (book->mono)
    {
        book->set_voice_note (id, p);
        if (id == book->owner_voice)
            p = (float) book->next_glide_value();
    }

    // Master bend is channel_bend entry 1 scaled by the pitch-bend range, added on top. E.g. key
    // 60, no per-note bend, a master bend of 0.5 and a range of 2 give 61.
    const float result = synth->channel_bend[1] * the_synth->get_pitch_bend_range() + p;
    osc->set_pitch (result);
    return result;
}

// The dry gains stay at unity. The send follows the voice-modulated fx1_wet only while fx1_on is
// on, else its target is 0. render_back reads these smoothers per sample while they move.
void TheVoice::update_send_gains() noexcept
{
    const float send = is_on (the_synth->fx1_on) && fx1_wet != nullptr ? fx1_wet->get_voice_modulated_value (this) : 0.0f;
    dry_l.set_target (1.0f);
    dry_r.set_target (1.0f);
    send_l.set_target (send);
    send_r.set_target (send);
}

// Renders the module for n samples and copies its output into the target buffer, or writes zeros
// when the module is not sounding. Returns false only when the filter is off and its on/off ramp
// has come to rest; out then holds the plain oscillator signal and no section runs.
bool TheVoice::_render_osc (StereoBuffer& out, int n) noexcept
{
    osc->render (n);
    const bool sounding = osc->is_sounding();
    const auto fill = [&] (StereoBuffer& into)
    {
        if (sounding)
        {
            into.left.copy_from (osc->out->left, n);
            into.right.copy_from (osc->out->right, n);
        }
        else
        {
            juce::FloatVectorOperations::clear (into.left.data, n);
            juce::FloatVectorOperations::clear (into.right.data, n);
        }
    };

    // The target is set before the test, so switching the filter off keeps the section running
    // until its ramp has faded out.
    const bool filter_on = is_on (fil_on);
    fil_on_ramp.set_target (filter_on ? 1.0f : 0.0f);
    if (! filter_on && ! fil_on_ramp.is_moving())
    {
        fill (out);
        return false;
    }

    // A missing mix parameter counts as fully wet.
    fil_mix_ramp.set_target (fil_chain_mix != nullptr ? fil_chain_mix->get_voice_modulated_value (this) : 1.0f);
    // A fully wet section at rest replaces the dry samples: it runs on out itself.
    section_buffer = _section_fully_wet() ? &out : &fil_buffer;
    // When the section runs in fil_buffer, out keeps a dry copy for the later crossfade and
    // fil_buffer gets a second copy as the chain's input.
    if (section_buffer != &out)
        fill (out);
    fill (*section_buffer);
    return true;
}

bool TheVoice::_section_fully_wet() const noexcept
{
    return rests_fully_wet (fil_on_ramp, fil_mix_ramp);
}

// Runs after the chain has processed section_buffer. It blends dry out with fil_buffer by the
// on/off and mix ramps into out, then scales out by the filter gain.
void TheVoice::_mix_filter_section (StereoBuffer& out, int n) noexcept
{
    float* left = out.left.data;
    float* right = out.right.data;
    // A section that ran on out itself has left its samples there.
    if (section_buffer != &out)
        ramped_crossfade (fil_on_ramp, fil_mix_ramp, left, right, fil_buffer.left.data, fil_buffer.right.data, left, right, n);

    // The gain parameter passes through _gain_exp2 to become the ramp target; a missing parameter
    // is read as 0.
    const float v = fil_gain != nullptr ? fil_gain->get_voice_modulated_value (this) : 0.0f;
    fil_gain_ramp.set_target (_gain_exp2 (v));
    const auto scale = [&] (auto&& next_gain)
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = next_gain();
            left[i] *= g;
            right[i] *= g;
        }
    };
    // At rest the target applies to every sample, so one constant multiply, or none at all,
    // replaces the per-sample ramp.
    if (! fil_gain_ramp.is_moving())
    {
        // A unit gain leaves every sample as it is.
        const float g = fil_gain_ramp.get_target();
        if (g != 1.0f)
            scale ([g] { return g; });
    }
    else
    {
        scale ([this] { return fil_gain_ramp.next(); });
    }
}

// When _render_osc reports that no section runs, out already holds the finished dry result.
void TheVoice::render_block (StereoBuffer& out, int n) noexcept
{
    if (! _render_osc (out, n))
        return;
    if (fil_chain != nullptr)
        fil_chain->process (*section_buffer, n, 1.0f);
    _mix_filter_section (out, n);
}

// pass starts as skipped, so every early return leaves render_back nothing to do.
BlockChain* TheVoice::render_front (int n) noexcept
{
    pass = Pass::skipped;
    // A voice that was started outside a grouped warm-up settles here on its own, before its first
    // heard block.
    if (warmup_pending)
    {
        TheVoice* self = this;
        warm_up (&self, 1);
    }
    // Finishes a kill requested from another thread: the note ends, the voice goes idle and its
    // buffer is zeroed. The flag is cleared only once the state is idle.
    if (kill_requested.load())
    {
        end_note();
        state.store (idle);
        kill_requested.store (false);
        juce::FloatVectorOperations::clear (buffer.left.data, n);
        juce::FloatVectorOperations::clear (buffer.right.data, n);
        return nullptr;
    }

    // The pitch is worked out every block, also for silent mono voices, so the book keeps every
    // voice's target note.
    const float p = compute_pitch (false);
    // The filter chain is told the note's frequency every block, so settings keyed to the note
    // follow bends and glide.
    if (fil_chain != nullptr)
        fil_chain->set_note_pitch (_pitch_power ((p - 69.0f) / 12.0f) * synth->reference_pitch);
    // In mono mode only the book's owner renders. The others stay skipped and add nothing to the
    // buses.
    if (book->mono && id != book->owner_voice)
        return nullptr;

    // The module's pass writes or clears every sample of the voice's buffer that is read later.
    if (! _render_osc (buffer, n))
    {
        // dry: the buffer holds the finished oscillator signal, so render_back skips the filter
        // mix.
        pass = Pass::dry;
        return nullptr;
    }
    pass = Pass::filtered;
    return fil_chain.get();
}

void TheVoice::render_back (int n) noexcept
{
    if (pass == Pass::skipped)
        return;
    if (pass == Pass::filtered)
        _mix_filter_section (buffer, n);

    // Send gains and the envelope level are refreshed every block, so parameter and modulation
    // changes reach the ramps before they are read.
    update_send_gains();
    env_level.set_target (amp_env.level_param);

    auto& dry = *the_synth->dry_bus;
    auto& fx = *the_synth->fx_bus;
    // The scratch arrays below hold block_size samples, so n must not exceed that.
    jassert (n <= block_size);
    const auto add_into_buses = [&] (auto&& envelope, auto&& level, auto&& to_dry_l, auto&& to_dry_r, auto&& to_fx_l, auto&& to_fx_r)
    {
        // The samples and gains first, then the sums: the buses may share memory with nothing
        // here, so the sums run in vector lanes.
        float l[block_size], r[block_size], gl[block_size], gr[block_size], sl[block_size], sr[block_size];
        for (int i = 0; i < n; ++i)
        {
            // E.g. an envelope of 0.5, a level of 0.8 and a sample of 1.0 give 0.5 × 0.8 × 1.0 ×
            // 0.25 = 0.1 before the dry or send gain.
            const float e = envelope();
            const float a = e * level();
            // On top of the oscillator module's own 0.25: headroom for many voices.
            l[i] = a * buffer.left.data[i] * 0.25f;
            r[i] = a * buffer.right.data[i] * 0.25f;
            gl[i] = to_dry_l();
            gr[i] = to_dry_r();
            sl[i] = to_fx_l();
            sr[i] = to_fx_r();
        }
        const auto add = [n] (float* bus, const float* gain, const float* x)
        {
            for (int i = 0; i < n; ++i)
                bus[i] += gain[i] * x[i];
        };
        add (dry.left.data, gl, l);
        add (dry.right.data, gr, r);
        add (fx.left.data, sl, l);
        add (fx.right.data, sr, r);
    };
    const auto add_with = [&] (auto&& envelope)
    {
        // Ramps at rest hold their targets for the whole block: most blocks read constants.
        if (! (env_level.is_moving() || dry_l.is_moving() || dry_r.is_moving() || send_l.is_moving() || send_r.is_moving()))
        {
            // held copies the target into the lambda, so the loop reads a constant. ramp calls
            // next() per sample, which advances the smoother.
            const auto held = [] (const ParamSmoother& s) { return [v = s.get_target()] { return v; }; };
            add_into_buses (envelope, held (env_level), held (dry_l), held (dry_r), held (send_l), held (send_r));
        }
        else
        {
            const auto ramp = [] (ParamSmoother& s) { return [&s] { return s.next(); }; };
            add_into_buses (envelope, ramp (env_level), ramp (dry_l), ramp (dry_r), ramp (send_l), ramp (send_r));
        }
    };
    // A sustaining envelope stays there, at its sustain level, for the whole block.
    if (amp_env.stage == AnalogADSR::sustain && n > 0)
    {
        // process_sample is not called in this branch, so output is set here to the value used for
        // every sample.
        amp_env.output = amp_env.sustain_level;
        const auto e = (float) amp_env.output;
        add_with ([e] { return e; });
    }
    else
    {
        add_with ([this] { return amp_env.process_sample(); });
    }
}

// The view argument is not used. The chain that render_front returns runs on section_buffer
// between the two halves; a null chain means there is nothing to run.
void TheVoice::render (StereoBuffer&, int n) noexcept
{
    if (auto* chain = render_front (n))
        chain->process (*section_buffer, n, 1.0f);
    render_back (n);
}

void TheVoice::on_note_start()
{
    // Every ramp jumps to its next target instead of gliding from the previous note's values.
    for (auto* s : { &dry_l, &dry_r, &send_l, &send_r, &env_level, &fil_on_ramp, &fil_mix_ramp, &fil_gain_ramp })
        s->snap_next = true;
    update_send_gains();
    on_pitch_bend();

    // Latching takes the new note's key. The oscillator starts on the sample currently published
    // as oscillator 1's, so a sample set later only reaches later notes.
    const float p = compute_pitch (true);
    osc->start_note (the_synth->osc1_sample.get_current());
    // Mono voices other than the owner start their oscillator, but they need no filter start or
    // warm-up because they never render.
    if (book->mono && id != book->owner_voice)
        return;

    if (fil_chain != nullptr)
        fil_chain->start_note (frequency_of (p));

    // Oscillator and filter section settle before the first heard block; the envelope, the
    // level and send ramps and the modulation sources stand still meanwhile.
    warmup_pending = true;
    if (book->mono)
    {
        TheVoice* self = this;
        warm_up (&self, 1);
    }
}

// Works through the voices in groups of at most VoiceBlock::max_group, because the group call
// takes fixed-size arrays. Only voices with a pending warm-up take part, and their flag is cleared
// first, so a voice listed twice in a group settles once.
void TheVoice::warm_up (TheVoice* const* voices, int count) noexcept
{
    constexpr auto group = (size_t) VoiceBlock::max_group;
    for (int first = 0; first < count; first += (int) group)
    {
        const int size = juce::jmin (count - first, (int) group);
        std::array<TheVoice*, group> starting;
        int starting_count = 0;
        for (int i = 0; i < size; ++i)
        {
            auto* v = voices[first + i];
            if (! v->warmup_pending)
                continue;
            v->warmup_pending = false;
            // The whole warm-up buffer is cleared, not only the m samples that each pass writes.
            juce::FloatVectorOperations::clear (v->warmup_buffer.left.data, v->warmup_buffer.left.size);
            juce::FloatVectorOperations::clear (v->warmup_buffer.right.data, v->warmup_buffer.right.size);
            starting[(size_t) starting_count++] = v;
        }

        // Runs warmup_samples in steps of at most block_size, e.g. 128 samples at a block_size of
        // 32 take four passes.
        for (int done = 0; done < warmup_samples;)
        {
            const int m = juce::jmin (warmup_samples - done, block_size);
            // What render_block does for one voice, with the chains of all run together.
            std::array<bool, group> mixing {};
            std::array<BlockChain*, group> chains {};
            std::array<StereoBuffer*, group> buffers {};
            int chain_count = 0;
            // Voices whose filter section is off skip both the chain and the mix. The others queue
            // their chain and section buffer for one grouped call.
            for (int i = 0; i < starting_count; ++i)
            {
                auto* v = starting[(size_t) i];
                mixing[(size_t) i] = v->_render_osc (v->warmup_buffer, m);
                if (mixing[(size_t) i] && v->fil_chain != nullptr)
                {
                    chains[(size_t) chain_count] = v->fil_chain.get();
                    buffers[(size_t) chain_count++] = v->section_buffer;
                }
            }
            // All queued chains run side by side in one call, then each voice mixes its own
            // section as render_block would.
            BlockChain::process_group (chains.data(), buffers.data(), chain_count, m, 1.0f);
            for (int i = 0; i < starting_count; ++i)
                if (mixing[(size_t) i])
                    starting[(size_t) i]->_mix_filter_section (starting[(size_t) i]->warmup_buffer, m);
            done += m;
        }
    }
}

// Counts the non-idle voices on this voice's channel. The channel's pressure is cleared only when
// that count is exactly one; with none or several it stays.
void TheVoice::on_note_end()
{
    int sharing = 0;
    for (auto* v : synth->voices)
        if (v->state.load() != idle && v->channel == channel)
            ++sharing;
    if (sharing == 1)
        synth->expression.clear_pressure (channel);
}

// The module takes the stored CPU mode before preparing, so it prepares for that mode.
void TheVoice::set_sample_rate (double rate)
{
    osc->set_cpu_mode (cpu_mode);
    osc->prepare (rate);
    if (fil_chain != nullptr)
        fil_chain->prepare (rate);

    // The dry, send and filter gain ramps take 10 ms and the envelope level takes 20 ms. The
    // filter on/off and mix ramps keep the time they were built with.
    for (auto* s : { &dry_l, &dry_r, &send_l, &send_r, &fil_gain_ramp })
        s->ramp_seconds = 0.01f;
    env_level.ramp_seconds = 0.02f;
    for (auto* s : { &dry_l, &dry_r, &send_l, &send_r, &env_level, &fil_on_ramp, &fil_mix_ramp, &fil_gain_ramp })
        s->set_sample_rate (rate);
    // All ramps except the filter on/off and mix ramps jump to their first target after the rate
    // change.
    for (auto* s : { &dry_l, &dry_r, &send_l, &send_r, &fil_gain_ramp, &env_level })
        s->snap_next = true;
}

// The request is set first. A voice that is not idle keeps sounding until its next render_front
// ends it, and kill returns its previous state. An idle voice is ended at once, the request is
// withdrawn and idle is returned.
int TheVoice::kill()
{
    kill_requested.store (true);
    const int previous = state.load();
    if (previous != idle)
        return previous;
    end_note();
    state.store (idle);
    kill_requested.store (false);
    return idle;
}
}
