/*
 * A modal resonator runs two coefficient banks, one per channel, over the buffer and crossfades
 * the result with a dry copy by Amount. The banks are built from the coeffs_L and coeffs_R
 * properties on the message thread and published. The audio thread takes them through get_current
 * and holds them as shared pointers for a whole process call. Fingerprints are changed through
 * set_property; the property handler connected in _init then rebuilds both banks. The popup menu
 * and the file chooser offer the default, sample files from the product folder, or any audio file.
 */
#include "blocks/catalogue/AudioBlocks.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/VexaUndoManager.h"
#include "dsp/ModalTrainer.h"

#include <cmath>

namespace vexa
{
namespace reso
{
    // Positions in the block's parameter list.
    constexpr int reso = 0, inharm = 1, track = 2, pitch = 3, amount = 4;
    // Samples per resonance update while Reso glides.
    constexpr int ramp_chunk = 16;
}

void ResoBlock::_init()
{
    // Connected before the first load, so later property changes reach the handler.
    _on_property_changed.connect (this, &ResoBlock::_on_coeffs_changed);
    load_banks();
}

void ResoBlock::_on_coeffs_changed (juce::String name)
{
    // Other properties are ignored.
    if (name == "coeffs_L" || name == "coeffs_R")
        load_banks();
}

void ResoBlock::load_banks()
{
    // Both banks are republished even when only one property changed.
    bank_left.publish (ModalBank::from_var (get_property ("coeffs_L")));
    bank_right.publish (ModalBank::from_var (get_property ("coeffs_R")));
}

void ResoBlock::prepare (double rate)
{
    set_smoother_time (reso::reso, 0.1f);
    reso_sample_rate = rate;
}

void ResoBlock::reset() noexcept
{
    for (auto* holder : { &bank_left, &bank_right })
        if (auto bank = holder->get_current())
            bank->reset();
    // Amount jumps to its target, so the blend does not glide from an old value.
    snap_smoother (reso::amount);
}

void ResoBlock::start_note (float frequency_hz) noexcept
{
    reset();
    // Reso also jumps, so a new note does not sweep the resonance.
    snap_smoother (reso::reso);
    note_frequency = frequency_hz;
}

float ResoBlock::fundamental_for (float note_hz) const noexcept
{
    const float semis = std::round (get_param_value (reso::pitch));
    const float track = get_param_value (reso::track);
    // Track 0 pins 260 Hz, track 1 follows the note; note 520 Hz, track 0.5 and pitch 12 give 260
    // × √2 × 2 ≈ 735.4 Hz.
    return 260.0f * std::pow (note_hz / 260.0f, track) * std::exp2 (semis / 12.0f);
}

void ResoBlock::process (StereoBuffer& buffer, int n) noexcept
{
    if (n <= 0)
        return;
    // The dry copy is taken before the banks overwrite the buffer.
    dry.left.copy_from (buffer.left, n);
    dry.right.copy_from (buffer.right, n);
    update_param_smoother (reso::reso);

    // Held for the whole call: a bank replaced meanwhile stays alive in the release pool.
    const auto left = bank_left.get_current();
    const auto right = bank_right.get_current();
    // With a bank missing or no rate yet, the buffer stays as it came in.
    if (left == nullptr || right == nullptr || reso_sample_rate <= 0.0)
        return;
    // Every call passes the rate, so a bank published since the last prepare gets it too.
    left->prepare (reso_sample_rate);
    right->prepare (reso_sample_rate);

    const float inharm_hz = 50.0f * get_param_value (reso::inharm);
    const float fundamental = fundamental_for (note_frequency);
    for (int start = 0; start < n;)
    {
        // While Reso moves, chunks of 16 each take one value, so n = 40 runs as 16, 16, 8;
        // otherwise one chunk covers the rest.
        const int chunk = is_smoother_moving (reso::reso) ? std::min (reso::ramp_chunk, n - start) : n - start;
        const float v = get_smoothed_value (reso::reso);
        // Advances the smoother by the chunk so its position keeps pace with the samples.
        skip_smoother (reso::reso, chunk);
        for (auto* bank : { left.get(), right.get() })
            bank->set_params (fundamental, v, inharm_hz, 1.0f);
        left->process (buffer.left.data + start, chunk);
        right->process (buffer.right.data + start, chunk);
        start += chunk;
    }

    update_param_smoother (reso::amount);
    // Per-sample crossfade: w = 1 is fully wet, w = 0 fully dry.
    for (int i = 0; i < n; ++i)
    {
        const float w = next_smoothed_value (reso::amount);
        buffer.left.data[i] = w * buffer.left.data[i] + (1.0f - w) * dry.left.data[i];
        buffer.right.data[i] = w * buffer.right.data[i] + (1.0f - w) * dry.right.data[i];
    }
}

void ResoBlock::set_fingerprint_from_file (const juce::String& path)
{
    // Training runs in this call before anything is stored.
    const auto [left, right] = ModalTrainer().train (path);
    // Both property writes share one transaction, so one undo restores both channels.
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Change reso-fingerprint for " + block_name);
    set_property ("coeffs_L", left->to_var());
    set_property ("coeffs_R", right->to_var());
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

void ResoBlock::set_default_fingerprint()
{
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Change reso-fingerprint to default " + block_name);
    // Both properties are emptied, and the banks are then rebuilt from those empty values.
    set_property ("coeffs_L", juce::var());
    set_property ("coeffs_R", juce::var());
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

juce::File ResoBlock::samples_folder()
{
    return get_common_product_dir().getChildFile ("SAMPLES");
}

void ResoBlock::step_fingerprint (bool previous)
{
    // The latest publication, since this runs on the message thread.
    const auto bank = bank_left.get_latest();
    if (bank == nullptr)
        return;
    // The bank's name comes from stored data: it becomes a path only as a child of the folder.
    const auto current = safe_child_file (samples_folder(), bank->name, ".wav");
    if (current == juce::File() || ! current.existsAsFile())
        return;
    // Steps to the neighbouring .wav in the folder and trains from it.
    const auto path = previous ? previous_file_in_folder (current.getFullPathName(), ".wav")
                               : next_file_in_folder (current.getFullPathName(), ".wav");
    const juce::File target (path);
    if (target.existsAsFile())
        set_fingerprint_from_file (target.getFullPathName());
}

juce::PopupMenu ResoBlock::get_popup_menu_for_srcs()
{
    juce::PopupMenu menu;
    menu.addItem ("DEFAULT", [this] { set_default_fingerprint(); });
    menu.addSeparator();
    menu.addItem ("CHOOSE WAV ...", [this] { choose_training_file(); });
    juce::StringArray patterns;
    for (const auto& ext : audio_file_extensions())
        patterns.add ("*" + ext);
    // Non-recursive search for every audio extension.
    const auto files = find_files_with_extensions (samples_folder(), false, patterns);
    if (! files.isEmpty())
    {
        menu.addSeparator();
        for (const auto& file : files)
        {
            const auto path = file.getFullPathName();
            // The path is captured by value, so the item keeps it after this loop.
            menu.addItem (file.getFileNameWithoutExtension().toUpperCase(), [this, path] { set_fingerprint_from_file (path); });
        }
    }
    return menu;
}

void ResoBlock::choose_training_file()
{
    juce::StringArray patterns;
    for (const auto& ext : audio_file_extensions())
        patterns.add ("*" + ext);
    // Kept in a member so the chooser outlives this call until its asynchronous callback runs.
    _chooser = std::make_unique<juce::FileChooser> ("Open Audio File for training",
                                                    juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                    patterns.isEmpty() ? juce::String ("*") : patterns.joinIntoString (";"));
    _chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [this] (const juce::FileChooser& chooser) {
                               const auto file = chooser.getResult();
                               // A cancelled choice gives a file that does not exist, so nothing
                               // changes.
                               if (file.existsAsFile())
                                   set_fingerprint_from_file (file.getFullPathName());
                           });
}
}
