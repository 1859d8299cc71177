/*
 * Checks the song tables of the memory game without running a scene: phrase lengths, key names,
 * the note lists for both instruments and the paths of the sound files. The fixture resets the
 * shared globals and fills a MusicList before each test. The tests then hold that list against the
 * free functions of the memory namespace, since both must agree on how many notes a song has. The
 * last test turns to the globals and what a new game does to them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>

#include "game/memory/MemoryState.h"
#include "game/memory/MusicList.h"

namespace {

class MemoryCatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        memory::resetMemoryState();
        memory::resetForNewGame();
        list.init();
    }
    MusicList list;
};

TEST_F(MemoryCatalogueTest, EverySongHasItsNotesPhrasesAndKeyNames) {
    const struct {
        int song, notes, phrases;
    } songs[] = {{1, 15, 4}, {2, 30, 6}, {3, 32, 8}, {4, 34, 8}, {5, 67, 12}, {6, 70, 12}};
    for (const auto& s : songs) {
        SCOPED_TRACE(s.song);
        const auto& phrases = memory::phraseLengths(s.song);
        EXPECT_EQ(static_cast<int>(phrases.size()), s.phrases);
        EXPECT_EQ(std::accumulate(phrases.begin(), phrases.end(), 0), s.notes);
        EXPECT_EQ(static_cast<int>(memory::keyNames(s.song).size()), s.notes);
        for (int instrument = 1; instrument <= 2; ++instrument) {
            auto notes = list.getMusica(s.song, instrument);
            // Stops the test on a wrong size, because the loop below indexes up to s.notes.
            ASSERT_EQ(static_cast<int>(notes.size()), s.notes);
            for (int i = 0; i < s.notes; ++i) {
                // Sounds count from 1 while the list counts from 0, so notes[0] holds sound 1.
                // noteFile takes the same number.
                EXPECT_EQ(notes[i].getSound(), i + 1);
                EXPECT_GE(notes[i].getStar(), 1);
                EXPECT_LE(notes[i].getStar(), 5);
                EXPECT_GT(notes[i].getTime(), 0.3f);
            }
        }
        for (int k : memory::keyNames(s.song)) {
            EXPECT_GE(k, 1);
            EXPECT_LE(k, 7);
        }
    }
}

TEST_F(MemoryCatalogueTest, InstrumentsShareStarsButNotDurationsExceptSong6) {
    auto s3 = list.getMusica(3, 1), w3 = list.getMusica(3, 2);
    EXPECT_EQ(s3[0].getStar(), 1);
    EXPECT_FLOAT_EQ(s3[0].getTime(), 0.696f);
    EXPECT_EQ(w3[0].getStar(), 1);
    EXPECT_FLOAT_EQ(w3[0].getTime(), 0.672f);
    for (int song = 1; song <= 6; ++song) {
        auto s = list.getMusica(song, 1), w = list.getMusica(song, 2);
        bool same = true;
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].getStar(), w[i].getStar());
            // One differing duration makes this false for the rest of the song. The comparison is
            // exact, so only identical table values count as the same.
            same = same && s[i].getTime() == w[i].getTime();
        }
        EXPECT_EQ(same, song == 6) << "song " << song;
    }
    // Song 5 differs only in its long 45th note.
    EXPECT_FLOAT_EQ(list.getMusica(5, 1)[44].getTime(), 4.240f);
    EXPECT_FLOAT_EQ(list.getMusica(5, 2)[44].getTime(), 3.024f);
}

TEST_F(MemoryCatalogueTest, UnknownSongOrInstrumentGivesNothing) {
    for (auto [song, instrument] : {std::pair{0, 1}, {7, 1}, {1, 0}, {1, 3}, {-1, 2}}) {
        EXPECT_TRUE(list.getMusica(song, instrument).empty());
        EXPECT_EQ(memory::noteFile(song, instrument, 1), "");
    }
    EXPECT_TRUE(MusicList().getMusica(1, 1).empty());  // before init
    // Song 1 has 15 notes, so 0 and 16 lie just outside the valid numbers on either side.
    EXPECT_EQ(memory::noteFile(1, 1, 0), "");
    EXPECT_EQ(memory::noteFile(1, 1, 16), "");
}

TEST_F(MemoryCatalogueTest, NoteFilesFollowTheRuleAndAreAllInThePack) {
    EXPECT_EQ(memory::noteFile(5, 2, 67), "SimonGame/Musicas/NestaRua/Sopro/mp3/Nota67.mp3");
    EXPECT_EQ(memory::noteFile(1, 1, 1),
              "SimonGame/Musicas/QuantosDiasTemOmes/Cordas/mp3/Nota1.mp3");
    int files = 0;
    for (int song = 1; song <= 6; ++song)
        for (int instrument = 1; instrument <= 2; ++instrument)
            for (const SoundNoteaa& n : list.getMusica(song, instrument)) {
                std::string f = memory::noteFile(song, instrument, n.getSound());
                EXPECT_TRUE(std::filesystem::exists(std::string(MT_ASSET_DIR) + "/" + f)) << f;
                ++files;
            }
    // The songs have 15 + 30 + 32 + 34 + 67 + 70 = 248 notes, once for each of two instruments.
    EXPECT_EQ(files, 496);
}

TEST_F(MemoryCatalogueTest, NewGameRefillsFixedListsAndResetsCounters) {
    // Each value is moved away from its starting value first, so a reset that skipped one would
    // show.
    numeroDeErros = 9;
    scaleAux = 5;
    falouLegal = true;
    tempoUltimaNota = 1.5f;
    intervalosMusicaAtche.clear();
    musicNumber = 4;
    memory::resetForNewGame();
    EXPECT_EQ(numeroDeErros, 0);
    EXPECT_EQ(scaleAux, 1);
    EXPECT_FALSE(falouLegal);
    EXPECT_EQ(tempoUltimaNota, 0.0f);
    EXPECT_EQ(intervalosMusicaAtche.size(), 8u);
    EXPECT_EQ(musicNumber, 4);  // kept from the last game
}

}  // namespace
