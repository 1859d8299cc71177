/*
 * Changes nodes over time: the functions at the end build trees of actions, and step() drives a
 * tree by the time that passed. step() advances an action's clock and calls seek() with a time in
 * seconds, which a simple action turns into update() with a fraction of its length. Composites
 * pass seek() on to their children, but step the endless ones. Time left over at an end is
 * returned, so that what follows starts at the right moment and not a frame late. A callback may
 * stop or release the tree it runs in, so composites hold a reference to themselves and test
 * target_ after running a child. clone() rebuilds an action from its constructor arguments,
 * without its progress.
 */
#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/action/ActionManager.h"
#include "engine/core/Check.h"
#include "engine/scene/Node.h"
#include "engine/time/GameTime.h"

namespace mt {

// Returns the part of dt that was not needed: at 0.45 s of a 0.5 s action, a step of 0.1 seeks to
// 0.5 and returns 0.05. An action without length returns all of dt.
double Action::step(double dt) {
    double d = duration();
    if (d <= 0) {
        seek(0);
        done_ = true;
        return dt;
    }
    elapsed_ += dt;
    if (reached(elapsed_, d)) {
        seek(d);
        done_ = true;
        return elapsed_ - d;
    }
    // A step that starts with a debt of left-over time may begin below zero.
    seek(std::clamp(elapsed_, 0.0, d));
    return 0;
}

// An action without length gets 1, its end state, which also avoids dividing by zero. The fraction
// is not clamped here, so an ease curve can push it below 0 or above 1.
void Action::seek(double time) {
    double d = duration();
    update(d <= 0 ? 1.0f : static_cast<float>(time / d));
}

namespace {

class Interval : public Action {
  public:
    // A negative length becomes 0, which makes the action finish on its first step.
    explicit Interval(float d) : d_(std::max(0.0f, d)), seconds_(std::max(0.0, seconds(d))) {}
    double duration() const override { return seconds_; }

  protected:
    float d_;  // as given, for clones
    double seconds_;
};

// Runs the function on every update(), so the caller has to seek it once per run; Sequence and
// Spawn do so by moving past or marking a finished child. Without a target the call is skipped.
class CallFunc : public Action {
  public:
    explicit CallFunc(std::function<void()> f) : f_(std::move(f)) {}
    void update(float) override {
        if (f_ && target_) {
            auto f = f_;  // the call may release this action
            f();
        }
    }
    ActionPtr clone() const override { return make<CallFunc>(f_); }

  private:
    std::function<void()> f_;
};

class Place : public Action {
  public:
    explicit Place(Vec2 p) : p_(p) {}
    void update(float) override { target_->setPosition(p_); }
    ActionPtr clone() const override { return make<Place>(p_); }

  private:
    Vec2 p_;
};

class SetVisible : public Action {
  public:
    explicit SetVisible(bool v) : v_(v) {}
    void update(float) override { target_->setVisible(v_); }
    ActionPtr clone() const override { return make<SetVisible>(v_); }

  private:
    bool v_;
};

class RemoveSelf : public Action {
  public:
    void update(float) override {
        // Leaving the parent may drop the last reference to the node; this one keeps it alive
        // until the call returns.
        RefPtr<Node> keep(target_);
        target_->removeFromParent(true);
    }
    ActionPtr clone() const override { return make<RemoveSelf>(); }
};

class Delay : public Interval {
  public:
    using Interval::Interval;
    ActionPtr clone() const override { return make<Delay>(d_); }
};

// Adds just the change since the last update, so several moves on one node add up and a position
// set by other code is kept as an offset. For a delta of 100, fractions 0.25 and then 0.5 add 25
// each time.
class MoveBy : public Interval {
  public:
    MoveBy(float d, Vec2 delta, bool to) : Interval(d), delta_(delta), to_(to), arg_(delta) {}
    void startWithTarget(Node* t) override {
        Interval::startWithTarget(t);
        // For a move to a point the distance is known only at the start. arg_ keeps the point
        // itself, so a restart or a clone measures again from where the node is then.
        if (to_) delta_ = arg_ - t->getPosition();
        // A restart has to begin from nothing applied, or the first update of a second round would
        // take back the whole first move.
        applied_ = {};
    }
    void update(float t) override {
        Vec2 now = delta_ * t;
        target_->setPosition(target_->getPosition() + (now - applied_));
        applied_ = now;
    }
    ActionPtr clone() const override { return make<MoveBy>(d_, arg_, to_); }

  private:
    Vec2 delta_;
    bool to_;
    Vec2 arg_;
    Vec2 applied_;
};

// Sets the scale outright from the values read at the start, so it overrides other changes made
// while it runs. With by_ the arguments are factors: a node at scale 2 scaled by 1.5 ends at 3,
// and repeating it multiplies again.
class ScaleTo : public Interval {
  public:
    ScaleTo(float d, float sx, float sy, bool by) : Interval(d), sx_(sx), sy_(sy), by_(by) {}
    void startWithTarget(Node* t) override {
        Interval::startWithTarget(t);
        x0_ = t->getScaleX();
        y0_ = t->getScaleY();
        ex_ = by_ ? x0_ * sx_ : sx_;
        ey_ = by_ ? y0_ * sy_ : sy_;
    }
    void update(float t) override {
        target_->setScale(x0_ + (ex_ - x0_) * t, y0_ + (ey_ - y0_) * t);
    }
    ActionPtr clone() const override { return make<ScaleTo>(d_, sx_, sy_, by_); }

  private:
    float sx_, sy_;
    bool by_;
    float x0_ = 0, y0_ = 0, ex_ = 0, ey_ = 0;
};

class Rotate : public Interval {
  public:
    Rotate(float d, float deg, bool to) : Interval(d), deg_(deg), to_(to) {}
    void startWithTarget(Node* t) override {
        Interval::startWithTarget(t);
        r0_ = t->getRotation();
        if (to_) {
            // The shorter way round: delta in (-180, 180].
            float delta = std::fmod(deg_ - r0_, 360.0f);
            // From 350 to 10 degrees fmod gives -340, which becomes 20; from 10 to 350 it gives
            // 340, which becomes -20. A half turn comes out as +180 either way.
            if (delta > 180.0f) delta -= 360.0f;
            if (delta <= -180.0f) delta += 360.0f;
            delta_ = delta;
        } else {
            delta_ = deg_;
        }
    }
    void update(float t) override { target_->setRotation(r0_ + delta_ * t); }
    ActionPtr clone() const override { return make<Rotate>(d_, deg_, to_); }

  private:
    float deg_;
    bool to_;
    float r0_ = 0, delta_ = 0;
};

// Starts from the opacity the node has when the action starts. Halfway from 255 to 0 the value
// 127.5 is rounded to 128.
class FadeTo : public Interval {
  public:
    FadeTo(float d, int o) : Interval(d), o_(o) {}
    void startWithTarget(Node* t) override {
        Interval::startWithTarget(t);
        o0_ = t->getOpacity();
    }
    void update(float t) override {
        target_->setOpacity(static_cast<int>(std::lround(o0_ + (o_ - o0_) * t)));
    }
    ActionPtr clone() const override { return make<FadeTo>(d_, o_); }

  private:
    int o_;
    int o0_ = 0;
};

// A composite's actions: most hold two or three, kept in the composite itself so that starting
// and tearing one down allocates nothing more; longer lists live on the heap.
class ActionList {
  public:
    // n_ is taken before the vector is moved from, and it alone decides afterwards which storage
    // is in use, so it must not change.
    explicit ActionList(std::vector<ActionPtr> v) : n_(v.size()) {
        if (n_ <= kInline)
            std::move(v.begin(), v.end(), inline_);
        else
            heap_ = std::move(v);
    }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    ActionPtr* begin() { return n_ <= kInline ? inline_ : heap_.data(); }
    ActionPtr* end() { return begin() + n_; }
    const ActionPtr* begin() const { return n_ <= kInline ? inline_ : heap_.data(); }
    const ActionPtr* end() const { return begin() + n_; }
    const ActionPtr& operator[](size_t i) const { return begin()[i]; }

  private:
    static constexpr size_t kInline = 3;
    size_t n_;
    ActionPtr inline_[kInline];
    std::vector<ActionPtr> heap_;
};

// Composites drive their children through seek(): the same path whether they are stepped by the
// manager, sit in another composite or are eased. Children with no end of their own (endless or
// frame-paced, see Action::endless) are stepped by the time that passed instead.
// Steps its own clock and seeks to it, unclamped, so that left-over time reaches the instant
// actions at its end; done once every child has got to its end.
class Composite : public Action {
  public:
    // A 0.3 s sequence stepped to 0.35 runs to its end and returns 0.05. If a child's callback
    // stopped the composite, target_ is null, and it returns 0 without being marked done.
    double step(double dt) override {
        RefPtr<Action> keep(this);
        elapsed_ += dt;
        seek(elapsed_);
        if (!target_ || !finished()) return 0;
        done_ = true;
        return elapsed_ - endTime();
    }

  protected:
    virtual bool finished() const = 0;
    // Own time at which the last child got to its end.
    virtual double endTime() const { return duration(); }
};

// Runs its children one after another. Each is started only when its turn comes, so a moveTo
// measures from where the earlier children left the node.
class Sequence : public Composite {
  public:
    explicit Sequence(std::vector<ActionPtr> a) : list_(std::move(a)) {}
    double duration() const override {
        double d = 0;
        for (auto& a : list_) d += a->duration();
        return d;
    }
    bool endless() const override {
        return std::any_of(list_.begin(), list_.end(), [](auto& a) { return a->endless(); });
    }
    // Just rewinds; the first child is started by the first seek().
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        idx_ = 0;
        curStarted_ = false;
        curStart_ = 0;
        paced_ = 0;
    }
    bool instantHead() const override { return !list_.empty() && list_[0]->instantHead(); }
    // One call may pass several children: with a 0.2 s move, a call and a 0.5 s fade, seek(0.3)
    // ends the move, runs the call and puts the fade at 0.1. idx_ only goes forward, so when an
    // eased time falls back, finished children are not revisited.
    void seek(double time) override {
        RefPtr<Action> keep(this);
        while (idx_ < list_.size()) {
            Action* cur = list_[idx_].get();
            if (!curStarted_) {
                cur->startWithTarget(target_);
                curStarted_ = true;
                // An endless child is stepped by differences, and its first one has to count from
                // its own start, not from the sequence's.
                paced_ = curStart_;
            }
            double local = time - curStart_;
            if (cur->endless()) {
                double left = cur->step(time - paced_);
                paced_ = time;
                if (!target_ || !cur->reachedEnd()) return;
                // The child ended left seconds before time, and the next one starts there: at time
                // 2.0 with 0.05 left, it starts at 1.95.
                next(time - left);
                continue;
            }
            const double d = cur->duration();
            if (d <= 0) {
                // Actions started from an instant call get the rest of the step.
                engine().actions().noteLeftover(local);
                cur->seek(0);
                if (!target_) return;  // stopped from inside the call
                // An instant child takes no time, so the next one starts at the same moment and
                // several in a row run within one seek.
                next(curStart_);
                continue;
            }
            if (!reached(local, d)) {
                cur->seek(local);
                return;
            }
            // Seeks to exactly the child's length, so that it reaches its end state before the
            // next child starts, however far the step overshot.
            cur->seek(d);
            if (!target_) return;
            next(curStart_ + d);
        }
    }
    // Stops every child, including finished ones and those not started yet.
    void stop() override {
        for (auto& a : list_) a->stop();
        Action::stop();
    }
    ActionPtr clone() const override {
        std::vector<ActionPtr> c;
        for (auto& a : list_) c.push_back(a->clone());
        return make<Sequence>(std::move(c));
    }

  protected:
    bool finished() const override { return idx_ >= list_.size(); }
    // After the last child, curStart_ holds the moment it ended. This also counts endless children
    // that came to an end, whose real running time duration() does not know.
    double endTime() const override { return curStart_; }

  private:
    void next(double start) {
        ++idx_;
        curStarted_ = false;
        curStart_ = start;
    }
    ActionList list_;
    size_t idx_ = 0;
    bool curStarted_ = false;
    double curStart_ = 0;  // sequence time at which the current child started
    double paced_ = 0;     // sequence time a paced child has been stepped to
};

// Runs its children side by side on one clock and is done when the last of them is. Without
// children it is done on the first step.
class Spawn : public Composite {
  public:
    explicit Spawn(std::vector<ActionPtr> a) : list_(std::move(a)) {}
    double duration() const override {
        double d = 0;
        for (auto& a : list_) d = std::max(d, a->duration());
        return d;
    }
    bool endless() const override {
        return std::any_of(list_.begin(), list_.end(), [](auto& a) { return a->endless(); });
    }
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        finished_.assign(list_.size(), false);
        paced_ = 0;
        // All children start before any of them is updated, so each reads the node's state as it
        // was before the spawn.
        for (auto& a : list_) a->startWithTarget(t);
    }
    bool instantHead() const override {
        return std::any_of(list_.begin(), list_.end(), [](auto& a) { return a->instantHead(); });
    }
    // With children of 0.2 and 0.5 s, seek(0.3) puts the first at its end and the second at 0.3. A
    // child that ended is marked and skipped from then on, so an instant call runs once.
    void seek(double time) override {
        RefPtr<Action> keep(this);
        const double dt = time - paced_;
        paced_ = time;
        for (size_t i = 0; i < list_.size(); ++i) {
            if (finished_[i]) continue;
            Action* a = list_[i].get();
            const double d = a->duration();
            if (a->endless()) {
                a->step(dt);
                finished_[i] = a->reachedEnd();
            } else if (d <= 0 || reached(time, d)) {
                a->seek(d <= 0 ? 0 : d);
                finished_[i] = true;
            } else {
                a->seek(time);
            }
            // A child's callback may have stopped the spawn; the remaining children are then left
            // alone.
            if (!target_) return;
        }
    }
    void stop() override {
        for (auto& a : list_) a->stop();
        Action::stop();
    }
    ActionPtr clone() const override {
        std::vector<ActionPtr> c;
        for (auto& a : list_) c.push_back(a->clone());
        return make<Spawn>(std::move(c));
    }

  protected:
    bool finished() const override {
        return std::find(finished_.begin(), finished_.end(), false) == finished_.end();
    }

  private:
    ActionList list_;
    std::vector<bool> finished_;
    double paced_ = 0;
};

// Works in two ways: a counted repeat of an action with a length follows seek(), while an endless
// one is driven by step(), which restarts the inner action each time it ends.
class Repeat : public Composite {
  public:
    Repeat(ActionPtr inner, unsigned times) : inner_(std::move(inner)), times_(times) {}
    // Forever reports 0, not a huge number, so callers have to ask endless() before they take 0
    // for an instant action.
    double duration() const override {
        return times_ == kForever ? 0 : inner_->duration() * static_cast<double>(times_);
    }
    // Forever, or around an inner action with no length of its own: paced frame by frame.
    bool endless() const override {
        return times_ == kForever || inner_->endless() || inner_->duration() <= 0;
    }
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        inner_->startWithTarget(t);
        count_ = 0;
        finished_ = times_ == 0;
    }
    bool instantHead() const override { return times_ > 0 && inner_->instantHead(); }
    double step(double dt) override {
        if (!endless()) return Composite::step(dt);
        RefPtr<Action> keep(this);
        if (times_ == 0) {
            done_ = true;
            return dt;
        }
        double left = inner_->step(dt);
        // A long step may finish several rounds. With an inner action of 0.3 s at 0.25, a step of
        // 0.1 ends the round and gives the remaining 0.05 to the next, so the rhythm does not
        // drift with the frame rate.
        while (target_ && inner_->reachedEnd()) {
            ++count_;
            if (times_ != kForever && count_ >= times_) {
                done_ = true;
                return left;
            }
            inner_->startWithTarget(target_);
            // A zero-length inner action runs once per frame, never in a tight loop.
            if (inner_->duration() <= 0) return 0;
            left = inner_->step(left);
        }
        return 0;
    }
    // For three rounds of 0.5 s, seek(0.7) ends the first, restarts the inner action and puts it
    // at 0.2.
    void seek(double time) override {
        if (times_ == 0) return;
        RefPtr<Action> keep(this);
        const double d = inner_->duration();
        while (target_) {
            const double local = time - d * static_cast<double>(count_);
            if (!reached(local, d)) {
                inner_->seek(local);
                return;
            }
            inner_->seek(d);
            // The last round is neither counted nor restarted, so the node keeps its end state,
            // and an eased time that falls back still lands in that round.
            if (count_ + 1 >= times_) {
                finished_ = true;
                return;
            }
            ++count_;
            if (target_) inner_->startWithTarget(target_);
        }
    }
    void stop() override {
        inner_->stop();
        Action::stop();
    }
    ActionPtr clone() const override { return make<Repeat>(inner_->clone(), times_); }
    static constexpr unsigned kForever = 0xFFFFFFFFu;

  protected:
    bool finished() const override { return finished_; }

  private:
    ActionPtr inner_;
    unsigned times_;
    unsigned count_ = 0;
    bool finished_ = false;
};

// Maps the time of the action it wraps through an ease curve; any action with an end can be eased.
class Ease : public Action {
  public:
    Ease(ActionPtr inner, std::function<float(float)> f)
        : inner_(std::move(inner)), f_(std::move(f)) {}
    double duration() const override { return inner_->duration(); }
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        inner_->startWithTarget(t);
    }
    bool instantHead() const override { return false; }
    // Bends the time and passes it on in the inner action's own seconds: with a length of 2 s and
    // a curve giving 0.25 at the midpoint, time 1 becomes 0.5. A curve that leaves 0 to 1 sends
    // the inner action past its ends, which is how the overshoot comes about.
    void seek(double time) override {
        const double d = duration();
        if (d <= 0) {
            inner_->seek(0);
            return;
        }
        inner_->seek(static_cast<double>(f_(static_cast<float>(time / d))) * d);
    }
    void stop() override {
        inner_->stop();
        Action::stop();
    }
    ActionPtr clone() const override { return make<Ease>(inner_->clone(), f_); }

  private:
    ActionPtr inner_;
    std::function<float(float)> f_;
};

}  // namespace

ActionPtr callFunc(std::function<void()> fn) {
    return make<CallFunc>(std::move(fn));
}
ActionPtr place(Vec2 p) {
    return make<Place>(p);
}
ActionPtr show() {
    return make<SetVisible>(true);
}
ActionPtr hide() {
    return make<SetVisible>(false);
}
ActionPtr removeSelf() {
    return make<RemoveSelf>();
}
ActionPtr delayTime(float d) {
    return make<Delay>(d);
}
ActionPtr moveBy(float d, Vec2 delta) {
    return make<MoveBy>(d, delta, false);
}
// The target is an absolute position; it becomes a distance when the action starts, not here.
ActionPtr moveTo(float d, Vec2 target) {
    return make<MoveBy>(d, target, true);
}
ActionPtr scaleTo(float d, float s) {
    return make<ScaleTo>(d, s, s, false);
}
ActionPtr scaleTo(float d, float sx, float sy) {
    return make<ScaleTo>(d, sx, sy, false);
}
ActionPtr scaleBy(float d, float s) {
    return make<ScaleTo>(d, s, s, true);
}
ActionPtr rotateTo(float d, float deg) {
    return make<Rotate>(d, deg, true);
}
ActionPtr rotateBy(float d, float deg) {
    return make<Rotate>(d, deg, false);
}
// Fades from the node's current opacity, so a node that is to appear from nothing has to be at 0
// beforehand.
ActionPtr fadeIn(float d) {
    return make<FadeTo>(d, 255);
}
ActionPtr fadeOut(float d) {
    return make<FadeTo>(d, 0);
}
ActionPtr fadeTo(float d, int opacity) {
    return make<FadeTo>(d, opacity);
}
namespace {
// A null in a list is dropped (and logged), so the rest of the chain still runs.
// In place: the list handed in becomes the composite's own, with no second allocation.
std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> actions) {
    // kept is the next free place and is never ahead of i: from a, null, b the entry b moves to
    // place 1, and the resize cuts the list to two.
    size_t kept = 0;
    for (size_t i = 0; i < actions.size(); ++i) {
        MT_FAIL_COND_CONTINUE(!actions[i]);
        if (kept != i) actions[kept] = std::move(actions[i]);
        ++kept;
    }
    actions.resize(kept);
    return actions;
}
// What a wrapper of nothing becomes: an action that does nothing and ends at once.
ActionPtr nothing() {
    // An empty sequence counts as finished at its first step and returns all its time, so callers
    // always get an action they can run or chain.
    return make<Sequence>(std::vector<ActionPtr>{});
}
}  // namespace

ActionPtr sequence(std::vector<ActionPtr> actions) {
    return make<Sequence>(withoutNulls(std::move(actions)));
}
ActionPtr spawn(std::vector<ActionPtr> actions) {
    return make<Spawn>(withoutNulls(std::move(actions)));
}
ActionPtr repeatForever(ActionPtr inner) {
    MT_FAIL_COND_V(!inner, nothing());
    return make<Repeat>(std::move(inner), Repeat::kForever);
}
// With 0 times the result ends at once without running the inner action. The largest unsigned
// value means forever.
ActionPtr repeat(ActionPtr inner, unsigned times) {
    MT_FAIL_COND_V(!inner, nothing());
    return make<Repeat>(std::move(inner), times);
}

namespace ease {
// Slow start for rates above 1: with rate 2, 0.5 gives 0.25. A rate of 1 changes nothing.
float in(float t, float rate) {
    return std::pow(t, rate);
}
// The inverse of in(): with rate 2, 0.25 gives 0.5. The rate must not be 0.
float out(float t, float rate) {
    return std::pow(t, 1.0f / rate);
}
float inOut(float t, float rate) {
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}
float elasticOut(float t, float period) {
    // The wave has not quite died down at 1, so the ends are set exactly; otherwise the action
    // would stop slightly off its target.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    // A shift of a quarter period makes the sine -1 at the start, so the curve leaves from 0
    // without a jump. The period must not be 0.
    float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kPi * 2 / period) + 1;
}
// Four parabolas that meet at 1. The factor is 2.75 squared, so the first reaches 1 at t = 1 /
// 2.75; the others are centred on their own low points of 0.75, 0.9375 and 0.984375.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
// Goes below 0 before it rises: 0.5 gives about -0.088, so a move first backs away from its
// target.
float backIn(float t) {
    const float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}
// backIn() turned round: it passes 1 and comes back, with 0.5 giving about 1.088.
float backOut(float t) {
    const float s = 1.70158f;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}
float sineInOut(float t) {
    return -0.5f * (std::cos(kPi * t) - 1);
}
float circleOut(float t) {
    t -= 1;
    // The max keeps the root real if t lies outside 0 to 1.
    return std::sqrt(std::max(0.0f, 1 - t * t));
}
}  // namespace ease

ActionPtr easeIn(ActionPtr a, float rate) {
    MT_FAIL_COND_V(!a, nothing());
    // An endless action has no length to map the curve onto, so it is handed back without easing;
    // the other ease functions below do the same. Both checks have to come before a is moved from.
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), [rate](float t) { return ease::in(t, rate); });
}
ActionPtr easeOut(ActionPtr a, float rate) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), [rate](float t) { return ease::out(t, rate); });
}
ActionPtr easeInOut(ActionPtr a, float rate) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), [rate](float t) { return ease::inOut(t, rate); });
}
ActionPtr easeElasticOut(ActionPtr a, float period) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), [period](float t) { return ease::elasticOut(t, period); });
}
// The curve touches 1 several times before the end. A single move bounces as expected, but an
// eased sequence runs through its children at the first touch and does not go back to earlier
// ones.
ActionPtr easeBounceOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), ease::bounceOut);
}
ActionPtr easeBackIn(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), ease::backIn);
}
// A move of 100 is at about 109 halfway and then returns to 100.
ActionPtr easeBackOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), ease::backOut);
}
ActionPtr easeSineInOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), ease::sineInOut);
}
// Starts fast and slows down: a tenth of the way through, a move of 100 is already at about 44.
ActionPtr easeCircleOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    MT_FAIL_COND_V(a->endless(), a);
    return make<Ease>(std::move(a), ease::circleOut);
}

}  // namespace mt
