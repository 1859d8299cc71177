/*
 * Checks the note charts of the three songs, which share one float array as pairs of key number
 * and time in seconds. The first test walks each song's pairs against the key names that
 * keySequence gives for it. The second pins single values at the seams between charts, and what
 * the lookups return for song and key numbers that have no entry.
 */
#include <gtest/gtest.h>

#include "game/piano/MusicInfo.h"

namespace {

TEST(PianoCharts, EveryNoteKeyNumberAgreesWithItsNameAndTimesRise) {
    MusicInfo info;
    info.init();
    const struct {
        int song, notes, start, half;
    } songs[] = {{0, 39, 220, 20}, {1, 48, 124, 24}, {2, 62, 0, 31}};
    for (const auto& s : songs) {
        SCOPED_TRACE(s.song);
        const piano::SongChart& c = piano::songChart(s.song);
        EXPECT_EQ(c.start, s.start);
        EXPECT_EQ(c.length, 2 * s.notes);
        EXPECT_EQ(c.halfMark, s.half);
        int count = 0;
        const std::string* names = piano::keySequence(s.song, &count);
        // Fatal, because the loop below indexes names by i / 2 and would read past the end of a
        // shorter list.
        ASSERT_EQ(count, s.notes);
        int visited = 0;
        for (int i = 0; i < c.length; i += 2, ++visited) {
            const int number = static_cast<int>(info.chartData[c.start + i]);
            EXPECT_EQ(piano::keyNameOfNumber(number), names[i / 2]) << "note " << i / 2 + 1;
            if (i > 0) {
                // Compares this note's time with the one in the pair before: for song 1 at i = 2,
                // index 127 against 125.
                EXPECT_GT(info.chartData[c.start + i + 1], info.chartData[c.start + i - 1]);
            }
        }
        EXPECT_EQ(visited, s.notes);
    }
    // The charts lie back to back and fill the data exactly.
    EXPECT_EQ(piano::songChart(0).start + piano::songChart(0).length, MusicInfo::kChartFloats);
}

TEST(PianoCharts, SpotValuesAndOtherSongNumbersFallBackToSongZero) {
    MusicInfo info;
    info.init();
    EXPECT_FLOAT_EQ(info.chartData[0], 3.0f);      // song 2 opens on "mi" at 0 s
    EXPECT_FLOAT_EQ(info.chartData[123], 51.69f);  // and ends at 51.69 s
    EXPECT_FLOAT_EQ(info.chartData[124], 9.0f);    // song 1 opens on "re_2"
    EXPECT_FLOAT_EQ(info.chartData[221], 2.00f);   // song 0's first note
    EXPECT_FLOAT_EQ(info.chartData[297], 31.00f);
    EXPECT_FLOAT_EQ(piano::songChart(1).offset, 0.5f);
    int n = 0;
    piano::keySequence(7, &n);
    EXPECT_EQ(n, 39);
    EXPECT_EQ(piano::songChart(-1).start, 220);
    EXPECT_EQ(piano::keyNameOfNumber(13), "fa_s");
    EXPECT_EQ(piano::keyNameOfNumber(16), "");
}

}  // namespace
