#pragma once
// The piano game's three songs: timed charts (which key, when) and the key names they are scored
// against. Both tables describe the same notes in the same order.
#include <array>
#include <string>

// Key numbers: 1..10 are the white keys (layout tags 134..143), 11..17 the black keys (145..151).
class MusicInfo {
  public:
    static constexpr int kChartFloats = 298;
    virtual ~MusicInfo() = default;
    // Copies the constant chart data into chartData.
    void init();

    // Pairs of (key number, seconds from the start of the star chain): song 2, song 1, song 0.
    float chartData[kChartFloats] = {};
};

namespace piano {

// Where each song's chart lies in MusicInfo::chartData, and its star start offset.
struct SongChart {
    int start;     // first float
    int length;    // number of floats
    float offset;  // added to the first star's delay
    int notes;     // length / 2
    int halfMark;  // correct positions needed for two stars
    const char* music;
};
// Song 0, 1 or 2; any other value gives song 0.
const SongChart& songChart(int song);

// The names of the keys, per song, in the order of its chart.
extern const std::array<std::string, 39> music0KeySequence;
extern const std::array<std::string, 48> music1KeySequence;
extern const std::array<std::string, 62> music2KeySequence;
// The sequence of a song as a pointer and count; any other value gives song 0.
const std::string* keySequence(int song, int* count);

// Name of a key number 1..15 as the game's tables use it; empty for the two top black keys
// (their names come from the layout) and anything else.
std::string keyNameOfNumber(int number);

}  // namespace piano
