#pragma once

#include "ui/pages/TheUixBase.h"

// The editor's remaining controls. Message thread only.
namespace vexa
{
class OtherUix : public TheUixBase
{
public:
    using TheUixBase::TheUixBase;

    // Fifteen invented preset names, a separator and "NO, THX, I KEEP THE NAME"; choosing a name
    // calls on_name with it. Needs no controller.
    static juce::PopupMenu get_new_name_popup (std::function<void (juce::String)> on_name);
};
}
