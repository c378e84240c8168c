#pragma once

#include "core/Signal.h"
#include "core/SpinLockedSharedPtr.h"
#include "dsp/FloatBuffer.h"
#include "dsp/ParamSmoother.h"
#include "synth/SynthModulation.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vexa
{
class BlockStripState;
class IModSrc;
class PluginParam;
class Voice;
class VoiceBlock;

// Which pool blocks run, in which order. Never changed once published: every structural edit
// builds a new one. Message thread, except process (audio thread).
struct FxSequence
{
    // Sort orders read beyond the ends.
    static constexpr int order_before_first = -1000000;
    static constexpr int order_after_last = 10000000;

    // The same blocks, generation + 1.
    std::shared_ptr<FxSequence> copy() const;
    // The block at position (0..size); when that breaks the order rule, an unchanged copy and a
    // log line. On success the block is marked in use and its activation requested.
    std::shared_ptr<FxSequence> with_inserted (int position, VoiceBlock* block) const;
    // The block at from moved to index to; an unchanged copy and a log line when either
    // position lies outside.
    std::shared_ptr<FxSequence> with_moved (int from, int to) const;
    // Only blocks of equal sort order swap, never across a block of another order.
    bool can_swap (int i, int j) const;
    int order_at (int position) const noexcept;
    // After the last block whose order is not greater than order; 0 when every one is greater.
    int insertion_index (int order) const;

    void process (StereoBuffer& buffer, int n, bool chain_on) const noexcept;

    // Not owning: pointers into the chain's pool.
    juce::Array<VoiceBlock*> blocks;
    int generation = 0;
};

// The running form of one strip: a pool of every block the chain can place and the active
// sequence, which the message thread replaces (following the strip's signals) and the audio
// thread adopts with one try of a spin word per pass, never waiting. Crossfades the output
// against its input by the chain's on switch (0.1 s) and the mix (0.02 s); after a structural
// change of a MIDI chain the next 16 MIDI passes carry all-notes-off, channel 16 down to 1.
// Message thread: construction, add_block, the structure edits, the queries, prepare, reset,
// attach_mod_source, mod_sources_attached. Audio thread: every other operation (noexcept, no
// allocation, no lock). Block activations and reset requests from the message thread are
// carried out at the start of the chain's next audio pass, or by a prepare for a new rate, which
// no pass runs beside.
class BlockChain : public Receiver, public IModChain
{
public:
    BlockChain (BlockStripState& strip, std::shared_ptr<PluginParam> chain_on);
    ~BlockChain() override;

    BlockChain (const BlockChain&) = delete;
    BlockChain& operator= (const BlockChain&) = delete;

    // While the chain is built: binds the block to this chain and its strip, runs its _init and
    // takes it into the pool (silenced, not in use). A second block of the same id is ignored.
    void add_block (std::shared_ptr<VoiceBlock> block, const juce::String& group);

    // Structure, from the strip's signals.
    void insert_block (const juce::String& instance_id, int position);
    void remove_block_at (int position);
    void move_block (int from, int to);

    std::shared_ptr<VoiceBlock> find_block (const juce::String& instance_id) const;
    std::shared_ptr<VoiceBlock> find_block_for_entry (const juce::ValueTree& entry) const;
    juce::Array<std::shared_ptr<VoiceBlock>> blocks_of_type (const juce::String& type_id) const;
    // Where an entry goes in the latest sequence by its block's sort order; -1 for no block.
    int insertion_index (const juce::ValueTree& entry) const;
    // Position in the latest sequence; -1 when absent.
    int get_active_block_index (const juce::String& instance_id) const;
    // The latest published sequence, the base of the next edit.
    std::shared_ptr<FxSequence> get_latest_sequence() const { return sequences.get_latest(); }

    // n <= 32; mix 0..1 (dry..processed).
    void process (StereoBuffer& buffer, int n, float mix) noexcept;
    // The chains of several voices (count <= VoiceBlock::max_group), each left exactly as its own
    // process would leave it. Where the sequences hold blocks of the same types in the same order,
    // each place in them runs across the voices at once.
    static void process_group (BlockChain* const* chains, StereoBuffer* const* buffers, int count, int n, float mix) noexcept;
    // The buffer must have room for 128 further events (the note-off sweep writes them).
    void process_midi (juce::MidiBuffer& midi, int n) noexcept;
    void mod_pre (Voice* voice, int n) noexcept override;
    void mod_post (Voice* voice, int n) noexcept override;
    float transform_mod_value (Voice* voice, float value) noexcept override;
    void mod_note_start (Voice* voice) noexcept override;
    void mod_note_stop (Voice* voice) noexcept override;
    void set_mod_flag (bool bipolar) noexcept override;
    // The strip's blocks all go, under the state lock.
    void remove_all_blocks() override;
    void start_note (float frequency_hz) noexcept;
    void set_note_pitch (float frequency_hz) noexcept;
    void attach_mod_source (IModSrc* source) override;
    void mod_sources_attached();

    // Only for a new rate: re-times every pool block and both chain ramps (standing at 1).
    void prepare (double rate) override;
    // Any thread: arms the note-off sweep; the active blocks are reset at the next audio pass.
    void reset() noexcept;
    // Any thread: the next 16 MIDI passes carry all-notes-off.
    void arm_note_off_sweep() noexcept { note_off_sweep.exchange (sweep_length); }
    // Before the first audio pass, when no note can be sounding yet: nothing is left to sweep.
    void disarm_note_off_sweep() noexcept { note_off_sweep.store (0); }
    // Any thread: a sweep still running stops without its remaining passes, and the next MIDI
    // pass resets the blocks, as the sweep's end would, before it runs them on its events. For
    // a switch of the whole sound, whose panic has stopped every voice already: the passes
    // would only drop the events played after it.
    void end_note_off_sweep() noexcept;

    static constexpr int sweep_length = 16;

    juce::Array<std::shared_ptr<VoiceBlock>> pool;
    juce::StringArray pool_groups;
    SpinLockedSharedPtr<FxSequence> sequences;
    std::shared_ptr<PluginParam> chain_on;
    ParamSmoother on_smoother { 0.1f };
    ParamSmoother mix_smoother { 0.02f };
    StereoBuffer dry_buffer { 32 };
    double sample_rate = -1.0;
    BlockStripState& strip;
    bool was_reset = true;
    std::atomic<int> note_off_sweep { 0 };

private:
    // Audio thread, or prepare: the newest sequence when the spin word is free at the first try,
    // else the one used before; runs pending block activations and a requested reset on it.
    // The pointer is the holder's, valid until the next take-over: no block calls into its own
    // chain while the chain walks it.
    FxSequence* _adopt() noexcept;
    void _reset_blocks (const FxSequence& sequence) noexcept;
    bool _is_on() const noexcept;
    // Set by each pass's start for its end: the crossfade would give the processed samples.
    bool _fully_wet = false;
    // The first and last part of process; a null sequence when the chain is off and at rest.
    FxSequence* _begin_pass (StereoBuffer& buffer, int n, float mix, bool& on) noexcept;
    void _end_pass (StereoBuffer& buffer, int n) noexcept;

    std::atomic<bool> _reset_requested { false };
    std::atomic<bool> _midi_reset_requested { false };
    // Audio thread and prepare: the newest note pitch, which a block placed later takes on its
    // activation.
    std::optional<float> _note_pitch;
    // Audio thread and prepare: the generation whose activations have run.
    int _activated_generation = -1;
};
}
