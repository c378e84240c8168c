/*
 * Checks what each catalogue block type holds right after construction, what `_init` adds
 * afterwards, and that blocks built for different voices do not share state. `take_stock` passes a
 * block through a run of `when<>` calls. Each call tests the block's dynamic type and, on a match,
 * records expected values and smoothers into a `Stock`. The first test compares every recorded
 * fact and drives each recorded smoother once. It then requires the set of matched types, gathered
 * over the MIDI and oscillator chains, to reach nineteen, one per `when<>` call.
 */
#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/MidiBlocks.h"
#include "fx/BpmSync.h"
#include "params/PluginParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <type_traits>
#include <typeindex>

namespace vexa
{
namespace
{
using test::first_of;
using Blocks = std::vector<std::shared_ptr<VoiceBlock>>;

// What a freshly made block holds: the sample rates that must still be unset, the smoothers whose
// first target must be taken at once, and the named values its first passes start from.
struct Stock
{
    // One expected value. `what` is streamed after a failing `EXPECT_EQ`, so it is the only clue
    // to which row failed.
    struct Fact
    {
        juce::String what;
        // Held as double, so bools, ints, sizes and floats all convert on entry. A float
        // expectation such as 0.95f is widened exactly like the float field it is compared with,
        // so the two still compare equal exactly.
        double actual;
        double expected;
    };

    // Expects -1.0, the value that marks an unset rate, and appends " rate" to the label so the
    // failing row is recognisable.
    void rate (const juce::String& what, double r) { facts.push_back ({ what + " rate", r, -1.0 }); }
    void fact (const juce::String& what, double actual, double expected) { facts.push_back ({ what, actual, expected }); }
    // Registers the smoother for the later `set_target` check and, through `rate`, also demands
    // that its own sample rate is still unset.
    void smoother (const juce::String& what, ParamSmoother& s)
    {
        // A raw pointer into the block. It is only used within the same loop iteration that took
        // the stock, while the block is still held by the test's vector.
        smoothers.push_back ({ what, &s });
        rate (what, s.sample_rate);
    }

    std::vector<Fact> facts;
    std::vector<std::pair<juce::String, ParamSmoother*>> smoothers;
};

// Checks the parts shared by the chord, scale and transpose transformers. The note map has all 500
// slots but no live mapping. Its first and last slots carry -1 in the fields checked. All 17 * 128
// = 2176 held counters start at zero.
void take_transformer (Stock& s, const NoteTransformer& t)
{
    s.fact ("note map entries", t.note_map.size(), 500);
    s.fact ("live mappings", t.note_map_count, 0);
    s.fact ("first entry channel", t.note_map.getFirst().channel, -1);
    s.fact ("last entry out note", t.note_map.getLast().out_note, -1);
    s.fact ("held counts", t.held_counts.size(), 17 * 128);
    s.fact ("held total", t.held_total, 0);
}

// Both sides of a high-pass pair start at 10 Hz with an unset rate. `saturate` varies by caller:
// `AsymDrive` passes true, the three modulators pass false.
void take_highpasses (Stock& s, const Biquad& left, const Biquad& right, bool saturate)
{
    for (auto* b : { &left, &right })
    {
        s.rate ("high-pass", b->sample_rate);
        s.fact ("high-pass Hz", b->frequency, 10.0);
        s.fact ("high-pass saturates", b->saturate, saturate);
    }
}

// Runs `take` only when the block's dynamic type is B or derives from B, and adds `typeid (B)` to
// `seen`. A block matching several `when<>` calls would be recorded under each of them.
template <typename B>
void when (VoiceBlock& block, std::set<std::type_index>& seen, const std::function<void (B&)>& take)
{
    if (auto* typed = dynamic_cast<B*> (&block))
    {
        seen.insert (typeid (B));
        take (*typed);
    }
}

// The made state of the nineteen types, one row per value; types of other chains add nothing.
Stock take_stock (VoiceBlock& block, std::set<std::type_index>& seen)
{
    Stock s;
    // Every block, whatever its type, starts with an unset base rate and contributes all of its
    // parameter smoothers.
    s.rate ("block", block.sample_rate);
    for (auto& smoother : block.smoothers)
        s.smoother ("parameter", smoother);

    when<MidiChordBlock> (block, seen, [&] (MidiChordBlock& b) {
        take_transformer (s, b.chord);
        s.fact ("chord on", b.chord.on, false);
        // Every chord interval starts at 0, however many intervals the transformer holds.
        for (auto interval : b.chord.intervals)
            s.fact ("interval", interval, 0);
    });
    when<MidiScaleBlock> (block, seen, [&] (MidiScaleBlock& b) {
        take_transformer (s, b.scale);
        s.fact ("scale on", b.scale.on, false);
        // 4095 is 2^12 - 1, so all twelve low bits of the mask are set.
        s.fact ("pitch-class mask", b.scale.mask, 4095);
    });
    when<MidiTransposeBlock> (block, seen, [&] (MidiTransposeBlock& b) {
        take_transformer (s, b.transposer);
        s.fact ("transpose on", b.transposer.on, false);
        s.fact ("shift", b.transposer.semitones, 0);
    });
    when<MidiArpBlock> (block, seen, [&] (MidiArpBlock& b) {
        // `gate` is compared with a float literal, `ticks_per_step` and `tick_fraction` with
        // doubles. `tick_fraction` must equal the double 1.0 / 768.0 bit for bit.
        s.fact ("gate", b.arp.gate, 0.95f);
        s.fact ("octaves", b.arp.octaves, 3);
        s.fact ("restart on note", b.arp.restart_on_note_on, false);
        s.fact ("pattern control", b.arp.mode_control, 0.0);
        s.fact ("pattern", b.arp.mode, 0);
        s.fact ("keys kept in order of arrival", b.arp.held.keep_order, true);
        s.fact ("legato", b.arp.legato, true);
        s.fact ("ticks per step", b.arp.ticks_per_step, 48.0);
        s.fact ("tick fraction", b.arp.tick_fraction, 1.0 / 768.0);
        // Tempo, samples per tick and the next step tick all hold -1 until the arp has run.
        s.fact ("tempo", b.arp.tempo, -1.0);
        s.fact ("samples per tick", b.arp.samples_per_tick, -1.0);
        s.fact ("next step tick", b.arp.next_step_tick, -1.0);
        s.fact ("pattern length", b.arp.pattern_length, 16);
        s.fact ("tracked notes", b.arp.tracker.counts.size(), 17 * 128);
        s.rate ("arp", b.arp.sample_rate);
        // `bpm_sync` stays null until `_init` creates it, as
        // `InitialisationMakesWhatTheConstructorLeftEmpty` checks.
        s.fact ("tempo object before initialisation", b.bpm_sync == nullptr, true);
        s.fact ("last shown tempo", b.last_shown_tempo, -1.0);
        s.fact ("last shown rate", b.last_shown_rate, -1.0);
    });
    when<FMBlock> (block, seen, [&] (FMBlock& b) {
        s.fact ("phase increment", b.phase_increment, 0.0);
        s.fact ("phase", b.phase, 0.0);
        s.fact ("note Hz", b.note_frequency, 0.0);
    });
    when<OrbModBlock> (block, seen, [&] (OrbModBlock& b) {
        // The orbit modulator's pair does not saturate, and its quadrature oscillator has no rate
        // yet.
        take_highpasses (s, b.modulator.hp_left, b.modulator.hp_right, false);
        s.rate ("quadrature oscillator", b.modulator.rotor.sample_rate);
        s.fact ("modulator through its Hilbert pair", b.modulator.hilbert_mod_on, false);
        s.fact ("modulator is the octave sine", b.modulator.use_sine, true);
        s.fact ("amount", b.modulator.amount, 0.0);
    });
    when<AMBlock> (block, seen, [&] (AMBlock& b) {
        // If the AM block's modulator ever becomes another type, this file stops compiling instead
        // of reading fields that no longer mean the same thing.
        static_assert (std::is_same_v<decltype (b.modulator), AmpModulator>, "the AM block's DSP is the amplitude modulator");
        take_highpasses (s, b.modulator.highpass_left, b.modulator.highpass_right, false);
        s.smoother ("depth", b.modulator.depth);
        // Each oversampling slot is made at factor 2 with its oversampler already allocated but
        // its rate unset.
        for (auto* slot : { &b.modulator.oversampling_left, &b.modulator.oversampling_right })
        {
            s.fact ("oversampling factor", slot->get_factor(), 2);
            s.fact ("oversampler made", slot->get_oversampler() != nullptr, true);
            s.rate ("oversampling slot", slot->get_rate());
        }
        s.rate ("oversampled", b.oversampled_sample_rate);
    });
    when<RMBlock> (block, seen, [&] (RMBlock& b) {
        take_highpasses (s, b.modulator.highpass_left, b.modulator.highpass_right, false);
        // The ring modulator's own quadrature oscillator is its member named `modulator`, so its
        // rate is read one level deeper.
        s.rate ("quadrature oscillator", b.modulator.modulator.sample_rate);
        s.smoother ("amount", b.modulator.amount);
        s.fact ("bell mode", b.modulator.bell_mode, false);
    });
    when<CombFilterBlock> (block, seen, [&] (CombFilterBlock& b) {
        s.fact ("note Hz", b.note_frequency, -1.0);
        // `dry` is created by `_init`, which the initialisation test checks with a 32-sample size.
        s.fact ("dry copy before initialisation", b.dry == nullptr, true);
        s.fact ("in effects chain", b.in_effects_chain, false);
        s.smoother ("mix", b.mix);
        // Both comb sides must start identical, including the ring size of 4096 and a delay of 441
        // samples.
        for (auto* comb : { &b.comb_left, &b.comb_right })
        {
            // A comb is usable at once: 44100 Hz, tuned to 100 Hz.
            s.fact ("comb rate", comb->sample_rate, 44100.0);
            s.fact ("comb ring", comb->ring.size, 4096);
            s.fact ("comb delay", comb->delay.current, 441.0);
            s.fact ("comb Hz", comb->last_freq, 100.0);
            s.fact ("comb damp", comb->damp, 0.99f);
            s.fact ("comb feedback", comb->last_feedback, -666.0);
            s.fact ("comb allpass", comb->allpass_freq, -1.0);
            s.fact ("comb lowpass on", comb->lowpass_on, false);
            // The two comb smoothers are pushed straight into `smoothers`, not through
            // `smoother()`. This keeps them in the `set_target` check without adding a row that
            // demands an unset rate.
            s.smoothers.push_back ({ "comb feedback", &comb->fb_smooth });
            s.smoothers.push_back ({ "comb compensation", &comb->comp_smooth });
        }
    });
    when<ResoBlock> (block, seen, [&] (ResoBlock& b) {
        s.fact ("note Hz", b.note_frequency, 100.0);
        // Neither bank holds a modal bank yet: `get_latest` returns null on both sides.
        s.fact ("left bank", b.bank_left.get_latest() == nullptr, true);
        s.fact ("right bank", b.bank_right.get_latest() == nullptr, true);
        s.rate ("resonator", b.reso_sample_rate);
        s.fact ("dry copy", b.dry.left.size, 32);
    });
    when<AsymDriveBlock> (block, seen, [&] (AsymDriveBlock& b) {
        // Unlike the modulators, the drive's high-pass pair saturates.
        take_highpasses (s, b.highpass_left, b.highpass_right, true);
    });
    when<CrushBlock> (block, seen, [&] (CrushBlock& b) {
        // The crusher's oversampler is allocated at factor 1. Its DC high-pass mirrors
        // `take_highpasses` but with `saturate` set, and its dry buffer holds 32 samples.
        for (auto* crusher : { &b.crusher_left, &b.crusher_right })
        {
            s.fact ("crusher oversampling factor", crusher->os.get_factor(), 1);
            s.fact ("crusher oversampler made", crusher->os.get_oversampler() != nullptr, true);
            s.rate ("crusher oversampling", crusher->os.get_rate());
            s.rate ("crusher high-pass", crusher->dc.sample_rate);
            s.fact ("crusher high-pass Hz", crusher->dc.frequency, 10.0);
            s.fact ("crusher high-pass saturates", crusher->dc.saturate, true);
            s.fact ("crusher dry copy", crusher->dry.size, 32);
            s.smoother ("crusher mix", crusher->mix);
        }
    });
    when<SaturationBlock> (block, seen, [&] (SaturationBlock& b) {
        s.fact ("dry copy", b.dry.right.size, 32);
        s.smoother ("output gain", b.output_gain);
    });
    when<WaveGenBlock> (block, seen, [&] (WaveGenBlock& b) {
        const auto& g = b.generator;
        s.fact ("note Hz", b.note_frequency, -1.0);
        s.fact ("waveform sent", b.waveform_sent, false);
        s.fact ("generator output", b.generator_output.left.size, 32);
        s.smoother ("mix", b.mix);
        // Ten voice objects exist while `unison` is 5, and every one of the ten is checked below.
        s.fact ("unison voices", g.voices.size(), 10);
        s.fact ("unison", g.unison, 5);
        s.fact ("waveform applied", g.current_mode, -1);
        s.fact ("base Hz", g.base_frequency, -1.0);
        for (auto* v : g.voices)
        {
            s.fact ("voice mode", v->mode, 2);
            s.fact ("voice shape", v->shape, 0.5);
            s.fact ("voice gain", v->gain, 1.0);
            s.fact ("voice Hz", v->frequency, -1.0);
            s.fact ("voice tables", v->tables == nullptr, true);
            s.rate ("voice", v->sample_rate);
            // The first draw of a Mersenne twister with its default seed 5489.
            auto twister = v->twister;
            // Drawing from a copy keeps the voice's own generator at its first draw.
            s.fact ("noise generator", twister(), 3499211612.0);
            s.smoother ("voice warp", v->warp);
            s.smoother ("voice width", v->width);
        }
    });
    when<DiffusorBlock> (block, seen, [&] (DiffusorBlock& b) {
        s.fact ("diffuser before initialisation", b.diffuser == nullptr, true);
        s.fact ("dry copy before prepare", b.dry == nullptr, true);
        s.fact ("diffusion ms", b.diffusion_ms, -1.0);
        s.fact ("warm-up samples", b.warm_up_samples, -1);
        s.smoother ("fade-in", b.fade_in);
    });
    when<Juno60ChorusBlock> (block, seen, [&] (Juno60ChorusBlock& b) {
        auto& c = b.chorus;
        // Both chorus rings start with 4 slots, mask 3 (size - 1) and the write index at 0.
        for (auto* ring : { &c.ring_a, &c.ring_b })
        {
            s.fact ("delay ring", ring->size, 4);
            s.fact ("delay mask", ring->mask, 3);
            s.fact ("delay write index", ring->write, 0);
        }
        for (auto* reader : { &c.delay_a, &c.delay_b })
        {
            s.fact ("delay read position", reader->samples, 0.0);
            s.fact ("delay read whole", reader->whole, 0);
        }
        s.fact ("mode", c.mode, -1);
        s.fact ("LFO step", c.lfo_step, -1.0);
        s.fact ("LFO value", c.lfo, 0.0);
        // The two centre delays and two depths all wait at -1, like the LFO step and the mode.
        for (auto v : { c.centre_a, c.centre_b, c.depth_a, c.depth_b })
            s.fact ("centre delay or depth", v, -1.0);
        s.rate ("chorus", c.sample_rate);
        s.smoother ("chorus mix", c.mix);
    });
    when<GainBlock> (block, seen, [&] (GainBlock& b) {
        // The gain sits at 0 and is not ramping.
        s.fact ("gain", b.gain.getCurrentValue(), 0.0);
        s.fact ("gain ramping", b.gain.isSmoothing(), false);
        s.rate ("gain", b.gain_sample_rate);
    });
    when<EQBlock> (block, seen, [&] (EQBlock& b) {
        auto& e = b.eq;
        // Each EQ band's on flag is a number, compared with 0.0.
        for (auto on : { e.hp_on, e.ls_on, e.pk1_on, e.pk2_on, e.hs_on })
            s.fact ("band on", on, 0.0);
        s.fact ("high-pass Hz", e.hp_freq, 120.0);
        s.fact ("low shelf Hz", e.ls_freq, 120.0);
        s.fact ("peak 1 Hz", e.pk1_freq, 500.0);
        s.fact ("peak 2 Hz", e.pk2_freq, 500.0);
        s.fact ("high shelf Hz", e.hs_freq, 5000.0);
        for (auto gain : { e.ls_gain_db, e.pk1_gain_db, e.pk2_gain_db, e.hs_gain_db })
            s.fact ("band gain dB", gain, 0.0);
        s.fact ("started", e.started, false);
        s.rate ("equaliser", e.sample_rate);
        for (auto& smoother : e.smoothers)
        {
            // Each equaliser smoother ramps over 0.01 s and also enters the `set_target` check.
            s.fact ("equaliser ramp s", smoother.ramp_seconds, 0.01f);
            s.smoother ("equaliser band", smoother);
        }
    });
    when<MagicEqBlock> (block, seen, [&] (MagicEqBlock& b) {
        for (auto* eq : { &b.eq_left, &b.eq_right })
        {
            // Every cached amount starts at -1 on both sides.
            for (auto cached : eq->cached_amounts)
                s.fact ("cached amount", cached, -1.0);
            s.rate ("smart equaliser", eq->sample_rate);
            for (auto& smoother : eq->amounts)
                s.smoother ("amount", smoother);
        }
    });
    return s;
}

// Uses the fixture's `defs`, `build`, `voice_list` and `processor` and adds nothing of its own.
class BlockConstructionTest : public test::CatalogueRig
{
};
}

TEST_F (BlockConstructionTest, EveryTypeStartsInItsMadeState)
{
    // The MIDI chain is built without a voice and the oscillator chain for `voice_list[3]`.
    // Together they must contain all nineteen checked types.
    auto blocks = build (*defs.midi_chain, nullptr);
    for (auto& b : build (*defs.osc_chain, voice_list[3]))
        blocks.push_back (b);

    std::set<std::type_index> seen;
    for (auto& block : blocks)
    {
        // Labels every failure inside this iteration with the block's prefix.
        SCOPED_TRACE (block->block_prefix);
        auto stock = take_stock (*block, seen);
        for (auto& f : stock.facts)
            EXPECT_EQ (f.actual, f.expected) << f.what;

        // The first target of every smoother is taken at once; none was prepared yet.
        for (auto& [what, smoother] : stock.smoothers)
        {
            // 0.7 is compared exactly, so a smoother that ramped or rounded would fail here.
            smoother->set_target (0.7f);
            EXPECT_EQ (smoother->get_current(), 0.7f) << what;
            EXPECT_FALSE (smoother->is_moving()) << what;
        }
    }
    // `seen` gathers over all blocks. Nineteen equals the number of `when<>` calls in
    // `take_stock`, so this fails when any of those types is missing from both chains.
    EXPECT_EQ (seen.size(), 19u);
}

TEST_F (BlockConstructionTest, InitialisationMakesWhatTheConstructorLeftEmpty)
{
    const auto midi = build (*defs.midi_chain, nullptr);
    const auto osc = build (*defs.osc_chain, voice_list[0]);

    auto* arp = first_of<MidiArpBlock> (midi);
    // `_init` creates `bpm_sync`. It is tied to the arp's Bpm, Rate and Sync parameters by id
    // suffix and to the processor's play head, while its sample rate stays -1.
    arp->_init();
    ASSERT_NE (arp->bpm_sync, nullptr);
    EXPECT_TRUE (arp->bpm_sync->tempo_param->description.id.endsWith ("_Bpm"));
    EXPECT_TRUE (arp->bpm_sync->rate_param->description.id.endsWith ("_Rate"));
    EXPECT_TRUE (arp->bpm_sync->sync_param->description.id.endsWith ("_Sync"));
    EXPECT_EQ (arp->bpm_sync->playhead, processor.play_head);
    EXPECT_EQ (arp->bpm_sync->sample_rate, -1.0);

    // Combs learn from their id where they run: an effects chain has no note to follow.
    for (auto prefix : { "osc1_CombFil_1", "fil_CombFil_2", "fx1_CombFil_1" })
    {
        // Each prefix gets a freshly built chain, so one comb's `_init` cannot affect the next
        // case.
        auto comb = build (*defs.osc_chain, voice_list[0]);
        auto* block = first_of<CombFilterBlock> (comb);
        // The prefix is set before `_init` because `_init` reads it to decide `in_effects_chain`.
        block->block_prefix = prefix;
        block->_init();
        ASSERT_NE (block->dry, nullptr);
        EXPECT_EQ (block->dry->left.size, 32);
        EXPECT_TRUE (block->comb_left.lowpass_on && block->comb_right.lowpass_on);
        // Of the three prefixes, only "fx1_CombFil_1" starts with "fx", so only it ends with
        // `in_effects_chain` set.
        EXPECT_EQ (block->in_effects_chain, juce::String (prefix).startsWith ("fx")) << prefix;
    }

    auto* diffusor = first_of<DiffusorBlock> (osc);
    // `_init` sets the diffusion time to 50 ms and builds the diffuser with two stages on each
    // side, but leaves `dry` null.
    diffusor->_init();
    EXPECT_EQ (diffusor->diffusion_ms, 50.0f);
    ASSERT_NE (diffusor->diffuser, nullptr);
    EXPECT_EQ (diffusor->diffuser->left.stages.size(), 2u);
    EXPECT_EQ (diffusor->diffuser->right.stages.size(), 2u);
    EXPECT_EQ (diffusor->dry, nullptr);
}

// Copies of a block in different voices: a change to one leaves the others as they were, also
// for what the blocks hold through pointers.
TEST_F (BlockConstructionTest, VoicesShareNoState)
{
    // Two chains for voices 0 and 1, both passed through `_init`, so that pointer-held members
    // such as `dry` and `diffuser` exist on both sides.
    auto a = build (*defs.osc_chain, voice_list[0]);
    auto b = build (*defs.osc_chain, voice_list[1]);
    for (auto* chain : { &a, &b })
        for (auto& block : *chain)
            block->_init();

    // `change` writes to one chain, and `unchanged` probes the other for the state a fresh,
    // initialised chain holds.
    struct Case
    {
        const char* what;
        std::function<void (Blocks&)> change;
        std::function<bool (Blocks&)> unchanged;
    };
    const Case cases[] = {
        { "resonator pitch",
          [] (Blocks& c) { first_of<ResoBlock> (c)->note_frequency = 440.0f; },
          [] (Blocks& c) { return first_of<ResoBlock> (c)->note_frequency == 100.0f; } },
        { "resonator bank",
          [] (Blocks& c) {
              juce::Array<float> ratios { 1.0f, 2.5f }, gains { 1.0f, 0.5f };
              // Installs a new two-mode bank on chain a's left side, named "changed" so chain b
              // can be probed for it.
              first_of<ResoBlock> (c)->bank_left.set (std::make_shared<ModalBank> (ratios, gains, "changed"));
          },
          [] (Blocks& c) {
              // A null bank counts as unchanged, since chain b may hold no bank at all.
              const auto bank = first_of<ResoBlock> (c)->bank_left.get_latest();
              return bank == nullptr || bank->name != "changed";
          } },
        { "comb ring",
          [] (Blocks& c) { first_of<CombFilterBlock> (c)->comb_left.ring.data.set (0, 1.0f); },
          [] (Blocks& c) { return first_of<CombFilterBlock> (c)->comb_left.ring.data[0] == 0.0f; } },
        { "comb dry copy",
          [] (Blocks& c) { first_of<CombFilterBlock> (c)->dry->right.data[5] = 1.0f; },
          [] (Blocks& c) { return first_of<CombFilterBlock> (c)->dry->right.data[5] == 0.0f; } },
        { "crusher dry copy",
          [] (Blocks& c) { first_of<CrushBlock> (c)->crusher_right.dry.data[0] = 1.0f; },
          [] (Blocks& c) { return first_of<CrushBlock> (c)->crusher_right.dry.data[0] == 0.0f; } },
        { "amplitude modulator oversampling",
          [] (Blocks& c) { first_of<AMBlock> (c)->modulator.oversampling_left.set_factor (3); },
          [] (Blocks& c) { return first_of<AMBlock> (c)->modulator.oversampling_left.get_factor() == 2; } },
        { "wave generator voice",
          [] (Blocks& c) { first_of<WaveGenBlock> (c)->generator.voices[7]->phase = 0.5f; },
          [] (Blocks& c) { return first_of<WaveGenBlock> (c)->generator.voices[7]->phase == 0.0f; } },
        { "chorus delay line",
          [] (Blocks& c) { first_of<Juno60ChorusBlock> (c)->chorus.ring_b.data.set (2, 1.0f); },
          [] (Blocks& c) { return first_of<Juno60ChorusBlock> (c)->chorus.ring_b.data[2] == 0.0f; } },
        { "diffuser",
          [] (Blocks& c) { first_of<DiffusorBlock> (c)->diffuser->set_params (0.25f, 0.5f, -0.25f); },
          [] (Blocks& c) { return first_of<DiffusorBlock> (c)->diffuser->left.last_depth == 0.0f; } },
        { "equaliser band",
          [] (Blocks& c) { first_of<EQBlock> (c)->eq.ls_on = 1.0f; },
          [] (Blocks& c) { return first_of<EQBlock> (c)->eq.ls_on == 0.0f; } },
    };

    // The cases run in order on the same chain a, so later changes land on an already altered
    // chain. Chain b is never written, so each probe still sees fresh state.
    for (auto& c : cases)
    {
        c.change (a);
        EXPECT_TRUE (c.unchanged (b)) << c.what;
    }
}
}
