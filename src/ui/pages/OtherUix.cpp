#include "ui/pages/OtherUix.h"

#include "presets/NameGenerator.h"

namespace vexa
{
juce::PopupMenu OtherUix::get_new_name_popup (std::function<void (juce::String)> on_name)
{
    NameGenerator generator;
    generator.add_words (sanitize_names (get_stock_preset_names()));

    juce::PopupMenu menu;
    for (int i = 0; i < 15; ++i)
    {
        // Only what followed a context in the stock names, so the proposals read like them.
        const auto name = shorten_name (generator.generate (0.0f), 25);
        menu.addItem (name, true, false, [on_name, name]
        {
            if (on_name)
                on_name (name);
        });
    }
    menu.addSeparator();
    menu.addItem ("NO, THX, I KEEP THE NAME", true, false, [] {});
    return menu;
}
}
