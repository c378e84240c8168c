#pragma once

#include "ui/pages/TheUixBase.h"

// The controller of one block widget: every lookup, click connection, greying and popup of the
// controller base works inside the widget's own kit, so a block type's editor code can use the
// ordinary controller operations on ids such as "p_0". Message thread only.
namespace vexa
{
class BlockUix : public TheUixBase
{
public:
    BlockUix (UiKit* kit, PluginUi* editor);
    ~BlockUix() override;

    UiKit* get_uikit() override { return kit; }

    UiKit* kit;
};
}
