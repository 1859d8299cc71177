#pragma once
// Game time is kept in double seconds. A due time counts as reached within kTimeSlack, so a delay
// of whole frames ends in exactly that frame however the frame times were summed, and left-over
// time is carried with its sign so that chains of steps never drift.
// Pure functions: any thread.
namespace mt {

inline constexpr double kTimeSlack = 1e-6;

// Durations are written as float literals (0.1f); this gives the decimal they were written as, in
// double, so that sums of many of them do not gather the float's rounding.
double seconds(float f);

inline bool reached(double elapsed, double due) {
    return elapsed + kTimeSlack >= due;
}

}  // namespace mt
