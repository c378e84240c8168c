#pragma once

#include "ui/pages/TheUixBase.h"

// The editor's undo and redo buttons. An undo or redo runs as a state switch: under the state
// lock, announced by the model's switch signals, with the state in undo/redo mode, and with all
// notes off around the undo or redo of a preset load. Message thread only.
namespace vexa
{
class UndoUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;

    void init_respond_to_pluginstate() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void refresh_buttons();
    void update_undo_tooltips();
    void perform_undo() { _perform (true); }
    void perform_redo() { _perform (false); }

private:
    void _perform (bool undo);
};
}
