/*
 * Tracks which voices' keys are held in mono mode, and the pitch each reports, and drives one
 * linear glide of pitch in semitones. note_on, note_off and set_voice_note move latest_voice and
 * either jump the glide or ramp it; release_voice clears ownership when the owner voice is freed.
 * Renderers step the glide with next_glide_value per sample or advance_glide per block. The first
 * voice started while there is no owner becomes the owner and keeps that role until it is freed.
 */
#include "synth/MonoNoteStack.h"

#include <cmath>

namespace vexa
{
HeldNotes::HeldNotes (int n)
{
    flags.insertMultiple (0, false, n);
    notes.insertMultiple (0, -1.0, n);
}

void HeldNotes::hold (int voice, double note) noexcept
{
    // This check keeps num_held a count of voices, not of calls.
    if (is_held (voice))
        return;
    flags.set (voice, true);
    notes.set (voice, note);
    ++num_held;
}

void HeldNotes::release (int voice) noexcept
{
    if (! is_held (voice))
        return;
    flags.set (voice, false);
    --num_held;
}

bool HeldNotes::is_held (int voice) const noexcept
{
    // juce::Array's operator[] reads false for an index out of range, so an unknown voice counts
    // as not held.
    return flags[voice];
}

void HeldNotes::set_note (int voice, double note) noexcept
{
    notes.set (voice, note);
}

void HeldNotes::forget_note (int voice) noexcept
{
    notes.set (voice, -1.0);
}

void HeldNotes::clear() noexcept
{
    num_held = 0;
    for (auto& f : flags)
        f = false;
}

int HeldNotes::nearest_held (int voice) const noexcept
{
    const double reference = notes[voice];
    // The start distance exceeds any gap between key-scale pitches, and the strict test keeps the
    // lower index on a tie. Example: reference 60 with voice 1 at 57 and voice 3 at 63 gives voice
    // 1.
    double best = 40000.0;
    int result = -1;
    for (int j = 0; j < notes.size(); ++j)
    {
        if (j == voice || ! flags.getUnchecked (j))
            continue;
        const double d = std::abs (notes.getUnchecked (j) - reference);
        if (d < best)
        {
            best = d;
            result = j;
        }
    }
    return result;
}

MonoNoteStack::MonoNoteStack (int count) : voice_count (count), held (count)
{
    glide.setCurrentAndTargetValue (1.0);
}

void MonoNoteStack::_jump_to (double note) noexcept
{
    glide.setCurrentAndTargetValue (note);
}

void MonoNoteStack::_set_target (double note) noexcept
{
    // JUCE's own test is exact; a pitch that differs only by rounding must not restart a ramp.
    const double target = glide.getTargetValue();
    // A relative tolerance: target 60 against 60 + 1e-14 differs by less than 60 times epsilon
    // (about 1.3e-14), so the ramp is left alone.
    if (std::isfinite (note) && std::isfinite (target))
    {
        const double diff = std::abs (note - target);
        if (diff <= std::numeric_limits<double>::min()
            || diff <= std::max (std::abs (note), std::abs (target)) * std::numeric_limits<double>::epsilon())
            return;
    }
    else if (note == target)
    {
        // For non-finite values only an exact match skips; a NaN never compares equal, so it is
        // always set.
        return;
    }
    glide.setTargetValue (note);
}

void MonoNoteStack::note_on (int voice, double note) noexcept
{
    if (! mono)
        return;
    // After the owner is freed, the next key makes its voice both owner and latest.
    if (owner_voice == -1)
        owner_voice = latest_voice = voice;
    // The count is read before this voice is added, so only a key played while another is held
    // glides; the first key of a phrase jumps.
    if (porta && held.get_num_held() > 0)
        _set_target (note);
    else
        _jump_to (note);
    latest_voice = voice;
    held.hold (voice, note);
}

void MonoNoteStack::note_off (int voice) noexcept
{
    if (! mono || ! held.is_held (voice))
        return;
    if (voice == latest_voice)
    {
        // Only when the latest key goes up does the line move to the nearest held key. The glide
        // target is not changed here; it moves when set_voice_note next reports the new latest
        // voice's pitch. With no other key held, latest stays on the released voice.
        const int nearest = held.nearest_held (voice);
        if (nearest != -1)
            latest_voice = nearest;
    }
    held.release (voice);
}

void MonoNoteStack::release_voice (int voice) noexcept
{
    if (! mono)
        return;
    if (voice == owner_voice)
        owner_voice = latest_voice = -1;
    held.forget_note (voice);
    held.release (voice);
}

void MonoNoteStack::set_voice_note (int voice, double note) noexcept
{
    if (! mono)
        return;
    held.set_note (voice, note);
    // Other voices only record their pitch, which nearest_held uses later.
    if (voice != latest_voice)
        return;
    if (porta)
        _set_target (note);
    else
        _jump_to (note);
}

double MonoNoteStack::next_glide_value() noexcept
{
    // The glide is not stepped while there is no latest voice.
    if (latest_voice == -1)
        return -1.0;
    return glide.getNextValue();
}

void MonoNoteStack::advance_glide (int n) noexcept
{
    if (mono)
        glide.skip (n);
}

void MonoNoteStack::set_glide_time (float seconds) noexcept
{
    const double t = seconds;
    if (t == glide_time)
        return;
    glide_time = t;
    // reset discards the running ramp, so current value and target are read first and the ramp
    // restarts toward the target. Example: 0.1 s at 48000 Hz gives 4800 steps.
    const double c = glide.getCurrentValue();
    const double g = glide.getTargetValue();
    glide.reset ((int) std::floor (t * sample_rate));
    _jump_to (c);
    _set_target (g);
}

void MonoNoteStack::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    // Example: the default glide time of 1 s at 44100 Hz gives a 44100-step ramp.
    glide.reset ((int) std::floor (rate * glide_time));
    _jump_to (60.0);
}

void MonoNoteStack::set_mono (bool on) noexcept
{
    if (on == mono)
        return;
    mono = on;
    // Held keys and ownership from the previous mode are dropped.
    reset();
}

void MonoNoteStack::reset() noexcept
{
    held.clear();
    owner_voice = latest_voice = -1;
}
}
