#include <gtest/gtest.h>

#include "game/memory/MemoryState.h"
#include "game/memory/MusicList.h"
#include "tools/assetgen/audio/SongTables.h"

// The game and the asset generator each carry the memory game's note tables (the generator builds
// without the game); the two copies must say the same, or the sounds would not fit the notes.
TEST(SongTables, GameAndGeneratorAgreeOnEveryNote) {
    memory::resetMemoryState();
    memory::resetForNewGame();
    MusicList list;
    list.init();
    const auto& gen = assetgen::audio::memorySongs();
    ASSERT_EQ(static_cast<int>(gen.size()), memory::kSongs);
    for (int song = 1; song <= memory::kSongs; ++song) {
        SCOPED_TRACE(song);
        const auto& g = gen[song - 1];
        auto keys = memory::keyNames(song);
        ASSERT_EQ(keys.size(), std::string(g.keys).size());
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], g.keys[i] - '0') << i;
        for (int instrument = 1; instrument <= 2; ++instrument) {
            const auto& times = instrument == 1 ? g.strings : g.wind;
            auto notes = list.getMusica(song, instrument);
            ASSERT_EQ(notes.size(), times.size());
            for (size_t i = 0; i < notes.size(); ++i) {
                EXPECT_NEAR(notes[i].getTime(), times[i], 1e-4)
                    << "instrument " << instrument << " note " << i;
                EXPECT_EQ(notes[i].getStar(), g.stars[i] - '0') << i;
            }
        }
    }
}
