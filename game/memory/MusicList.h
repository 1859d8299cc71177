#pragma once
// The note lists of the song memory game: one per song and instrument, compiled in.
#include <array>
#include <string>
#include <vector>

#include "songs/MemorySongs.h"

// One note: how long it lasts, its sound file number and the star it lights.
class SoundNoteaa {
  public:
    SoundNoteaa() = default;
    SoundNoteaa(int star, float time, int sound) : time(time), sound(sound), star(star) {}
    int getStar() const { return star; }
    int getSound() const { return sound; }
    float getTime() const { return time; }

    float time = 0;
    int sound = 0;
    int star = 0;
};

class MusicList {
  public:
    // Twelve empty lists.
    MusicList() = default;
    // Fills the lists from the note tables (again, when called twice).
    void init();
    // A copy of the list of song 1..6 and instrument 1 (strings) or 2 (wind); empty otherwise.
    std::vector<SoundNoteaa> getMusica(int song, int instrument) const;

  private:
    std::array<std::vector<SoundNoteaa>, 12> lists_;
};

namespace memory {
constexpr int kSongs = songs::kMemorySongs;
// Number of notes of a song 1..6, 0 otherwise.
int noteCount(int song);
// Sound file of note `sound` (counted from 1) of a song and instrument; empty when there is none.
std::string noteFile(int song, int instrument, int sound);
}  // namespace memory
