#pragma once
// Storage for the many small entries the engine's managers keep per node (actions, timers): slots
// carved from blocks and recycled through a free list, so starting and tearing down thousands of
// them costs no allocation each. A slot's address is stable while the object lives. Freed slots
// are poisoned under the address sanitizer, so a use after free is still caught.
//
// Owns: its blocks. Objects must be destroyed (destroy()) before the pool goes.
// Threads: one thread.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define MT_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MT_POOL_ASAN 1
#endif
#endif
#ifdef MT_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace mt {

template <class T>
class Pool {
  public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
#ifdef MT_POOL_ASAN
        for (size_t i = 0; i < blocks_.size(); ++i)
            ASAN_UNPOISON_MEMORY_REGION(blocks_[i].get(), sizes_[i] * sizeof(Slot));
#endif
    }

    template <class... Args>
    T* create(Args&&... args) {
        if (!free_) grow();
        Slot* s = free_;
#ifdef MT_POOL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(s, sizeof(Slot));
#endif
        free_ = s->next;
        return ::new (static_cast<void*>(s->bytes)) T(std::forward<Args>(args)...);
    }
    void destroy(T* p) {
        if (!p) return;
        p->~T();
        Slot* s = reinterpret_cast<Slot*>(p);
        s->next = free_;
        free_ = s;
#ifdef MT_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(s, sizeof(Slot));
#endif
    }

  private:
    union Slot {
        Slot* next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    void grow() {
        // Blocks double up to a few hundred slots: small scenes stay small, big ones few blocks.
        const size_t n = blocks_.empty() ? 16 : std::min<size_t>(sizes_.back() * 2, 512);
        blocks_.push_back(std::make_unique<Slot[]>(n));
        sizes_.push_back(n);
        Slot* b = blocks_.back().get();
        for (size_t i = n; i-- > 0;) {
            b[i].next = free_;  // the link is written before the slot is poisoned
            free_ = &b[i];
#ifdef MT_POOL_ASAN
            ASAN_POISON_MEMORY_REGION(&b[i], sizeof(Slot));
#endif
        }
    }
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::vector<size_t> sizes_;
    Slot* free_ = nullptr;
};

}  // namespace mt
