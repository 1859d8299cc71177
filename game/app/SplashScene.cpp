/*
 * Plays a video while a second thread preloads sounds, then moves on to the menu. init() starts
 * both the one-shot timer and the thread. The timer's callback joins the thread before it builds
 * the menu, so a slow preload delays the change of scene instead of overlapping with it.
 */
#include "game/app/SplashScene.h"

#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/services/VideoNode.h"
#include "game/app/AppState.h"
#include "game/menu/MenuScene.h"

namespace {
void preloadEffect(const char* path) {
    if (app::loaderHook) app::loaderHook(path);
    mt::sound().preloadEffect(path);
}
void preloadMusic(const char* path) {
    if (app::loaderHook) app::loaderHook(path);
    mt::sound().preloadMusic(path);
}
}  // namespace

mt::RefPtr<mt::Scene> SplashScene::scene() {
    return mt::sceneWith<SplashScene>();
}

SplashScene::SplashScene() = default;

SplashScene::~SplashScene() {
    // A joinable thread left to its destructor would end the process.
    if (loader.joinable()) loader.join();
}

bool SplashScene::init() {
    if (!mt::Layer::init()) return false;
    mt::Size win = mt::director().getWinSize();
    w = win.width;
    h = win.height;

    auto video = mt::VideoNode::create();
    video->setName("video");
    video->setPosition(w * 0.5f, h * 0.5f);
    video->setContentSize(win);
    video->setFileName("fundobranco.mp4");
    video->play();
    addChild(video);

    scheduleOnce("viewMenuScene", 4.0f, [this](float dt) { viewMenuScene(dt); });
    // Started last, after the nodes and the timer are set up. The thread's body reads no members
    // of the scene, so it shares none with the main thread.
    loader.start([this] { loadResources(); });
    return true;
}

void SplashScene::loadResources() {
    mt::log().write("start to load effects...");
    for (int i = 0; i < 6; ++i) {
        // Loads guitar/1_0.mp3 up to guitar/6_5.mp3. The formatted string is a temporary that
        // lives until the call returns, so its pointer stays valid throughout the preload.
        preloadEffect(mt::formatString("guitar/%d_%d.mp3", i + 1, i).c_str());
    }
    mt::log().write("start to load musics...");
    preloadMusic("Jogo01/tremzinho.mp3");
    preloadMusic("Jogo01/tororo.mp3");
    preloadMusic("Jogo01/carneirinho.mp3");
    mt::log().write("complete to load resources!");
}

void SplashScene::viewMenuScene(float) {
    // Blocks the frame until preloading is done; from here on all sound calls are on this thread.
    if (loader.joinable()) loader.join();
    mt::RefPtr<mt::Scene> menu = MenuScene::scene();
    mt::director().replaceScene(menu, mt::Transition::fade(0.5f));
}
