/*
 * Keeps one parameter's modulation offsets: the published computer turns its modulations into two
 * global sums and one sum per voice slot, and these are stored in atomics that the getters read
 * relaxed. The computer sits in a spin-locked holder. update and update_voice read the holder's
 * current computer, the one the audio thread last adopted. The *_locked variants read the newest
 * published computer instead. clear and publish only publish a replacement and never put a null
 * computer in the holder.
 */
#include "params/ParamModOffsets.h"

#include "synth/Voice.h"

namespace vexa
{
// A negative count gives zero slots, so every voice store and read falls outside the slots. Each
// slot is stored explicitly so that it starts at 0 whatever the array's default construction
// leaves.
ParamModOffsets::ParamModOffsets (int voice_count)
    : num_voices_ (juce::jmax (0, voice_count)),
      voice_offsets_ (new std::atomic<float>[(size_t) juce::jmax (0, voice_count)])
{
    for (int i = 0; i < num_voices_; ++i)
        voice_offsets_[(size_t) i].store (0.0f);
    // An empty computer from the start means the updates find a computer before anything is
    // published.
    computer_.set (std::make_shared<ModValueOffsetComputer>());
}

ParamModOffsets::~ParamModOffsets() = default;

void ParamModOffsets::update() noexcept
{
    const auto* computer = computer_.get_current_ptr();
    // With no computer both sums fall back to 0 rather than keeping stale values.
    float offset = 0.0f, offset2 = 0.0f;
    if (computer != nullptr)
        computer->compute_offsets (offset, offset2);
    offset_.store (offset, std::memory_order_release);
    offset2_.store (offset2, std::memory_order_release);
}

void ParamModOffsets::update_voice (Voice* voice) noexcept
{
    if (voice == nullptr)
        return;
    // Nothing is stored when there is no computer; the voice's slot keeps its last sum.
    const auto* computer = computer_.get_current_ptr();
    if (computer != nullptr)
        _store_voice (voice, computer->compute_voice_offset (voice));
}

void ParamModOffsets::update_locked()
{
    const auto computer = computer_.get_latest();
    float offset = 0.0f, offset2 = 0.0f;
    if (computer != nullptr)
        computer->compute_offsets (offset, offset2);
    offset_.store (offset, std::memory_order_release);
    offset2_.store (offset2, std::memory_order_release);
}

void ParamModOffsets::update_voice_locked (Voice* voice)
{
    if (voice == nullptr)
        return;
    const auto computer = computer_.get_latest();
    if (computer != nullptr)
        _store_voice (voice, computer->compute_voice_offset (voice));
}

void ParamModOffsets::clear()
{
    // The current computer is the audio thread's to move; it adopts this one at its next try.
    computer_.publish (std::make_shared<ModValueOffsetComputer>());
}

void ParamModOffsets::publish (std::shared_ptr<ModValueOffsetComputer> computer)
{
    // A null argument becomes an empty computer, so "no modulation" is published rather than a
    // missing computer.
    if (computer == nullptr)
        computer = std::make_shared<ModValueOffsetComputer>();
    computer_.publish (std::move (computer));
}

bool ParamModOffsets::has_modulations() const
{
    const auto computer = computer_.get_latest();
    return computer != nullptr && computer->has_modulations();
}

void ParamModOffsets::zero_offsets() noexcept
{
    offset_.store (0.0f, std::memory_order_release);
    offset2_.store (0.0f, std::memory_order_release);
    for (int i = 0; i < num_voices_; ++i)
        voice_offsets_[(size_t) i].store (0.0f, std::memory_order_release);
}

void ParamModOffsets::_store_voice (Voice* voice, float value) noexcept
{
    // The unsigned cast also rejects negative ids: id -1 becomes 4294967295, which is never below
    // num_voices_, so the value is dropped.
    if ((unsigned) voice->id < (unsigned) num_voices_)
        voice_offsets_[(size_t) voice->id].store (value, std::memory_order_release);
}
}
