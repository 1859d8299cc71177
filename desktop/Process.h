#pragma once
// Starting desktop programs: always an argument vector, never a shell, so no text given to them
// can change what runs.
#include <string>
#include <vector>

namespace mt::desktop {

// Starts a program found on PATH and does not wait for it; false when it could not be started.
bool spawnDetached(const std::vector<std::string>& argv);
// Runs a program to its end and collects its standard output; false when it could not run or did
// not exit with 0.
bool runCapture(const std::vector<std::string>& argv, std::string& out);

}  // namespace mt::desktop
