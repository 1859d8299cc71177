#pragma once
// Preconditions of the engine's public entries. A call that breaks one does nothing but write one
// log line naming the file, the line and the condition
// ("engine/scene/Node.cpp:52: misuse: child == this"),
// so misuse from game code never crashes or hangs the game.
//
//   MT_FAIL_COND(cond);            returns from a void function when cond holds
//   MT_FAIL_COND_V(cond, value);   returns value
//   MT_FAIL_COND_CONTINUE(cond);   skips to the next round of the enclosing loop
//
// Threads: any; the line goes to the current engine's log (standard error when there is none).

namespace mt::detail {
void failedCondition(const char* file, int line, const char* condition);
}  // namespace mt::detail

#define MT_FAIL_COND(cond)                                            \
    do {                                                              \
        if (cond) {                                                   \
            ::mt::detail::failedCondition(__FILE__, __LINE__, #cond); \
            return;                                                   \
        }                                                             \
    } while (false)

#define MT_FAIL_COND_V(cond, value)                                   \
    do {                                                              \
        if (cond) {                                                   \
            ::mt::detail::failedCondition(__FILE__, __LINE__, #cond); \
            return value;                                             \
        }                                                             \
    } while (false)

#define MT_FAIL_COND_CONTINUE(cond)                               \
    if (!(cond)) {                                                \
    } else {                                                      \
        ::mt::detail::failedCondition(__FILE__, __LINE__, #cond); \
        continue;                                                 \
    }
