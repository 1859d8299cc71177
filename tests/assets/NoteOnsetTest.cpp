// The memory game's notes as the desktop plays them: the MP3 encoder's delay and padding, which the
// files' tags declare, are taken off, so each note starts where the generator put it and lasts its
// duration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "desktop/EffectDecoder.h"
#include "desktop/MixerSoundPlayer.h"
#include "engine/Engine.h"
#include "engine/services/Assets.h"
#include "engine/services/Log.h"
#include "game/memory/MusicList.h"
#include "tools/assetgen/audio/SongTables.h"
#include "tools/assetgen/audio/Synth.h"

namespace {

constexpr int kRate = 44100, kMs = kRate / 1000;

// How far the decoded note lies behind the generator's rendering: the lag, within 30 ms either
// way, at which the two first 100 ms correlate best. A bow's slow attack has no sharp first sample
// and the coder's faint pre-echo comes before it, so the whole start is matched, and the rising
// level tells the right cycle from its neighbours.
long lagOf(const std::vector<float>& note, const std::vector<float>& stereo) {
    const long window = 4410, most = 1323;
    std::vector<double> b;
    for (size_t i = 0; i < stereo.size(); i += 2) b.push_back(stereo[i]);
    b.resize(std::max(b.size(), size_t(window + most)), 0.0);
    long best = 0;
    double bestR = -2;
    for (long lag = -most; lag <= most; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (long i = 0; i < window; ++i) {
            const long j = i + lag;
            const double x = note[size_t(i)], y = j >= 0 ? b[size_t(j)] : 0.0;
            ab += x * y, aa += x * x, bb += y * y;
        }
        const double r = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1;
        if (r > bestR) bestR = r, best = lag;
    }
    return best;
}

TEST(NoteOnset, DecodedMemoryNotesStartWithinAMillisecondOfTheGeneratorsOnset) {
    const std::string pack = MT_ASSET_DIR;
    if (!std::filesystem::is_directory(pack)) GTEST_SKIP() << "no asset pack";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    av_log_set_level(AV_LOG_ERROR);
    mt::Engine e;
    e.assets().setRoot(pack);
    std::vector<std::string> logs;
    e.log().setSink([&](const std::string& l) { logs.push_back(l); });
    mt::desktop::MixerSoundPlayer mixer(e.assets(), e.log());
    const bool played = mixer.open();
    const auto& songs = assetgen::audio::memorySongs();
    int checked = 0;
    for (int song = 1; song <= memory::kSongs; ++song) {
        const auto& g = songs[size_t(song - 1)];
        for (size_t k = 0; k < 3 && k < g.strings.size(); ++k) {
            const std::string path = memory::noteFile(song, 1, int(k) + 1);
            SCOPED_TRACE(path);
            // The note as the generator renders it before encoding.
            auto note = assetgen::audio::strings(
                assetgen::audio::midiHz(assetgen::audio::keyDigitMidi(g.keys[k])), g.strings[k]);
            assetgen::audio::trimOrPad(note, assetgen::audio::toSamples(g.strings[k]));
            mt::desktop::Pcm pcm;
            std::string why;
            ASSERT_TRUE(mt::desktop::decodeSound(pack + "/" + path, kRate, 2, pcm, why)) << why;
            const long lag = lagOf(note, pcm.samples);
            EXPECT_LE(std::abs(lag), kMs) << "the note starts " << lag << " samples late";
            EXPECT_NEAR(double(pcm.frames()), double(note.size()), kMs) << "no padding at the end";
            // The player plays that decoding.
            if (played) {
                EXPECT_EQ(mixer.effectFrames(path), int(pcm.frames()));
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 18);
    EXPECT_TRUE(logs.empty()) << logs.front();
}

}  // namespace
