#include "engine/services/Worker.h"

#include "engine/Engine.h"

namespace mt {

void Worker::start(std::function<void()> fn) {
    join();
    thread_ = std::thread(std::move(fn));
}

void Worker::join() {
    if (!thread_.joinable()) return;
    thread_.join();
    if (Engine* e = Engine::current()) e->workerJoined();
}

}  // namespace mt
