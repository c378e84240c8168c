/*
 * Fills the processor's per-block transport snapshot. update asks the host play head for its
 * position once, copies it into JUCE's older position struct with defaults for the fields the host
 * leaves out, mirrors a few fields into atomics for other threads, and derives one-update start
 * and stop edges from the play state it last recorded.
 */
#include "core/Playhead.h"

namespace vexa
{
namespace
{
    // The host's optional fields over JUCE's defaults (120 bpm, 4/4, zero positions).
    void copy_position (const juce::AudioPlayHead::PositionInfo& from, juce::AudioPlayHead::CurrentPositionInfo& to) noexcept
    {
        // Reset first, so a field the host stops sending falls back to its default instead of
        // keeping the previous block's value.
        to.resetToDefault();

        if (const auto signature = from.getTimeSignature())
        {
            to.timeSigNumerator = signature->numerator;
            to.timeSigDenominator = signature->denominator;
        }
        if (const auto loop = from.getLoopPoints())
        {
            to.ppqLoopStart = loop->ppqStart;
            to.ppqLoopEnd = loop->ppqEnd;
        }
        if (const auto frame_rate = from.getFrameRate())
            to.frameRate = *frame_rate;
        if (const auto seconds = from.getTimeInSeconds())
            to.timeInSeconds = *seconds;
        if (const auto bar_start = from.getPpqPositionOfLastBarStart())
            to.ppqPositionOfLastBarStart = *bar_start;
        if (const auto ppq = from.getPpqPosition())
            to.ppqPosition = *ppq;
        if (const auto origin = from.getEditOriginTime())
            to.editOriginTime = *origin;
        if (const auto tempo = from.getBpm())
            to.bpm = *tempo;
        if (const auto samples = from.getTimeInSamples())
            to.timeInSamples = *samples;

        // These three flags are plain bools in the position interface, so they are always copied.
        to.isPlaying = from.getIsPlaying();
        to.isRecording = from.getIsRecording();
        to.isLooping = from.getIsLooping();
    }
}

void Playhead::update() noexcept
{
    auto* host_play_head = processor.getPlayHead();
    // The previous position, the atomics and the edges stay as they were; readers must check
    // `valid`.
    if (host_play_head == nullptr)
    {
        valid = false;
        return;
    }

    // One query serves both the snapshot and the edges: the position interface that has
    // replaced getCurrentPosition tells a missing position apart.
    const auto host_position = host_play_head->getPosition();
    if (! host_position.hasValue())
    {
        valid = false;
        return;
    }

    copy_position (*host_position, position);
    valid = true;

    // With publishing off, the atomics keep whatever was last published.
    if (publish_atomics)
    {
        bpm = position.bpm;
        is_playing = position.isPlaying;
        ppq_position = position.ppqPosition;
        // timeInSamples is a 64-bit integer, stored as a double so that it fits a lock-free
        // atomic.
        time_in_samples = (double) position.timeInSamples;
        ppq_last_bar_start = position.ppqPositionOfLastBarStart;
    }

    const bool old = was_playing;
    const bool playing = host_position->getIsPlaying();

    // Trace: stopped, then the host plays: started becomes true and was_playing true. In the next
    // update started is cleared and was_playing is not refreshed. If that block stopped, the stop
    // edge still fires from `old`.
    if (transport_started)
    {
        transport_started = false;
    }
    else
    {
        transport_started = ! old && playing;
        was_playing = playing;
    }

    // Uses `old`, the play state recorded before this update, so a stop is judged against the last
    // state recorded.
    if (transport_stopped)
        transport_stopped = false;
    else
        transport_stopped = old && ! playing;
}
}
