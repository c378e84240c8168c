#pragma once

#include "core/Signal.h"
#include "core/SpinLockedSharedPtr.h"
#include "params/IModSrc.h"
#include "params/IModSys.h"
#include "synth/SynthModulation.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vexa
{
// Owns the live modulation sources and hands them to the audio thread. The list is never
// changed in place: every addition or removal publishes a new one, and the audio thread walks
// its own snapshot, so a source never disappears in the middle of a call.
// Message thread: construction, add, remove and the lookups (they see the newest list).
// Audio thread: the deliveries, which make one try for the newest list and otherwise keep the
// one they have; they never wait, allocate or free.
class ModSrcProvider : public Receiver, public IModSrcProvider
{
public:
    using SourceList = juce::Array<std::shared_ptr<IModSrc>>;

    explicit ModSrcProvider (std::shared_ptr<IModSys> sys);
    ~ModSrcProvider() override;

    // No test for duplicates: a second source of a uuid is listed, lookups find the first.
    void add_mod_src (std::shared_ptr<IModSrc> src);
    // Removes the first source of that uuid and the modulations of its own parameters (inside
    // the caller's undo transaction); nothing for an unknown uuid.
    void remove_mod_src (const juce::String& uuid);
    // Empty, with a log line, for an unknown uuid.
    std::shared_ptr<IModSrc> get_mod_src (const juce::String& uuid) const;
    std::shared_ptr<IModSrc> get_mod_src (const juce::ValueTree& source_tree) const;
    bool has_mod_src (const juce::String& uuid) const;
    // The smallest number 1, 2, 3 ... that no listed source of the type has.
    int next_free_number (const juce::String& type_name) const override;

    std::shared_ptr<const SourceList> get_sources() const { return sources.get_latest(); }

    void note_started (Voice* voice) noexcept override;
    void gate_on (Voice* voice) noexcept override;
    void note_released (Voice* voice) noexcept override;
    void voice_ended (Voice* voice) noexcept override;
    void pressure_changed (Voice* voice) noexcept override;
    void pitch_bend_changed (Voice* voice) noexcept override;
    void timbre_changed (Voice* voice) noexcept override;
    void key_state_changed (Voice* voice) noexcept override;
    void start_voice (Voice* voice, int num_samples) noexcept override;
    void process_voice (Voice* voice, int num_samples) noexcept override;
    void global_pre_render (int num_samples) noexcept override;
    // Then the sample counter grows by num_samples.
    void global_post_render (int num_samples) noexcept override;
    // The thread that prepares the processor.
    void prepare (double sample_rate) noexcept override;
    void controller (int channel, int number, int value) noexcept override;
    void master_pitch_bend (float bend) noexcept override;

    // The spin word of the list, for callers that must hold off the audio thread's take-over.
    juce::SpinLock& get_lock() const noexcept { return sources.get_lock(); }

    std::shared_ptr<IModSys> mod_sys;
    mutable SpinLockedSharedPtr<SourceList> sources;
    std::atomic<std::int64_t> sample_counter { 0 };

private:
    template <typename Call>
    void _for_each_source (Call&& call) noexcept;
    void _publish (SourceList list);
};
}
