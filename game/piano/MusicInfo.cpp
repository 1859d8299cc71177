/*
 * Holds the timed charts and key names of three songs and hands them out by song number. init()
 * fills one flat array of pairs, songChart() tells which slice of it belongs to a song, and
 * keySequence() gives the matching names for scoring. The slices follow each other without gaps:
 * song 2 takes floats 0 to 123, song 1 takes 124 to 219 and song 0 takes 220 to 297.
 */
#include "game/piano/MusicInfo.h"

#include <algorithm>

// clang-format off
namespace {

// Key number and time of each note, song 2, then song 1, then song 0.
constexpr float kChartData[MusicInfo::kChartFloats] = {
    // song 2, 62 notes
    3, 0.00f, 3, 1.00f, 2, 1.90f, 1, 2.37f, 3, 2.74f, 3, 5.12f,
    5, 5.45f, 5, 6.49f, 4, 7.33f, 3, 7.86f, 4, 8.16f, 4, 10.90f,
    4, 11.94f, 3, 12.78f, 2, 13.28f, 4, 13.61f, 4, 16.00f, 6, 16.37f,
    6, 17.37f, 5, 18.20f, 4, 18.74f, 5, 19.08f, 8, 21.90f, 8, 22.88f,
    7, 23.72f, 6, 24.17f, 7, 24.55f, 3, 25.92f, 6, 27.26f, 6, 28.30f,
    5, 29.14f, 4, 29.67f, 5, 30.02f, 4, 32.40f, 4, 33.80f, 3, 34.65f,
    2, 34.95f, 3, 35.31f, 3, 36.32f, 2, 37.18f, 1, 37.69f, 2, 38.00f,
    9, 39.03f, 8, 39.83f, 7, 40.21f, 6, 40.73f, 6, 43.11f, 9, 43.45f,
    9, 43.91f, 9, 44.32f, 8, 45.17f, 7, 45.53f, 6, 45.96f, 6, 48.57f,
    9, 48.91f, 9, 49.16f, 9, 49.61f, 9, 50.02f, 9, 50.35f, 8, 50.95f,
    7, 51.29f, 6, 51.69f,
    // song 1, 48 notes
    9, 0.00f, 9, 0.41f, 9, 0.86f, 8, 1.24f, 7, 1.66f, 5, 2.49f,
    13, 2.90f, 3, 3.33f, 3, 3.74f, 3, 4.16f, 2, 4.57f, 3, 5.00f,
    8, 6.66f, 8, 7.08f, 8, 7.49f, 7, 7.94f, 6, 8.33f, 13, 9.16f,
    3, 9.57f, 2, 9.99f, 2, 10.41f, 2, 10.86f, 1, 11.24f, 2, 11.66f,
    2, 12.00f, 5, 12.41f, 7, 12.86f, 9, 13.25f, 10, 14.07f, 9, 14.81f,
    8, 15.26f, 6, 15.71f, 13, 16.09f, 3, 16.56f, 13, 17.29f, 3, 18.13f,
    2, 18.54f, 5, 18.96f, 6, 19.37f, 7, 19.79f, 8, 20.62f, 7, 21.46f,
    6, 21.88f, 13, 22.29f, 5, 22.74f, 6, 23.13f, 7, 23.96f, 5, 24.80f,
    // song 0, 39 notes
    7, 2.00f, 8, 2.49f, 9, 3.00f, 7, 4.49f, 10, 5.00f, 9, 6.49f,
    8, 7.00f, 7, 7.49f, 6, 8.00f, 7, 8.49f, 8, 9.00f, 6, 10.00f,
    7, 10.49f, 8, 11.00f, 6, 12.49f, 9, 13.00f, 8, 14.49f, 7, 15.00f,
    6, 15.49f, 5, 16.00f, 6, 16.49f, 7, 17.00f, 5, 18.00f, 6, 18.49f,
    7, 19.00f, 5, 20.49f, 8, 21.00f, 7, 22.49f, 6, 23.00f, 5, 23.49f,
    13, 24.00f, 5, 24.49f, 6, 25.00f, 5, 26.00f, 6, 27.00f, 13, 28.49f,
    7, 29.00f, 6, 30.49f, 5, 31.00f,
};

}  // namespace

namespace piano {

// Scoring compares by position, so a note added to or taken from a chart must change here at the
// same place. The chart's first numbers 7, 8, 9 are si, do_2, re_2.
const std::array<std::string, 39> music0KeySequence = {
    "si", "do_2", "re_2", "si", "mi_2", "re_2", "do_2", "si",
    "la", "si", "do_2", "la", "si", "do_2", "la", "re_2",
    "do_2", "si", "la", "sol", "la", "si", "sol", "la",
    "si", "sol", "do_2", "si", "la", "sol", "fa_s", "sol",
    "la", "sol", "la", "fa_s", "si", "la", "sol",
};

// The seventh note, number 13 in the chart, is fa_s, the one black key these songs use.
const std::array<std::string, 48> music1KeySequence = {
    "re_2", "re_2", "re_2", "do_2", "si", "sol", "fa_s", "mi",
    "mi", "mi", "re", "mi", "do_2", "do_2", "do_2", "si",
    "la", "fa_s", "mi", "re", "re", "re", "do", "re",
    "re", "sol", "si", "re_2", "mi_2", "re_2", "do_2", "la",
    "fa_s", "mi", "fa_s", "mi", "re", "sol", "la", "si",
    "do_2", "si", "la", "fa_s", "sol", "la", "si", "sol",
};

const std::array<std::string, 62> music2KeySequence = {
    "mi", "mi", "re", "do", "mi", "mi", "sol", "sol",
    "fa", "mi", "fa", "fa", "fa", "mi", "re", "fa",
    "fa", "la", "la", "sol", "fa", "sol", "do_2", "do_2",
    "si", "la", "si", "mi", "la", "la", "sol", "fa",
    "sol", "fa", "fa", "mi", "re", "mi", "mi", "re",
    "do", "re", "re_2", "do_2", "si", "la", "la", "re_2",
    "re_2", "re_2", "do_2", "si", "la", "la", "re_2", "re_2",
    "re_2", "re_2", "re_2", "do_2", "si", "la",
};

}  // namespace piano
// clang-format on

void MusicInfo::init() {
    // Source and target both have kChartFloats elements, so the copy fills chartData exactly;
    // before this call it holds zeros.
    std::copy(std::begin(kChartData), std::end(kChartData), chartData);
}

namespace piano {

const SongChart& songChart(int song) {
    // start and length count floats, not notes: song 1 starts at 62 * 2 = 124 and runs for 48 * 2
    // = 96. halfMark rounds up, so 39 notes need 20. The table is static, so the returned
    // reference stays valid.
    static const SongChart charts[3] = {
        {220, 78, 0.0f, 39, 20, "Jogo01/carneirinho.mp3"},
        {124, 96, 0.5f, 48, 24, "Jogo01/tororo.mp3"},
        {0, 124, 0.0f, 62, 31, "Jogo01/tremzinho.mp3"},
    };
    return charts[(song == 1 || song == 2) ? song : 0];
}

// count is written without a check and must not be null. The pointer leads into a global array and
// needs no freeing.
const std::string* keySequence(int song, int* count) {
    if (song == 1) {
        *count = int(music1KeySequence.size());
        return music1KeySequence.data();
    }
    if (song == 2) {
        *count = int(music2KeySequence.size());
        return music2KeySequence.data();
    }
    *count = int(music0KeySequence.size());
    return music0KeySequence.data();
}

std::string keyNameOfNumber(int number) {
    static const char* const names[] = {"do",   "re",   "mi",   "fa",    "sol",
                                        "la",   "si",   "do_2", "re_2",  "mi_2",
                                        "do_s", "re_s", "fa_s", "sol_s", "la_s"};
    // The check must come before the lookup, since the table has fifteen entries from index 0:
    // number 13 reads names[12], which is fa_s.
    if (number < 1 || number > 15) return {};
    return names[number - 1];
}

}  // namespace piano
