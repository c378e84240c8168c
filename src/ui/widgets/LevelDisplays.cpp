/*
 * Draws three polled displays: an LED bar from a shared PeakMeter, a dot coloured by an int state
 * read through a callback, and a grid of dots from the voices of a Synth. Each constructor binds
 * its style keys to the NamedColour names and float members, then starts its own timer. Each
 * timerCallback takes a fresh reading and compares it with the one the last paint stored,
 * repainting only on a change; paint then stores the reading again. Each destructor stops the
 * timer before unlink_all.
 */
#include "ui/widgets/LevelDisplays.h"

#include "engine/TheSynth.h"
#include "fx/PeakMeter.h"
#include "model/TheModel.h"
#include "synth/Synth.h"
#include "synth/Voice.h"
#include "ui/framework/PaintBackground.h"
#include "ui/framework/PluginUi.h"

#include <cmath>

namespace vexa
{
LevelDisplay::LevelDisplay (PluginUi* root_ui, std::shared_ptr<PeakMeter> level_meter)
    : Layoutable (root_ui, *this, LayoutGeometry {}), meter (std::move (level_meter))
{
    // No meter (an editor over a bare processor shell): the display stays dark.
    add_string_param ("active_clr", &active.name);
    add_string_param ("inactive_clr", &inactive.name);
    add_string_param ("hot_clr", &hot.name);
    add_string_param ("clipped_clr", &clipped.name);
    add_string_param ("hot_clipped_clr", &hot_clipped.name);
    // n_leds is a float style key; paint truncates it for the LED count but divides the width by
    // the float itself.
    add_float_param ("n_leds", &n_leds);
    // 33 ms gives about thirty readings a second.
    startTimer (33);
}

LevelDisplay::~LevelDisplay()
{
    stopTimer();
    unlink_all();
}

void LevelDisplay::timerCallback()
{
    if (meter == nullptr)
        return;
    const float level = meter->get_normalised_level();
    // Any NaN reading counts as a change, so it always repaints.
    if (level != last_level || std::isnan (level) || std::isnan (last_level))
        repaint();
}

void LevelDisplay::paint (juce::Graphics& g)
{
    if (meter != nullptr)
    {
        // A zero or negative n_leds draws no LEDs.
        const int n = n_leds > 0.0f ? static_cast<int> (n_leds) : 0;
        // Pitch is the width of one LED slot. For example, a width of 200 with 50 LEDs gives 4 px;
        // each lit rectangle fills the first half, so LEDs are 2 px wide with 2 px gaps.
        const float pitch = n > 0 ? static_cast<float> (getWidth()) / n_leds : 0.0f;
        const float h = static_cast<float> (getHeight());
        const float level = meter->get_normalised_level();
        last_level = level;
        // For example, a 36 dB range gives 36 / 48 = 0.75, so with 50 LEDs every index from 38 on
        // (i >= 37.5) is in the hot zone.
        const float hot_fraction = meter->range_db / (meter->range_db + 12.0f);
        const bool clip = meter->is_clipped();
        const auto lit_low = clip ? clipped.get() : active.get();
        const auto lit_hot = clip ? hot_clipped.get() : hot.get();
        const auto unlit_low = inactive.get();
        const auto unlit_hot = hot.get();
        for (int i = 0; i < n; ++i)
        {
            const float fi = static_cast<float> (i);
            // LED i lights while n * level > i. A level of 0.5 over 50 LEDs lights indices 0 to
            // 24; a level of 0 lights none.
            const bool lit = static_cast<float> (n) * level > fi;
            const bool in_hot = fi >= static_cast<float> (n) * hot_fraction;
            g.setColour (lit ? (in_hot ? lit_hot : lit_low) : (in_hot ? unlit_hot : unlit_low));
            g.fillRect (fi * pitch, 0.0f, 0.5f * pitch, h);
        }
    }
    paint_background (*this, g, *this);
}

ClipIndicator::ClipIndicator (PluginUi* root_ui, std::function<int()> state_source)
    : Layoutable (root_ui, *this, LayoutGeometry {}), source (std::move (state_source))
{
    // No source (an editor over a bare processor shell): the indicator stays off.
    add_string_param ("clr0", &clr0.name);
    add_string_param ("clr1", &clr1.name);
    add_string_param ("clr2", &clr2.name);
    clr0.resolve();
    clr1.resolve();
    clr2.resolve();
    // 50 ms gives twenty readings a second.
    startTimer (50);
}

ClipIndicator::~ClipIndicator()
{
    stopTimer();
    unlink_all();
}

int ClipIndicator::_read_state() const
{
    // A missing source reads as "no overload" rather than throwing from a timer.
    return source ? source() : 0;
}

void ClipIndicator::timerCallback()
{
    // Comparing with the state paint last drew keeps an unchanged state from repainting.
    if (_read_state() != last_state)
        repaint();
}

void ClipIndicator::paint (juce::Graphics& g)
{
    const int state = _read_state();
    last_state = state;
    // The dot is the largest centred circle that fits. A 40 x 20 component gives d = 20 at x = 10,
    // y = 0.
    const int d = juce::jmin (getWidth(), getHeight());
    const int x = (getWidth() - d) / 2;
    const int y = (getHeight() - d) / 2;
    // Any state other than 1 or 2, including negative ones, draws clr0.
    g.setColour (state == 2 ? clr2.get() : state == 1 ? clr1.get() : clr0.get());
    g.fillEllipse (static_cast<float> (x), static_cast<float> (y), static_cast<float> (d), static_cast<float> (d));
}

VoiceActivity::VoiceActivity (PluginUi* root_ui)
    : Layoutable (root_ui, *this, LayoutGeometry {})
{
    // With no root or no model, synth stays null and collect_states returns an empty array.
    if (root_ui != nullptr)
        if (auto model = root_ui->get_the_model())
            synth = model->synth;
    _bind_keys();
    // Seeding states means the first tick repaints only if a voice changed since construction.
    states = collect_states();
    startTimer (100);
}

VoiceActivity::VoiceActivity (PluginUi* root_ui, std::shared_ptr<Synth> voice_synth)
    : Layoutable (root_ui, *this, LayoutGeometry {}), synth (std::move (voice_synth))
{
    _bind_keys();
    states = collect_states();
    startTimer (100);
}

VoiceActivity::~VoiceActivity()
{
    stopTimer();
    unlink_all();
}

void VoiceActivity::_bind_keys()
{
    add_string_param ("active_clr", &active.name);
    add_string_param ("inactive_clr", &inactive.name);
    add_string_param ("semiactive_clr", &semiactive.name);
    add_float_param ("n_rows", &n_rows);
    add_float_param ("n_cols", &n_cols);
    add_float_param ("space", &space);
}

juce::Array<int> VoiceActivity::collect_states() const
{
    juce::Array<int> result;
    if (synth == nullptr)
        return result;
    const float cells = n_rows * n_cols;
    // The count is capped by both the cells and the voices. A 2 x 12 grid gives 24 cells, so 16
    // voices give 16 entries and 32 voices give 24. Fractional counts truncate their product: 2.5
    // x 3 = 7.5 gives 7.
    const int count = juce::jmin (cells > 0.0f ? static_cast<int> (cells) : 0, synth->voices.size());
    for (int i = 0; i < count; ++i)
    {
        const int s = synth->voices.getUnchecked (i)->state.load (std::memory_order_relaxed);
        // Every state other than idle and released maps to 1.
        result.add (s == Voice::idle ? 0 : s == Voice::released ? 2 : 1);
    }
    return result;
}

void VoiceActivity::timerCallback()
{
    auto now = collect_states();
    // juce::Array equality compares size and elements, so a change in the voice count also
    // repaints.
    if (now == states)
        return;
    states = std::move (now);
    repaint();
}

void VoiceActivity::paint (juce::Graphics& g)
{
    if (n_rows <= 0.0f || n_cols <= 0.0f)
        return;
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Widths are measured in dot diameters, with gaps of space diameters. Twelve columns with
    // space 0.5 give 12 + 11 * 0.5 = 17.5 units.
    const float units_w = (n_cols - 1.0f) * space + n_cols;
    const float units_h = (n_rows - 1.0f) * space + n_rows;
    // The dot diameter fits both directions. For example, 350 x 50 with 12 x 2 dots gives min(350
    // / 17.5, 50 / 2.5) = 20 px, and the grid is centred.
    const float d = juce::jmin (w / units_w, h / units_h);
    const float x0 = (w - units_w * d) / 2.0f;
    const float y0 = (h - units_h * d) / 2.0f;
    int k = 0;
    // Comparing r < n_rows draws a partial row for a fractional count: 2.5 rows draw three.
    for (int r = 0; static_cast<float> (r) < n_rows; ++r)
        for (int c = 0; static_cast<float> (c) < n_cols; ++c, ++k)
        {
            const juce::Rectangle<float> cell (x0 + static_cast<float> (c) * d * (1.0f + space),
                                               y0 + static_cast<float> (r) * d * (1.0f + space), d, d);
            // Cells past the collected states read as idle.
            const int s = k < states.size() ? states.getUnchecked (k) : 0;
            if (s == 2)
            {
                g.setColour (semiactive.get());
                g.drawEllipse (cell, 1.0f);
            }
            else
            {
                // Idle cells among the first eight use the inactive colour; later idle cells use
                // the disabled one.
                g.setColour (s == 1 ? active.get() : k < 8 ? inactive.get() : disabled.get());
                g.fillEllipse (cell);
            }
            // Drawing stops after the cell of the last collected voice. With an empty states array
            // (no synth), k + 1 never equals 0, so every cell is drawn as idle.
            if (k + 1 == states.size())
                return;
        }
}
}
