#include "engine/Engine.h"

#include <nlohmann/json.hpp>

#include "engine/action/ActionManager.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"

namespace mt {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine()
    : scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      touches_(std::make_unique<TouchDispatcher>()),
      sound_(std::make_unique<SilentSoundPlayer>()),
      store_(std::make_unique<Store>()) {
    g_current = this;
    director_ = std::make_unique<Director>(*this);
    assets_.setLogger([this](const std::string& s) { log_.line(s); });
}

Engine::~Engine() {
    // Scenes go first, while the services their nodes talk to still exist.
    director_->end();
    director_.reset();
    g_current = nullptr;
}

Engine* Engine::current() {
    return g_current;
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
