/*
 * Shows the notes of a juce::MPEInstrument over a strip of 128 keys. The instrument's listener
 * callbacks may run off the message thread; they edit a reserved notes array under a spin lock and
 * trigger an async update. handleAsyncUpdate, on the message thread, copies notes into snapshot
 * under the lock. It then drops each NoteComponent whose note is gone, adds one for each new note,
 * and places every component from its note. NoteComponent draws circles sized by velocity and
 * pressure, or a dashed ring for a sustained note.
 */
#include "ui/widgets/MPEWidget.h"

#include <cmath>

namespace vexa
{
namespace
{
float unit (int fourteen_bit)
{
    // Maps a 14-bit value 0..16383 to 0..1; 8192 gives about 0.5.
    return static_cast<float> (fourteen_bit) / 16383.0f;
}
}

void NoteComponent::paint (juce::Graphics& g)
{
    // x and y are in the parent's coordinates, so the component's own position is subtracted.
    const float cx = x - static_cast<float> (getX());
    const float cy = y - static_cast<float> (getY());
    const float h = static_cast<float> (getHeight());
    const auto circle = [&] (float value)
    {
        // The diameter is 2 * scale * value * height. For example, scale 0.5, value 1 and height
        // 40 give 40 px.
        const float d = 2.0f * scale * value * h;
        return juce::Rectangle<float> (cx - d / 2.0f, cy - d / 2.0f, d, d);
    };
    switch (note.keyState)
    {
        case juce::MPENote::keyDown:
        case juce::MPENote::keyDownAndSustained:
            // While the key is held: a faint disc sized by note-on velocity, ringed by an outline
            // sized by pressure.
            g.setColour (colour.withAlpha (0.3f));
            g.fillEllipse (circle (unit (static_cast<int> (note.noteOnVelocity.as14BitInt()))));
            g.setColour (colour);
            g.drawEllipse (circle (unit (static_cast<int> (note.pressure.as14BitInt()))), 1.0f);
            break;
        case juce::MPENote::sustained:
        {
            // A released but sustained note shows a dashed ring sized by its note-off velocity.
            juce::Path ring;
            ring.addEllipse (circle (unit (static_cast<int> (note.noteOffVelocity.as14BitInt()))));
            juce::Path dashed;
            const float pattern[] = { 3.0f, 3.0f };
            // Dashes are 3 px on and 3 px off, stroked 2 px wide.
            juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createDashedStroke (dashed, ring, pattern, 2);
            g.setColour (colour);
            g.fillPath (dashed);
            break;
        }
        case juce::MPENote::off:
        default:
            break;
    }
}

MPEWidget::MPEWidget (PluginUi* root_ui, juce::MPEInstrument* mpe_instrument)
    : Layoutable (root_ui, *this, LayoutGeometry {}), instrument (mpe_instrument)
{
    // Reserving both arrays lets the callbacks and the copy in handleAsyncUpdate hold up to
    // max_notes without allocating.
    notes.ensureStorageAllocated (max_notes);
    snapshot.ensureStorageAllocated (max_notes);
    add_string_param ("black_key_clr", &black_key.name);
    add_string_param ("oct_line_clr", &oct_line.name);
    add_string_param ("text_clr", &text.name);
    add_string_param ("note_clr", &note.name);
    add_float_param ("c3_size", &c3_size);
    add_float_param ("top_header", &top_header);
    add_float_param ("bot_header", &bot_header);
    if (instrument != nullptr)
    {
        // Adding twice is harmless: the instrument's listener list keeps each listener once.
        instrument->addListener (this);
    }
}

MPEWidget::~MPEWidget()
{
    // The listener is removed first, so no later callback reaches a widget being destroyed.
    if (instrument != nullptr)
        instrument->removeListener (this);
    // Drops a pending update so handleAsyncUpdate does not run on a destroyed widget.
    cancelPendingUpdate();
    unlink_all();
}

juce::String MPEWidget::getTooltip()
{
    return "This depicts the incoming MIDI / MPE notes. Edit the curve for the keytrack modifier to the left.";
}

void MPEWidget::noteAdded (juce::MPENote added)
{
    {
        const juce::SpinLock::ScopedLockType guard (lock);
        // Beyond the reserved list a note would allocate on the audio thread: it is not shown.
        if (notes.size() >= max_notes)
            return;
        notes.add (added);
    }
    triggerAsyncUpdate();
}

void MPEWidget::_note_changed (const juce::MPENote& changed)
{
    {
        const juce::SpinLock::ScopedLockType guard (lock);
        // Only notes already listed are updated; a note dropped at the cap stays unseen.
        for (auto& n : notes)
            if (n.noteID == changed.noteID)
                n = changed;
    }
    triggerAsyncUpdate();
}

void MPEWidget::noteReleased (juce::MPENote released)
{
    {
        const juce::SpinLock::ScopedLockType guard (lock);
        // Walks backwards so removing an entry does not skip the next one.
        for (int i = notes.size(); --i >= 0;)
            if (notes.getReference (i).noteID == released.noteID)
                notes.remove (i);
    }
    triggerAsyncUpdate();
}

void MPEWidget::clear_notes()
{
    {
        const juce::SpinLock::ScopedLockType guard (lock);
        // clearQuick keeps the reserved storage.
        notes.clearQuick();
    }
    triggerAsyncUpdate();
}

void MPEWidget::handleAsyncUpdate()
{
    {
        const juce::SpinLock::ScopedLockType guard (lock);
        // The lock is held only for the copy; the rest works on snapshot, so the callbacks wait
        // only for the copy.
        snapshot.clearQuick();
        snapshot.addArray (notes);
    }
    const auto find = [this] (juce::uint16 id) -> const juce::MPENote*
    {
        for (const auto& n : snapshot)
            if (n.noteID == id)
                return &n;
        return nullptr;
    };
    for (int i = note_components.size(); --i >= 0;)
        if (find (note_components.getUnchecked (i)->note.noteID) == nullptr)
            note_components.remove (i);
    for (const auto& n : snapshot)
    {
        bool shown = false;
        for (auto* c : note_components)
            shown = shown || c->note.noteID == n.noteID;
        if (shown)
            continue;
        auto* c = note_components.add (new NoteComponent());
        c->note = n;
        c->colour = note.get();
        // Mouse events pass through the notes to the widget, which keeps its tooltip.
        c->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (c);
    }
    // Every component, new or old, is placed from the current snapshot.
    for (auto* c : note_components)
        if (const auto* n = find (c->note.noteID))
            _place (*c, *n);
}

void MPEWidget::_place (NoteComponent& component, const juce::MPENote& copy)
{
    component.note = copy;
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Key plus pitch bend, across 128 equal columns. Note 60 bent +2 semitones at width 640 gives
    // 62 * 5 = 310.
    component.x = (static_cast<float> (copy.initialNote) + static_cast<float> (copy.totalPitchbendInSemitones)) * w / 128.0f;
    // High timbre sits high, within the band between the headers. With both headers at 0.1, timbre
    // 0 gives 0.9 h and full timbre gives 0.1 h.
    component.y = ((1.0f - unit (static_cast<int> (copy.timbre.as14BitInt()))) * (1.0f - top_header - bot_header) + top_header) * h;
    // The bounds are at least 30 x 50 around the note. They then grow to an h x h square so a
    // circle up to h across fits, plus 3 px on each side.
    juce::Rectangle<float> box (component.x - 15.0f, component.y - 25.0f, 30.0f, 50.0f);
    if (h > 0.0f)
        box = box.getUnion (juce::Rectangle<float> (component.x - h / 2.0f, component.y - h / 2.0f, h, h));
    component.setBounds (box.getSmallestIntegerContainer().expanded (3));
    component.repaint();
}

void MPEWidget::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Each of the 128 keys gets an equal column.
    const float kw = w / 128.0f;
    g.setFont (juce::Font (h * c3_size, juce::Font::plain));
    for (int i = 0; i < 128; ++i)
    {
        const float fi = static_cast<float> (i);
        const int k = i % 12;
        // Pitch classes 1, 3, 6, 8 and 10 are the black keys.
        if (k == 1 || k == 3 || k == 6 || k == 8 || k == 10)
        {
            g.setColour (black_key.get());
            // Black keys are drawn as lines from just above the top header down to halfway.
            g.drawLine (fi * kw, (top_header - 0.1f) * h, fi * kw, (top_header + 1.0f - bot_header) / 2.0f * h);
        }
        if (i > 0 && k == 0)
        {
            g.setColour (oct_line.get());
            // Octave lines sit half a column before each C, from 0.1 h above the top header to 0.1
            // h below the bottom one.
            g.drawLine ((fi - 0.5f) * kw, (top_header - 0.1f) * h, (fi - 0.5f) * kw, (1.1f - bot_header) * h);
            g.setColour (text.get());
            if (i == 60)
            {
                // The label box is a square twice the font height, placed from column 59.5 so it
                // is centred on key 60.
                const int side = 2 * static_cast<int> (c3_size * h);
                g.drawText ("C3", static_cast<int> (59.5f * kw), static_cast<int> ((1.0f - bot_header) * h - c3_size * h),
                            side, side, juce::Justification::centredBottom, true);
            }
        }
    }
}
}
