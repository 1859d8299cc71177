#pragma once
// A small fixed pool of worker threads. Jobs must not depend on each other's order: each one
// produces its own files, so the pack is the same whatever thread runs what.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace assetgen {

class TaskPool {
  public:
    explicit TaskPool(unsigned threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // name is used in the error report when the job throws.
    void run(std::string name, std::function<void()> job);
    // Waits for every job; rethrows the first failure (in submission order) with its job's name.
    void wait();
    unsigned threads() const { return unsigned(workers_.size()); }
    // Wall time of every finished job, slowest first (for --timings).
    std::vector<std::pair<double, std::string>> timings() const;

  private:
    struct Job {
        size_t index;
        std::string name;
        std::function<void()> fn;
    };
    void work();

    mutable std::mutex mu_;
    std::vector<std::pair<double, std::string>> timings_;
    std::condition_variable cv_, idle_;
    std::deque<Job> queue_;
    size_t pending_ = 0, submitted_ = 0;
    bool stop_ = false;
    std::vector<std::pair<size_t, std::string>> failures_;
    std::vector<std::thread> workers_;
};

}  // namespace assetgen
