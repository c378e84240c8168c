/*
 * Builds each factory preset by running the plug-in's own processor with no host: recipes() lists
 * the presets, and make_nmf_set_var turns four fixed harmonic series plus a recipe's envelopes
 * into an NMF set that both oscillators receive. Host parameters and a lowpass block are then set,
 * and the state writes the file. The saved file is read back, its random object ids are replaced
 * by ids derived from the preset's file name, and it is rewritten. IsolatedRoots redirects the
 * app-data and program-data roots to a temporary folder for the whole run.
 */
#include "ombrex-factory/FactoryPresets.h"

#include "blocks/catalogue/BlockTypeInfo.h"
#include "core/FileHelpers.h"
#include "core/ThePluginState.h"
#include "core/TheState.h"
#include "core/TreeStream.h"
#include "engine/BlockStripState.h"
#include "engine/Model.h"
#include "ids/KorvSpecificState.h"
#include "ids/ProductConstants.h"
#include "ids/StateIds.h"
#include "platform/KnownFolders.h"
#include "processor/TheProcessor.h"
#include "sources/NMFSet.h"

#include <functional>
#include <map>

namespace vexa::factory
{
namespace
{
    // Every layer has the bin count of a re-synthesised one. The fundamental sits in bin 8, so one
    // period spans 256 samples of the 2048-sample table and 127 harmonics fit below the top bin.
    constexpr int layer_bins = 1024;
    constexpr int fundamental_bin = 8;
    constexpr double table_rate = 44100.0;
    // 44100 * 8 / 2048 = 172.265625 Hz, the pitch whose period is the 256 samples of one cycle at
    // the table rate; every set is tagged with it.
    constexpr double reference_pitch = table_rate * fundamental_bin / (2.0 * layer_bins);
    // The tables are the inverse transform scaled by 1 / 2048: a partial of magnitude 1024 plays
    // at amplitude 1.
    constexpr float magnitude_of_unit_amplitude = (float) layer_bins;
    // The fundamental's amplitude in every layer: four full layers stay below full scale.
    constexpr float layer_level = 0.25f;
    // Each layer's envelope is sampled at 512 evenly spaced positions from 0 to 1 inclusive; see
    // make_envelope.
    constexpr int envelope_values = 512;

    using Series = std::function<float (int harmonic)>;
    using Shape = std::function<float (double position)>;

    // Each Series gives the relative amplitude of harmonic h (1 is the fundamental), and 0 leaves
    // that harmonic out. The saw keeps every harmonic at 1/h, so h = 4 gives 0.25.
    const Series saw = [] (int h) { return 1.0f / (float) h; };
    // The square keeps odd harmonics only, at 1/h, so its fifth harmonic is 0.2 and its even ones
    // are silent.
    const Series square = [] (int h) { return h % 2 == 1 ? 1.0f / (float) h : 0.0f; };
    // The triangle keeps odd harmonics at 1/h², so its fifth harmonic is 1/25 = 0.04 against the
    // square's 0.2.
    const Series triangle = [] (int h) { return h % 2 == 1 ? 1.0f / (float) (h * h) : 0.0f; };
    // Drawbars at 16', 8', 5 1/3', 4', 2 2/3', 2', 1 3/5', 1 1/3' and 1' over the lowest one.
    const Series organ = [] (int h)
    {
        // Only the harmonics listed here sound; any other h, such as 5 or 7, returns 0 and
        // make_layer skips it. The map is built once, on the first call.
        static const std::map<int, float> drawbars { { 1, 1.0f },  { 2, 0.7f },  { 3, 0.5f },  { 4, 0.45f }, { 6, 0.3f },
                                                     { 8, 0.25f }, { 10, 0.12f }, { 12, 0.1f }, { 16, 0.08f } };
        const auto it = drawbars.find (h);
        return it != drawbars.end() ? it->second : 0.0f;
    };

    // Places harmonic h at bin h * 8 for h = 1 to 127. A saw's third harmonic, for example, gets
    // bin 24 and magnitude 1/3 * 0.25 * 1024 ≈ 85.3, so it plays at amplitude 0.083. Zero or
    // negative amplitudes add no partial. The partials are sorted by descending magnitude only
    // after all of them are set.
    std::shared_ptr<WtSpec> make_layer (const Series& amplitude_of, juce::Colour colour)
    {
        auto spec = std::make_shared<WtSpec> (layer_bins);
        for (int h = 1; h * fundamental_bin < layer_bins; ++h)
        {
            const auto amplitude = amplitude_of (h);
            if (amplitude > 0.0f)
                spec->set_partial (h * fundamental_bin, amplitude * layer_level * magnitude_of_unit_amplitude, 0.0f);
        }
        spec->set_colour (colour);
        spec->sort_by_descending_mag();
        return spec;
    }

    // Samples the shape at x = i / 511 for i = 0 to 511, so the first value is shape(0) and the
    // last is shape(1), each clamped into 0..1. A shape of 1 - 0.7x runs from 1.0 down to 0.3.
    std::shared_ptr<WtEnv> make_envelope (const Shape& shape)
    {
        auto env = std::make_shared<WtEnv>();
        env->values.resize ((size_t) envelope_values);
        for (int i = 0; i < envelope_values; ++i)
            env->values[(size_t) i] = juce::jlimit (0.0f, 1.0f, shape ((double) i / (envelope_values - 1)));
        return env;
    }

    // Holds one preset's inputs. envelopes[k] pairs with the k-th fixed series in
    // make_nmf_set_var, so their order matters. params are applied before the filter; cutoff_hz,
    // resonance, key_track and filter_type go to the lowpass's Cutoff, Reso, Track and Type
    // parameters.
    struct Recipe
    {
        juce::String file_name;   // without extension
        juce::String set_name;
        std::array<Shape, 4> envelopes;  // saw, square, organ, triangle
        juce::StringArray tags;
        juce::String notes;
        std::vector<std::pair<juce::String, float>> params;  // plain values
        float cutoff_hz, resonance, key_track;
        int filter_type;  // index into the lowpass's circuit types
    };

    // Each recipe's file_name names its output file and also seeds its stable ids, so two recipes
    // with the same name would write the same file.
    std::vector<Recipe> recipes()
    {
        const Shape constant_one = [] (double) { return 1.0f; };
        const Shape silent = [] (double) { return 0.0f; };

        // INIT sounds only the saw layer, at full level over the whole position range; the other
        // three envelopes are zero throughout.
        Recipe init { "INIT", "SAW SQUARE ORGAN TRIANGLE",
                      { constant_one, silent, silent, silent },
                      { "SYNTH", "CLEAN", "SIMPLE" },
                      "A plain saw through an open lowpass: the starting point for a new sound.",
                      { { "z00_main_adsr_A", 0.005f }, { "z00_main_adsr_D", 0.3f }, { "z00_main_adsr_S", 1.0f },
                        { "z00_main_adsr_R", 0.15f } },
                      12000.0f, 0.0f, 0.0f, 0 };

        // Scanning the position moves from saw to square while the organ and triangle layers hold
        // the body; the slow wobble of the triangle keeps the sustained tone alive.
        Recipe ombrex { "THE OMBREX", "SAW SQUARE ORGAN TRIANGLE",
                        { [] (double x) { return (float) (1.0 - 0.7 * x); },
                          [] (double x) { return (float) (0.8 * x); },
                          [] (double) { return 0.6f; },
                          [] (double x) { return (float) (0.5 + 0.2 * std::sin (x * juce::MathConstants<double>::twoPi * 3.0)); } },
                        { "KEYS", "WARM", "EVOLVING", "SUSTAINED" },
                        "Four layers of saw, square, organ and triangle partials through a tracking ladder lowpass.",
                        { { "z00_main_adsr_A", 0.02f }, { "z00_main_adsr_D", 0.8f }, { "z00_main_adsr_S", 0.55f },
                          { "z00_main_adsr_R", 0.6f } },
                        1800.0f, 0.35f, 0.5f, 1 };

        return { init, ombrex };
    }

    // Builds the four-layer set that both oscillators share. It uses the fixed table rate, the
    // bin-8 reference pitch and a 2 s duration, with layer k taken from series k and envelope k of
    // the recipe. The is_valid check runs only where jassert is active.
    juce::var make_nmf_set_var (const Recipe& recipe)
    {
        NMFSet set;
        set.sample_rate = table_rate;
        set.pitch = reference_pitch;
        set.duration = 2.0;
        set.name = recipe.set_name;
        const Series series[] = { saw, square, organ, triangle };
        const juce::Colour colours[] = { juce::Colour (0xffe0603a), juce::Colour (0xff3aa0e0), juce::Colour (0xffe0c03a),
                                         juce::Colour (0xff7ae03a) };
        for (size_t k = 0; k < 4; ++k)
        {
            set.specs[k] = make_layer (series[k], colours[k]);
            set.envs[k] = make_envelope (recipe.envelopes[k]);
        }
        jassert (set.is_valid());
        return set.to_var();
    }

    // Takes a value in the parameter's own units, snaps it to a legal value of its range and hands
    // the host the normalised 0..1 form. A missing id is an error rather than being skipped, so a
    // preset fails instead of silently keeping a default.
    bool set_plain_value (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value,
                          juce::String& error)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
        {
            error = "the build has no host parameter " + id;
            return false;
        }
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        return true;
    }

    // Only exactly 32 lowercase hex digits qualify; uppercase ids and ids of other lengths are
    // left alone.
    bool is_random_object_id (const juce::String& id)
    {
        return id.length() == 32 && id.containsOnly ("0123456789abcdef");
    }

    // Replaces every random object id of the tree, and every property elsewhere that names one, by
    // an id of 32 hex digits derived from the seed and the id's place in the tree, so two runs save
    // the same bytes. Ids that are not random (the stable ids of some sources) stay.
    void make_object_ids_stable (juce::ValueTree root, const juce::String& seed)
    {
        // Maps each random id to its replacement. It is filled by a depth-first walk that visits
        // each node before its children, so the numbering follows the order of the tree.
        std::map<juce::String, juce::String> renames;
        std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
        {
            const auto id = node.getProperty (StateIds::object_id).toString();
            // An id's first occurrence fixes its replacement, and repeats keep it. The new id
            // joins the seed's 64-bit hash and a running count, each as 16 hex digits, so ids
            // within one file differ by count and ids across presets differ by seed.
            if (is_random_object_id (id) && renames.count (id) == 0)
                renames[id] = juce::String::toHexString (seed.hashCode64()).paddedLeft ('0', 16)
                              + juce::String::toHexString ((juce::int64) renames.size()).paddedLeft ('0', 16);
            for (const auto& child : node)
                collect (child);
        };
        collect (root);

        // In a second pass, any string property anywhere in the tree whose whole value equals a
        // collected id is rewritten. That covers both the object_id properties and any references
        // to them; non-string values and partial matches are untouched.
        std::function<void (juce::ValueTree)> rename = [&] (juce::ValueTree node)
        {
            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                const auto& value = node.getProperty (name);
                if (! value.isString())
                    continue;
                const auto it = renames.find (value.toString());
                if (it != renames.end())
                    node.setProperty (name, it->second, nullptr);
            }
            for (auto child : node)
                rename (child);
        };
        rename (root);
    }

    // Reads back the file just saved, refusing anything over max_state_stream_bytes, replaces its
    // ids and writes the tree with writeToStream through write_file_atomically.
    bool stabilise_file (const juce::File& file, const juce::String& seed, juce::String& error)
    {
        juce::MemoryBlock bytes;
        // A file that cannot be read or is too large gives an invalid tree, which is handled below
        // the same way as a parse failure.
        auto tree = read_file_capped (file, bytes, max_state_stream_bytes)
                        ? read_tree_stream (bytes.getData(), bytes.getSize(), max_state_stream_bytes)
                        : juce::ValueTree();
        if (! tree.isValid())
        {
            error = "cannot read back " + file.getFullPathName();
            return false;
        }

        make_object_ids_stable (tree, seed);
        juce::MemoryBlock stable;
        {
            juce::MemoryOutputStream out (stable, false);
            tree.writeToStream (out);
        }
        if (! write_file_atomically (file, stable))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
        return true;
    }

    // The lowpass's first instance, placed in the filter strip and set.
    bool add_filter (TheProcessor& processor, TheState& state, const Recipe& recipe, juce::String& error)
    {
        // Takes the first creator in the filter chain's list whose type is the analog filter;
        // later creators of the same type are ignored.
        const auto& def = *processor.chain_defs.fil_chain;
        const auto type_id = block_type_info (BlockType::AnalogFilter).type_id;
        const BlockCreatorArgs* filter = nullptr;
        for (const auto& creator : def.creators)
            if (creator.args.type_id == type_id && filter == nullptr)
                filter = &creator.args;
        if (filter == nullptr)
        {
            error = "the filter chain offers no " + type_id;
            return false;
        }

        // The strip is the state part named by the chain's id prefix. A missing part and an
        // invalid tree from add_block both end in the same error.
        auto* strip = dynamic_cast<BlockStripState*> (state.get_part (juce::Identifier (def.id_prefix)));
        const BlockBase base (filter->block_prefix, filter->instance_id, filter->type_id, filter->caps_name,
                              filter->short_name, filter->instance_number, filter->sort_order, filter->help_text, nullptr);
        if (strip == nullptr || ! strip->add_block (base).isValid())
        {
            error = "the filter strip refused the block " + filter->instance_id;
            return false;
        }

        auto& parameters = *processor.model->value_tree_state;
        const auto id = [&] (const char* param) { return def.make_param_id (param, filter->instance_id, filter->version_tag); };
        // Switches the block on only if its is-on parameter exists, then sets the four recipe
        // values in order. The && chain stops at the first missing parameter and leaves that
        // parameter's message in error.
        return (parameters.getParameter (filter->is_on_id) == nullptr
                || set_plain_value (parameters, filter->is_on_id, 1.0f, error))
               && set_plain_value (parameters, id ("Cutoff"), recipe.cutoff_hz, error)
               && set_plain_value (parameters, id ("Reso"), recipe.resonance, error)
               && set_plain_value (parameters, id ("Track"), recipe.key_track, error)
               && set_plain_value (parameters, id ("Type"), (float) recipe.filter_type, error);
    }

    // A fresh processor per preset keeps one preset's settings out of the next. Both oscillator
    // slots, 1 and 2, get the same set; then the metadata, host parameters and filter are applied
    // before the state saves.
    bool write_preset (const Recipe& recipe, const juce::File& file, juce::String& error)
    {
        auto processor = std::make_unique<TheProcessor>();
        auto& model = *processor->model;
        auto& state = *model.state;

        auto* metadata = dynamic_cast<ThePluginState*> (state.get_part (KORV_SPECIFIC_STATE));
        if (metadata == nullptr)
        {
            error = "the model has no preset metadata part";
            return false;
        }

        const auto nmf_set = make_nmf_set_var (recipe);
        metadata->set_nmf_set_var (1, nmf_set);
        metadata->set_nmf_set_var (2, nmf_set);
        metadata->set_author_name (MAKER_NAME, false);
        metadata->set_preset_notes (recipe.notes);
        for (const auto& tag : recipe.tags)
            metadata->add_tag (tag);

        // An unknown parameter id stops the preset before the filter is added or anything is
        // saved.
        for (const auto& [id, value] : recipe.params)
            if (! set_plain_value (*model.value_tree_state, id, value, error))
                return false;
        if (! add_filter (*processor, state, recipe, error))
            return false;

        // The model stamps the metadata on the root while the state saves.
        const bool saved = state.save_to_file (file, false);
        // The processor is destroyed before the file is read back and rewritten, whether or not
        // the save worked.
        processor.reset();
        if (! saved)
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
        // The recipe's file name seeds the ids, so each preset gets its own fixed set.
        return stabilise_file (file, recipe.file_name, error);
    }

    // Generation never reads or changes the user's folders: their settings, init patch or an
    // installed start-up preset would otherwise leak into the factory files.
    class IsolatedRoots
    {
    public:
        // The override folders sit under a fresh temporary folder that does not exist yet; folder
        // is initialised before this body runs.
        IsolatedRoots()
        {
            platform::set_root_override (platform::KnownRoot::appdata, folder.getChildFile ("appdata"));
            platform::set_root_override (platform::KnownRoot::programdata, folder.getChildFile ("programdata"));
        }
        // Clears the overrides with empty files and deletes the temporary folder. This runs on
        // every exit from write_factory_presets, early failures included.
        ~IsolatedRoots()
        {
            platform::set_root_override (platform::KnownRoot::appdata, {});
            platform::set_root_override (platform::KnownRoot::programdata, {});
            folder.deleteRecursively();
        }

    private:
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("ombrex-factory", {}, false);
    };
}

// The isolation covers the whole loop, so every processor is built while the overrides hold. A
// file goes into written only after write_preset succeeds, so a preset that was saved but could
// not be rewritten stays on disk unlisted.
bool write_factory_presets (const juce::File& folder, juce::Array<juce::File>& written, juce::String& error)
{
    // An existing folder is used as it is, and files of the same names in it are replaced.
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        error = "cannot create the folder " + folder.getFullPathName();
        return false;
    }

    const IsolatedRoots isolated;
    for (const auto& recipe : recipes())
    {
        const auto file = folder.getChildFile (recipe.file_name + PRESET_EXTENSION);
        if (! write_preset (recipe, file, error))
            return false;
        written.add (file);
    }
    return true;
}
}
