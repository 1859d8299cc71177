#pragma once
// A background thread owned by a scene (the splash's loader). Joining tells the runtime, so a
// headless trace can place the worker's lines at that deterministic point instead of wherever the
// thread happened to be scheduled.
//
// Owns: its thread, joined at the latest by its destructor.
// Threads: start() and join() from the owner's (main) thread; the work may use only what is safe
//   from any thread: log(), sound preloads, assets().
#include <functional>
#include <thread>

namespace mt {

class Worker {
  public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Joins: a worker is never left running past its owner.
    ~Worker() { join(); }
    void start(std::function<void()> fn);
    // Waits for the work to finish (at once when it has); safe to call more than once.
    void join();
    bool joinable() const { return thread_.joinable(); }

  private:
    std::thread thread_;
};

}  // namespace mt
