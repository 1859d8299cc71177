#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "engine/core/Pool.h"
#include "engine/core/PtrMap.h"

using namespace mt;

// Random inserts and erases against a reference map, with keys close together so that runs of
// neighbouring slots form, wrap round the end of the array and are closed up by erases.
TEST(PtrMap, AgreesWithAReferenceMapThroughGrowthErasesAndShrinking) {
    static int cells[4096];
    PtrMap<const int*, int> map;
    std::unordered_map<const int*, int> ref;
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        const int span = round == 1 ? 4096 : 300;
        for (int i = 0; i < 40000; ++i) {
            const int* k = &cells[rng() % span];
            if (rng() % 3 == 0) {
                map.erase(k);
                ref.erase(k);
            } else {
                const int v = static_cast<int>(rng());
                map.get(k) = v;
                ref[k] = v;
            }
            if (i % 97 == 0) {
                ASSERT_EQ(map.size(), ref.size());
                for (int c = 0; c < span; ++c) {
                    const int* found = map.find(&cells[c]);
                    auto it = ref.find(&cells[c]);
                    ASSERT_EQ(found != nullptr, it != ref.end())
                        << "round " << round << " cell " << c;
                    if (found) {
                        ASSERT_EQ(*found, it->second);
                    }
                }
            }
        }
        // Emptied key by key, then used again.
        for (auto& [k, v] : ref) map.erase(k);
        ref.clear();
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(map.find(&cells[0]), nullptr);
    }
    EXPECT_EQ(map.find(nullptr), nullptr);
}

TEST(Pool, SlotsAreReusedAndEveryObjectIsDestroyed) {
    static int alive = 0;
    struct Counted {
        int v;
        explicit Counted(int x) : v(x) { ++alive; }
        ~Counted() { --alive; }
    };
    {
        Pool<Counted> pool;
        std::vector<Counted*> held;
        for (int i = 0; i < 1000; ++i) held.push_back(pool.create(i));
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(held[static_cast<size_t>(i)]->v, i);
        Counted* last = held.back();
        pool.destroy(last);
        held.pop_back();
        EXPECT_EQ(pool.create(5), last);  // the slot just freed comes back first
        held.push_back(last);
        for (Counted* c : held) pool.destroy(c);
        EXPECT_EQ(alive, 0);
    }
}
