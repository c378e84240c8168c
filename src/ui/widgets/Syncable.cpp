/*
 * Keeps widgets and normalised FloatValues in step both ways. FloatValueSyncer takes each 0..1
 * change, from any thread, and re-emits it on the message thread in real units, snapped to the
 * range. Its edits run inside an undo transaction and a host gesture. ButtonSyncer drives a
 * button's toggle from those values and writes clicks back. SyncableButton builds a fresh
 * ButtonSyncer on each non-null sync_to.
 */
#include "ui/widgets/Syncable.h"

#include <cmath>

namespace vexa
{
Syncable::Syncable (Layoutable& owner)
{
    owner.add_string_param ("sync_to", &target_name);
}

FloatValueSyncer::FloatValueSyncer (std::shared_ptr<FloatValue> followed, VexaUndoManager* undo_manager)
    : value (std::move (followed)), undo (undo_manager)
{
    value->_on_value01_changed.connect_async (this, [this] (float v) { _on_value01 (v); });
}

FloatValueSyncer::~FloatValueSyncer()
{
    // Disconnects first, then drops any queued update, so handleAsyncUpdate cannot run for a
    // syncer being destroyed.
    unlink_all();
    cancelPendingUpdate();
}

void FloatValueSyncer::_on_value01 (float value01)
{
    // Only the latest value is kept: several changes before one async update give one emit with
    // the last value.
    pending01.exchange (value01);
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
        triggerAsyncUpdate();
}

void FloatValueSyncer::handleAsyncUpdate()
{
    const auto& range = value->get_range();
    // Example: a range 0..10 in steps of 1 with pending 0.43 gives 4.3, snapped to 4.
    const float x = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, pending01.load())));
    _on_float_value_changed.emit (x);
}

void FloatValueSyncer::begin_edit()
{
    if (undo != nullptr)
        undo->begin_transaction (value->undo_name);
    value->begin_gesture();
}

void FloatValueSyncer::end_edit()
{
    value->end_gesture();
    if (undo != nullptr)
        undo->end_transaction();
}

void FloatValueSyncer::set_value_with_gesture (float x)
{
    begin_edit();
    const auto& range = value->get_range();
    const float u = range.convertTo0to1 (range.snapToLegalValue (x));
    const float current = value->get_value01();
    if (std::isnan (u) || std::isnan (current) || u != current)
        value->set_value01 (u);
    end_edit();
}

ButtonSyncer::ButtonSyncer (std::shared_ptr<FloatValue> value, juce::Button* b, VexaUndoManager* undo)
    : button (b), syncer (std::move (value), undo)
{
    button->setToggleState (syncer.value->get_value01() > 0.5f, juce::sendNotification);
    syncer._on_float_value_changed.connect (this, &ButtonSyncer::_on_value);
    button->removeListener (this);
    button->addListener (this);
}

ButtonSyncer::~ButtonSyncer()
{
    unlink_all();
    button->removeListener (this);
}

void ButtonSyncer::buttonClicked (juce::Button*)
{
    // Set while _on_value changes the toggle, so the click that change causes is not written back
    // to the value.
    if (updating)
        return;
    syncer.set_value_with_gesture (button->getToggleState() ? 1.0f : 0.0f);
}

void ButtonSyncer::_on_value (float x)
{
    const bool was_updating = updating;
    updating = true;
    if (button->getToggleState() != (x > 0.5f))
        button->setToggleState (x > 0.5f, juce::sendNotificationSync);
    updating = was_updating;
}

SyncableButton::SyncableButton (juce::Button* b, Layoutable* l) : Syncable (*l), button (b), layoutable (l)
{
}

void SyncableButton::sync_to (std::shared_ptr<PluginParam> new_param, VexaUndoManager* undo)
{
    param = std::move (new_param);
    if (param == nullptr)
    {
        button_syncer.reset();
        return;
    }
    target_name = param->description.id;
    // The old syncer is destroyed, and its listener removed, before the new one is built, so it
    // never hears the toggle state the new constructor sets.
    auto previous = std::move (button_syncer);
    previous.reset();
    button_syncer = std::make_shared<ButtonSyncer> (param->float_value, button, undo);
    if (param->description.description.isNotEmpty())
        layoutable->set_tooltip (param->description.description);
}
}
