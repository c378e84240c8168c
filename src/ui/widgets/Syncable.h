#pragma once

#include "core/Signal.h"
#include "core/VexaUndoManager.h"
#include "params/PluginParam.h"
#include "ui/framework/Layoutable.h"
#include "ui/widgets/ParamBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// How a widget follows a value and writes the user's edits into it: value changes arrive on the
// message thread, edits run inside a host gesture and a named undo transaction. Message thread,
// apart from the value's change handler, which may run on any thread.
namespace vexa
{
class Syncable
{
public:
    // Binds the layout key "sync_to" of the widget to target_name.
    explicit Syncable (Layoutable& owner);
    virtual ~Syncable() = default;

    // Null unbinds where the widget supports it.
    virtual void sync_to (std::shared_ptr<PluginParam> param, VexaUndoManager* undo) = 0;

    juce::String target_name;
};

class FloatValueSyncer : public juce::AsyncUpdater, public virtual Receiver
{
public:
    // Null undo: edits open no transaction.
    FloatValueSyncer (std::shared_ptr<FloatValue> value, VexaUndoManager* undo);
    ~FloatValueSyncer() override;

    void begin_edit();
    void end_edit();
    // One complete edit with x in real units.
    void set_value_with_gesture (float x);

    void handleAsyncUpdate() override;

    std::shared_ptr<FloatValue> value;
    VexaUndoManager* undo;
    std::atomic<float> pending01 { 0.0f };
    // The value in real units, snapped to the range; always on the message thread.
    Signal<float> _on_float_value_changed { "FloatValueSyncer::_on_float_value_changed" };

private:
    void _on_value01 (float value01);
};

class ButtonSyncer : public juce::Button::Listener, public virtual Receiver
{
public:
    ButtonSyncer (std::shared_ptr<FloatValue> value, juce::Button* button, VexaUndoManager* undo);
    ~ButtonSyncer() override;

    void buttonClicked (juce::Button*) override;

    juce::Button* button;
    FloatValueSyncer syncer;
    bool updating = false;

private:
    void _on_value (float x);
};

// The Syncable side of every bindable button.
class SyncableButton : public Syncable, public ParamBinding
{
public:
    SyncableButton (juce::Button* button, Layoutable* layoutable);

    void sync_to (std::shared_ptr<PluginParam> param, VexaUndoManager* undo) override;
    std::shared_ptr<PluginParam> get_bound_param() const override { return param; }

    std::shared_ptr<ButtonSyncer> button_syncer;
    std::shared_ptr<PluginParam> param;
    juce::Button* button;
    Layoutable* layoutable;
};
}
