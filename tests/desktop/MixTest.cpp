// The desktop's mix as the sound card receives it, written by SDL's disk audio driver: busy scenes
// never clip, and a single note comes out as it was decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/DesktopRuntime.h"
#include "desktop/EffectDecoder.h"
#include "desktop/Limiter.h"
#include "desktop/MixerSoundPlayer.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "game/band/RecordScene.h"
#include "game/menu/MenuScene.h"
#include "game/platform/HostCalls.h"
#include "tests/desktop/DesktopFixture.h"

namespace {

using fixture::TempDir;

// A runtime on the asset pack whose sound goes to a file, in real time.
struct DiskMix {
    TempDir dir;
    std::string file = dir / "mix.raw";
    std::unique_ptr<mt::desktop::DesktopRuntime> rt;
    std::vector<std::string> logs;

    DiskMix() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        platform::resetSettings();
        mt::desktop::Options o;
        o.assets = MT_ASSET_DIR;
        o.store = dir / "store.json";
        o.windowW = 675;
        o.windowH = 384;
        o.fixedStep = true;
        o.seed = 1;
        rt = std::make_unique<mt::desktop::DesktopRuntime>(o);
        rt->engine().log().setSink([this](const std::string& l) { logs.push_back(l); });
        mt::Director& d = rt->engine().director();
        d.setDesignResolutionSize(1350, 768, mt::ResolutionPolicy::ExactFit);
        d.setAnimationInterval(1.0 / 60);
    }
    ~DiskMix() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    mt::desktop::MixerSoundPlayer* mixer() { return rt->mixer(); }
    // Frames at the pace of the wall clock, so that the sound card keeps up with the game; not
    // drawn (the software renderer would be the whole cost).
    void play(double seconds) {
        mt::Director& d = rt->engine().director();
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            rt->pumpEvents();
            d.frame(1.0 / 60);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    // Closes the device and reads what it was sent (float samples, as the mixer runs).
    std::vector<float> samples() {
        rt.reset();
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> out(bytes.size() / sizeof(float));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
        return out;
    }
};

struct Level {
    float peak = 0;
    size_t clipped = 0;  // at or beyond full scale
};
Level levelOf(const std::vector<float>& s) {
    Level l;
    for (float x : s) {
        l.peak = std::max(l.peak, std::fabs(x));
        if (std::fabs(x) >= 1.0f) ++l.clipped;
    }
    return l;
}

TEST(DesktopMix, BusyScenesNeverClip) {
    struct Case {
        const char* name;
        std::function<void(DiskMix&)> run;
    } cases[] = {
        {"8 s of the menu: music, train sounds, clouds and wheels",
         [](DiskMix& m) {
             m.rt->engine().director().runWithScene(MenuScene::scene());
             m.play(8);
         }},
        {"a ten-finger chord over the band's backing loop",
         [](DiskMix& m) {
             mt::Director& d = m.rt->engine().director();
             d.runWithScene(RecordScene::scene());
             m.play(4.5);  // the loop has started
             mt::Node* keyboard = d.getRunningScene()->findByTag(1000);
             ASSERT_NE(keyboard, nullptr);
             for (int i = 0; i < 10; ++i) {
                 mt::Node* key = keyboard->findByTag(172 + i);
                 ASSERT_NE(key, nullptr);
                 m.rt->engine().touches().queue(mt::TouchPhase::Began, i + 1,
                                                key->getWorldBox().center());
             }
             m.play(2);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskMix m;
        if (!m.mixer()) GTEST_SKIP() << "no disk audio driver";
        c.run(m);
        const float deepest = m.mixer()->deepestLimiterGain();
        const Level l = levelOf(m.samples());
        EXPECT_EQ(l.clipped, 0u) << "peak " << l.peak;
        EXPECT_LE(l.peak, mt::desktop::Limiter::kCeiling);
        EXPECT_GT(l.peak, 0.1f) << "the scene was heard";
        std::printf("%s: peak %.3f, deepest limiter gain %.3f\n", c.name, l.peak, deepest);
    }
}

// A file of the pack as the effect decoder gives it, at the device's rate, in float.
mt::desktop::Pcm decodedPack(const std::string& path) {
    mt::desktop::Pcm pcm;
    std::string why;
    EXPECT_TRUE(
        mt::desktop::decodeSound(std::string(MT_ASSET_DIR) + "/" + path, 44100, 2, pcm, why))
        << why;
    return pcm;
}

// The largest difference between n samples of the mix from `start` on and what was decoded.
float worstDifference(const std::vector<float>& out, size_t start, const mt::desktop::Pcm& pcm,
                      size_t n) {
    float worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(out[start + i] - pcm.samples[i]));
    return worst;
}

// Alone, a note passes the mixer and the limiter sample for sample.
TEST(DesktopMix, ASingleNoteComesOutAsDecoded) {
    const std::string note = "SimonGame/Musicas/QuantosDiasTemOmes/Cordas/mp3/Nota1.mp3";
    DiskMix m;
    if (!m.mixer()) GTEST_SKIP() << "no disk audio driver";
    m.rt->engine().director().runWithScene(mt::Scene::create());
    m.play(0.2);
    m.mixer()->playEffect(note, false, 1.0f, 0.0f, 1.0f);
    m.play(1.2);
    const float deepest = m.mixer()->deepestLimiterGain();
    const std::vector<float> out = m.samples();
    const mt::desktop::Pcm pcm = decodedPack(note);
    ASSERT_FALSE(pcm.samples.empty());
    size_t start = 0;
    while (start < out.size() && out[start] == 0.0f) ++start;
    ASSERT_LT(start + pcm.samples.size(), out.size()) << "the note was not heard whole";
    EXPECT_LT(worstDifference(out, start, pcm, pcm.samples.size()), 1e-6f);
    EXPECT_EQ(deepest, 1.0f) << "the limiter stayed out of the way";
    for (size_t i = start + pcm.samples.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << "nothing after the note's end";
}

// A song played as an effect is held at 16 bits and mixed from there: the same samples at the
// same places, rounded to 16 bits, at half the memory.
TEST(DesktopMix, ALongEffectHeldAtHalfSizeComesOutAsDecodedToSixteenBits) {
    const std::string song = "Jogo01/tororo.mp3";
    DiskMix m;
    if (!m.mixer()) GTEST_SKIP() << "no disk audio driver";
    m.rt->engine().director().runWithScene(mt::Scene::create());
    m.play(0.2);
    const int frames = m.mixer()->effectFrames(song);
    EXPECT_GT(frames, 8 * 44100);
    EXPECT_EQ(m.mixer()->heldEffectBytes(), size_t(frames) * 2 * sizeof(int16_t));
    m.mixer()->playEffect(song, false, 1.0f, 0.0f, 1.0f);
    m.play(1.0);
    const float deepest = m.mixer()->deepestLimiterGain();
    const std::vector<float> out = m.samples();
    const mt::desktop::Pcm pcm = decodedPack(song);
    ASSERT_EQ(pcm.frames(), size_t(frames));
    size_t start = 0;
    while (start < out.size() && out[start] == 0.0f) ++start;
    size_t first = 0;
    while (first < pcm.samples.size() && std::lrint(pcm.samples[first] * 32768.0f) == 0) ++first;
    ASSERT_GE(start, first);
    start -= first;  // the song's first samples round to silence
    // Half a second at most, up to the last sound: the device's last passes come after the
    // effects were halted, and how many depends on the machine's load.
    size_t end = out.size();
    while (end > start && out[end - 1] == 0.0f) --end;
    const size_t heard = (end - start) / 2;
    const size_t n = std::min<size_t>(22050, heard) * 2;
    ASSERT_GE(n, 22050u) << "a quarter of a second was heard";
    const float worst = worstDifference(out, start, pcm, n);
    EXPECT_LE(worst, 0.5f / 32768) << "rounded to 16 bits, nothing more";
    EXPECT_GT(worst, 0.0f) << "held at 16 bits";
    EXPECT_EQ(deepest, 1.0f) << "the limiter stayed out of the way";
}

}  // namespace

TEST(DesktopMix, LimiterCurvePassesQuietSoundsAndBendsPeaksUnderTheCeiling) {
    using mt::desktop::Limiter;
    float last = 0;
    for (float peak : {0.1f, 0.5f, 0.8f, 0.85f, 1.0f, 1.5f, 4.0f, 10.0f, 100.0f}) {
        const float out = peak * Limiter::gainFor(peak);
        if (peak <= Limiter::kKnee) {
            EXPECT_EQ(Limiter::gainFor(peak), 1.0f) << peak;
        }
        EXPECT_LE(out, Limiter::kCeiling) << peak;
        EXPECT_GE(out, last) << "louder in, never softer out: " << peak;
        last = out;
    }
    // A burst ten times full scale comes out under the ceiling from its first sample.
    Limiter l;
    std::vector<float> burst(2000, 0.0f);
    for (size_t i = 500; i < 1500; ++i) burst[i] = (i % 2 ? 10.0f : -10.0f);
    l.process(burst.data(), 1000, 2);
    for (float x : burst) ASSERT_LE(std::fabs(x), Limiter::kCeiling);
}
