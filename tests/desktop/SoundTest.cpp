// SDL2_mixer sound through the dummy audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/MixerSoundPlayer.h"
#include "desktop/SoundControls.h"
#include "engine/Engine.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/services/Store.h"
#include "tests/desktop/DesktopFixture.h"

using namespace fixture;

namespace {
// The check is an EXPECT because gtest's ASSERT macros return without a value and so cannot stand
// in a function that returns something.
mt::desktop::MixerSoundPlayer& mixerOf(Desk& d) {
    EXPECT_NE(d.rt->mixer(), nullptr) << "the dummy audio driver opens";
    return *d.rt->mixer();
}
}  // namespace

// Forty plays share eight tones, five plays each, so the same cached sound has to serve several
// plays at once. Any line in the log, from the preloads or the plays, fails the test at the end.
TEST(DesktopSound, ManyEffectsAtOnceFromPreloadsOnOtherThreads) {
    Desk d;
    for (int i = 0; i < 8; ++i)
        writeWav(d.dir / ("tone" + std::to_string(i) + ".wav"), 2.0, 300 + 50 * i);
    auto& mixer = mixerOf(d);
    // The loader thread preloads while the main thread plays: both reach the same cache.
    std::thread loader([&] {
        for (int i = 0; i < 8; ++i) mixer.preloadEffect("tone" + std::to_string(i) + ".wav");
    });
    // This runs from tone7 down to tone0 while the loader goes up from tone0, so the two threads
    // come at the same names from opposite ends and each file is asked for twice.
    for (int i = 0; i < 8; ++i) mixer.preloadEffect("tone" + std::to_string(7 - i) + ".wav");
    // The join has to come before the end of the scope, since destroying a std::thread that was
    // not joined ends the program. It also means that every preload has been requested before the
    // first play.
    loader.join();

    std::vector<unsigned> ids;
    // Every third play is pitched at 1.5, the others at 1.0, and the fourth argument steps through
    // -1, -0.5, 0, 0.5 and 1. For i = 7 that is tone7 at pitch 1.0 (7 % 3 is 1) with 0 (7 % 5 -
    // 2), and for i = 9 it is tone1 at 1.5 with 1.
    for (int i = 0; i < 40; ++i)
        ids.push_back(mixer.playEffect("tone" + std::to_string(i % 8) + ".wav", false,
                                       i % 3 ? 1.0f : 1.5f, (i % 5 - 2) * 0.5f, 0.8f));
    EXPECT_EQ(mixer.playingEffects(), 40) << "no effect is cut short by the forty-first";
    // std::unique only finds equal neighbours, so the ids are sorted first. From here on ids[3] is
    // the fourth smallest id, not necessarily that of the fourth play.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "ids are distinct";

    mixer.stopEffect(ids[3]);
    EXPECT_EQ(mixer.playingEffects(), 39);
    mixer.pauseAllEffects();
    mixer.resumeAllEffects();
    // The count is read after the resume only, so it shows that a pause loses no effect; whether a
    // paused effect counts as playing is left open.
    EXPECT_EQ(mixer.playingEffects(), 39);
    mixer.stopAllEffects();
    EXPECT_EQ(mixer.playingEffects(), 0);
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(d.logs.empty()) << d.logs.front();
}

TEST(DesktopSound, MusicPlaysPausesResumesAndStops) {
    Desk d;
    writeWav(d.dir / "song.wav", 3.0);
    auto& mixer = mixerOf(d);
    mixer.preloadMusic("song.wav");
    mixer.playMusic("song.wav", true);
    EXPECT_TRUE(mixer.isMusicPlaying());
    mixer.pauseMusic();
    // SDL_mixer's own Mix_PlayingMusic still says yes for paused music, so isMusicPlaying has to
    // take the pause into account as well.
    EXPECT_FALSE(mixer.isMusicPlaying());
    mixer.resumeMusic();
    EXPECT_TRUE(mixer.isMusicPlaying());
    mixer.setMusicVolume(0.5f);
    // One half is exactly 64 of SDL_mixer's 128 volume steps, so no rounding can disturb this
    // comparison.
    EXPECT_FLOAT_EQ(mixer.musicVolume(), 0.5f);
    mixer.stopMusic(false);
    EXPECT_FALSE(mixer.isMusicPlaying());
    mixer.playMusic("song.wav", false);  // the data stayed loaded
    EXPECT_TRUE(mixer.isMusicPlaying());
}

// Two kinds of failure are covered: gone.ogg and gone.mp3 do not exist, while noise.ogg opens but
// cannot be decoded. Nine failing calls may leave just one log line for each name, so a game that
// repeats a bad sound does not flood the log.
TEST(DesktopSound, MissingAndBrokenFilesAreLoggedOnceAndPlayNothing) {
    Desk d;
    { std::ofstream(d.dir / "noise.ogg") << "not a sound"; }
    auto& mixer = mixerOf(d);
    for (int i = 0; i < 3; ++i) {
        mixer.playEffect("gone.ogg", false, 1, 0, 1);
        mixer.playEffect("noise.ogg", false, 1, 0, 1);
        mixer.playMusic("gone.mp3", true);
    }
    EXPECT_EQ(mixer.playingEffects(), 0);
    EXPECT_FALSE(mixer.isMusicPlaying());
    EXPECT_EQ(d.countLogs("gone.ogg"), 1);
    EXPECT_EQ(d.countLogs("noise.ogg"), 1);
    EXPECT_EQ(d.countLogs("gone.mp3"), 1);
}

TEST(DesktopSound, PlaysTheOggAndMp3FilesOfThePack) {
    std::string pack = MT_ASSET_DIR;
    std::string ogg, mp3;
    // With an error code, is_directory and the iterator's constructor report a missing pack folder
    // instead of throwing, so a machine without the pack reaches the skip below.
    std::error_code ec;
    if (fs::is_directory(pack, ec))
        for (const auto& f : fs::recursive_directory_iterator(pack, ec)) {
            std::string ext = f.path().extension().string();
            // The first file of each kind is taken in directory order, which the standard leaves
            // open, so different machines may test different files.
            if (ext == ".ogg" && ogg.empty()) ogg = fs::relative(f.path(), pack).string();
            if (ext == ".mp3" && mp3.empty()) mp3 = fs::relative(f.path(), pack).string();
        }
    if (ogg.empty() || mp3.empty()) GTEST_SKIP() << "the asset pack has no OGG or MP3 files";
    Desk d;
    // The names found above are relative to the pack, so the asset root has to move there before
    // anything is played.
    d.engine().assets().setRoot(pack);
    auto& mixer = mixerOf(d);
    mixer.playEffect(ogg, false, 1, 0, 1);
    mixer.playEffect(mp3, false, 1, 0, 1);
    EXPECT_EQ(mixer.playingEffects(), 2);
    mixer.playMusic(mp3, false);
    EXPECT_TRUE(mixer.isMusicPlaying());
    EXPECT_TRUE(d.logs.empty()) << d.logs.front();
}

// The volume runs from 0 to 100 in steps of 10 and the mute is a separate flag. Both must survive
// a restart through the store file, next to a score that was already in it.
TEST(DesktopSound, MuteAndVolumeKeysAreRememberedBesideTheScores) {
    Desk d;  // sets the offscreen drivers
    const std::string store = d.dir / "old-store.json";
    {
        std::ofstream(store) << "{\"HIGHSCOREM1\": 3}\n";  // a file from before these keys
    }
    mt::desktop::Options o;
    o.assets = d.dir.path();
    o.store = store;
    o.windowW = 320;
    o.windowH = 200;
    o.fixedStep = true;
    // SDL has one event queue for the whole process, and the Desk above has a window too, so the
    // event carries the id of this runtime's window. SDL_PushEvent copies the event, so the local
    // may go away. The single unpaced step then handles the key without waiting for real time.
    auto press = [](mt::desktop::DesktopRuntime& rt, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(rt.window());
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
        rt.setPaced(false);
        rt.step();
    };
    {
        // This runtime lives in its own scope so that it has shut down before the store file is
        // read back.
        mt::desktop::DesktopRuntime rt(o);
        ASSERT_NE(rt.mixer(), nullptr);
        EXPECT_FLOAT_EQ(rt.mixer()->masterVolume(), 1.0f);
        press(rt, SDLK_m);
        EXPECT_FLOAT_EQ(rt.mixer()->masterVolume(), 0.0f);
        press(rt, SDLK_MINUS);  // a volume key also unmutes
        EXPECT_FLOAT_EQ(rt.mixer()->masterVolume(), 0.9f);
        // The volume stands at 90 here: the first press reaches 100 and the other eleven must not
        // go beyond it. Three presses down then give 70, and the last M mutes without changing
        // that number.
        for (int i = 0; i < 12; ++i) press(rt, SDLK_VOLUMEUP);
        EXPECT_EQ(rt.soundControls().volume(), 100);
        for (int i = 0; i < 3; ++i) press(rt, SDLK_VOLUMEDOWN);
        press(rt, SDLK_m);
        EXPECT_TRUE(rt.soundControls().muted());
    }
    std::map<std::string, int> values;
    std::string text, fault;
    {
        std::ifstream in(store);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_TRUE(mt::Store::parse(text, values, fault)) << fault;
    // operator[] yields 0 for a key that is absent, so a lost score or setting fails these checks
    // as a wrong value.
    EXPECT_EQ(values["HIGHSCOREM1"], 3);
    EXPECT_EQ(values["SOUNDVOLUME"], 70);
    EXPECT_EQ(values["SOUNDMUTED"], 1);

    mt::desktop::DesktopRuntime again(o);
    ASSERT_NE(again.mixer(), nullptr);
    EXPECT_TRUE(again.soundControls().muted());
    EXPECT_EQ(again.soundControls().volume(), 70);
    // The muted flag wins over the stored 70, so the mixer starts silent; unmuting below brings
    // back 0.7 and not full volume.
    EXPECT_FLOAT_EQ(again.mixer()->masterVolume(), 0.0f);
    press(again, SDLK_m);
    EXPECT_FLOAT_EQ(again.mixer()->masterVolume(), 0.7f);
}

TEST(DesktopSound, TheTraceFileSpellsEffectEventsAsTheHeadlessTraceDoes) {
    Desk d;
    mt::desktop::Options o;
    o.assets = d.dir.path();
    o.windowW = 320;
    o.windowH = 200;
    o.trace = d.dir / "trace.jsonl";
    {
        // The scope closes the runtime, and with it the trace, before the file is read. The three
        // calls are made with no effect playing and must be traced all the same.
        mt::desktop::DesktopRuntime rt(o);
        ASSERT_TRUE(rt.ok()) << rt.error();
        rt.engine().sound().pauseAllEffects();
        rt.engine().sound().resumeAllEffects();
        rt.engine().sound().stopAllEffects();
    }
    std::ifstream in(o.trace);
    std::vector<std::string> ops;
    int startLines = 0;
    for (std::string line; std::getline(in, line);) {
        // parse throws on a malformed line, which fails the test, so this also checks that every
        // line of the trace is JSON. The empty defaults let lines without these keys pass by.
        auto j = nlohmann::json::parse(line);
        if (j.value("ev", "") == "effect") ops.push_back(j.value("op", ""));
        // rfind with position 0 tests for a prefix only. The audio driver is searched for anywhere
        // in the text, so other words may stand between it and the renderer.
        if (j.value("text", "")
                    .rfind("desktop: pack " + d.dir.path() +
                               ", video driver offscreen, renderer software",
                           0) == 0 &&
            j.value("text", "").find("audio driver dummy") != std::string::npos)
            ++startLines;
    }
    // The whole list is compared, so a missing, extra or reordered effect event fails.
    EXPECT_EQ(ops, (std::vector<std::string>{"pause-all", "resume-all", "stop-all"}));
    // What was chosen at start is said once.
    EXPECT_EQ(startLines, 1);
}

TEST(DesktopSound, PreloadsOnTheirThreadAreWaitedForAndCanBeUnloadedMidWay) {
    Desk d;
    for (int i = 0; i < 6; ++i)
        writeWav(d.dir / ("long" + std::to_string(i) + ".wav"), 4.0, 200 + 40 * i);
    { std::ofstream(d.dir / "noise.ogg") << "not a sound"; }
    auto& mixer = mixerOf(d);
    for (int i = 0; i < 6; ++i) mixer.preloadEffect("long" + std::to_string(i) + ".wav");
    mixer.preloadEffect("noise.ogg");
    // Asked for before their turn, during their decoding and after it: each gives the whole
    // sound, unloading mid-way leaves nothing behind, and the broken file is reported once.
    mixer.unloadEffect("long3.wav");
    const int frames = mixer.effectFrames("long5.wav");
    // The tolerance is a hundredth of a second: at 44100 Hz, 176400 frames give or take 441.
    EXPECT_NEAR(frames, 4 * mixer.sampleRate(), mixer.sampleRate() / 100);
    // This includes long3.wav, unloaded above, which has to be loaded afresh and come out at full
    // length.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mixer.effectFrames("long" + std::to_string(i) + ".wav"), frames) << i;
    mixer.playEffect("noise.ogg", false, 1, 0, 1);
    EXPECT_EQ(mixer.playingEffects(), 0);
    EXPECT_EQ(d.countLogs("noise.ogg"), 1);
}

namespace {

// A scene whose set-up preloads `preloads`; plays come from the test while it runs.
class AskingLayer : public mt::Layer {
  public:
    // The preloads run while the scene is being built, before the director is given it, so a Desk
    // must already exist when a test calls asking().
    bool init(const std::vector<std::string>& preloads) {
        if (!Layer::init()) return false;
        for (const std::string& p : preloads) mt::sound().preloadEffect(p);
        return true;
    }
};
// It differs from AskingLayer in its type alone, which gives the tests another kind of scene to
// change to.
class OtherLayer : public AskingLayer {};

template <class L = AskingLayer>
mt::RefPtr<mt::Scene> asking(std::vector<std::string> preloads = {}) {
    return mt::sceneWith<L>(preloads);
}

// Waits, in real time, until the preload thread (or the sound card) has done its part; with a
// runtime, frames run meanwhile.
bool eventually(const std::function<bool()>& done, mt::desktop::DesktopRuntime* rt = nullptr) {
    // The limit is 300 sleeps of 10 ms, so at least three seconds before giving up. Without a
    // runtime no frame runs, so the director stands still and only other threads make progress;
    // work done once per frame needs `rt`.
    for (int i = 0; i < 300 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (rt) rt->runFrames(1);
    }
    return done();
}

}  // namespace

TEST(DesktopSceneSounds, ASceneKeepsItsEffectsWhileCoveredAndUnloadsThemWhenItLeaves) {
    Desk d(320, 200);
    for (const char* f : {"a.wav", "click.wav", "b.wav", "kept.wav"}) writeWav(d.dir / f, 0.1);
    auto& mixer = mixerOf(d);
    mt::Director& dir = d.director();
    // The start-up loader's preloads are the whole game's.
    std::thread([&] { d.engine().sound().preloadEffect("kept.wav"); }).join();
    dir.runWithScene(asking({"a.wav"}));
    d.rt->runFrames(1);
    d.engine().sound().playEffect("click.wav", false, 1, 0, 1);
    d.rt->runFrames(1);
    dir.pushScene(asking<OtherLayer>({"b.wav"}));
    d.rt->runFrames(2);
    ASSERT_TRUE(eventually([&] { return mixer.holdsEffect("b.wav"); }));
    EXPECT_TRUE(mixer.holdsEffect("a.wav")) << "covered, not gone";
    EXPECT_TRUE(mixer.holdsEffect("click.wav"));

    // An effect still sounding outlives its scene, as the next test shows, so click.wav must have
    // ended for its unload to be seen right after the change.
    ASSERT_TRUE(eventually([&] { return mixer.playingEffects() == 0; }));
    dir.popScene();
    d.rt->runFrames(1);
    EXPECT_FALSE(mixer.holdsEffect("b.wav")) << "the popped scene's preload";
    EXPECT_TRUE(mixer.holdsEffect("a.wav"));
    dir.replaceScene(asking<OtherLayer>(), {mt::Transition::Kind::Fade, 0.2f});
    // At 60 frames a second the fade lasts about twelve frames, so after two the old scene's
    // sounds are gone well before the fade is over.
    d.rt->runFrames(2);
    EXPECT_FALSE(mixer.holdsEffect("a.wav"));
    EXPECT_FALSE(mixer.holdsEffect("click.wav")) << "played while the scene ran: its own";
    EXPECT_TRUE(mixer.holdsEffect("kept.wav"));
    EXPECT_TRUE(d.logs.empty()) << d.logs.front();
}

TEST(DesktopSceneSounds, AnEffectSoundingAsItsSceneLeavesFinishesAndPlaysAgainAfterItsUnload) {
    Desk d(320, 200);
    writeWav(d.dir / "ring.wav", 0.4);
    auto& mixer = mixerOf(d);
    mt::Director& dir = d.director();
    dir.runWithScene(asking({"ring.wav"}));
    d.rt->runFrames(1);
    d.engine().sound().playEffect("ring.wav", false, 1, 0, 1);
    dir.replaceScene(asking<OtherLayer>());
    d.rt->runFrames(2);
    EXPECT_EQ(mixer.playingEffects(), 1) << "not cut by the change";
    EXPECT_EQ(mixer.fadingEffects(), 1u);
    ASSERT_TRUE(eventually([&] { return mixer.playingEffects() == 0; }));
    // The sound has ended, but its memory is released by a frame, and this wait ran none. The next
    // runFrames does it.
    EXPECT_EQ(mixer.fadingEffects(), 1u);
    d.rt->runFrames(1);
    EXPECT_EQ(mixer.fadingEffects(), 0u) << "freed once it had finished";
    EXPECT_FALSE(mixer.holdsEffect("ring.wav"));

    d.engine().sound().playEffect("ring.wav", false, 1, 0, 1);
    EXPECT_EQ(mixer.playingEffects(), 1) << "loaded again";
    EXPECT_NEAR(mixer.effectFrames("ring.wav"), 0.4 * mixer.sampleRate(), 2);
    d.rt->runFrames(1);
    EXPECT_TRUE(mixer.holdsEffect("ring.wav")) << "now the running scene's";
}

TEST(DesktopSceneSounds, ARevisitedSceneGetsItsPreloadsAndLastPlaysBackOnThePreloadThread) {
    Desk d(320, 200);
    for (const char* f : {"song.wav", "note.wav"}) writeWav(d.dir / f, 0.1);
    auto& mixer = mixerOf(d);
    mt::Director& dir = d.director();
    dir.runWithScene(asking({"song.wav"}));
    d.rt->runFrames(1);
    // note.wav is not among the scene's preloads. Playing it here is what makes it come back with
    // song.wav on the second visit.
    d.engine().sound().playEffect("note.wav", false, 1, 0, 1);
    d.rt->runFrames(1);
    dir.replaceScene(asking<OtherLayer>());
    d.rt->runFrames(2);
    // The runtime is passed because finished effects are freed in a frame; without frames the
    // count would stay up.
    ASSERT_TRUE(eventually([&] { return mixer.fadingEffects() == 0; }, d.rt.get()));
    ASSERT_FALSE(mixer.holdsEffect("song.wav"));
    ASSERT_FALSE(mixer.holdsEffect("note.wav"));

    // Asked for again: both come back before anything plays them.
    dir.replaceScene(asking({"song.wav"}));
    EXPECT_TRUE(eventually([&] { return mixer.holdsEffect("song.wav"); }));
    EXPECT_TRUE(eventually([&] { return mixer.holdsEffect("note.wav"); }));
    d.rt->runFrames(2);
    EXPECT_TRUE(mixer.holdsEffect("note.wav")) << "the new scene's own";
    EXPECT_TRUE(d.logs.empty()) << d.logs.front();
}

TEST(DesktopSound, ALongEffectIsHeldAtHalfSizeAndStillPlaysPitchedAndLooped) {
    Desk d(320, 200);
    writeWav(d.dir / "song.wav", 9.0);
    auto& mixer = mixerOf(d);
    const int frames = mixer.effectFrames("song.wav");
    EXPECT_EQ(frames, 9 * mixer.sampleRate());
    // Two channels of 16-bit samples take 4 bytes a frame, half of what 32-bit samples would. At
    // 44100 Hz, nine seconds are 396900 frames or 1587600 bytes.
    EXPECT_EQ(mixer.heldEffectBytes(), size_t(frames) * 2 * sizeof(int16_t));
    mixer.playEffect("song.wav", true, 1.0f, -0.5f, 0.7f);
    mixer.playEffect("song.wav", false, 1.5f, 0.0f, 1.0f);
    EXPECT_EQ(mixer.playingEffects(), 2);
    EXPECT_EQ(mixer.heldEffects(), 2u) << "the pitched copy beside it";
    mixer.stopAllEffects();
    // Unloading by file name must take the pitched copy along, or the byte count below would not
    // fall to zero.
    mixer.unloadEffect("song.wav");
    EXPECT_EQ(mixer.heldEffectBytes(), 0u);
}

TEST(DesktopSceneSounds, PreloadsOfASceneThatLeftAtOnceAreDroppedQueuedOrMidWayWithoutAWord) {
    Desk d(320, 200);
    std::vector<std::string> songs;
    for (int i = 0; i < 4; ++i) {
        songs.push_back("song" + std::to_string(i) + ".wav");
        writeWav(d.dir / songs.back(), 12.0, 200 + 50 * i);
    }
    auto& mixer = mixerOf(d);
    mt::Director& dir = d.director();
    dir.runWithScene(asking(songs));
    d.rt->runFrames(1);
    dir.replaceScene(asking<OtherLayer>());
    // Frames have to run during this wait, since the scene change and the unloading that follows
    // from it happen in them.
    ASSERT_TRUE(eventually(
        [&] {
            return std::none_of(songs.begin(), songs.end(),
                                [&](const std::string& s) { return mixer.holdsEffect(s); });
        },
        d.rt.get()));
    // The byte count would also show a half-decoded sound that holdsEffect does not report.
    EXPECT_EQ(mixer.heldEffectBytes(), 0u);
    EXPECT_TRUE(d.logs.empty()) << d.logs.front();
    // Not taken for a broken file: it plays when asked for again.
    d.engine().sound().playEffect(songs[0], false, 1, 0, 1);
    EXPECT_EQ(mixer.playingEffects(), 1);
}

TEST(DesktopSound, ALongPreloadIsDecodedOnlyWhenItIsFirstPlayed) {
    Desk d(320, 200);
    // An MP3 states its length in its header only; a WAV by its size.
    const std::string song = std::string(MT_ASSET_DIR) + "/Jogo01/tororo.mp3";
    std::error_code ec;
    // copy_file with an error code returns false when the song is absent, so a machine without the
    // pack skips the test.
    if (!fs::copy_file(song, d.dir / "song.mp3", ec)) GTEST_SKIP() << "no pack song: " << song;
    writeWav(d.dir / "other.wav", 9.0, 300);
    writeWav(d.dir / "note.wav", 0.2);
    auto& mixer = mixerOf(d);
    mixer.preloadEffect("song.mp3");
    mixer.preloadEffect("other.wav");
    mixer.preloadEffect("note.wav");
    // The preloads run in order: once the short note is in, both long ones were looked at.
    ASSERT_TRUE(eventually([&] { return mixer.holdsEffect("note.wav"); }));
    EXPECT_FALSE(mixer.holdsEffect("song.mp3")) << "held back";
    EXPECT_FALSE(mixer.holdsEffect("other.wav")) << "held back";
    mixer.playEffect("other.wav", false, 1, 0, 1);
    EXPECT_EQ(mixer.playingEffects(), 1) << "played at once, decoded by the play";
    EXPECT_TRUE(mixer.holdsEffect("other.wav"));
    // Playing one held-back sound must not bring in the other: each waits for its own first play.
    EXPECT_FALSE(mixer.holdsEffect("song.mp3"));
    mixer.playEffect("song.mp3", false, 1, 0, 1);
    EXPECT_EQ(mixer.playingEffects(), 2);
    EXPECT_TRUE(mixer.holdsEffect("song.mp3"));
    EXPECT_TRUE(d.logs.empty()) << d.logs.front();
}
