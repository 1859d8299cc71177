#pragma once
// A few threads that share the bands of one job with the calling thread, for drawing: a frame's
// rows are split into bands that are taken in turn, so a slow thread holds up no one.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mt::desktop {

class RowPool {
  public:
    // `threads` helpers besides the caller's.
    explicit RowPool(unsigned threads);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;
    // Threads that run a job: the helpers and the caller.
    int slots() const { return static_cast<int>(threads_.size()) + 1; }
    // Runs fn(band, slot) for every band in [0, bands), returning when all are done. `slot` is
    // 0 for the caller and 1.. for the helpers, for per-thread scratch.
    void run(int bands, const std::function<void(int, int)>& fn);

  private:
    void work(int slot);
    void loop(int slot);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* job_ = nullptr;
    std::atomic<int> bands_{0}, next_{0}, pending_{0};
    uint64_t generation_ = 0;
    bool stop_ = false;
};

}  // namespace mt::desktop
