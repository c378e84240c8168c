#pragma once

#include "ui/pages/TheUixBase.h"

#include <functional>
#include <memory>

// The oscillator page's iris area: audio files dropped on its left half are re-synthesised with
// the classic analysis, on its right half with the V2 analysis, and the result becomes the
// oscillator's NMF set in one undo step. Also the area's menu (file chooser, LFO scan of the
// position, cockpit reset), the tuning-fork menu, the FM-ratio menu, and the iris picture kept in
// step with the stored set. Message thread only; the analysis runs on its dialog's thread.
namespace vexa
{
class NMFSet;

class OscUix : public TheUixBase
{
public:
    using ResultFn = std::function<void (std::shared_ptr<NMFSet>)>;
    // Shows the re-synthesis dialog for the file and returns when it has closed; on_result gets
    // the analysed set (null or invalid when it failed or was cancelled).
    using DecomposerRunner =
        std::function<void (const juce::File& file, PluginUi& editor, ResultFn on_result, int osc, bool is_v2, const juce::String& colour)>;
    // The re-synthesis dialog; tests put their own in.
    static DecomposerRunner run_decomposer;

    explicit OscUix (PluginUi* editor);
    OscUix (PluginUi* editor, TheModel* model);
    ~OscUix() override;

    void init_respond_to_pluginstate() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void init_wave_drop (int osc);
    void show_popup (int osc);
    juce::PopupMenu make_popup (int osc);
    // Starts the re-synthesis 100 ms later, outside the drop or menu that asked for it.
    void decompose (juce::File file, int osc, bool is_v2);
    void on_decomposed (std::shared_ptr<NMFSet> set, int osc);

    static const juce::StringArray fm_ratio_names;
    static const juce::Array<float> fm_ratio_values;
    static const juce::StringArray reference_pitch_names;
    static const juce::Array<float> reference_pitch_values;

    juce::PopupMenu make_reference_pitch_menu (int osc);
    void update_iris_display();
    void set_iris_pos_colour (const juce::String& slider_id, int mode);
    void show_reference_pitch_popup (int osc);
    void choose_file_and_decompose (int osc, bool is_v2, const juce::String& folder);
    void set_and_use_lfo (int osc, juce::ValueTree lfo_source, int lfo);
    void show_lfo_and_position (int osc, juce::ValueTree lfo_source);
    // Does nothing once the controller is gone.
    static void apply_decomposed (juce::WeakReference<Receiver> self, std::shared_ptr<NMFSet> set, int osc);

private:
    void _run_decomposer (const juce::File& file, int osc, bool is_v2);
    void _apply (std::shared_ptr<NMFSet> set, int osc);

    std::unique_ptr<juce::FileChooser> chooser;
};
}
