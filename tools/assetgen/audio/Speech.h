#pragma once
// Spoken lines through espeak-ng (Brazilian Portuguese) when the program is installed.

#include <optional>
#include <string>

#include "tools/assetgen/audio/Synth.h"

namespace assetgen::audio {

struct Voice {
    int pitch = 70;   // espeak-ng's 0..99
    int speed = 135;  // words per minute
};

// The line as samples at kRate, or nothing when espeak-ng is missing or fails (the caller then
// uses a sung tone). The text is passed as one argument, never through a shell.
std::optional<Samples> speak(const std::string& text, const Voice& voice = {});

// True when espeak-ng could be run at least once (for the report at the end of a run).
bool speechAvailable();

}  // namespace assetgen::audio
