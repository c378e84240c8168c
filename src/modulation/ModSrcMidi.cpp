/*
 * Turns MIDI and MPE events into modulation values. Each event handler checks the current kind and
 * stores a raw 0..1 value per voice, or under a null voice for global quantities, in the value
 * store; the store applies curve and chain. get_value sometimes re-reads live expression data or
 * copies the global raw into the voice before reading, and in mono mode follows the most recent
 * voice. ModSrcMidi reads its kind and controller number from its own tree and re-reads them when
 * those properties change. The helpers name the 127 controllers for menus and labels.
 */
#include "modulation/ModSrcMidi.h"

#include "ids/StateIds.h"
#include "synth/ExpressionTracker.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

namespace vexa
{
namespace
{
    // The largest 14-bit value, used to bring 14-bit velocities and widened 7-bit values to 0..1.
    constexpr float fourteen_bit_max = 16383.0f;

    int channel_of (const Voice* voice) noexcept
    {
        const int channel = voice->channel;
        // A channel outside 1..16 is treated as channel 1.
        return channel < 1 || channel > 16 ? 1 : channel;
    }

    int tracked (const juce::Array<int>& per_channel, int channel) noexcept
    {
        // A channel with no tracked entry reads 0.
        return channel >= 0 && channel < per_channel.size() ? per_channel.getUnchecked (channel) : 0;
    }

    juce::StringArray build_cc_names (bool long_names)
    {
        struct Named { int number; const char* long_name; const char* short_name; };
        static const Named named[] = {
            { 1, "Modwheel", "Modwheel" },
            { 2, "CC 2 (Breath)", "CC 2 (Breath)" },
            { 4, "CC 4 (Foot)", "CC 4 (Foot)" },
            { 7, "CC 7 (Vol)", "CC 7 (Vol)" },
            { 11, "CC 11 (Exp)", "CC 11 (Exp)" },
            { 64, "CC 64 (Sus Pedal)", "CC 64 (Sustain)" },
            { 66, "CC 66 (Sos Pedal)", "CC 66 (Sos)" },
            { 67, "CC 67 (Soft Pedal)", "CC 67 (Soft)" },
            { 74, "CC 74 (Roli Slide)", "CC 74 (Slide)" },
            { 107, "CC 107 (Roli 1)", "CC 107 (Seaboard 1)" },
            { 109, "CC 109 (Roli 2)", "CC 109 (Seaboard 2)" },
            { 111, "CC 111 (Roli 3)", "CC 111 (Seaboard 3)" },
            { 113, "CC 113 (Roli X)", "CC 113 (Seaboard X)" },
            { 114, "CC 114 (Roli Y)", "CC 114 (Seaboard Y)" },
            { 115, "CC 115 (Roli Z)", "CC 115 (Seaboard Z)" },
            { 120, "CC 120 (All Sound off)", "CC 120 (All_off)" },
            { 123, "CC 123 (All Notes off)", "CC 123 (All_off)" },
        };
        juce::StringArray names;
        // Every controller first gets "CC <n>", then named ones overwrite entry number - 1, so 64
        // lands at index 63.
        for (int number = 1; number <= 127; ++number)
            names.add ("CC " + juce::String (number));
        for (const auto& n : named)
            names.set (n.number - 1, long_names ? n.long_name : n.short_name);
        return names;
    }
}

const juce::StringArray& get_cc_names_long()
{
    // Built once on first call, as a function-local static.
    static const juce::StringArray names = build_cc_names (true);
    return names;
}

const juce::StringArray& get_cc_names_short()
{
    static const juce::StringArray names = build_cc_names (false);
    return names;
}

juce::String get_cc_name_long (int number)
{
    return number >= 1 && number <= 127 ? get_cc_names_long()[number - 1] : juce::String ("invalid CC");
}

juce::String get_cc_name_short (int number)
{
    return number >= 1 && number <= 127 ? get_cc_names_short()[number - 1] : juce::String ("invalid CC");
}

//==============================================================================
ModSrcMidiBase::ModSrcMidiBase (juce::ValueTree source_tree, juce::String src_uuid, const Synth* owner_synth)
    : IModSrc (std::move (src_uuid), owner_synth), tree (std::move (source_tree)), values (owner_synth, this)
{
    if (owner_synth != nullptr && owner_synth->sample_rate != -1.0)
        values.set_sample_rate (owner_synth->sample_rate);
}

ModSrcMidiBase::~ModSrcMidiBase()
{
    unlink_all();
}

float ModSrcMidiBase::seven_bit_to_unit (int value) noexcept
{
    // Negative values read as 0.
    if (value < 0)
        return 0.0f;
    return (float) seven_to_fourteen_bits (value) / fourteen_bit_max;
}

float ModSrcMidiBase::pressure_of (const Voice* voice) const noexcept
{
    if (voice == nullptr || synth == nullptr)
        return 0.0f;
    // Channel 1 is the MPE master channel: its pressure lifts every note.
    return seven_bit_to_unit (synth->expression.pressure_of_channel (channel_of (voice)));
}

float ModSrcMidiBase::slide_of (const Voice* voice) const noexcept
{
    if (voice == nullptr || synth == nullptr)
        return 0.0f;
    return seven_bit_to_unit (tracked (synth->expression.timbre, channel_of (voice)));
}

float ModSrcMidiBase::presslide_of (const Voice* voice) const noexcept
{
    const float p = pressure_of (voice);
    // Pressure fills 0..0.5 until it is full, then slide fills 0.5..1: pressure 0.6 gives 0.3, and
    // full pressure with slide 0.4 gives 0.7.
    return p >= 1.0f ? (slide_of (voice) + 1.0f) * 0.5f : p * 0.5f;
}

float ModSrcMidiBase::_bend_of (const Voice* voice) const noexcept
{
    return synth != nullptr ? synth->get_channel_bend (channel_of (voice)) : 0.0f;
}

Voice* ModSrcMidiBase::_mono_latest() const noexcept
{
    if (synth == nullptr || ! synth->book.mono)
        return nullptr;
    const int index = synth->book.latest_voice;
    // An index outside the voice list gives null instead of a bad pointer.
    return index >= 0 && index < synth->voices.size() ? synth->voices.getUnchecked (index) : nullptr;
}

void ModSrcMidiBase::note_started (Voice* voice)
{
    // The store sees the note first, then the kind seeds the voice's raw value.
    values.note_started (voice);
    if (voice == nullptr)
        return;
    switch (kind.load (std::memory_order_relaxed))
    {
        case pressure: values.set_raw (voice, pressure_of (voice)); break;
        case velocity: values.set_raw (voice, (float) voice->get_note().noteOnVelocity.as14BitInt() / fourteen_bit_max); break;
        case slide: values.set_raw (voice, slide_of (voice)); break;
        case glide: values.set_raw (voice, _bend_of (voice) * 0.5f); break;
        // Lift reads 0 while the note is held; the release velocity arrives in note_released.
        case lift: values.set_raw (voice, 0.0f); break;
        case presslide: values.set_raw (voice, presslide_of (voice)); break;
        default: break;
    }
}

void ModSrcMidiBase::note_released (Voice* voice)
{
    // The release velocity is stored before the store is told of the release, so the release sees
    // the lift value.
    if (voice != nullptr && kind.load (std::memory_order_relaxed) == lift)
        values.set_raw (voice, (float) voice->get_note().noteOffVelocity.as14BitInt() / fourteen_bit_max);
    values.note_released (voice);
}

void ModSrcMidiBase::pressure_changed (Voice* voice)
{
    const int k = kind.load (std::memory_order_relaxed);
    if (k == pressure)
        values.set_raw (voice, pressure_of (voice));
    else if (k == presslide)
        values.set_raw (voice, presslide_of (voice));
}

void ModSrcMidiBase::pitch_bend_changed (Voice* voice)
{
    if (voice != nullptr && kind.load (std::memory_order_relaxed) == glide)
        values.set_raw (voice, _bend_of (voice) * 0.5f);
}

void ModSrcMidiBase::timbre_changed (Voice* voice)
{
    const int k = kind.load (std::memory_order_relaxed);
    if (k == slide)
        values.set_raw (voice, slide_of (voice));
    else if (k == presslide)
        values.set_raw (voice, presslide_of (voice));
}

void ModSrcMidiBase::controller (int, int number, int value)
{
    // The channel is ignored; the value goes to the global slot, so 64 gives 64 / 127 ≈ 0.504.
    if (kind.load (std::memory_order_relaxed) == cc && number == cc_number.load (std::memory_order_relaxed))
        values.set_raw (nullptr, (float) value / 127.0f);
}

void ModSrcMidiBase::master_pitch_bend (float bend)
{
    // Maps a bend of -1..1 to 0..1, so no bend gives 0.5.
    if (kind.load (std::memory_order_relaxed) == pitchbend)
        values.set_raw (nullptr, (bend + 1.0f) * 0.5f);
}

void ModSrcMidiBase::voice_pre_render (Voice* voice, int n)
{
    // A store without a chain skips the render hooks.
    if (auto* chain = values.chain.get())
        chain->mod_pre (voice, n);
}

void ModSrcMidiBase::voice_post_render (Voice* voice, int n)
{
    if (auto* chain = values.chain.get())
        chain->mod_post (voice, n);
}

void ModSrcMidiBase::global_pre_render (int n)
{
    if (auto* chain = values.chain.get())
        chain->mod_pre (nullptr, n);
}

void ModSrcMidiBase::global_post_render (int n)
{
    if (auto* chain = values.chain.get())
        chain->mod_post (nullptr, n);
}

void ModSrcMidiBase::prepare (double sample_rate)
{
    values.set_sample_rate (sample_rate);
}

float ModSrcMidiBase::get_value (Voice* voice)
{
    auto* latest = _mono_latest();
    switch (kind.load (std::memory_order_relaxed))
    {
        case pressure:
            // In mono mode, each voice takes the latest voice's pressure; with no latest voice,
            // the stored raw value stays.
            if (synth != nullptr && synth->book.mono)
            {
                if (latest != nullptr)
                    values.set_raw (voice, pressure_of (latest));
            }
            else
            {
                // Re-read on every query, so channel-1 pressure moves held notes too.
                values.set_raw (voice, pressure_of (voice));
            }
            return values.value (voice);
        case velocity:
            // In mono mode, velocity is read from the latest voice's stored value rather than the
            // asking voice's.
            if (synth != nullptr && synth->book.mono && synth->book.latest_voice >= 0)
                return values.value (latest);
            return values.value (voice);
        case slide:
            if (latest != nullptr)
                values.set_raw (voice, slide_of (latest));
            return values.value (voice);
        case presslide:
            if (latest != nullptr)
                values.set_raw (voice, presslide_of (latest));
            return values.value (voice);
        case pitchbend:
        case cc:
            // Global kinds copy the global raw value into the voice, so the per-voice read applies
            // the curve and chain to the current wheel or controller.
            values.set_raw (voice, values.get_raw (nullptr));
            return values.value (voice);
        default:
            return values.value (voice);
    }
}

float ModSrcMidiBase::get_global_value()
{
    switch (kind.load (std::memory_order_relaxed))
    {
        case velocity:
            if (synth != nullptr && synth->book.mono)
                return synth->book.latest_voice < 0 ? 0.0f : values.value (_mono_latest());
            return values.max_value();
        case pitchbend:
        case cc:
            return values.value (nullptr);
        default:
            return values.max_value();
    }
}

juce::PopupMenu ModSrcMidiBase::create_src_opup_menu (std::function<void (int kind, int cc)> callback)
{
    // Each item captures its kind and controller number; an empty callback makes the item do
    // nothing.
    auto item = [callback] (int k, int number) { return [callback, k, number] { if (callback) callback (k, number); }; };

    juce::PopupMenu menu;
    menu.addItem ("VELOCITY", item (velocity, -1));
    menu.addItem ("PRESSURE", item (pressure, -1));
    // "MODWHEEL" is the controller kind with controller number 1.
    menu.addItem ("MODWHEEL", item (cc, 1));
    menu.addItem ("SLIDE", item (slide, -1));
    menu.addItem ("PRESSLIDE", item (presslide, -1));
    menu.addSeparator();
    juce::PopupMenu controllers;
    for (int number = 1; number <= 127; ++number)
        controllers.addItem (get_cc_name_short (number), item (cc, number));
    menu.addSubMenu ("CC", controllers);
    menu.addSeparator();
    menu.addItem ("GLIDE", item (glide, -1));
    menu.addItem ("PITCHBEND", item (pitchbend, -1));
    menu.addItem ("LIFT", item (lift, -1));
    return menu;
}

juce::String ModSrcMidiBase::get_src_name (int k, int number)
{
    // Indexed by kind value, in the same order as the Kind enum.
    static const char* const names[] = { "PRESSURE", "VELOCITY", "SLIDE", "GLIDE", "PITCHBEND", "LIFT", "CC", "PRESSLIDE" };
    if (k < 0)
        return {};
    // Controller kind, and any kind above presslide, shows the controller's short name.
    if (k == cc || k > presslide)
        return get_cc_name_short (number);
    return names[k];
}

//==============================================================================
ModSrcMidi::ModSrcMidi (juce::ValueTree source_tree, juce::String src_uuid, const Synth* owner_synth)
    : ModSrcMidiBase (source_tree, std::move (src_uuid), owner_synth), signals (source_tree)
{
    // A property missing from the tree leaves its default: controller 1, kind pressure.
    _read_property (StateIds::CC_NUM);
    _read_property (StateIds::MIDI_SRC);
    signals._on_property_changed.add_connection (this, [this] (juce::ValueTree& changed, const juce::Identifier& property)
    {
        // Only changes to this source's own tree are read, not changes from its children.
        if (changed == tree)
            _read_property (property);
    });
}

ModSrcMidi::~ModSrcMidi()
{
    unlink_all();
}

void ModSrcMidi::_read_property (const juce::Identifier& property)
{
    if (! tree.hasProperty (property))
        return;
    if (property == StateIds::CC_NUM)
    {
        cc_number.store ((int) tree.getProperty (property));
    }
    else if (property == StateIds::MIDI_SRC)
    {
        kind.store ((int) tree.getProperty (property));
        // A new kind can change bipolarity, since only glide is bipolar, so the store is told
        // again.
        values.set_bipolar (is_bipolar());
    }
}

void ModSrcMidi::clear_chain()
{
    // Removes every block from the chain; nothing happens without a chain.
    if (auto* chain = values.chain.get())
        chain->remove_all_blocks();
}
}
