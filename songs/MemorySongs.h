#pragma once
// The song memory game's note tables, shared by the game (which plays and scores them) and the
// asset generator (which renders each note's sound from them), so the two cannot drift apart.
#include <vector>

namespace songs {

// Per song: its folder under "SimonGame/Musicas/", the star each note lights and the key each note
// names (one digit per note, 1..7 = Do..Si, C4..B4), the phrase lengths in notes, and the note
// durations in seconds for strings ("Cordas") and wind ("Sopro").
struct MemorySong {
    const char* folder;
    const char* stars;
    const char* keys;
    std::vector<int> phrases;
    std::vector<double> strings;
    std::vector<double> wind;
};

constexpr int kMemorySongs = 6;
// Songs 1..6 at indices 0..5.
const std::vector<MemorySong>& memorySongs();

}  // namespace songs
