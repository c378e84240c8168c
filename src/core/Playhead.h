#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The processor's snapshot of the host's transport, taken once per host block so that every
// other part reads it instead of the host's play head. update: audio thread only, before the
// block renders. `position` belongs to the audio thread; other threads read the atomics only.
namespace vexa
{
struct Playhead
{
    explicit Playhead (juce::AudioProcessor& processor) noexcept : processor (processor) {}

    Playhead (const Playhead&) = delete;
    Playhead& operator= (const Playhead&) = delete;

    // Without a host play head or a position from it, only `valid` changes. The start and stop
    // edges each stay set for exactly one update. In the update that clears a start edge the
    // play state seen last is kept, so a stop of one block right after a start is reported but
    // the restart after it is not.
    void update() noexcept;

    juce::AudioProcessor& processor; // whose current host play head is read; not owned

    // The last position the host gave, with JUCE's defaults for what it left out.
    juce::AudioPlayHead::CurrentPositionInfo position;
    std::atomic<bool> valid { false };

    bool publish_atomics = true;
    std::atomic<bool> is_playing { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> ppq_position { 0.0 };
    std::atomic<double> time_in_samples { 0.0 };
    std::atomic<double> ppq_last_bar_start { 0.0 };

    std::atomic<bool> transport_started { false };
    std::atomic<bool> transport_stopped { false };
    std::atomic<bool> was_playing { false };
};
}
