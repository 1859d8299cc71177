#pragma once
// Process-wide state of the info screen.

// Which page the info screen shows and scrolls: true for the about page, false for the credits
// page. Every new info screen sets it back to true.
extern bool sobre;

namespace info {

// Back to process start, for tests.
void resetInfoState();

}  // namespace info
