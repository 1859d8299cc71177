#pragma once
// Actions change a node over game time.
//
// When an action first steps: one run with `node->runAction(a)` during frame N takes its first
//   step in frame N+1, with that frame's dt; instant work at its head (a call, a show) already runs
//   at the end of frame N, so a note started from a timer sounds in the timer's frame. The
//   same-frame rule: one run from a call inside a running action (a callFunc of a sequence, a
//   timeline's frame event) while the actions are being stepped starts at that moment, and is
//   stepped in the same frame by the rest of that step, so chains of actions started from each
//   other's calls keep time. Time is in double seconds and an
//   action ends in the first step whose summed time reaches its duration (engine/time/GameTime.h);
//   the left-over keeps its sign and carries into what comes next.
// One stepping path: an action with an end advances through seek(time), whether the manager steps
//   it, it sits in a sequence, spawn or repeat, or an ease maps its time; so any of them (and a
//   timeline played once) can be eased and sequenced. Endless actions (repeatForever, a looping or
//   paused timeline, a repeat of something with no length) are stepped by the time that passed;
//   in a sequence the next action starts once they reach their end. Easing an endless action is
//   refused (logged) and gives the action back unchanged.
// Instant actions reached in a step run in that step, in order. Under an ease, a composite walks
//   forward only: a curve that dips below 0 or overshoots 1 shows in its first and last action.
//
// Owns: a composite owns the actions it holds; the action manager owns running actions. An action
//   object runs on one node at a time (run a clone() elsewhere); its target is a plain pointer that
//   stays valid because the node removes its actions when it is cleaned up or destroyed.
// Callbacks (callFunc, frame events) may stop any action, run new ones, remove nodes (their own
//   too) and ask for a scene change; the action that called them is kept alive until they return.
// Threads: main thread only.
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace mt {

class Node;

class Action : public Ref {
  public:
    virtual void startWithTarget(Node* target) {
        target_ = target;
        done_ = false;
        elapsed_ = 0;
    }
    // Advances by dt; returns the time left over once the action is done (0 while it runs).
    virtual double step(double dt);
    // Applies progress t (0 at the start, 1 at the end; beyond them under an overshooting ease).
    virtual void update(float t) {}
    // Puts an action with an end at `time` seconds from its start; the default applies
    // update(time / duration). Composites and eases drive what they hold through it.
    virtual void seek(double time);
    // True for actions with no end of their own, which are stepped by the time that passed.
    virtual bool endless() const { return false; }
    // Whether the action has got to its end; a timeline played once gets there without being done
    // (it stays on its node to be played again), which is what a sequence waits for.
    virtual bool reachedEnd() const { return done_; }
    virtual void stop() { target_ = nullptr; }
    virtual double duration() const { return 0; }
    // Whether the action begins with instant work (a call, a show...) that is due the moment the
    // action is run.
    virtual bool instantHead() const { return duration() <= 0; }
    virtual RefPtr<Action> clone() const = 0;
    bool isDone() const { return done_; }
    Node* target() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }

  protected:
    Node* target_ = nullptr;
    bool done_ = false;
    double elapsed_ = 0;
    int tag_ = -1;
};

using ActionPtr = RefPtr<Action>;

// --- instant actions ---------------------------------------------------------------------------
ActionPtr callFunc(std::function<void()> fn);
ActionPtr place(Vec2 p);
ActionPtr show();
ActionPtr hide();
ActionPtr removeSelf();

// --- interval actions --------------------------------------------------------------------------
ActionPtr delayTime(float d);
ActionPtr moveBy(float d, Vec2 delta);
ActionPtr moveTo(float d, Vec2 target);
ActionPtr scaleTo(float d, float s);
ActionPtr scaleTo(float d, float sx, float sy);
ActionPtr scaleBy(float d, float s);
ActionPtr rotateTo(float d, float deg);
ActionPtr rotateBy(float d, float deg);
ActionPtr fadeIn(float d);
ActionPtr fadeOut(float d);
ActionPtr fadeTo(float d, int opacity);

// --- composition -------------------------------------------------------------------------------
ActionPtr sequence(std::vector<ActionPtr> actions);
ActionPtr spawn(std::vector<ActionPtr> actions);
ActionPtr repeatForever(ActionPtr inner);
ActionPtr repeat(ActionPtr inner, unsigned times);

// --- eases (wrap an interval action) -----------------------------------------------------------
ActionPtr easeIn(ActionPtr inner, float rate);
ActionPtr easeOut(ActionPtr inner, float rate);
ActionPtr easeInOut(ActionPtr inner, float rate);
ActionPtr easeElasticOut(ActionPtr inner, float period = 0.3f);
ActionPtr easeBounceOut(ActionPtr inner);
ActionPtr easeBackIn(ActionPtr inner);
ActionPtr easeBackOut(ActionPtr inner);
ActionPtr easeSineInOut(ActionPtr inner);
ActionPtr easeCircleOut(ActionPtr inner);

// The ease curves themselves, t in [0, 1].
namespace ease {
float in(float t, float rate);
float out(float t, float rate);
float inOut(float t, float rate);
float elasticOut(float t, float period);
float bounceOut(float t);
float backIn(float t);
float backOut(float t);
float sineInOut(float t);
float circleOut(float t);
}  // namespace ease

}  // namespace mt
