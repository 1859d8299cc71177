/*
 * Runs queued jobs on worker threads and reports the outcome to the thread that waits. run()
 * queues a job; a worker in work() takes it out, calls it without holding the lock, then records
 * its time and any failure. pending_ counts jobs that are queued or running, and wait() sleeps
 * until it reaches zero. mu_ guards the queue, the counts and the results.
 */
#include "tools/assetgen/kit/Tasks.h"

#include <algorithm>
#include <stdexcept>

namespace assetgen {

TaskPool::TaskPool(unsigned threads) {
    // With no workers a queued job would never run and wait() would block for good.
    threads = std::max(1u, threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        // Reached without wait() only on a failure: drop what has not started.
        std::lock_guard lock(mu_);
        stop_ = true;
        queue_.clear();
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
}

void TaskPool::run(std::string name, std::function<void()> job) {
    {
        std::lock_guard lock(mu_);
        queue_.push_back({submitted_++, std::move(name), std::move(job)});
        ++pending_;
    }
    cv_.notify_one();
}

void TaskPool::wait() {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [this] { return pending_ == 0; });
    if (!failures_.empty()) {
        // Pairs sort by submission index first, so if jobs 5 and 2 failed, the message is that of
        // job 2, whichever finished first. The other failures are dropped.
        std::sort(failures_.begin(), failures_.end());
        std::string msg = failures_.front().second;
        failures_.clear();
        throw std::runtime_error(msg);
    }
}

std::vector<std::pair<double, std::string>> TaskPool::timings() const {
    std::lock_guard lock(mu_);
    auto t = timings_;
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return t;
}

void TaskPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string failure;
        auto start = std::chrono::steady_clock::now();
        // An exception leaving a thread's function ends the process, so the handlers turn it into
        // text. pending_ still has to drop afterwards, or wait() would hang.
        try {
            job.fn();
        } catch (const std::exception& e) {
            failure = job.name + ": " + e.what();
        } catch (...) {
            failure = job.name + ": unknown failure";
        }
        double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard lock(mu_);
        timings_.emplace_back(secs, job.name);
        if (!failure.empty()) failures_.emplace_back(job.index, std::move(failure));
        if (--pending_ == 0) idle_.notify_all();
    }
}

}  // namespace assetgen
