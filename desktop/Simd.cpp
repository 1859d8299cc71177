/*
 * Keeps one process-wide flag, set on first use from the processor's AVX2 support; setWideSimd can
 * clear it but cannot force it on without AVX2.
 */
#include "desktop/Simd.h"

#include <atomic>

namespace mt::desktop {

namespace {
bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
std::atomic<bool>& wide() {
    static std::atomic<bool> on{hasAvx2()};
    return on;
}
}  // namespace

bool wideSimd() {
    return wide().load(std::memory_order_relaxed);
}

void setWideSimd(bool on) {
    wide().store(on && hasAvx2(), std::memory_order_relaxed);
}

}  // namespace mt::desktop
