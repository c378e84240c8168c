/*
 * Keeps the live modulation sources as an immutable list behind a spin-locked shared pointer.
 * add_mod_src and remove_mod_src copy the newest list, change the copy and publish it, and the
 * lookups read that newest list. Every audio-thread delivery goes through _for_each_source, which
 * walks the list currently held and forwards one call to each source in list order. Each added
 * source is pointed at the provider's sample counter, which global_post_render advances after the
 * sources have run, so they share one running sample position. Construction registers the provider
 * with the shared modulation system, and destruction unregisters it only if it is still the one
 * registered.
 */
#include "modulation/ModSrcProvider.h"

#include "core/PluginLog.h"
#include "core/TheState.h"
#include "modulation/ModulationRegistry.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

namespace vexa
{
ModSrcProvider::ModSrcProvider (std::shared_ptr<IModSys> sys) : mod_sys (std::move (sys))
{
    if (mod_sys != nullptr)
        mod_sys->mod_src_provider = this;
    // An empty list is published at once, so every later get_latest has a list to copy or walk.
    sources.set (std::make_shared<SourceList>());
}

ModSrcProvider::~ModSrcProvider()
{
    unlink_all();
    // The link is cleared only while it still names this provider, so a newer provider registered
    // on the same system is left in place.
    if (mod_sys != nullptr && mod_sys->mod_src_provider == this)
        mod_sys->mod_src_provider = nullptr;
}

void ModSrcProvider::_publish (SourceList list)
{
    sources.publish (std::make_shared<SourceList> (std::move (list)));
}

void ModSrcProvider::add_mod_src (std::shared_ptr<IModSrc> src)
{
    if (src == nullptr)
        return;
    // The copy is taken from the newest published list, not the one the audio thread walks, so
    // back-to-back edits build on each other before the audio thread has taken any of them over.
    auto copy = *sources.get_latest();
    copy.add (src);
    // The counter pointer is set before the list that holds the source is published, so the source
    // has it by the time the audio thread can reach it.
    src->set_sample_counter (&sample_counter);
    _publish (std::move (copy));
}

void ModSrcProvider::remove_mod_src (const juce::String& uuid)
{
    const auto latest = sources.get_latest();
    int index = -1;
    // The `index < 0` condition ends the loop at the first match, which is why only the first of
    // several sources with the same uuid is removed.
    for (int i = 0; i < latest->size() && index < 0; ++i)
        if (latest->getReference (i)->uuid == uuid)
            index = i;
    if (index < 0)
        return;

    // The modulations aimed at the source's own parameters are dropped while the source is still
    // listed and its parameter ids can still be read from it.
    if (mod_sys != nullptr && mod_sys->modulation_registry != nullptr)
        for (const auto& id : latest->getReference (index)->get_own_param_ids())
            mod_sys->modulation_registry->remove_modulations_of_dest (id);

    // The copy is made from the same snapshot the index was found in, so the index names the same
    // source.
    auto copy = *latest;
    copy.remove (index);
    _publish (std::move (copy));
}

std::shared_ptr<IModSrc> ModSrcProvider::get_mod_src (const juce::String& uuid) const
{
    for (const auto& src : *sources.get_latest())
        if (src->uuid == uuid)
            return src;
    // Callers get an empty pointer for an unknown uuid and must test it.
    log_static_error ("ModSrcProvider::get_mod_src failed to find mod_src=" + uuid);
    return {};
}

std::shared_ptr<IModSrc> ModSrcProvider::get_mod_src (const juce::ValueTree& source_tree) const
{
    return get_mod_src (get_object_id (source_tree));
}

bool ModSrcProvider::has_mod_src (const juce::String& uuid) const
{
    for (const auto& src : *sources.get_latest())
        if (src->uuid == uuid)
            return true;
    return false;
}

int ModSrcProvider::next_free_number (const juce::String& type_name) const
{
    juce::Array<int> taken;
    for (const auto& src : *sources.get_latest())
        if (src->get_type_name() == type_name)
            taken.add (src->number);
    // Example: sources of this type numbered 1, 2 and 4 make n climb 1, 2, 3 and return 3. With no
    // source of the type the result is 1.
    int n = 1;
    while (taken.contains (n))
        ++n;
    return n;
}

template <typename Call>
void ModSrcProvider::_for_each_source (Call&& call) noexcept
{
    // The holder keeps the walked list alive: no source delivers to the provider again while
    // the list is walked, so nothing takes a newer one over meanwhile.
    const auto* snapshot = sources.get_current_ptr();
    for (const auto& src : *snapshot)
        call (*src);
}

// Each of these voice events passes the same voice pointer, null included, to every source in list
// order.
void ModSrcProvider::note_started (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.note_started (voice); }); }
void ModSrcProvider::gate_on (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.gate_on (voice); }); }
void ModSrcProvider::note_released (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.note_released (voice); }); }
void ModSrcProvider::voice_ended (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.voice_ended (voice); }); }
void ModSrcProvider::pressure_changed (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.pressure_changed (voice); }); }
void ModSrcProvider::pitch_bend_changed (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.pitch_bend_changed (voice); }); }
void ModSrcProvider::timbre_changed (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.timbre_changed (voice); }); }
void ModSrcProvider::key_state_changed (Voice* voice) noexcept { _for_each_source ([voice] (IModSrc& s) { s.key_state_changed (voice); }); }

// start_voice reaches the sources as voice_pre_render and process_voice as voice_post_render.
void ModSrcProvider::start_voice (Voice* voice, int num_samples) noexcept
{
    _for_each_source ([voice, num_samples] (IModSrc& s) { s.voice_pre_render (voice, num_samples); });
}

void ModSrcProvider::process_voice (Voice* voice, int num_samples) noexcept
{
    _for_each_source ([voice, num_samples] (IModSrc& s) { s.voice_post_render (voice, num_samples); });
}

void ModSrcProvider::global_pre_render (int num_samples) noexcept
{
    _for_each_source ([num_samples] (IModSrc& s) { s.global_pre_render (num_samples); });
}

void ModSrcProvider::global_post_render (int num_samples) noexcept
{
    _for_each_source ([num_samples] (IModSrc& s) { s.global_post_render (num_samples); });
    // The counter moves only after every source's post-render, so all sources read the same
    // block-start position during a block. From 1024 with num_samples 512, all of them see 1024,
    // and the next block starts at 1536.
    sample_counter.fetch_add (num_samples);
}

void ModSrcProvider::prepare (double sample_rate) noexcept
{
    _for_each_source ([sample_rate] (IModSrc& s) { s.prepare (sample_rate); });
}

void ModSrcProvider::controller (int channel, int number, int value) noexcept
{
    _for_each_source ([channel, number, value] (IModSrc& s) { s.controller (channel, number, value); });
}

void ModSrcProvider::master_pitch_bend (float bend) noexcept
{
    _for_each_source ([bend] (IModSrc& s) { s.master_pitch_bend (bend); });
}
}
