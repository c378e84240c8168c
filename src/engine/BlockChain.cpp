/*
 * Keeps one strip's blocks in a pool and publishes FxSequence snapshots through
 * SpinLockedSharedPtr. The strip's insert, remove and order signals drive insert_block,
 * remove_block_at and move_block, and each builds a copy of the latest sequence and publishes it.
 * Every audio-thread entry point starts with _adopt, which takes over a published sequence, runs
 * block activations once per generation and carries out a requested reset. process runs the
 * sequence between _begin_pass and _end_pass, which keep the dry input and crossfade it with the
 * processed result. Edits that touch a sounding chain arm a note-off sweep, which process_midi
 * plays out over the following MIDI passes.
 */
#include "engine/BlockChain.h"

#include "core/PluginLog.h"
#include "dsp/RampedCrossfade.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"
#include "params/PluginParam.h"

#include <array>
#include <typeinfo>

namespace vexa
{
std::shared_ptr<FxSequence> FxSequence::copy() const
{
    auto result = std::make_shared<FxSequence>();
    result->blocks = blocks;
    // _adopt compares this number with _activated_generation, so every published copy counts as
    // new, even an unchanged one, and the activations pending on its blocks run at the next pass.
    result->generation = generation + 1;
    return result;
}

std::shared_ptr<FxSequence> FxSequence::with_inserted (int position, VoiceBlock* block) const
{
    auto result = copy();
    result->blocks.insert (position, block);

    // The whole result is walked, so a block placed between neighbours of the wrong order is
    // caught. With orders 1,3, inserting a block of order 2 at position 0 gives 2,1,3; the 1 after
    // the 2 refuses it.
    int previous = -10000000;
    for (auto* b : result->blocks)
    {
        if (b->sort_order < previous)
        {
            log_static ("block_chain: invalid insert ignored - lead to invalid sort order" + block->instance_id);
            // A refused insert still returns a fresh copy with a higher generation, and the block
            // is neither marked in use nor activated; insert_block spots the refusal by the
            // block's absence.
            return copy();
        }
        previous = b->sort_order;
    }

    block->in_use = true;
    block->request_activation();
    return result;
}

std::shared_ptr<FxSequence> FxSequence::with_moved (int from, int to) const
{
    auto result = copy();
    if (juce::isPositiveAndBelow (from, blocks.size()) && juce::isPositiveAndBelow (to, blocks.size()))
        result->blocks.move (from, to);
    else
        log_static ("block_chain: invalid swap ignored with chain_pos " + juce::String (from) + " <-> " + juce::String (to));
    return result;
}

bool FxSequence::can_swap (int i, int j) const
{
    if (i == j || ! juce::isPositiveAndBelow (i, blocks.size()) || ! juce::isPositiveAndBelow (j, blocks.size()))
        return false;

    // order_at gives the sentinels beyond the ends, so a neighbour check at either end always
    // passes.
    const auto o = [this] (int k) { return order_at (k); };
    // With orders 1,2,2,3, swapping indices 1 and 2 passes every term: o(0)=1 <= 2 and 2 <=
    // o(3)=3. Swapping 0 and 1 fails the first term, because o(1)=2 is not <= o(0)=1.
    return (i >= j || o (j) <= o (i))
        && (j >= i || o (i) <= o (j))
        && o (i - 1) <= o (j)
        && o (j) <= o (i + 1)
        && o (j - 1) <= o (i)
        && o (i) <= o (j + 1);
}

int FxSequence::order_at (int position) const noexcept
{
    if (position < 0)
        return order_before_first;
    if (position >= blocks.size())
        return order_after_last;
    return blocks.getUnchecked (position)->sort_order;
}

int FxSequence::insertion_index (int order) const
{
    // The walk goes from the back. With orders 1,2,2,3 and order 2: p=4 reads 10000000 and p=3
    // reads 3, both greater; p=2 reads 2 and returns 3, which is after the last block of order 2.
    for (int p = blocks.size(); p >= 0; --p)
        if (order_at (p) <= order)
            return p + 1;
    return 0;
}

void FxSequence::process (StereoBuffer& buffer, int n, bool chain_on) const noexcept
{
    // Each block applies its own on/off and the chain's switch; the blocks run in sequence order.
    for (auto* b : blocks)
        b->process_with_on_off (buffer, n, chain_on);
}

BlockChain::BlockChain (BlockStripState& strip_state, std::shared_ptr<PluginParam> on_param)
    : chain_on (std::move (on_param)), strip (strip_state)
{
    // The first sequence is empty, at generation 0. The initial _activated_generation of -1
    // differs from it, so the first _adopt records it, and every pass has a sequence to
    // dereference before any edit.
    sequences.set (std::make_shared<FxSequence>());

    strip._on_order_changed.connect (this, &BlockChain::move_block);
    // Removal goes by position in the latest sequence, so the strip's index must match that
    // sequence. Insertion resolves the entry to a pool block by its instance id.
    strip._on_fx_removed.add_connection (this, [this] (juce::ValueTree&, int index) { remove_block_at (index); });
    strip._on_fx_inserted.add_connection (this, [this] (juce::ValueTree& entry, int index)
    {
        insert_block (read_block_strip_entry (entry).instance_id, index);
    });
}

BlockChain::~BlockChain()
{
    unlink_all();
}

void BlockChain::add_block (std::shared_ptr<VoiceBlock> block, const juce::String& group)
{
    // A null block or a duplicate id is dropped with no log line.
    if (block == nullptr || find_block (block->instance_id) != nullptr)
        return;

    block->set_bc_and_bss (this, &strip);
    block->_init();
    block->set_in_use (false);
    pool.add (std::move (block));
    // pool_groups grows only here, together with pool, so entry i of one belongs to entry i of the
    // other.
    pool_groups.add (group);
}

void BlockChain::insert_block (const juce::String& instance_id, int position)
{
    auto block = find_block (instance_id);
    if (block == nullptr)
    {
        log_static_error ("Can't add block " + instance_id + " as it is unknown.");
        return;
    }
    if (block->in_use)
    {
        log_static ("block_chain: insert block " + instance_id + " is already set to be used!");
        return;
    }

    const auto pending = sequences.get_latest();
    if (position < 0 || position > pending->blocks.size())
    {
        log_static_error ("Can't insert block " + instance_id + " at invalid pos " + juce::String (position));
        return;
    }

    // The engine is taken before the insert is tried, and handed back below if the insert is
    // refused.
    block->acquire_engine();
    auto next = pending->with_inserted (position, block.get());
    const bool refused = ! next->blocks.contains (block.get());
    // An insert always arms the sweep. Remove and move arm it only when the block involved was
    // switched on.
    arm_note_off_sweep();
    sequences.publish (std::move (next));
    // A refused block is not in any sequence: its engine must not stay behind.
    if (refused)
        block->release_engine();
}

void BlockChain::remove_block_at (int position)
{
    const auto pending = sequences.get_latest();
    if (! juce::isPositiveAndBelow (position, pending->blocks.size()))
    {
        log_static ("block_chain: invalid remove ignored with chain_pos=" + juce::String (position));
        return;
    }

    auto* block = pending->blocks.getUnchecked (position);
    block->on_removed();
    const bool was_on = block->is_switched_on();

    auto next = pending->copy();
    // The flag is cleared so that a later insert_block of the same block is not turned away as
    // already in use.
    block->in_use = false;
    next->blocks.remove (position);

    if (was_on)
        arm_note_off_sweep();
    sequences.publish (std::move (next));
    // The engine is handed back only after a sequence without the block has been published.
    block->release_engine();
}

void BlockChain::move_block (int from, int to)
{
    // Returns before anything is published, so no generation is spent on a no-op.
    if (from == to)
        return;

    const auto pending = sequences.get_latest();
    if (! juce::isPositiveAndBelow (from, pending->blocks.size()))
    {
        log_static ("block_chain: invalid swap ignored with chain_pos " + juce::String (from) + " <-> " + juce::String (to));
        return;
    }

    // Read before the move; only a switched-on block being moved makes the sweep necessary. An
    // invalid destination is handled by with_moved, which still gives a copy to publish.
    const bool was_on = pending->blocks.getUnchecked (from)->is_switched_on();
    auto next = pending->with_moved (from, to);
    if (was_on)
        arm_note_off_sweep();
    sequences.publish (std::move (next));
}

std::shared_ptr<VoiceBlock> BlockChain::find_block (const juce::String& instance_id) const
{
    for (const auto& b : pool)
        if (b->instance_id == instance_id)
            return b;
    return {};
}

std::shared_ptr<VoiceBlock> BlockChain::find_block_for_entry (const juce::ValueTree& entry) const
{
    return find_block (read_block_strip_entry (entry).instance_id);
}

juce::Array<std::shared_ptr<VoiceBlock>> BlockChain::blocks_of_type (const juce::String& type_id) const
{
    juce::Array<std::shared_ptr<VoiceBlock>> result;
    for (const auto& b : pool)
        if (b->type_id == type_id)
            result.add (b);
    return result;
}

int BlockChain::insertion_index (const juce::ValueTree& entry) const
{
    const auto block = find_block_for_entry (entry);
    if (block == nullptr)
        return -1;
    return sequences.get_latest()->insertion_index (block->sort_order);
}

int BlockChain::get_active_block_index (const juce::String& instance_id) const
{
    const auto pending = sequences.get_latest();
    if (pending == nullptr)
    {
        log_static_error ("Cant find idx of active block, as there is bno sequence.");
        return -1;
    }
    for (int i = 0; i < pending->blocks.size(); ++i)
        if (pending->blocks.getUnchecked (i)->instance_id == instance_id)
            return i;
    return -1;
}

FxSequence* BlockChain::_adopt() noexcept
{
    auto* sequence = sequences.get_current_ptr();

    // Activations run once for each newly adopted generation, not on every pass.
    if (sequence->generation != _activated_generation)
    {
        _activated_generation = sequence->generation;
        for (auto* b : sequence->blocks)
        {
            // The newest pitch goes in before the activation's reset, as though the block had
            // heard it while it waited in the pool: the reset clears whatever the pitch set up.
            if (_note_pitch.has_value() && b->is_activation_pending())
                b->set_note_pitch (*_note_pitch);
            b->take_activation();
        }
    }

    // Read first: the exchange alone would be a read-modify-write on every pass.
    if (_reset_requested.load (std::memory_order_relaxed) && _reset_requested.exchange (false))
        _reset_blocks (*sequence);

    return sequence;
}

void BlockChain::_reset_blocks (const FxSequence& sequence) noexcept
{
    for (auto* b : sequence.blocks)
        b->reset();
}

bool BlockChain::_is_on() const noexcept
{
    // With no parameter the chain is always on. The test is strict: a value of exactly 0.5 reads
    // as off.
    return chain_on == nullptr || chain_on->get_value01() > 0.5f;
}

FxSequence* BlockChain::_begin_pass (StereoBuffer& buffer, int n, float mix, bool& on) noexcept
{
    // dry_buffer holds 32 samples, so a pass longer than that would overrun the dry copy.
    jassert (n <= dry_buffer.left.size);
    on = _is_on();
    on_smoother.set_target (on ? 1.0f : 0.0f);

    // Switching off keeps passes running while the on ramp glides from 1 to 0. Once it sits at 0,
    // the first idle pass resets the chain, and later idle passes return at once. was_reset starts
    // true, so no reset happens before the first pass that runs.
    if (! (on_smoother.get_current() > 0.0f || on_smoother.is_moving()))
    {
        if (! was_reset)
        {
            arm_note_off_sweep();
            // Through the request, so that one pending from the message thread joins this reset.
            _reset_requested.store (true);
            // No pass follows to adopt the sequence, so the reset is carried out here.
            _adopt();
            was_reset = true;
        }
        return nullptr;
    }

    mix_smoother.set_target (mix);
    // A chain fully on and fully wet, both ramps at rest, ends with its own output: the dry
    // samples are not read, so not kept either.
    _fully_wet = rests_fully_wet (on_smoother, mix_smoother);
    if (! _fully_wet)
    {
        dry_buffer.left.copy_from (buffer.left, n);
        dry_buffer.right.copy_from (buffer.right, n);
    }
    return _adopt();
}

void BlockChain::_end_pass (StereoBuffer& buffer, int n) noexcept
{
    // Cleared by every pass that ran, so the next stretch of off-and-at-rest passes resets the
    // chain once more.
    was_reset = false;
    if (_fully_wet)
        return;

    // The dry copy and the processed buffer are blended by both ramps, and the result is written
    // back into the buffer in place.
    ramped_crossfade (on_smoother, mix_smoother, dry_buffer.left.data, dry_buffer.right.data, buffer.left.data,
                      buffer.right.data, buffer.left.data, buffer.right.data, n);
}

void BlockChain::process (StereoBuffer& buffer, int n, float mix) noexcept
{
    bool on = false;
    if (auto* const sequence = _begin_pass (buffer, n, mix, on))
    {
        sequence->process (buffer, n, on);
        _end_pass (buffer, n);
    }
}

void BlockChain::process_group (BlockChain* const* chains, StereoBuffer* const* buffers, int count, int n, float mix) noexcept
{
    constexpr auto max_group = (size_t) VoiceBlock::max_group;
    jassert (count <= VoiceBlock::max_group);
    std::array<FxSequence*, max_group> sequences;
    std::array<BlockChain*, max_group> running;
    std::array<StereoBuffer*, max_group> running_buffers;
    std::array<bool, max_group> on;
    size_t m = 0;
    for (int i = 0; i < count; ++i)
    {
        // on[m] is filled before it is known whether chain i runs. A chain that returns null
        // leaves m unchanged, so the next running chain overwrites that slot.
        if (auto* sequence = chains[i]->_begin_pass (*buffers[i], n, mix, on[m]))
        {
            sequences[m] = sequence;
            running[m] = chains[i];
            running_buffers[m] = buffers[i];
            ++m;
        }
    }
    if (m == 0)
        return;

    // Voices of one strip normally hold the same sequence; one that differs (a structural edit
    // reaching the voices at different passes) runs alone.
    const auto& first = sequences[0]->blocks;
    // Shapes are compared by the dynamic type at each position. The first sequence always matches
    // itself, so at least one chain is grouped.
    const auto same_shape = [&first] (const FxSequence& other)
    {
        if (other.blocks.size() != first.size())
            return false;
        for (int b = 0; b < first.size(); ++b)
            if (typeid (*other.blocks.getUnchecked (b)) != typeid (*first.getUnchecked (b)))
                return false;
        return true;
    };

    std::array<StereoBuffer*, max_group> group_buffers;
    std::array<bool, max_group> group_on;
    size_t grouped = 0;
    for (size_t i = 0; i < m; ++i)
    {
        if (same_shape (*sequences[i]))
        {
            // Moved to the front, keeping their order.
            std::swap (sequences[grouped], sequences[i]);
            std::swap (running[grouped], running[i]);
            std::swap (running_buffers[grouped], running_buffers[i]);
            std::swap (on[grouped], on[i]);
            group_buffers[grouped] = running_buffers[grouped];
            group_on[grouped] = on[grouped];
            ++grouped;
        }
    }

    std::array<VoiceBlock*, max_group> blocks;
    // Each position runs across all grouped voices together. Each voice keeps its own on flag.
    for (int b = 0; b < first.size(); ++b)
    {
        for (size_t i = 0; i < grouped; ++i)
            blocks[i] = sequences[i]->blocks.getUnchecked (b);
        VoiceBlock::process_group_with_on_off (blocks.data(), group_buffers.data(), group_on.data(), (int) grouped, n);
    }
    // A chain whose shape differs runs its own sequence alone.
    for (size_t i = grouped; i < m; ++i)
        sequences[i]->process (*running_buffers[i], n, on[i]);

    // Every running chain, grouped or not, ends its pass, which applies its crossfade and clears
    // was_reset.
    for (size_t i = 0; i < m; ++i)
        running[i]->_end_pass (*running_buffers[i], n);
}

void BlockChain::process_midi (juce::MidiBuffer& midi, int n) noexcept
{
    const int sweep = note_off_sweep.load();
    if (sweep < 1)
    {
        const bool on = _is_on();
        auto* const sequence = _adopt();
        // This request comes from end_note_off_sweep; the blocks are reset before they see this
        // pass's events.
        if (_midi_reset_requested.load (std::memory_order_relaxed) && _midi_reset_requested.exchange (false))
            for (auto* b : sequence->blocks)
                b->reset_midi();
        for (auto* b : sequence->blocks)
            b->process_midi (midi, n, on);
        return;
    }

    // During a sweep the incoming events are dropped, and the blocks do not run on MIDI at all.
    midi.clear();
    // The channel counts down as the sweep runs out: a sweep of 16 gives status 0x8F (channel 16),
    // and a sweep of 1 gives 0x80 (channel 1).
    const auto status = (juce::uint8) (0x80 + juce::jlimit (0, 15, sweep - 1));
    for (int note = 0; note < 128; ++note)
    {
        const juce::uint8 bytes[3] = { status, (juce::uint8) note, 0 };
        midi.addEvent (bytes, 3, 0);
    }

    // fetch_sub returns the value before the decrement, so this runs only on the sweep's last
    // pass, which resets the blocks' MIDI state.
    if (note_off_sweep.fetch_sub (1) == 1)
    {
        auto* const sequence = _adopt();
        for (auto* b : sequence->blocks)
            b->reset_midi();
    }
}

void BlockChain::mod_pre (Voice* voice, int n) noexcept
{
    auto* const sequence = _adopt();
    for (auto* b : sequence->blocks)
        b->mod_pre (voice, n);
}

void BlockChain::mod_post (Voice* voice, int n) noexcept
{
    auto* const sequence = _adopt();
    for (auto* b : sequence->blocks)
        b->mod_post (voice, n);
}

float BlockChain::transform_mod_value (Voice* voice, float value) noexcept
{
    auto* const sequence = _adopt();
    for (auto* b : sequence->blocks)
        if (b->is_switched_on())
            value = b->transform_mod_value (voice, value);
    return value;
}

void BlockChain::mod_note_start (Voice* voice) noexcept
{
    auto* const sequence = _adopt();
    for (auto* b : sequence->blocks)
        b->mod_note_start (voice);
}

void BlockChain::mod_note_stop (Voice* voice) noexcept
{
    auto* const sequence = _adopt();
    for (auto* b : sequence->blocks)
        b->mod_note_stop (voice);
}

void BlockChain::set_mod_flag (bool bipolar) noexcept
{
    // Goes to the whole pool, including blocks that are not placed, unlike the mod callbacks
    // above, which reach only the adopted sequence.
    for (const auto& b : pool)
        b->set_mod_flag (bipolar);
}

void BlockChain::remove_all_blocks()
{
    strip.remove_all_blocks();
}

void BlockChain::start_note (float frequency_hz) noexcept
{
    on_smoother.snap_next = true;
    mix_smoother.snap_next = true;
    auto* const sequence = _adopt();
    for (auto* b : sequence->blocks)
        b->begin_note (frequency_hz);
}

void BlockChain::set_note_pitch (float frequency_hz) noexcept
{
    // Only the running blocks hear it now: a block placed later takes the newest pitch when it is
    // activated, which leaves it as though it had heard them all. Handing each new note's pitch to
    // the whole pool would cost the block that starts the note a cold cache line per block.
    _note_pitch = frequency_hz;
    // The sequence the last pass adopted; a newer one is taken over by the pass, not here.
    if (auto* sequence = sequences.get_adopted_ptr())
        for (auto* b : sequence->blocks)
            b->set_note_pitch (frequency_hz);
}

void BlockChain::attach_mod_source (IModSrc* source)
{
    for (const auto& b : pool)
        b->attach_mod_source (source);
}

void BlockChain::mod_sources_attached()
{
    // Only blocks in the latest sequence are told; blocks waiting in the pool are skipped.
    if (const auto latest = sequences.get_latest())
        for (auto* b : latest->blocks)
            b->mod_sources_attached();
}

void BlockChain::prepare (double rate)
{
    // sample_rate starts at -1, so the first call always proceeds. A repeat call at the same rate
    // leaves the ramps where they stand.
    if (rate == sample_rate)
        return;

    for (const auto& b : pool)
        b->set_sample_rate (rate);

    sample_rate = rate;
    for (auto* s : { &on_smoother, &mix_smoother })
    {
        s->set_sample_rate (rate);
        s->jump_to (1.0f);
        s->snap_next = false;
    }
    // No pass runs while the chain prepares: the activations pending since the sound was set are
    // taken now, rather than in the block that starts the voice's first note.
    _adopt();
}

void BlockChain::end_note_off_sweep() noexcept
{
    // The flag is set before the counter is cleared, so a MIDI pass that reads the cleared counter
    // also finds the reset request.
    _midi_reset_requested.store (true);
    note_off_sweep.store (0);
}

void BlockChain::reset() noexcept
{
    // The sweep is armed first, so the MIDI passes release notes while the audio reset waits for
    // the next _adopt.
    arm_note_off_sweep();
    _reset_requested.store (true);
}
}
