#include "engine/Engine.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/input/KeyTouches.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"

namespace mt {

namespace {
// Engines alive, oldest first; the newest is current. Destroying any of them hands "current" back
// to the newest one left, so a second engine made and dropped inside a test leaves the first
// usable.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
Engine* g_current = nullptr;
}  // namespace

Engine::Engine()
    : scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      touches_(std::make_unique<TouchDispatcher>()),
      keys_(std::make_unique<KeyTouches>(*this)),
      sound_(std::make_unique<SilentSoundPlayer>()),
      store_(std::make_unique<Store>()) {
    liveEngines().push_back(this);
    g_current = this;
    director_ = std::make_unique<Director>(*this);
    assets_.setLogger([this](const std::string& s) { log_.line(s); });
}

Engine::~Engine() {
    // Scenes go first, while the services their nodes talk to still exist; their nodes talk to
    // this engine even when a newer one is current.
    g_current = this;
    director_->end();
    director_.reset();
    auto& live = liveEngines();
    std::erase(live, this);
    g_current = live.empty() ? nullptr : live.back();
}

Engine* Engine::current() {
    return g_current;
}

bool Engine::isAlive(const Engine* e) {
    const auto& live = liveEngines();
    return e && std::find(live.begin(), live.end(), e) != live.end();
}

Director& director() {
    return engine().director();
}
SoundPlayer& sound() {
    return engine().sound();
}
Store& store() {
    return engine().store();
}
Log& log() {
    return engine().log();
}
Random& random() {
    return engine().random();
}
HostBridge& bridge() {
    return engine().bridge();
}
Assets& assets() {
    return engine().assets();
}

}  // namespace mt
