#pragma once
// Process-wide state of the desktop runtime: the one open runtime (the host calls reach it) and the
// recording settings.
#include <string>

namespace mt::desktop {

class DesktopRuntime;

struct DesktopState {
    DesktopRuntime* runtime = nullptr;  // the runtime whose window is open, if any
    std::string recordingFolder;        // empty: <videos folder>/melodytrain
    std::string lastRecording;          // the last recording written whole
    bool recordingAllowed = false;      // a grown-up allowed recording in this run
};

DesktopState& state();
void resetState();

}  // namespace mt::desktop
