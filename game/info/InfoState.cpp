/*
 * Defines the page flag, which starts on the about page.
 */
#include "game/info/InfoState.h"

bool sobre = true;

namespace info {

void resetInfoState() {
    sobre = true;
}

}  // namespace info
