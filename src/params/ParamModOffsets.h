#pragma once

#include "core/SpinLockedSharedPtr.h"
#include "params/ModValueOffsetComputer.h"

#include <atomic>
#include <memory>

namespace vexa
{
class Voice;

// The modulation offsets of one run-time parameter: the published computer (its list of
// modulations) and the sums it last produced, globally (two) and per voice.
// Audio thread: update, update_voice and the getters; they never wait and never free (a busy
// spin word means the previous computer is used). Message thread: everything else.
// Only the audio thread moves the current computer, so its copy of it is never torn.
class ParamModOffsets
{
public:
    explicit ParamModOffsets (int voice_count);
    ~ParamModOffsets();

    ParamModOffsets (const ParamModOffsets&) = delete;
    ParamModOffsets& operator= (const ParamModOffsets&) = delete;

    void update() noexcept;
    void update_voice (Voice* voice) noexcept;

    // Sums over the newest published computer, waiting for the spin word.
    void update_locked();
    void update_voice_locked (Voice* voice);

    // Publishes a new empty computer: no modulation from the next adoption on.
    void clear();
    void publish (std::shared_ptr<ModValueOffsetComputer> computer);
    bool has_modulations() const;

    float get_offset() const noexcept { return offset_.load (std::memory_order_relaxed); }
    float get_offset2() const noexcept { return offset2_.load (std::memory_order_relaxed); }
    // 0 for an index outside the slots.
    float get_voice_offset (int voice_index) const noexcept
    {
        if ((unsigned) voice_index >= (unsigned) num_voices_)
            return 0.0f;
        return voice_offsets_[(size_t) voice_index].load (std::memory_order_relaxed);
    }
    int get_num_voice_slots() const noexcept { return num_voices_; }

    // The computer's spin word, for callers that must hold off the audio thread's take-over.
    juce::SpinLock& get_lock() const noexcept { return computer_.get_lock(); }

    // Audio thread: writes 0 into both global offsets and every voice slot.
    void zero_offsets() noexcept;

private:
    void _store_voice (Voice* voice, float value) noexcept;

    SpinLockedSharedPtr<ModValueOffsetComputer> computer_;
    std::atomic<float> offset_ { 0.0f };
    std::atomic<float> offset2_ { 0.0f };
    const int num_voices_;
    std::unique_ptr<std::atomic<float>[]> voice_offsets_;
};
}
