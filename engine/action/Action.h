#pragma once
// Actions change a node over game time. An action run during frame N takes its first step in frame
// N+1. Sequences carry left-over time into the next action; instant actions reached in a step run
// in that step, in order. Time is in double seconds and an action ends in the first step whose
// summed time reaches its duration (engine/time/GameTime.h); the left-over keeps its sign.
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
    // Applies progress t in [0, 1].
    virtual void update(float t) {}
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
