#pragma once
// The grown-ups' gate: before the game leaves itself (a web page, a folder) or writes outside it
// (the first screen recording of a run), the desktop host shows a panel over the frozen game that
// a small child does not pass by tapping: one finger must hold the round button for three seconds
// while a ring fills. Letting go, sliding off, or a second finger (a resting palm) empties the
// ring; the cross, Escape, closing the window or thirty seconds without passing refuse.
#include <SDL.h>

#include <string>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"

namespace mt::desktop {

class GrownUpGate {
  public:
    static constexpr double kHoldSeconds = 3.0;
    static constexpr double kTimeoutSeconds = 30.0;
    enum class State { Open, Passed, Refused };

    // `what` names what the grown-up allows, for the log ("the store page").
    explicit GrownUpGate(std::string what) : what_(std::move(what)) {}

    // Touches in design points (1350 x 768, y up).
    void touch(TouchPhase phase, int id, Vec2 at);
    void refuse(const std::string& why);
    // Game-independent time: the game is frozen under the gate.
    void step(double dt);

    State state() const { return state_; }
    bool open() const { return state_ == State::Open; }
    const std::string& what() const { return what_; }
    const std::string& reason() const { return reason_; }
    // Of the hold, 0..1.
    float progress() const { return static_cast<float>(held_ / kHoldSeconds); }

    // Geometry in design points.
    static Vec2 holdCentre() { return {675, 330}; }
    static float holdRadius() { return 95; }
    static Vec2 closeCentre() { return {1010, 570}; }
    static float closeRadius() { return 38; }
    static Rect panel() { return {295, 164, 760, 440}; }
    static Rect textBox() { return {335, 440, 680, 130}; }

    // Draws the panel over what the window shows; `text` is the pack's picture of the words
    // (null: shapes only).
    void draw(SDL_Renderer* r, int windowW, int windowH, SDL_Texture* text) const;

  private:
    std::string what_, reason_;
    State state_ = State::Open;
    double held_ = 0, shown_ = 0;
    int holder_ = -1;  // the touch on the button, -1 none
    int down_ = 0;     // touches down now
    int closer_ = -1;  // the touch that began on the cross
};

}  // namespace mt::desktop
