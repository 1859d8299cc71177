#pragma once
// The engine context: every service the game reaches, installed by the runtime. There is exactly
// one current engine; tests make a fresh one each.
// Owns: every service (director, scheduler, action manager, touch dispatcher, sound, store, log,
//   random, host bridge, assets); the director's scenes go first when it is destroyed. Several
//   engines may live at once (tests): the newest is current, and destroying any of them hands
//   "current" back to the newest one left. Each node talks to the engine it was made under.
// Pointer lifetimes: the scheduler, the action manager and the touch dispatcher keep plain Node*;
//   they stay valid because a node takes its timers, actions and listeners out of its engine when
//   it is cleaned up and again when it is destroyed (Node.h).
// Threads: main thread, except log() (whole lines under a lock), sound preloads, assets() (locked)
//   and director().time() / frameCount(), which any thread may use.
#include <functional>
#include <memory>
#include <string>

#include "engine/services/Assets.h"
#include "engine/services/HostBridge.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/services/SoundPlayer.h"
#include "engine/services/Store.h"
#include "engine/services/Trace.h"

namespace mt {

class Director;
class Scheduler;
class ActionManager;
class TouchDispatcher;
class KeyTouches;

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the running code talks to; installed by the constructor, cleared by the
    // destructor.
    static Engine* current();
    // Whether an engine is still alive (nodes ask before reaching back into theirs).
    static bool isAlive(const Engine* e);

    Director& director() { return *director_; }
    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actions() { return *actions_; }
    TouchDispatcher& touches() { return *touches_; }
    // Keys and MIDI notes that play as touches.
    KeyTouches& keys() { return *keys_; }
    SoundPlayer& sound() { return *sound_; }
    Store& store() { return *store_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    HostBridge& bridge() { return bridge_; }
    Assets& assets() { return assets_; }
    // The trace of a headless run; null on the desktop.
    TraceSink* trace() { return trace_; }

    void setSound(std::unique_ptr<SoundPlayer> s) { sound_ = std::move(s); }
    std::unique_ptr<SoundPlayer> takeSound() { return std::move(sound_); }
    void setStore(std::unique_ptr<Store> s) { store_ = std::move(s); }
    void setTrace(TraceSink* t) { trace_ = t; }
    // Called on the main thread when a Worker has been joined.
    void setWorkerJoinedHook(std::function<void()> f) { workerJoined_ = std::move(f); }
    void workerJoined() {
        if (workerJoined_) workerJoined_();
    }

  private:
    std::unique_ptr<Director> director_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<TouchDispatcher> touches_;
    std::unique_ptr<KeyTouches> keys_;
    std::unique_ptr<SoundPlayer> sound_;
    std::unique_ptr<Store> store_;
    Log log_;
    Random random_;
    HostBridge bridge_;
    Assets assets_;
    TraceSink* trace_ = nullptr;
    std::function<void()> workerJoined_;
};

// Short ways to the current engine's services, for game code.
inline Engine& engine() {
    return *Engine::current();
}
Director& director();
SoundPlayer& sound();
Store& store();
Log& log();
Random& random();
HostBridge& bridge();
Assets& assets();

}  // namespace mt
