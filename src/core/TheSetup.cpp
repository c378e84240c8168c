/*
 * Builds the typed setup views on shared Setup stores and hands those stores to the state for the
 * host chunk. TheSetup and TheInstanceVals each bind their values by key, with a default, to one
 * store, and forward the store's signals as their own _on_change. TheSetup also marks its store
 * modified when a curve value changes. init_the_setup creates both stores, registers each with the
 * state, builds its view, and finally loads the most recent setup file into the synth store. The
 * author-name helpers reload the properties file before every read or write.
 */
#include "core/TheSetup.h"
#include "core/FileHelpers.h"
#include "core/LinearCurve.h"
#include "core/TheState.h"

namespace vexa
{
namespace
{
    // The key of the author name in the properties file.
    const juce::String author_key { "NAME" };
    const juce::String unknown_author { "UNKNOWN HERO" };
}

// A fresh LinearCurveData's tree, used as the default of each of the three curve values.
juce::var default_curve_var()
{
    return LinearCurveData().to_value_tree();
}

TheSetup::TheSetup (std::shared_ptr<Setup> store)
    : setup (store),
      setup_name (store, "SetupName", "DEFAULT"),
      master_tune (store, "MasterTune", 440.0),
      pb_range (store, "PBRange", 2.0),
      glide_range (store, "GlideRange", 2.0),
      cpu_mode (store, "CpuMode", 0.0),
      e1_mode (store, "E1Mode", 1),
      e2_mode (store, "E2Mode", 6),
      e3_mode (store, "E3Mode", 0),
      e1_cc (store, "E1CC", 1),
      e2_cc (store, "E2CC", 1),
      e3_cc (store, "E3CC", 1),
      e1_curve (store, "E1Curve", default_curve_var()),
      e2_curve (store, "E2Curve", default_curve_var()),
      e3_curve (store, "E3Curve", default_curve_var()),
      microtuning (store, "Microtuning", 2)
{
    // A change of the modified flag is passed on twice: once with its value, and once as a plain
    // change.
    setup->_on_modified_change.add_connection (this, [this] (bool modified)
    {
        _on_modified_change.emit (modified);
        _on_change.emit();
    });
    setup->_on_value_change.add_connection (this, [this] (juce::String key, juce::var)
    {
        _on_change.emit();
        // Only keys ending in "Curve" (E1Curve to E3Curve) set the modified flag here. Other keys
        // only emit the change.
        if (key.endsWith ("Curve"))
            setup->set_modified (true);
    });
}

TheSetup::~TheSetup()
{
    unlink_all();
}

TheInstanceVals::TheInstanceVals (std::shared_ptr<Setup> store)
    : setup (store),
      poly_cap (store, "PolyCap", 8)
{
    setup->_on_value_change.add_connection (this, [this] (juce::String, juce::var) { _on_change.emit(); });
}

TheInstanceVals::~TheInstanceVals()
{
    unlink_all();
}

SetupStores init_the_setup (TheState& state, const juce::File& most_recent_setup_file)
{
    SetupStores stores;
    auto register_store = [&state] (const std::shared_ptr<Setup>& store)
    {
        // The providers hold weak pointers, so the state never keeps a store alive. Once the store
        // is gone, the tree reader gives an invalid tree and the modified setter does nothing.
        std::weak_ptr<Setup> weak (store);
        state.set_chunk_providers (store->tree.getType().toString(),
                                   [weak] { auto s = weak.lock(); return s != nullptr ? s->tree : juce::ValueTree(); },
                                   [weak] (bool modified) { if (auto s = weak.lock()) s->set_modified (modified); });
    };

    // The synth store must be registered first. set_chunk_providers fills the setup slot on its
    // first call and the instance slot on every later one.
    stores.synth_store = std::make_shared<Setup> ("VexaSynthSetup");
    register_store (stores.synth_store);
    stores.the_setup = std::make_shared<TheSetup> (stores.synth_store);
    stores.instance_store = std::make_shared<Setup> ("KorvInstanceVals");
    register_store (stores.instance_store);
    stores.instance_vals = std::make_shared<TheInstanceVals> (stores.instance_store);

    // A missing file skips the load, and the load's own result is dropped.
    if (most_recent_setup_file.existsAsFile())
        juce::ignoreUnused (stores.synth_store->load (most_recent_setup_file));
    return stores;
}

void set_author_name_setting (juce::PropertiesFile& file, juce::String name)
{
    // Reloading first makes the save start from what is on disk now, not from an older copy held
    // in memory.
    file.reload();
    file.setValue (author_key, make_legal_file_name (name, unknown_author));
    file.saveIfNeeded();
}

juce::String get_author_name_setting (juce::PropertiesFile& file)
{
    // The fallback order is logon name, then full user name, then unknown_author. The fallback is
    // used only when the file has no NAME entry.
    auto fallback = juce::SystemStats::getLogonName();
    if (fallback.isEmpty())
        fallback = juce::SystemStats::getFullUserName();
    if (fallback.isEmpty())
        fallback = unknown_author;

    file.reload();
    return make_legal_file_name (file.getValue (author_key, fallback), unknown_author);
}
}
