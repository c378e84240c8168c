/*
 * Builds the flat list of plugin-wide parameter declarations and registers each of them. The row
 * and bip helpers turn a table row into a ranged declaration with group, default and help text.
 * Templates whose ids and names carry a $ are expanded per index by add_indexed.
 * make_global_host_param_decls calls the section builders in a fixed order, and that order is the
 * order of the list that define_host_params registers.
 */
#include "blocks/catalogue/GlobalHostParams.h"

#include "params/ParamDescription.h"

#include <cmath>

namespace vexa
{
namespace
{
using Decls = juce::Array<ParamDecl>;

ParamDecl row (const char* id, const char* name, const char* short_name, const char* group, float lo, float hi,
               float centre, float default01, const char* help)
{
    // The ParamDecl constructor takes the short name before the long name, while row and bip take
    // the long name first; the plain ParamDecl rows below follow the constructor's order.
    auto d = ParamDecl (id, short_name, name).with_group (group).with_range (lo, hi);
    // The centre is only set when it differs from the one the range already gave by more than 1e-6
    // times max(1, |centre|). For master_gain's centre of 6 that tolerance is 6e-6; for centres
    // below 1 it is 1e-6.
    if (std::abs (centre - d.centre) > 1.0e-6f * std::max (1.0f, std::abs (centre)))
        d = d.with_centre (centre);
    return d.with_default01 (default01).with_description (help);
}

ParamDecl bip (const char* id, const char* name, const char* short_name, const char* group, float lo, float hi,
               float centre, float default01, const char* help)
{
    auto d = ParamDecl (id, short_name, name).with_group (group).with_range (lo, hi);
    if (std::abs (centre - d.centre) > 1.0e-6f * std::max (1.0f, std::abs (centre)))
        d = d.with_centre (centre);
    // Same as row, except that the declaration is marked bipolar before the default is applied.
    return d.with_bipolar().with_default01 (default01).with_description (help);
}

void add_indexed (Decls& out, const ParamDecl& decl, int count, int digits)
{
    // Indices start at 1, so count 3 adds indices 1, 2 and 3, and a count of 0 adds nothing.
    for (int i = 1; i <= count; ++i)
        out.add (decl.with_index (i, digits));
}

void voice_mode_params (Decls& out)
{
    // Both switches are 0..1 rows with default01 0, so they start at the bottom of their range.
    out.add (row ("mono_mode", "Mono Mode", "MONO", "PRESET", 0, 1, 0.5f, 0, "If active it behaves like a monophonic synth."));
    out.add (row ("porta_mode", "Glissando", "GLISS", "PRESET", 0, 1, 0.5f, 0, "If active the pitch moves continuously between notes that are played legato."));
    out.add (row ("legato_time", "Legato Time", "TIME", "PRESET", 0, 10, 0.2f, 0.5f, "The time it takes for the pitch to move between two notes."));
}

void osc_params (Decls& out)
{
    // The filter-section rows are added directly, not as templates.
    out.add (row ("fil_chain_mix", "Filter Chain Wet", "WET", "FIL", 0, 1, 0.5f, 1, "The dry/wet of the entire filter-section."));
    out.add (bip ("z03_03_fil_gain", "Filter Gain", "GAIN", "FIL", -3, 3, 0, 0.5f, "You can adjust the gain of the entire filter-section."));

    // Only the first oscillator is declared, though its ids are written for an index.
    const Decls osc {
        ParamDecl ("osc$_active", "ACTIVE", "OSC$ active").with_group ("IRIS$").with_choices ({ "OFF", "ON" }, 1)
            .with_description ("You can switch the IRIS on and off."),
        row ("osc$_chain_mix", "OSC$ Chain Wet", "WET", "OSC$", 0, 1, 0.5f, 1, "The dry/wet of the entire OSC chain."),
        bip ("osc$_oct", "OSC$ Oct", "OCT", "OSC$", -2, 2, 0, 0.5f, "Transposition in octaves.").with_decimals (0),
        row ("osc$_p0", "OSC$ Saw", "SAW", "IRIS$", 0, 1, 0.5f, 0, "This transformer makes the timbre more saw-like."),
        row ("osc$_p1", "OSC$ Square", "SQ", "IRIS$", 0, 1, 0.3f, 0, "This transformer tries to make the timbre more square like."),
        row ("osc$_p2", "OSC$ Anim", "ANIM", "IRIS$", 0, 1, 0.1f, 0, "This transformer animates the signal."),
        row ("osc$_p3", "OSC$ Dirt", "DIRT", "IRIS$", 0, 1, 0.5f, 0, "This transformer adds digital dirt and noise."),
        row ("osc$_p4", "OSC$ FM Amt", "FM AMT", "IRIS$", 0, 1, 0.1f, 0, "This transformer applies frequency modulation to the IRIS."),
        bip ("osc$_p5", "OSC$ FM Ratio", "BRIGHT", "IRIS$", -4, 4, 0, 0.5f, "This transformer changes the harmonic ratio of the frequency modulation."),
        bip ("osc$_p6", "OSC$ Inharm", "INHARM", "IRIS$", -0.3f, 1, 0, 0.5f, "This transformer adds inharmonics."),
        row ("osc$_p7", "OSC$ Sync", "SYNC", "IRIS$", 0, 1, 0.2f, 0, "This transformer modifies the timbre similar to classical oscillator sync."),
        row ("osc$_p8", "OSC$ String", "STRING", "IRIS$", 0, 1, 0.05f, 0, "This transformer modifies the timbre by mangling the phase and produces a string like timbre."),
        ParamDecl ("osc$_pos", "POS", "OSC$ Pos").with_group ("IRIS$").as_bipolar().with_mod_scale (0.5f)
            .with_description ("The position of playback on the IRIS."),
        row ("osc$_pA", "OSC$ Pure", "PURE", "IRIS$", 0, 1, 0.5f, 0, "This transformer purifies the signal like in a wind instrument towards a sine wave."),
        row ("osc$_pB", "OSC$ Spread", "SPREAD", "IRIS$", 0, 1, 0.5f, 1, "This transformer widens the stereo image."),
        row ("osc$_brass", "OSC$ Brass", "BRASS", "IRIS$", 0, 0.7f, 0.35f, 0, "This transformer modifies the timbre like in a brass instrument."),
        bip ("osc$_wtf", "OSC$ WTF", "WTF", "IRIS$", 0.125f, 0.875f, 0.5f, 0.5f, "This allows to suppress timbral / temporal layers in the IRIS."),
        ParamDecl ("osc$_gain", "GAIN", "OSC$ Gain").with_group ("IRIS$").as_decibel_gain().with_default01 (0.7f)
            .with_description ("The gain of the IRIS."),
        ParamDecl ("osc$_pan", "PAN", "OSC$ Pan").with_group ("IRIS$").as_bipolar()
            .with_description ("The panning between left and right of the IRIS."),
        row ("osc$_smooth", "OSC$ Smooth", "SMOOTH", "IRIS$", 0, 1, 0.5f, 0, "This transformer smoothes the temporal layers of the IRIS."),
        bip ("z05_iris$_coarse", "IRIS$ Coarse", "COARSE", "PRESET", -6, 6, 0, 0.5f, "Coarse tuning for the IRIS (+-6 semitones) - w/o impacting the OSC section.").with_label ("ST"),
        bip ("z05_iris$_fine", "IRIS$ Fine", "FINE", "PRESET", -100, 100, 0, 0.5f, "Fine tuning for the IRIS (+-100 cents) - w/o impacting the OSC section.").with_label ("C"),
        bip ("z07_iris$_oct", "IRIS$ Oct", "OCT", "PRESET", -2, 2, 0, 0.5f, "Octave tuning for the IRIS (+-2 octs) - w/o impacting the OSC section.").with_label ("OCT"),
        ParamDecl ("z08_iris$_i2_mode", "MODE", "IRIS$ Mode").with_group ("IRIS$").with_choices ({ "WAVE", "SOFT", "GRAIN", "FLAT" }, 0),
    };
    // Each template is added exactly once, with index 1 and digits 0.
    for (const auto& d : osc)
        add_indexed (out, d, 1, 0);
}

void fx_params (Decls& out)
{
    // Only FX 1 has send and wet rows here.
    out.add (row ("fx1_wet", "FX 1 send", "SEND", "FX1", 0, 1, 0.5f, 1, "The amount of signal thats been sent to FX 1. Can be modulated - per voice."));
    out.add (row ("fx1_mix", "FX 1 wet", "WET", "FX1", 0, 1, 0.5f, 1, "The dry/wet for the output of the FX 1 chain."));
}

void output_params (Decls& out)
{
    // The default is given in 0..1 form; its value in dB depends on how the declaration maps that
    // range around the centre of 6.
    out.add (row ("master_gain", "Out Gain", "OUT", "PRESET", -80, 48, 6, 0.5f, "The master gain.").with_decimals (1));
    out.add (row ("minus_6db", "Minus 6dB", "-6dB", "PRESET", 0, 1, 0.5f, 0, "If active the output is reduced by 6 dB."));
    out.add (row ("limiter_on", "Limiter On", "ON", "PRESET", 0, 1, 0.5f, 0, "This enables an analog, coloring limiter. You can also use this to drive the output hot."));
    out.add (bip ("osc_mix", "Osc Fade", "FADE", "IRIS2", -1, 1, 0, 0.5f, "This sets the relation between IRIS / OSC 1 and IRIS / OSC 2."));
    // Choice declarations take their default as an index, which is FADE here.
    out.add (ParamDecl ("osc_mix_mode", "MIX", "Osc Mix Mode").with_group ("IRIS2").with_choices ({ "FADE", "RING" }, 0)
                 .with_description ("The combination mode for the two IRIS."));
}

// Envelope rows share everything but ids, names and the sustain's centre.
Decls envelope (const juce::String& id_head, const juce::String& name_head, float sustain_centre, bool main_suffix)
{
    // Each row gets the id and name heads prepended and is placed in the MOD group; across
    // callers, only the sustain's centre and the AMT id tail change.
    auto r = [&] (const char* id, const char* name, const char* short_name, float lo, float hi, float centre,
                  float default01, const char* help)
    {
        return row ((id_head + id).toRawUTF8(), (name_head + name).toRawUTF8(), short_name, "MOD", lo, hi, centre,
                    default01, help);
    };
    return {
        r ("A", "Attack", "A", 0, 10, 2, 0.4f, "The ATTACK time of the envelope."),
        r ("D", "Decay", "D", 0.001f, 10, 3, 0.4f, "The DECAY time of the envelope."),
        r ("S", "Sustain", "S", 0, 1, sustain_centre, 0.5f, "The SUSTAIN level of the envelope."),
        r ("R", "Release", "R", 0.01f, 20, 2, 0.4f, "The RELEASE time of the envelope."),
        r ("ratio_a", "Slope A", "SLEW A", 0.0001f, 100, 1, 0.4f, "The slope of the attack curve."),
        r ("ratio_dr", "Slope DR", "SLEW D", 0.0001f, 100, 1, 1, "The slope of the decay and release curve."),
        r (main_suffix ? "amt" : "adsr_amt", "AMT", "AMT", 0, 1, 0.5f, 1, "The AMOUNT of the envelope signal."),
    };
}

void lfo_params (Decls& out)
{
    const Decls lfo {
        row ("cfo$_BPM", "LFO $ BPM", "BPM", "MOD", 20, 400, 210, 0.263158f, "The tempo of the LFO."),
        bip ("cfo$_RATE", "LFO $ Rate", "RATE", "MOD", 0.015625f, 48, 1, 0.5f, "The rate of the LFO. Right-click to set it to an exact division."),
        row ("cfo$_SYNC", "LFO $ Sync", "SYNC", "MOD", 0, 1, 0.5f, 0, "If active the LFO tempo is synced to the host."),
        row ("cfo$_POLY", "LFO $ Poly", "POLY", "MOD", 0, 1, 0.5f, 0, "If active each note played has its own independent LFO. Otherwise there is one shared LFO for all voices."),
        row ("cfo$_RETRIG", "LFO $ Retrig", "TRIG", "MOD", 0, 1, 0.5f, 1, "If active the LFO restarts when a new note is played."),
        row ("cfo$_LOOPS", "LFO $ Loop", "LOOP", "MOD", 0, 1, 0.5f, 1, "If active the LFO loops."),
        row ("cfo$_BIPOLAR", "LFO $ Bipolar", "BIP", "MOD", 0, 1, 0.5f, 1, "If active the LFO generates bi-polar signal."),
    };
    // Each template is expanded over indices 1..3 before the next one, so the list holds all three
    // BPM rows, then all three RATE rows, and so on, rather than one LFO after the other.
    for (const auto& d : lfo)
        add_indexed (out, d, 3, 0);
}
}

juce::Array<ParamDecl> make_global_host_param_decls()
{
    // Voice mode, oscillator, effect and output rows come first, then the envelopes, the LFOs and
    // the polyphony choice.
    Decls out;
    voice_mode_params (out);
    osc_params (out);
    fx_params (out);
    output_params (out);
    // The main envelope is added once, unindexed, with a sustain centre of 0.2. The numbered
    // template is expanded for indices 1 and 2 with digits 2 and a sustain centre of 0.5, grouped
    // by row like the LFOs.
    out.addArray (envelope ("z00_main_adsr_", "Main Adsr ", 0.2f, true));
    for (const auto& d : envelope ("z01_ADSR_$_", "Adsr $ ", 0.5f, false))
        add_indexed (out, d, 2, 2);
    lfo_params (out);
    // Default index 4 is the last of the five choices, POLY 24.
    out.add (ParamDecl ("z04_Poly", "POLY", "Poly").with_group ("PRESET")
                 .with_choices ({ "POLY 4", "POLY 8", "POLY 12", "POLY 16", "POLY 24" }, 4)
                 .with_description ("This allows to limit the polyphony."));
    return out;
}

void define_host_params()
{
    // A fresh list is built on every call, and each declaration is registered in list order.
    for (const auto& decl : make_global_host_param_decls())
        register_description (decl);
}
}
