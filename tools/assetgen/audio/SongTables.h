#pragma once
// The note data the pack's songs are rendered from.

#include <string>
#include <vector>

#include "songs/MemorySongs.h"

namespace assetgen::audio {

// Note names of the keyboard and their pitches (MIDI numbers, C4 = 60). The two top black keys
// are named "do_2s" (C#5) and "re_2s" (D#5).
struct NoteName {
    const char* name;
    int midi;
};
const std::vector<NoteName>& noteNames();
int noteMidi(const std::string& name);  // throws for an unknown name

// The song memory game's tables live in songs/MemorySongs.h, shared with the game.
using songs::MemorySong;
using songs::memorySongs;
int keyDigitMidi(char digit);  // '1' -> 60 ... '7' -> 71

// The piano game's songs: the music file, the start offset of the star chain, and the chart
// (time in seconds from the chain's start, key name).
struct ChartNote {
    double time;
    const char* key;
};
struct PianoSong {
    const char* file;
    double offset;
    std::vector<ChartNote> notes;
};
const std::vector<PianoSong>& pianoSongs();  // songs 0..2

// A key flashes this long after its star is shown; the song's music starts when the star chain
// is armed, so note i sounds at offset + time + this from the start of the file.
constexpr double kStarFall = 2.01;

}  // namespace assetgen::audio
