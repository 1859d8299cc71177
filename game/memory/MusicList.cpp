/*
 * Turns the compiled song tables into note lists and builds the sound file paths. Both use 1-based
 * song, instrument and sound numbers, and wrong numbers give an empty result.
 */
#include "game/memory/MusicList.h"

#include <cstddef>
#include <cstdio>

#include "songs/MemorySongs.h"

namespace {

bool valid(int song, int instrument) {
    return song >= 1 && song <= memory::kSongs && (instrument == 1 || instrument == 2);
}

}  // namespace

void MusicList::init() {
    for (int song = 1; song <= memory::kSongs; ++song) {
        const songs::MemorySong& t = songs::memorySongs()[song - 1];
        for (int instrument = 1; instrument <= 2; ++instrument) {
            const std::vector<double>& times = instrument == 1 ? t.strings : t.wind;
            // Each song takes two neighbouring slots: song 3 with instrument 2 is (3 - 1) * 2 + 1
            // = 5.
            std::vector<SoundNoteaa>& list = lists_[(song - 1) * 2 + (instrument - 1)];
            list.clear();
            // Stops at the shorter of the times and the star string, and numbers the sounds from
            // 1.
            for (size_t i = 0; i < times.size() && t.stars[i]; ++i)
                list.emplace_back(t.stars[i] - '0', static_cast<float>(times[i]),
                                  static_cast<int>(i) + 1);
        }
    }
}

std::vector<SoundNoteaa> MusicList::getMusica(int song, int instrument) const {
    if (!valid(song, instrument)) return {};
    return lists_[(song - 1) * 2 + (instrument - 1)];
}

namespace memory {

int noteCount(int song) {
    if (song < 1 || song > kSongs) return 0;
    return static_cast<int>(songs::memorySongs()[song - 1].strings.size());
}

std::string noteFile(int song, int instrument, int sound) {
    // The count comes from the strings table and limits both instruments.
    if (!valid(song, instrument) || sound < 1 || sound > noteCount(song)) return {};
    char buf[96];
    std::snprintf(buf, sizeof buf, "SimonGame/Musicas/%s/%s/mp3/Nota%d.mp3",
                  songs::memorySongs()[song - 1].folder, instrument == 1 ? "Cordas" : "Sopro",
                  sound);
    return buf;
}

}  // namespace memory
