#include "desktop/DesktopState.h"

namespace mt::desktop {

namespace {
DesktopState gState;
}

DesktopState& state() {
    return gState;
}

void resetState() {
    DesktopRuntime* keep = gState.runtime;
    gState = {};
    gState.runtime = keep;  // owned by the runtime's lifetime, not by settings
}

}  // namespace mt::desktop
