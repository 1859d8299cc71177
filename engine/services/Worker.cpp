#include "engine/services/Worker.h"

#include "engine/Engine.h"

namespace mt {

void Worker::start(std::function<void()> fn) {
    join();
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the work runs at once, on the main thread. Its preloads
    // only start fetches there, so this does not hold up the frame.
    fn();
    if (Engine* e = Engine::current()) e->workerJoined();
#else
    thread_ = std::thread(std::move(fn));
#endif
}

void Worker::join() {
    if (!thread_.joinable()) return;
    thread_.join();
    if (Engine* e = Engine::current()) e->workerJoined();
}

}  // namespace mt
