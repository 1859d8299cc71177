#pragma once
// The note data the pack's songs are rendered from.

#include <string>
#include <vector>

namespace assetgen::audio {

// Note names of the keyboard and their pitches (MIDI numbers, C4 = 60). The two top black keys
// are named "do_2s" (C#5) and "re_2s" (D#5).
struct NoteName {
    const char* name;
    int midi;
};
const std::vector<NoteName>& noteNames();
int noteMidi(const std::string& name);  // throws for an unknown name

// The song memory game: per song its folder, star and key-name digits (one per note), phrase
// lengths, and the note durations in seconds for strings ("Cordas") and wind ("Sopro").
// Key-name digits 1..7 are Do..Si, C4..B4.
struct MemorySong {
    const char* folder;
    const char* stars;
    const char* keys;
    std::vector<int> phrases;
    std::vector<double> strings;
    std::vector<double> wind;
};
const std::vector<MemorySong>& memorySongs();  // songs 1..6 at indices 0..5
int keyDigitMidi(char digit);                  // '1' -> 60 ... '7' -> 71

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
