#pragma once

#include "ui/framework/NamedColour.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"

#include <functional>

// The question asked before a preset would be written over an existing file: keep it, replace
// it, or take the next free numbered name. A panel over the editor's main area, not modal; the
// editor keeps one and shows it again for every question. Message thread only.
namespace vexa
{
class FileExistsDialog : public V_Layout
{
public:
    explicit FileExistsDialog (PluginUi* editor);
    ~FileExistsDialog() override;

    // Shows nothing and drops the callback unless path names an existing file.
    void show (const juce::String& path, std::function<void (juce::File)> on_answer);
    void close();
    bool is_shown() const;
    void paint (juce::Graphics& g) override;

    UiKit kit { "FileExistsDialog" };
    NamedColour panel_clr { "panel_back_clr" };
    float center_h = 0.6f;
    float center_w = 0.5f;
    juce::String path;
    std::function<void (juce::File)> on_answer;
    bool was_shown = false;

private:
    void _answer (const juce::File& file);
    juce::Component* _master() const;
};
}
