/*
 * Holds the note and song tables for the sound generator and turns note names and key digits into
 * MIDI numbers. Songs give their notes by name, and noteMidi finds the number by searching
 * noteNames, so the names in both tables have to match letter for letter. The tables are built on
 * first use and returned by reference, so they stay valid for the rest of the program. Lookups
 * throw std::invalid_argument rather than fall back to some default pitch.
 */
#include "tools/assetgen/audio/SongTables.h"

#include <stdexcept>

namespace assetgen::audio {

// The numbers run from 60 to 76 in semitone steps without a gap. In the upper octave the sharp
// sign follows the 2, as in "do_2s", whereas the lower one has "do_s".
const std::vector<NoteName>& noteNames() {
    static const std::vector<NoteName> names = {
        {"do", 60},   {"do_s", 61},  {"re", 62},    {"re_s", 63},  {"mi", 64},   {"fa", 65},
        {"fa_s", 66}, {"sol", 67},   {"sol_s", 68}, {"la", 69},    {"la_s", 70}, {"si", 71},
        {"do_2", 72}, {"do_2s", 73}, {"re_2", 74},  {"re_2s", 75}, {"mi_2", 76},
    };
    return names;
}

int noteMidi(const std::string& name) {
    // The match is exact: "do_2" gives 72, while "do2" or "Do" reaches the throw. A misspelt note
    // thus stops the caller instead of sounding wrong.
    for (const auto& n : noteNames())
        if (name == n.name) return n.midi;
    throw std::invalid_argument("unknown note name '" + name + "'");
}

int keyDigitMidi(char digit) {
    // The seven steps of the major scale from 60, without sharps. Digit '6' reads index 5 and
    // gives 69, the same as "la" in noteNames.
    static const int midi[7] = {60, 62, 64, 65, 67, 69, 71};
    // The range test has to come before the subtraction is used as an index, since '0' would read
    // before the array and '8' past its end.
    if (digit < '1' || digit > '7') throw std::invalid_argument("key-name digit out of range");
    return midi[digit - '1'];
}

const std::vector<PianoSong>& pianoSongs() {
    // Within a song the times rise from entry to entry, and a new note should keep to that. The
    // names are plain text and are not checked here, so a wrong one shows up only when noteMidi is
    // asked for it. The notes now used lie between "do" and "mi_2", the two ends of noteNames;
    // anything outside needs a new entry there first.
    static const std::vector<PianoSong> songs = {
        // clang-format off
    {"Jogo01/carneirinho.mp3",
     0.0,
     {
         {2.00, "si"}, {2.49, "do_2"}, {3.00, "re_2"}, {4.49, "si"}, {5.00, "mi_2"},
         {6.49, "re_2"}, {7.00, "do_2"}, {7.49, "si"}, {8.00, "la"}, {8.49, "si"}, {9.00, "do_2"},
         {10.00, "la"}, {10.49, "si"}, {11.00, "do_2"}, {12.49, "la"}, {13.00, "re_2"},
         {14.49, "do_2"}, {15.00, "si"}, {15.49, "la"}, {16.00, "sol"}, {16.49, "la"},
         {17.00, "si"}, {18.00, "sol"}, {18.49, "la"}, {19.00, "si"}, {20.49, "sol"},
         {21.00, "do_2"}, {22.49, "si"}, {23.00, "la"}, {23.49, "sol"}, {24.00, "fa_s"},
         {24.49, "sol"}, {25.00, "la"}, {26.00, "sol"}, {27.00, "la"}, {28.49, "fa_s"},
         {29.00, "si"}, {30.49, "la"}, {31.00, "sol"}
     }},
    {"Jogo01/tororo.mp3",
     0.5,
     {
         {0.00, "re_2"}, {0.41, "re_2"}, {0.86, "re_2"}, {1.24, "do_2"}, {1.66, "si"},
         {2.49, "sol"}, {2.90, "fa_s"}, {3.33, "mi"}, {3.74, "mi"}, {4.16, "mi"}, {4.57, "re"},
         {5.00, "mi"}, {6.66, "do_2"}, {7.08, "do_2"}, {7.49, "do_2"}, {7.94, "si"}, {8.33, "la"},
         {9.16, "fa_s"}, {9.57, "mi"}, {9.99, "re"}, {10.41, "re"}, {10.86, "re"}, {11.24, "do"},
         {11.66, "re"}, {12.00, "re"}, {12.41, "sol"}, {12.86, "si"}, {13.25, "re_2"},
         {14.07, "mi_2"}, {14.81, "re_2"}, {15.26, "do_2"}, {15.71, "la"}, {16.09, "fa_s"},
         {16.56, "mi"}, {17.29, "fa_s"}, {18.13, "mi"}, {18.54, "re"}, {18.96, "sol"},
         {19.37, "la"}, {19.79, "si"}, {20.62, "do_2"}, {21.46, "si"}, {21.88, "la"},
         {22.29, "fa_s"}, {22.74, "sol"}, {23.13, "la"}, {23.96, "si"}, {24.80, "sol"}
     }},
    {"Jogo01/tremzinho.mp3",
     0.0,
     {
         {0.00, "mi"}, {1.00, "mi"}, {1.90, "re"}, {2.37, "do"}, {2.74, "mi"}, {5.12, "mi"},
         {5.45, "sol"}, {6.49, "sol"}, {7.33, "fa"}, {7.86, "mi"}, {8.16, "fa"}, {10.90, "fa"},
         {11.94, "fa"}, {12.78, "mi"}, {13.28, "re"}, {13.61, "fa"}, {16.00, "fa"}, {16.37, "la"},
         {17.37, "la"}, {18.20, "sol"}, {18.74, "fa"}, {19.08, "sol"}, {21.90, "do_2"},
         {22.88, "do_2"}, {23.72, "si"}, {24.17, "la"}, {24.55, "si"}, {25.92, "mi"},
         {27.26, "la"}, {28.30, "la"}, {29.14, "sol"}, {29.67, "fa"}, {30.02, "sol"},
         {32.40, "fa"}, {33.80, "fa"}, {34.65, "mi"}, {34.95, "re"}, {35.31, "mi"}, {36.32, "mi"},
         {37.18, "re"}, {37.69, "do"}, {38.00, "re"}, {39.03, "re_2"}, {39.83, "do_2"},
         {40.21, "si"}, {40.73, "la"}, {43.11, "la"}, {43.45, "re_2"}, {43.91, "re_2"},
         {44.32, "re_2"}, {45.17, "do_2"}, {45.53, "si"}, {45.96, "la"}, {48.57, "la"},
         {48.91, "re_2"}, {49.16, "re_2"}, {49.61, "re_2"}, {50.02, "re_2"}, {50.35, "re_2"},
         {50.95, "do_2"}, {51.29, "si"}, {51.69, "la"}
     }},
        // clang-format on
    };
    return songs;
}

}  // namespace assetgen::audio
