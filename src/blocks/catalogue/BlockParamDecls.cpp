/*
 * Declares the parameter rows of every block type. make_block_param_decls switches on the type and
 * calls one small builder per type, and each builder returns a fresh array of ParamDecl values
 * built by chaining ParamDecl's with_ methods. The three helpers cont, bip and choice take their
 * arguments as id, long name, short name, and pass them to the constructor as id, short name,
 * name. They then apply range, centre, default and help text in a fixed sequence. Nothing is
 * cached, so each call rebuilds the rows from scratch.
 */
#include "blocks/catalogue/BlockTypeInfo.h"

#include <cmath>

namespace vexa
{
namespace
{
using Decls = juce::Array<ParamDecl>;

// Continuous row. The centre is set only where it differs from the middle of the range, the
// way the builders are meant to be chained (the range resets the centre).
ParamDecl cont (const char* id, const char* name, const char* short_name, float lo, float hi, float centre,
                float default01, const char* help)
{
    // The constructor takes id, short name and then name, the reverse of this helper's name and
    // short_name order. Swapping them here lets every table row below read as id, long name, short
    // name.
    auto d = ParamDecl (id, short_name, name).with_range (lo, hi);
    // The tolerance is relative: 1e-6 times the larger of 1 and |centre|, so float rounding in the
    // computed middle does not count as a difference. Example: Bpm spans 20 to 400 with centre
    // 210, its middle, so with_centre is skipped. Cutoff spans 20 to 20000 (middle 10010) with
    // centre 1000, so with_centre is called.
    if (std::abs (centre - d.centre) > 1.0e-6f * std::max (1.0f, std::abs (centre)))
        d = d.with_centre (centre);
    // Default and help text are applied last. Callers chain further calls such as with_decimals,
    // with_label or with_version_tag onto the returned row.
    return d.with_default01 (default01).with_description (help);
}

// Same steps as cont, with with_bipolar added between the centre and the default. A bipolar row
// need not span zero: Arp Rate and Delay Rate use positive ranges, and Comb Harm runs from 20 to
// 20000.
ParamDecl bip (const char* id, const char* name, const char* short_name, float lo, float hi, float centre,
               float default01, const char* help)
{
    auto d = ParamDecl (id, short_name, name).with_range (lo, hi);
    if (std::abs (centre - d.centre) > 1.0e-6f * std::max (1.0f, std::abs (centre)))
        d = d.with_centre (centre);
    return d.with_bipolar().with_default01 (default01).with_description (help);
}

// The default is an index into texts: Retrig's 1 picks NOTE-ON, the wave block's Oct default 2
// picks OCT 0, and is_trans_q's 1 picks ON. No range or centre is set here, and the index must lie
// within texts.
ParamDecl choice (const char* id, const char* name, const char* short_name, const juce::StringArray& texts,
                  int default_index, const char* help)
{
    return ParamDecl (id, short_name, name).with_choices (texts, default_index).with_description (help);
}

// Shared two-entry list for switches: index 0 is OFF and 1 is ON, so a choice default of 0 starts
// a switch off.
const juce::StringArray off_on { "OFF", "ON" };

// Six identical transposition rows, T1 to T6, each spanning -24 to 24 with zero decimals. The loop
// counts from 1 so the ids start at T1. Each row is built on ParamDecl directly, with T plus its
// number as name and TRANS as short name.
Decls midi_chord()
{
    Decls d;
    for (int i = 1; i <= 6; ++i)
    {
        const auto id = "T" + juce::String (i);
        d.add (ParamDecl (id, "TRANS", id).with_range (-24.0f, 24.0f).with_bipolar().with_default01 (0.5f)
                   .with_decimals (0).with_description ("Transposition in semi-tones."));
    }
    return d;
}

// Pattern's centre 3.5 is exactly the middle of 0 to 7, so cont skips with_centre for it. Oct and
// Steps add with_decimals (0) after cont so they show whole numbers. Sync and Retrig are the two
// choice rows, defaulting to OFF and NOTE-ON.
Decls midi_arp()
{
    // "Rate" keeps the bipolar flag on a positive range; its centre moves to 4 after the flag.
    return {
        bip ("Rate", "Rate", "RATE", 0.015625f, 48.0f, 4.0f, 0.5f, "The rate of the arpeggio notes."),
        cont ("Bpm", "BPM", "BPM", 20.0f, 400.0f, 210.0f, 0.263158f, "The tempo of the arpeggio."),
        choice ("Sync", "Sync", "SYNC", off_on, 0, "If active the tempo is synced with the host tempo."),
        cont ("Pattern", "Pattern", "PAT", 0.0f, 7.0f, 3.5f, 0.0f, "Choose the pattern of the arpeggio."),
        cont ("Oct", "Octave", "OCT", 0.0f, 4.0f, 2.0f, 0.3f, "Choose how many octaves can be used by the arpeggio.").with_decimals (0),
        cont ("Gate", "Gate", "GATE", 0.01f, 4.0f, 0.95f, 0.5f, "The length of the generated notes."),
        cont ("Steps", "Restart", "RESTART", 3.0f, 32.0f, 16.0f, 0.0f, "The amount of steps of the arpeggio pattern.").with_decimals (0),
        choice ("Retrig", "Retrig", "RETRIG", { "FREE", "NOTE-ON", "LEGATO", "TRANSPORT" }, 1, "The re-trigger mode for the arpeggio."),
    };
}

// Twelve rows, P0 to P11, named from the notes table in the same order, so P0 is C and P11 is B.
// Each spans 0 to 1 and starts at default01 1.0, the top of its range. The loop bound 12 must
// match the table's length, and each note name is spliced into its row's help text.
Decls midi_scale()
{
    static const char* const notes[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    Decls d;
    for (int i = 0; i < 12; ++i)
    {
        const juce::String note (notes[i]);
        d.add (ParamDecl ("P" + juce::String (i), note, note).with_range (0.0f, 1.0f).with_default01 (1.0f)
                   .with_description ("Choose whether note " + note + " should be included in the scale."));
    }
    return d;
}

// Both rows are bipolar about 0 with whole-number display. The ids Trans and Oct reappear in
// transpose() for another block type, just as Amt, Wet and Mode repeat across builders.
Decls midi_transpose()
{
    return {
        bip ("Trans", "Trans", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, "Transpose the incoming midi notes by semitones.").with_decimals (0),
        bip ("Oct", "Oct", "OCT", -3.0f, 3.0f, 0.0f, 0.5f, "Transpose the incoming midi notes by octaves.").with_decimals (0),
    };
}

// The id, long name and short name are independent strings: Freq is shown as Lfo. Freq's centre 4
// on 0 to 1000 triggers with_centre, and it adds two decimals and an Hz label after cont.
Decls fm()
{
    return {
        cont ("Amt", "Amt", "AMT", 0.0f, 10.0f, 1.0f, 0.0f, "The amount of frequency modulation."),
        cont ("Freq", "Lfo", "LFO", 0.0f, 1000.0f, 4.0f, 0.0f, "The frequency of the modulated sine wave.").with_decimals (2).with_label ("Hz"),
        cont ("Spread", "Spread", "SPREAD", 0.0f, 0.5f, 0.25f, 0.0f, "The spread between the right and the left channel. Can create pretty wild stereo image."),
    };
}

// The id Amt is shown as Char here. Inharm passes an empty help string. Mode is the only choice
// row and starts at PARABEL.
Decls orb_mod()
{
    return {
        cont ("Amt", "Char", "CHAR", 0.0f, 1.0f, 0.5f, 0.5f, "The character of orbit modulation. Most pronounced in center position."),
        cont ("Ratio", "Ratio", "RATIO", -4.0f, 4.0f, 0.0f, 0.5f, "The ratio of the orbit modulation frequency."),
        bip ("Flux", "Flux", "FLUX", -1.0f, 1.0f, 0.0f, 0.5f, "The flux parameter adds inharmonics."),
        bip ("Inharm", "Inharm", "INHRM", -0.3f, 0.3f, 0.0f, 0.5f, ""),
        choice ("Mode", "Mode", "MODE", { "PARABEL", "CIRCLE", "ELLIPSE" }, 0, "The form of the orbit."),
    };
}

// Uses the same ids as orb_mod apart from Mode, but Inharm here carries the names Harm and HARM.
Decls am()
{
    return {
        cont ("Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, "The amount of the amplitude modulation."),
        cont ("Ratio", "Ratio", "RATIO", -4.0f, 4.0f, 0.0f, 0.5f, "The frequency ratio for the amplitude modulation."),
        bip ("Inharm", "Harm", "HARM", -0.3f, 0.3f, 0.0f, 0.5f, "Adds inharmonics to the amplitude modulation."),
        bip ("Flux", "Flux", "FLUX", -1.0f, 1.0f, 0.0f, 0.5f, "Adds an (absolute) low frequency to the modulator."),
    };
}

// Mode chooses between RING at index 0, the default, and BELL.
Decls rm()
{
    return {
        cont ("Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, "The amount of the ring modulation."),
        cont ("Ratio", "Ratio", "RATIO", -4.0f, 4.0f, 0.0f, 0.5f, "The frequency ratio of the ring modulation applied."),
        bip ("Flux", "Flux", "FLUX", -1.0f, 1.0f, 0.0f, 0.5f, "The FLUX can add (more) inharmonics."),
        choice ("Mode", "Mode", "MODE", { "RING", "BELL" }, 0, "The mode of the ring-modulator."),
    };
}

// Harm is bipolar over 20 to 20000 with centre 1000, far below the middle 10010, so with_centre is
// called. Damp, with centre 21000 on 20 to 22000 (middle 11010), gets with_centre too. The long
// name of Pitch is Reso, and Mode has no help text.
Decls comb_filter()
{
    return {
        cont ("Amt", "AMT", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, "The amount of comb-filtered signal."),
        bip ("Pitch", "Reso", "PITCH", -24.0f, 24.0f, 0.0f, 0.5f, "You can transpose the comb filter higher or lower than the played note.").with_decimals (1),
        bip ("FB", "Feedback", "FB", -1.0f, 1.0f, 0.0f, 0.5f, "The bi-polar feedback of the comb-filter. Center position is neutral."),
        bip ("Harm", "Harm", "HARM", 20.0f, 20000.0f, 1000.0f, 0.5f, "Adds inharmonicity to the comb filter."),
        choice ("Mode", "Mode", "MODE", { "CLASSIC", "PHYSIS" }, 0, ""),
        cont ("Damp", "Damp", "DAMP", 20.0f, 22000.0f, 21000.0f, 0.0f, "This damps the resonances in the feedbackloop."),
    };
}

// Reso starts at default01 1.0, the top of its range, and gets centre 0.2 instead of the middle
// 0.5. Pitch shows whole semitones.
Decls reso()
{
    return {
        cont ("Reso", "Reso", "RESO", 0.0f, 1.0f, 0.2f, 1.0f, "The amount of resonance."),
        bip ("Inharm", "Inharm", "INHARM", -3.0f, 3.0f, 0.0f, 0.5f, "You can add inharmonics, as if the resonator has metal parts."),
        bip ("Track", "Track", "TRACK", -1.0f, 1.0f, 0.0f, 0.5f, "This changes the pitch of the resonator with the note you are playing."),
        bip ("Pitch", "Pitch", "PITCH", -24.0f, 24.0f, 0.0f, 0.5f, "Retune the resonator.").with_decimals (0),
        cont ("Amt", "Amt", "AMT", 0.0f, 1.0f, 0.5f, 0.5f, "The amount of the resonator."),
    };
}

// Cutoff starts at default01 1.0 and shows no decimals. Track is bipolar here, while mm_filter's
// Track is unipolar. Type picks one of six circuits by index, starting at SIMPLE.
Decls analog_filter()
{
    return {
        cont ("Cutoff", "Cutoff", "CUTOFF", 20.0f, 20000.0f, 1000.0f, 1.0f, "The CUTOFF frequency of the lowpass in Hz.").with_decimals (0),
        cont ("Reso", "Reso", "RESO", 0.0f, 1.0f, 0.8f, 0.0f, "The resonance."),
        bip ("Track", "Track", "TRACK", -1.0f, 1.0f, 0.0f, 0.5f, "The CUTOFF frequency can change with the note played. In center position there is no tracking. Clockwise for normal tracking."),
        choice ("Type", "Type", "TYPE", { "SIMPLE", "LADDER", "DIRTY", "DIRTY B", "ACID", "CREAM" }, 0, "The filter circuit type."),
    };
}

// Reso stops at 0.96, not 1. Mode has eight entries and Routing three, and both default to index
// 0.
Decls mm_filter()
{
    return {
        cont ("Cutoff", "Cutoff", "CUTOFF", 25.0f, 20500.0f, 1000.0f, 1.0f, "The cutoff frequency of the multi-mode filter.").with_decimals (0),
        cont ("Reso", "Reso", "RESO", 0.0f, 0.96f, 0.5f, 0.0f, "The amount of resonance of the multi-mode filter."),
        cont ("Track", "Track", "TRACK", 0.0f, 1.0f, 0.5f, 0.0f, "The amount of tracking of the multi-mode filter. Full left is no tracking, when turned full right the cutoff follows the note played."),
        bip ("Offset", "Offset", "OFFSET", -24.0f, 24.0f, 0.0f, 0.5f, "The offset between cutoff frequencies of the two filters."),
        choice ("Mode", "Mode", "MODE", { "LP 12", "LP 24", "HP 12", "HP 24", "BP 12", "BP 24", "NOTCH12", "NOTCH24" }, 0, "The mode of the filter."),
        choice ("Routing", "Routing", "ROUTING", { "SINGLE", "PARALLEL", "SERIAL" }, 0, "The routing of the two filters."),
    };
}

// Drive's centre 5.05 is the middle of 0.1 to 10, the kind of value whose float rounding the
// tolerance in cont absorbs. Asym is bipolar over plus or minus 0.5.
Decls asym_drive()
{
    return {
        cont ("Drive", "Drive", "DRIVE", 0.1f, 10.0f, 5.05f, 0.0f, "Higher values lead to higher saturation / distortion."),
        bip ("Asym", "Asym", "ASYM", -0.5f, 0.5f, 0.0f, 0.5f, "Neutral in the center position. Away from center the distortion is applied asymmetrically to the signal."),
    };
}

// Amplitude and Phase share centre 0.97 on 0 to 1, so both get with_centre, and both start at
// default01 0.
Decls crush()
{
    return {
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the CRUSH effect."),
        cont ("Amplitude", "Amplitude", "AMP", 0.0f, 1.0f, 0.97f, 0.0f, "Normal bit-crushing (of the amplitude) - bitcrushing as you know it."),
        cont ("Phase", "Phase", "PHASE", 0.0f, 1.0f, 0.97f, 0.0f, "Bit-crushing the phase of the signal."),
    };
}

// Atten is the only row here with a version tag, added after cont. Wet starts at default01 1.0 and
// Drive at 0.3.
Decls saturation()
{
    return {
        cont ("Drive", "Drive", "DRIVE", 0.1f, 100.0f, 10.0f, 0.3f, "Higher values lead to higher saturation."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 1.0f, "Mixes the dry signal with the saturated signal. Set to full to use the module as a soft-clipper."),
        choice ("Type", "Type", "TYPE", { "SUBTLE", "WARM", "SOFT", "STRONG", "DIGITAL" }, 0, "The type of saturation."),
        cont ("Atten", "Attenuate", "ATT", 0.0f, 36.0f, 18.0f, 0.0f, "Attenuation of the saturated signal.").with_version_tag ("z06_02"),
    };
}

// Nine rows: four continuous and five choices. Oct defaults to index 2, the OCT 0 entry, while
// every other choice starts at index 0. All five choice ids are listed again for WaveGen in the
// BlockTypeInfo table.
Decls wave_gen()
{
    return {
        cont ("Mix", "Mix", "MIX", 0.0f, 1.0f, 0.5f, 0.5f, "The mix between the input and the generated signal."),
        cont ("Detune", "Detune", "DETUNE", 0.0f, 1.0f, 0.2f, 0.0f, "The amount of de-tuning of the unison voices."),
        cont ("Spread", "Spread", "SPREAD", 0.0f, 1.0f, 0.5f, 0.0f, "The stereo-spread of the unison voices."),
        cont ("PM", "PM", "PM", 0.0f, 1.0f, 0.5f, 0.0f, "The  amount of (generalized) pulse-width modulation."),
        choice ("WaveForm", "Waveform", "WAVE", { "SAW", "SQUARE", "SINE", "TRI", "NOISE" }, 0, "The waveform."),
        choice ("Unison", "Unison", "UNISON", { "UNI-OFF", "UNI-2", "UNI-3", "UNI-4", "UNI-5" }, 0, "The amount of unison voices."),
        choice ("UniOct", "UniOct", "UNI-OCT", off_on, 0, "Disables or enables the unison voices playing in octaves."),
        choice ("Oct", "Oct", "OCT", { "OCT -2 ", "OCT -1", "OCT 0", "OCT +1", "OCT +2" }, 2, "Octave transposition of the oscillator."),
        choice ("Rand", "Rand", "RAND", off_on, 0, "If active the phase gets randomized at note-onset."),
    };
}

// Sugar tops out at 0.99 and gets centre 0.1 through with_centre.
Decls diffusor()
{
    return {
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "Set the dry/wet of the original and the sweetened signal."),
        cont ("Sugar", "Sugar", "SUGAR", 0.0f, 0.99f, 0.1f, 0.5f, "Defines the intensity of the sugar. Use high values for aleatoric cluster effect."),
    };
}

// Wet's centre 0.44 differs from the middle 0.5, so cont calls with_centre. Mode has no help text.
Decls juno60_chorus()
{
    return {
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.44f, 0.5f, "Set the amount of the effect. The center position corresponds to the original Juno-60 chorus."),
        choice ("Mode", "Mode", "MODE", { "MODE I", "MODE II", "MODE I+II" }, 0, ""),
    };
}

// Gain is built on ParamDecl directly, with as_decibel_gain instead of a range, then a dB label.
// Wide's centre 1 is exactly the middle of 0 to 2, so bip skips with_centre for it.
Decls gain()
{
    return {
        ParamDecl ("Gain", "GAIN", "Gain").as_decibel_gain().with_label ("dB").with_description ("The amount of gain / attenuation."),
        bip ("Pan", "Pan", "PAN", -1.0f, 1.0f, 0.0f, 0.5f, "The panning left or right."),
        bip ("Wide", "Wide", "WIDE", 0.0f, 2.0f, 1.0f, 0.5f, "The stereo width."),
    };
}

// Three bipolar band rows, each spanning -1 to 1 with centre 0 and default01 0.5.
Decls eq()
{
    return {
        bip ("band1", "Low", "LOW", -1.0f, 1.0f, 0.0f, 0.5f, "The gain / attenuation of low frequencies."),
        bip ("band2", "Mid", "MID", -1.0f, 1.0f, 0.0f, 0.5f, "The gain / attenuation of mid frequencies."),
        bip ("band3", "High", "HIGH", -1.0f, 1.0f, 0.0f, 0.5f, "The gain / attenuation of high frequencies."),
    };
}

// Five 0 to 1 rows that differ only in names and default01, which runs from 0.2 for presence to
// 0.7 for warmth.
Decls magic_eq()
{
    return {
        cont ("unrumble", "Un-Rumble", "UN-RUMBLE", 0.0f, 1.0f, 0.5f, 0.5f, "Removes low frequency rumble."),
        cont ("unmud", "Un-mud", "UN-MUD", 0.0f, 1.0f, 0.5f, 0.4f, "Reduces muddyness."),
        cont ("warmth", "Warmth", "WARMTH", 0.0f, 1.0f, 0.5f, 0.7f, "Adds warmth."),
        cont ("presence", "Presence", "PRESENCE", 0.0f, 1.0f, 0.5f, 0.2f, "Increases presence."),
        cont ("air", "Air", "AIR", 0.0f, 1.0f, 0.5f, 0.6f, "Increases airyness."),
    };
}

// band1 to band3 reuse the ids of eq(). The two switches default to OFF, and Wet starts at 1.0.
Decls multi_band_compressor()
{
    return {
        bip ("band1", "Low", "LOW", -1.0f, 1.0f, 0.0f, 0.5f, "Turn left for upwards- and right for downwards-compression of the low range. Neutral in center position."),
        bip ("band2", "Main/Mid", "MAIN/MID", -1.0f, 1.0f, 0.0f, 0.5f, "Turn left for upwards- and right for downwards-compression of the mid range. Neutral in center position."),
        bip ("band3", "High", "HIGH", -1.0f, 1.0f, 0.0f, 0.5f, "Turn left for upwards- and right for downwards-compression of the high range. Neutral in center position."),
        choice ("use_low", "Use low", "USE LOW", off_on, 0, "If active there is an extra dial for the low range."),
        choice ("use_high", "Use high", "USE HIGH", off_on, 0, "If active there is an extra dial for the high range."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 1.0f, "The amount of the applied effect."),
    };
}

// Trans, Tune and Oct are bipolar, with 0, 1 and 0 decimals. is_trans_q is the one switch here
// that starts ON, at index 1. fixed_pitch spans -59 to 59.
Decls transpose()
{
    return {
        bip ("Trans", "Trans", "TRANS", -24.0f, 24.0f, 0.0f, 0.5f, "The transposition in semi-tones.").with_decimals (0),
        bip ("Tune", "Tune", "TUNE", -100.0f, 100.0f, 0.0f, 0.5f, "The detune in cents.").with_decimals (1),
        bip ("Oct", "Oct", "OCT", -3.0f, 3.0f, 0.0f, 0.5f, "The transposition in octaves.").with_decimals (0),
        choice ("is_fixed", "Fixed on", "IS FIXED", off_on, 0, "If active the sounding pitch is fixed across the entire note range."),
        choice ("is_trans_q", "Quantized", "QUANT", off_on, 1, "If active the transposition in semitones uses only integer values."),
        bip ("fixed_pitch", "Fixed Pitch", "FIX", -59.0f, 59.0f, 0.0f, 0.5f, "The pitch in case of fixed note. Click to change."),
    };
}

// Dark spans 0 to 19900 with centre 19000, so with_centre is called. Shift shows one decimal, and
// Drunk starts at default01 0.25.
Decls fx_shimmer()
{
    return {
        cont ("Size", "Size", "SIZE", 0.0f, 1.0f, 0.5f, 0.5f, "The size of the SHIMMER effect."),
        bip ("Shift", "Shift", "SHIFT", -12.0f, 12.0f, 0.0f, 0.5f, "The amount of pitch-shifting applied in the feedback loop.").with_decimals (1),
        cont ("Dark", "Dark", "DARK", 0.0f, 19900.0f, 19000.0f, 0.0f, "Darkens the SHIMMER effect by muting higher frequencies in the internal feedback loop."),
        cont ("Drunk", "Drunk", "DRUNK", 0.02f, 0.99f, 0.1f, 0.25f, "Higher values lead to detuned sound."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the SHIMMER effect."),
    };
}

// All five rows span 0 to 1 with centre 0.5. Only Size (0.7) and Space (0.3) start away from 0.5.
Decls fx_clouds()
{
    return {
        cont ("Size", "Size", "SIZE", 0.0f, 1.0f, 0.5f, 0.7f, "The size of the CLOUDS effect. High values lead to long tails."),
        cont ("Space", "Space", "SPACE", 0.0f, 1.0f, 0.5f, 0.3f, "The spaciness of the CLOUDS."),
        cont ("Early", "Early", "EARLY", 0.0f, 1.0f, 0.5f, 0.5f, "The amount of early reflections of the CLOUDS effect."),
        cont ("Lush", "Lush", "LUSH", 0.0f, 1.0f, 0.5f, 0.5f, "The lushness of the CLOUDS effect."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the CLOUDS effect."),
    };
}

// Four 0 to 1 rows, each centred and defaulting at 0.5.
Decls fx_reverb()
{
    return {
        cont ("Width", "Width", "WIDTH", 0.0f, 1.0f, 0.5f, 0.5f, "The width of the REVERB effect."),
        cont ("Damp", "Damp", "DAMP", 0.0f, 1.0f, 0.5f, 0.5f, "How much the reverb tail gets damped."),
        cont ("Size", "Size", "SIZE", 0.0f, 1.0f, 0.5f, 0.5f, "The size of the REVERB effect. High values lead to long tails."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the REVERB effect."),
    };
}

// Glitter is the only bipolar row, over -2 to 2. Detune starts at default01 0.1.
Decls fx_grains()
{
    return {
        bip ("Glitter", "Glitter", "GLITT", -2.0f, 2.0f, 0.0f, 0.5f, "The probability of playing grains one octave higher or lower."),
        cont ("Detune", "Detune", "TUNE", 0.0f, 1.0f, 0.5f, 0.1f, "The maximal amount of detuning the grains."),
        cont ("Jit", "Jit", "JIT", 0.0f, 1.0f, 0.5f, 0.5f, "The irregularity of grain generation."),
        cont ("Calm", "Calm", "CALM", 0.0f, 1.0f, 0.5f, 0.5f, "Low values create restless grains, higher values generate calmer grains."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the GRAIN effect."),
    };
}

// Rate is bipolar over the positive range 0.25 to 48 with centre 4. Low and High start at
// default01 1.0. Bpm repeats the arp's Bpm row without help text, and PiPoSym carries a version
// tag.
Decls fx_delay()
{
    return {
        bip ("Rate", "Rate", "RATE", 0.25f, 48.0f, 4.0f, 0.5f, "The rate of the DELAY effect."),
        cont ("Low", "Lows", "LOWS", 20.0f, 1000.0f, 150.0f, 1.0f, "Determines how much of the low-end range is passed into the feedback path."),
        cont ("High", "Highs", "HIGHS", 500.0f, 20000.0f, 1500.0f, 1.0f, "Determines how much of the mids and highs are passed into the feedback path."),
        cont ("Feedback", "FB", "FB", 0.0f, 1.0f, 0.5f, 0.2f, "The amount of signal that gets feed from the output into the input."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the DELAY effect."),
        cont ("Bpm", "BPM", "BPM", 20.0f, 400.0f, 210.0f, 0.263158f, ""),
        choice ("PingPong", "PingPong", "PIPO", off_on, 0, "Activate / Deactivate the ping-pong mode."),
        choice ("Sync", "Sync", "SYNC", off_on, 0, "Choose if the tempo should be syned to the DAW tempo."),
        choice ("PiPoSym", "Pipo Sym", "SYM", off_on, 0, "Balances the ping-pong delays in the stereo field.").with_version_tag ("z09"),
    };
}

// Reverse uses its own FWD/REV list instead of off_on, with FWD as the default.
Decls fx_loophole()
{
    return {
        cont ("Dense", "Dense", "DENSE", 0.0f, 1.0f, 0.5f, 0.5f, "The density of loops playing."),
        cont ("Decay", "Decay", "DECAY", 0.0f, 1.0f, 0.8f, 0.5f, "The rate of decay for the looper lines. High values lead to eternal sound."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the effect."),
        choice ("Reverse", "Reverse", "REV", { "FWD", "REV" }, 0, "You can have the micro-loopers play forward or reverse."),
    };
}

// Rate spans 0.0001 to 99 with centre 0.1, and Freq spans 20 to 20000 with centre 500, so both
// call with_centre. Feedback is bipolar within plus or minus 0.99.
Decls fx_phaser()
{
    return {
        cont ("Rate", "Rate", "RATE", 0.0001f, 99.0f, 0.1f, 0.5f, "The speed of the PHASER effect."),
        cont ("Depth", "Depth", "DEPTH", 0.0f, 1.0f, 0.5f, 0.5f, "The depth of the PHASER effect."),
        bip ("Feedback", "Feedback", "FB", -0.99f, 0.99f, 0.0f, 0.5f, "The feedback can be negative or positive."),
        cont ("Freq", "Freq", "FREQ", 20.0f, 20000.0f, 500.0f, 0.5f, "The center frequency of the PHASER effect."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the PHASER effect."),
    };
}

// Five 0 to 1 rows with centre 0.5. Only their names and default01 values differ.
Decls fx_chorus()
{
    return {
        cont ("Rate", "Rate", "RATE", 0.0f, 1.0f, 0.5f, 0.3f, "The speed of the CHORUS effect."),
        cont ("Depth", "Depth", "DEPTH", 0.0f, 1.0f, 0.5f, 0.3f, "The depth of the CHORUS effect."),
        cont ("Feedback", "Feedback", "FB", 0.0f, 1.0f, 0.5f, 0.5f, "The feedback for the chorus."),
        cont ("Thick", "Thick", "THICK", 0.0f, 1.0f, 0.5f, 0.4f, "The amount of CHORUS lines determines the thickness of the effect."),
        cont ("Wet", "Wet", "WET", 0.0f, 1.0f, 0.5f, 0.5f, "The dry/wet of the CHORUS effect."),
    };
}

// Offset is built on ParamDecl directly with as_bipolar and no with_range call, so its range is
// whatever ParamDecl's constructor sets. Mode has no help text.
Decls phaser_offset()
{
    return {
        ParamDecl ("Offset", "OFFSET", "Offset").as_bipolar().with_default01 (0.5f).with_description ("Adds an offset to the LFO position."),
        choice ("Mode", "Mode", "MODE", { "ROTATE", "CLAMP" }, 0, ""),
    };
}

// A single row over 0 to 2. Its centre 1 is the middle, so cont skips with_centre.
Decls mod_sys_amt()
{
    return { cont ("Amt", "Amt", "AMT", 0.0f, 2.0f, 1.0f, 0.5f, "The amount of the modulation signal.") };
}

// A single bipolar row over -2 to 2, centred at 0.
Decls mod_sys_curve()
{
    return { bip ("Curve", "Curve", "CURVE", -2.0f, 2.0f, 0.0f, 0.5f, "Higher values shift the curve up, lower values shift the curve down.") };
}

// Fall and Rise both span 0 to 5000 with centre 100, well below the middle 2500, and carry a ms
// label. Both start at default01 0.
Decls mod_sys_soft()
{
    return {
        cont ("Fall", "Fall", "FALL", 0.0f, 5000.0f, 100.0f, 0.0f, "Higher values lead to slow decay.").with_decimals (2).with_label ("ms"),
        cont ("Rise", "Rise", "RISE", 0.0f, 5000.0f, 100.0f, 0.0f, "Higher values lead to slow attack.").with_decimals (2).with_label ("ms"),
    };
}

// Amt tops out at 0.5. Rate spans 0 to 50 with centre 5 and an Hz label.
Decls mod_sys_jit()
{
    return {
        cont ("Amt", "Amt", "AMT", 0.0f, 0.5f, 0.25f, 0.5f, "The amount of randomness applied."),
        cont ("Rate", "Rate", "RATE", 0.0f, 50.0f, 5.0f, 0.0f, "The speed of random jitter applied.").with_decimals (1).with_label ("Hz"),
    };
}

// Built on ParamDecl directly with only a description: there are no range, centre or default
// calls.
Decls mod_sys_rnd_trig()
{
    return { ParamDecl ("Amt", "AMT", "Amt").with_description ("The amount of randomness applied.") };
}
}

// Dispatches on the type to one builder and returns the fresh array it builds. ModSysVis declares
// no parameters, and a value matching no case also falls through to the empty array after the
// switch.
juce::Array<ParamDecl> make_block_param_decls (BlockType type)
{
    switch (type)
    {
        case BlockType::MidiChord: return midi_chord();
        case BlockType::MidiArp: return midi_arp();
        case BlockType::MidiScale: return midi_scale();
        case BlockType::MidiTranspose: return midi_transpose();
        case BlockType::FM: return fm();
        case BlockType::OrbMod: return orb_mod();
        case BlockType::AM: return am();
        case BlockType::RM: return rm();
        case BlockType::CombFilter: return comb_filter();
        case BlockType::Reso: return reso();
        case BlockType::AsymDrive: return asym_drive();
        case BlockType::Crush: return crush();
        case BlockType::Saturation: return saturation();
        case BlockType::WaveGen: return wave_gen();
        case BlockType::Diffusor: return diffusor();
        case BlockType::Juno60Chorus: return juno60_chorus();
        case BlockType::Gain: return gain();
        case BlockType::EQ: return eq();
        case BlockType::MagicEq: return magic_eq();
        case BlockType::MultiBandCompressor: return multi_band_compressor();
        case BlockType::Transpose: return transpose();
        case BlockType::AnalogFilter: return analog_filter();
        case BlockType::MmFilter: return mm_filter();
        case BlockType::FxShimmer: return fx_shimmer();
        case BlockType::FxClouds: return fx_clouds();
        case BlockType::FxReverb: return fx_reverb();
        case BlockType::FxGrains: return fx_grains();
        case BlockType::FxDelay: return fx_delay();
        case BlockType::FxLoophole: return fx_loophole();
        case BlockType::FxPhaser: return fx_phaser();
        case BlockType::FxChorus: return fx_chorus();
        case BlockType::PhaserOffset: return phaser_offset();
        case BlockType::ModSysAmt: return mod_sys_amt();
        case BlockType::ModSysCurve: return mod_sys_curve();
        case BlockType::ModSysSoft: return mod_sys_soft();
        case BlockType::ModSysJit: return mod_sys_jit();
        case BlockType::ModSysRndTrig: return mod_sys_rnd_trig();
        case BlockType::ModSysVis: return {};
    }
    return {};
}
}
