#pragma once

namespace vexa::EmbeddedAudio
{
// The shimmer's impulse response "wn_short.wav" (store id "wn_short_wav"): a 0.94 s burst of white
// noise, 24-bit stereo at 44100 Hz, made by resources/make_noise.py from a fixed seed and copied
// here by resources/embed_wn_short.py.
extern const unsigned char wn_short_wav[];
extern const int wn_short_wavSize;
inline constexpr const char* wn_short_wav_name = "wn_short.wav";
}
