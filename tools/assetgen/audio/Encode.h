#pragma once
// Encoders for the pack's sounds. Both are deterministic: the same samples give the same bytes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/assetgen/audio/Synth.h"

namespace assetgen::audio {

// Ogg Vorbis, mono 44.1 kHz, VBR at the given quality (-0.1 .. 1). The stream serial number is
// part of the bytes, so it is fixed per file (see serialFor).
std::vector<uint8_t> encodeOgg(const Samples& samples, int serial, float quality = 0.3f);
int serialFor(std::string_view path);

// MP3, mono 44.1 kHz, constant bit rate, with an Info/LAME tag carrying the encoder delay and
// padding so that decoders that honour it give back exactly the samples' length (and loops
// loop without a gap).
std::vector<uint8_t> encodeMp3(const Samples& samples, int kbps = 96);

}  // namespace assetgen::audio
