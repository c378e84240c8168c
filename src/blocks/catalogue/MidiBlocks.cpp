/*
 * Each of the four MIDI-chain blocks reads its parameters at the top of process_midi, writes them
 * into the note processor it owns, and then lets that processor rewrite the buffer in place. Every
 * processor is enabled only when both the chain and the block are switched on, but process is
 * called on it either way. The arpeggiator also reads the bar start, play state and tempo from the
 * play head reached through its tempo object, which _init builds. It converts its rate, gate and
 * step count before stepping.
 */
#include "blocks/catalogue/MidiBlocks.h"

#include "core/Playhead.h"
#include "engine/Model.h"
#include "fx/BpmSync.h"
#include "params/PluginParam.h"

#include <cmath>
#include <limits>

namespace vexa
{
namespace
{
    // Positions in the arpeggiator's parameter lists.
    constexpr int rate_index = 0;
    constexpr int bpm_index = 1;
    constexpr int pattern_index = 2;
    constexpr int octave_index = 3;
    constexpr int gate_index = 4;
    constexpr int steps_index = 5;
    // The extra parameters are indexed apart from the regular ones, so the Sync switch and the
    // Rate parameter both sit at position 0.
    constexpr int sync_extra_index = 0;
    constexpr int retrig_extra_index = 1;
    // Values as get_choice returns them for the Retrig choice.
    enum Retrig { free_running = 0, note_on = 1, legato = 2, transport = 3 };

    // Halves away from zero.
    int nearest_int (float v) noexcept { return (int) std::round (v); }
}

void MidiChordBlock::process_midi (juce::MidiBuffer& midi, int, bool chain_on) noexcept
{
    // A missing parameter leaves its interval at 0.
    int intervals[MPChord::max_notes] {};
    for (int k = 0; k < MPChord::max_notes; ++k)
        if (const auto* p = param (k))
            intervals[k] = nearest_int (p->get_modulated_value());
    chord.set (chain_on && is_switched_on(), intervals[0], intervals[1], intervals[2], intervals[3], intervals[4], intervals[5]);
    chord.process (midi);
}

void MidiScaleBlock::process_midi (juce::MidiBuffer& midi, int, bool chain_on) noexcept
{
    int mask = 0;
    // Bit k stands for pitch class k: switches 0, 4 and 7 on give 1 + 16 + 128 = 145.
    for (int k = 0; k < 12; ++k)
        if (const auto* p = param (k); p != nullptr && p->get_value() > 0.5f)
            mask |= 1 << k;
    scale.set (chain_on && is_switched_on(), mask);
    scale.process (midi);
}

void MidiTransposeBlock::process_midi (juce::MidiBuffer& midi, int, bool chain_on) noexcept
{
    // A missing parameter counts as 0; Trans 2 with Oct -1 gives 2 + 12 × -1 = -10 semitones.
    const auto alt = [this] (int i) { const auto* p = param (i); return p != nullptr ? nearest_int (p->get_modulated_value_alt()) : 0; };
    transposer.set (chain_on && is_switched_on(), alt (0) + 12 * alt (1));
    transposer.process (midi);
}

void MidiArpBlock::prepare (double rate)
{
    arp.set_sample_rate (rate);
    // bpm_sync stays null until _init has run, so a prepare before that only reaches the
    // arpeggiator.
    if (bpm_sync != nullptr)
        bpm_sync->set_sample_rate (rate);
}

void MidiArpBlock::process_midi (juce::MidiBuffer& midi, int n, bool chain_on) noexcept
{
    const auto* playhead = bpm_sync != nullptr ? bpm_sync->playhead.get() : nullptr;
    // Without a play head the arpeggiator sees bar 0, a stopped host and 120 BPM.
    const double bar = playhead != nullptr ? playhead->ppq_last_bar_start.load (std::memory_order_relaxed) : 0.0;
    const bool host_playing = playhead != nullptr && playhead->is_playing.load (std::memory_order_relaxed);
    const double host_tempo = playhead != nullptr ? playhead->bpm.load (std::memory_order_relaxed) : 120.0;

    const auto* rate_param = param (rate_index);
    const auto* bpm_param = param (bpm_index);
    // With Sync off the tempo is the unmodulated Bpm value.
    const double tempo = get_switch (sync_extra_index) ? host_tempo : (bpm_param != nullptr ? bpm_param->get_value() : 120.0);
    const double rate = rate_param != nullptr ? rate_param->get_modulated_value() : 4.0;
    // The value handed over grows linearly with both rate and tempo, e.g. 4 × 120 × 0.0625 = 30.
    arp.set_tempo (chain_on && is_switched_on(), rate * tempo * 0.0625, bar);

    const int retrig = get_choice (retrig_extra_index);
    // The MIDI chain runs before the synth's own offset update of this sub-block.
    if (auto* gate_param = param (gate_index))
        gate_param->update_offsets();

    arp.gate = get_param_value (gate_index);
    const float steps = get_param_value (steps_index);
    const int length = nearest_int (steps);
    // The negated test also sends NaN to 8; above 32 clamps to 32, and rounded counts of 3 or less
    // fall back to 8, so 5.6 gives 6 but 2.4 gives 8.
    arp.pattern_length = ! (steps >= 1.0f) ? 8 : steps > 32.0f ? 32 : length <= 3 ? 8 : length;
    // Negative octave counts become 0.
    arp.octaves = juce::jmax (0, nearest_int (get_param_value (octave_index)));
    arp.restart_on_note_on = retrig == note_on || retrig == legato;
    arp.legato = retrig == legato;
    arp.mode_control = get_param01_modulated (pattern_index);

    // Only the change from stopped to playing restarts. transport_was_playing is updated on every
    // call in every mode, so switching to this mode while the host plays does not restart.
    if (retrig == transport && host_playing && ! transport_was_playing)
        arp.restart();
    transport_was_playing = host_playing;

    // Gate length in samples is the gate × ticks per step × samples per tick; it stays 0 while the
    // tick length is unknown. It is clamped below half of int's maximum before the cast so the
    // conversion cannot overflow.
    const double gate_samples = arp.samples_per_tick > 0.0 ? (double) arp.gate * arp.ticks_per_step * arp.samples_per_tick : 0.0;
    arp.process (midi, n, (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max() / 2, gate_samples));
}

void MidiArpBlock::_init()
{
    // Without a model the tempo object gets no play head, and the arpeggiator then falls back to
    // the defaults above.
    bpm_sync = std::make_shared<BpmSync> (param_ptr (bpm_index), param_ptr (rate_index), get_extra_param (sync_extra_index),
                                          model != nullptr ? model->get_playhead() : nullptr);
}
}
