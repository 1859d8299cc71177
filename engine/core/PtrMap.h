#pragma once
// A hash map from a pointer to a small value, in one flat array (open addressing, linear probing,
// erased slots closed up by shifting back): the managers' index of what each node owns, looked up
// on every removal. Unlike a node-based map it allocates nothing per key, so tearing down a tree
// frees no index entries one by one. It shrinks when used again after being mostly emptied, and
// gives its array back once empty.
//
// Values are plain data (pointers). A pointer returned by find() or get() is valid until the next
// get() or erase().
// Threads: one thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mt {

template <class K, class V>
class PtrMap {
  public:
    V* find(K key) {
        if (slots_.empty() || !key) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }
    const V* find(K key) const { return const_cast<PtrMap*>(this)->find(key); }
    // The value of `key`, made (value-initialised) if missing. A null key is not stored.
    V& get(K key) {
        if ((size_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        else if (slots_.size() > 64 && size_ * 8 < slots_.size())
            rehash(slots_.size() / 2);  // mostly emptied: shrunk when used again
        size_t i = home(key);
        for (; slots_[i].key; i = (i + 1) & mask())
            if (slots_[i].key == key) return slots_[i].value;
        slots_[i].key = key;
        slots_[i].value = V{};
        ++size_;
        return slots_[i].value;
    }
    void erase(K key) {
        if (slots_.empty() || !key) return;
        size_t i = home(key);
        while (slots_[i].key != key) {
            if (!slots_[i].key) return;
            i = (i + 1) & mask();
        }
        // Close the gap: later keys of the same run move back if their home is not after it.
        for (size_t j = (i + 1) & mask(); slots_[j].key; j = (j + 1) & mask()) {
            const size_t h = home(slots_[j].key);
            const bool stays = i < j ? (h > i && h <= j) : (h > i || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = Slot{};
        --size_;
        // Not shrunk here: a tree torn down key by key would rehash at every halving.
        if (size_ == 0) slots_ = {};
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    struct Slot {
        K key{};
        V value{};
    };
    size_t mask() const { return slots_.size() - 1; }
    size_t home(K key) const {
        // Fibonacci hashing: the multiply spreads the pointer's middle bits over the top ones.
        const uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
        return static_cast<size_t>((x * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void rehash(size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1) --shift_;
        for (const Slot& s : old) {
            if (!s.key) continue;
            size_t i = home(s.key);
            while (slots_[i].key) i = (i + 1) & mask();
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace mt
