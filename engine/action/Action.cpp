#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/action/ActionManager.h"
#include "engine/core/Check.h"
#include "engine/scene/Node.h"
#include "engine/time/GameTime.h"

namespace mt {

double Action::step(double dt) {
    double d = duration();
    if (d <= 0) {
        update(1.0f);
        done_ = true;
        return dt;
    }
    elapsed_ += dt;
    if (reached(elapsed_, d)) {
        update(1.0f);
        done_ = true;
        return elapsed_ - d;
    }
    // A step that starts with a debt of left-over time may begin below zero.
    update(static_cast<float>(std::clamp(elapsed_ / d, 0.0, 1.0)));
    return 0;
}

namespace {

class Interval : public Action {
  public:
    explicit Interval(float d) : d_(std::max(0.0f, d)), seconds_(std::max(0.0, seconds(d))) {}
    double duration() const override { return seconds_; }

  protected:
    float d_;  // as given, for clones
    double seconds_;
};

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

class MoveBy : public Interval {
  public:
    MoveBy(float d, Vec2 delta, bool to) : Interval(d), delta_(delta), to_(to), arg_(delta) {}
    void startWithTarget(Node* t) override {
        Interval::startWithTarget(t);
        if (to_) delta_ = arg_ - t->getPosition();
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

class Sequence : public Action {
  public:
    explicit Sequence(std::vector<ActionPtr> a) : list_(std::move(a)) {}
    double duration() const override {
        double d = 0;
        for (auto& a : list_) d += a->duration();
        return d;
    }
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        idx_ = 0;
        curStarted_ = false;
    }
    bool instantHead() const override { return !list_.empty() && list_[0]->instantHead(); }
    double step(double dt) override {
        RefPtr<Action> keep(this);
        while (idx_ < list_.size()) {
            Action* cur = list_[idx_].get();
            if (!curStarted_) {
                cur->startWithTarget(target_);
                curStarted_ = true;
            }
            if (cur->duration() <= 0) engine().actions().noteLeftover(dt);
            double left = cur->step(dt);
            if (!target_) return 0;  // stopped from inside a call
            if (!cur->isDone()) return 0;
            ++idx_;
            curStarted_ = false;
            dt = left;
        }
        done_ = true;
        return dt;
    }
    void stop() override {
        for (auto& a : list_) a->stop();
        Action::stop();
    }
    ActionPtr clone() const override {
        std::vector<ActionPtr> c;
        for (auto& a : list_) c.push_back(a->clone());
        return make<Sequence>(std::move(c));
    }

  private:
    std::vector<ActionPtr> list_;
    size_t idx_ = 0;
    bool curStarted_ = false;
};

class Spawn : public Action {
  public:
    explicit Spawn(std::vector<ActionPtr> a) : list_(std::move(a)) {}
    double duration() const override {
        double d = 0;
        for (auto& a : list_) d = std::max(d, a->duration());
        return d;
    }
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        for (auto& a : list_) a->startWithTarget(t);
    }
    bool instantHead() const override {
        return std::any_of(list_.begin(), list_.end(), [](auto& a) { return a->instantHead(); });
    }
    double step(double dt) override {
        RefPtr<Action> keep(this);
        elapsed_ += dt;
        bool all = true;
        for (auto& a : list_) {
            if (a->isDone()) continue;
            a->step(dt);
            if (!target_) return 0;
            all = all && a->isDone();
        }
        if (!all) return 0;
        done_ = true;
        return elapsed_ - duration();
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

  private:
    std::vector<ActionPtr> list_;
};

class Repeat : public Action {
  public:
    Repeat(ActionPtr inner, unsigned times) : inner_(std::move(inner)), times_(times) {}
    double duration() const override {
        return times_ == kForever ? 0 : inner_->duration() * static_cast<double>(times_);
    }
    void startWithTarget(Node* t) override {
        Action::startWithTarget(t);
        inner_->startWithTarget(t);
        count_ = 0;
    }
    bool instantHead() const override { return times_ > 0 && inner_->instantHead(); }
    double step(double dt) override {
        RefPtr<Action> keep(this);
        if (times_ == 0) {
            done_ = true;
            return dt;
        }
        double left = inner_->step(dt);
        while (target_ && inner_->isDone()) {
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
    void stop() override {
        inner_->stop();
        Action::stop();
    }
    ActionPtr clone() const override { return make<Repeat>(inner_->clone(), times_); }
    static constexpr unsigned kForever = 0xFFFFFFFFu;

  private:
    ActionPtr inner_;
    unsigned times_;
    unsigned count_ = 0;
};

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
    void update(float t) override { inner_->update(f_(t)); }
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
std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> actions) {
    std::vector<ActionPtr> out;
    out.reserve(actions.size());
    for (auto& a : actions) {
        MT_FAIL_COND_CONTINUE(!a);
        out.push_back(std::move(a));
    }
    return out;
}
// What a wrapper of nothing becomes: an action that does nothing and ends at once.
ActionPtr nothing() {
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
ActionPtr repeat(ActionPtr inner, unsigned times) {
    MT_FAIL_COND_V(!inner, nothing());
    return make<Repeat>(std::move(inner), times);
}

namespace ease {
float in(float t, float rate) {
    return std::pow(t, rate);
}
float out(float t, float rate) {
    return std::pow(t, 1.0f / rate);
}
float inOut(float t, float rate) {
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}
float elasticOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kPi * 2 / period) + 1;
}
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
float backIn(float t) {
    const float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}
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
    return std::sqrt(std::max(0.0f, 1 - t * t));
}
}  // namespace ease

ActionPtr easeIn(ActionPtr a, float rate) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), [rate](float t) { return ease::in(t, rate); });
}
ActionPtr easeOut(ActionPtr a, float rate) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), [rate](float t) { return ease::out(t, rate); });
}
ActionPtr easeInOut(ActionPtr a, float rate) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), [rate](float t) { return ease::inOut(t, rate); });
}
ActionPtr easeElasticOut(ActionPtr a, float period) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), [period](float t) { return ease::elasticOut(t, period); });
}
ActionPtr easeBounceOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), ease::bounceOut);
}
ActionPtr easeBackIn(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), ease::backIn);
}
ActionPtr easeBackOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), ease::backOut);
}
ActionPtr easeSineInOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), ease::sineInOut);
}
ActionPtr easeCircleOut(ActionPtr a) {
    MT_FAIL_COND_V(!a, nothing());
    return make<Ease>(std::move(a), ease::circleOut);
}

}  // namespace mt
