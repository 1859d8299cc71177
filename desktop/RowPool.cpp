/*
 * Shares the bands of one job between the caller and sleeping helpers. run() publishes the job
 * under the mutex and wakes the helpers, then caller and helpers claim band numbers from a shared
 * counter. The caller returns once the pending count reaches zero.
 */
#include "desktop/RowPool.h"

namespace mt::desktop {

RowPool::RowPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this, i] { loop(static_cast<int>(i) + 1); });
}

RowPool::~RowPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void RowPool::run(int bands, const std::function<void(int, int)>& fn) {
    if (bands <= 0) return;
    // With no helpers or a single band the caller does everything as slot 0, waking no one.
    if (threads_.empty() || bands == 1) {
        for (int b = 0; b < bands; ++b) fn(b, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &fn;
        bands_ = bands;
        next_ = 0;
        pending_ = bands;
        ++generation_;
    }
    wake_.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_.load() == 0; });
    job_ = nullptr;
}

void RowPool::work(int slot) {
    for (;;) {
        int b = next_.fetch_add(1);
        if (b >= bands_.load()) return;
        (*job_)(b, slot);
        if (pending_.fetch_sub(1) == 1) {
            // The waiter tests the count under this mutex, so locking keeps the notification from
            // falling between its test and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

void RowPool::loop(int slot) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Comparing generations lets a helper that was busy during the notification still notice
        // the new job.
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        lock.unlock();
        work(slot);
        lock.lock();
    }
}

}  // namespace mt::desktop
