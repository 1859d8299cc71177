/*
 * Keeps a stack of scenes, whose top is the running one, and drives each frame. Requests to change
 * scene are only recorded by ask() and carried out by apply() at the start of a later frame()
 * call, so no scene is swapped in the middle of its own callbacks. frame() then delivers touches,
 * handles the back key, and runs actions and timers in a fixed order. During a transition the
 * incoming scene already runs, while trans_ keeps the outgoing one alive until the time is up.
 */
#include "engine/scene/Director.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/action/ActionManager.h"
#include "engine/core/Check.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/time/GameTime.h"
#include "engine/time/Scheduler.h"

namespace mt {

const char* transitionName(Transition::Kind k) {
    switch (k) {
        case Transition::Kind::None:
            return "none";
        case Transition::Kind::Fade:
            return "fade";
        case Transition::Kind::MoveInBottom:
            return "move-in-bottom";
    }
    return "?";
}

Director::Director(Engine& e) : engine_(e) {}
Director::~Director() {
    end();
}

void Director::runBack() {
    // Cleared first, so one request is handled once, whatever the outcome.
    backRequested_ = false;
    Scene* s = getRunningScene();
    if (!s) return;
    if (trans_.active || !pending_.empty()) {
        // Said like any other ignored back key, so a key that seems dead can be explained.
        engine_.log().write("back key: nothing to do in %s while the scene changes",
                            s->className().c_str());
        return;
    }
    Layer* layer = nullptr;
    // Only the first Layer among the scene's direct children is asked.
    for (const auto& c : s->getChildren())
        if ((layer = dynamic_cast<Layer*>(c.get()))) break;
    // Copied before back() runs, so the log line does not depend on the scene after the handler
    // has acted.
    std::string name = s->className();
    if (!layer || !layer->back())
        engine_.log().write("back key: nothing to do in %s", name.c_str());
}

void Director::end() {
    backRequested_ = false;
    pending_.clear();
    waited_ = 0;
    if (trans_.outgoing) {
        if (trans_.outgoing->isRunning()) trans_.outgoing->onExit();
        // After a push the outgoing scene is still on the stack and is cleaned up by the loop
        // below; only a scene already taken off needs it here.
        if (trans_.releaseOutgoing) trans_.outgoing->cleanup();
    }
    trans_ = {};
    while (!stack_.empty()) {
        // This reference keeps the scene alive through onExit() and cleanup() once it has left the
        // stack.
        RefPtr<Scene> s = stack_.back();
        stack_.pop_back();
        if (s->isRunning()) s->onExit();
        s->cleanup();
    }
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy) {
    design_ = {w, h};
}

namespace {
const char* opName(int op) {
    // Indexed by the numeric value of Op, so the order must match that enum.
    static const char* names[] = {"run", "replace", "push", "pop", "reset"};
    return names[op];
}
}  // namespace

// Records at most one change. The hold set here also stops the rest of the touch batch from which
// the request may have come.
void Director::ask(Pending p) {
    if (!pending_.empty()) {
        // Two fingers lifting in one frame must not stack two scenes: the first change wins.
        const Pending& first = pending_.front();
        engine_.log().write("scene change dropped: %s %s after %s %s in the same frame",
                            opName(static_cast<int>(p.op)),
                            p.scene ? p.scene->className().c_str() : "-",
                            opName(static_cast<int>(first.op)),
                            first.scene ? first.scene->className().c_str() : "-");
        // Its timers and listeners must not linger; the same scene asked twice stays whole.
        if (p.scene && p.scene != first.scene) p.scene->cleanup();
        return;
    }
    pending_.push_back(std::move(p));
    engine_.touches().holdUntilSceneChange(true);
    // Called after the request is stored, so the callback already sees it as pending. A pop with
    // no scene below gives no call.
    if (Scene* next = pendingScene(); next && onRequest_) onRequest_(next);
}

Scene* Director::pendingScene() const {
    if (pending_.empty()) return nullptr;
    const Pending& p = pending_.front();
    if (p.op != Op::Pop) return p.scene.get();
    // A pop names no scene; its target is the one just under the top.
    return stack_.size() >= 2 ? stack_[stack_.size() - 2].get() : nullptr;
}

void Director::runWithScene(const RefPtr<Scene>& s) {
    MT_FAIL_COND(!s);
    ask({Op::Run, s, {}});
}
void Director::replaceScene(const RefPtr<Scene>& s, Transition t) {
    MT_FAIL_COND(!s);
    ask({Op::Replace, s, t});
}
void Director::pushScene(const RefPtr<Scene>& s, Transition t) {
    MT_FAIL_COND(!s);
    ask({Op::Push, s, t});
}
void Director::popScene() {
    ask({Op::Pop, nullptr, {}});
}
void Director::resetToScene(const RefPtr<Scene>& s) {
    if (s) ask({Op::Reset, s, {}});
}

Scene* Director::getRunningScene() const {
    return stack_.empty() ? nullptr : stack_.back().get();
}

Director::TransitionState Director::transitionState() const {
    TransitionState s;
    if (!trans_.active) return s;
    s.active = true;
    s.kind = trans_.t.kind;
    // 0.1 s elapsed of a 0.4 s transition gives 0.25. A zero duration counts as complete, which
    // avoids the division.
    s.progress = trans_.t.duration > 0
                     ? static_cast<float>(trans_.elapsed / seconds(trans_.t.duration))
                     : 1.0f;
    if (s.progress > 1) s.progress = 1;
    s.outgoing = trans_.outgoing.get();
    s.incoming = getRunningScene();
    return s;
}

void Director::trace(const char* op, Scene* s, Transition t) {
    if (TraceSink* tr = engine_.trace()) {
        TraceFields f;
        f["op"] = op;
        f["scene"] = s ? s->className() : std::string();
        f["transition"] = transitionName(t.kind);
        f["duration"] = t.duration;
        tr->event("scene", std::move(f));
    }
}

void Director::finishTransition() {
    if (!trans_.active) return;
    // trans_ is reset before cleanup() runs, so code called from there finds no active transition,
    // and this reference keeps the scene alive meanwhile.
    RefPtr<Scene> out = trans_.outgoing;
    bool release = trans_.releaseOutgoing;
    trans_ = {};
    if (out && release) out->cleanup();
}

void Director::apply(Pending& p) {
    // A change that arrives while a transition still runs ends that transition first.
    finishTransition();
    Scene* old = getRunningScene();
    ++applied_;
    switch (p.op) {
        case Op::Reset: {
            // Scenes leave from the top down, each exited and cleaned up before the new one
            // enters.
            while (!stack_.empty()) {
                RefPtr<Scene> top = stack_.back();
                stack_.pop_back();
                if (top->isRunning()) top->onExit();
                top->cleanup();
            }
            stack_.push_back(p.scene);
            trace("reset", p.scene.get(), p.t);
            p.scene->onEnter();
            break;
        }
        case Op::Run:
        // Both take over the top place and leave scenes below it alone; on an empty stack the new
        // scene simply starts.
        case Op::Replace: {
            RefPtr<Scene> outgoing;
            if (!stack_.empty()) {
                outgoing = stack_.back();
                stack_.pop_back();
                if (outgoing->isRunning()) outgoing->onExit();
            }
            stack_.push_back(p.scene);
            trace(p.op == Op::Run ? "run" : "replace", p.scene.get(), p.t);
            p.scene->onEnter();
            if (outgoing) {
                if (p.t.kind != Transition::Kind::None && p.t.duration > 0) {
                    // The old scene has exited, but its cleanup waits for finishTransition(),
                    // since it is still needed as the outgoing scene. The last field asks for that
                    // cleanup.
                    trans_ = {true, p.t, 0, outgoing, true};
                } else {
                    outgoing->cleanup();
                }
            }
            break;
        }
        case Op::Push: {
            // The covered scene exits but is not cleaned up, because a later pop enters it again.
            if (old && old->isRunning()) old->onExit();
            stack_.push_back(p.scene);
            trace("push", p.scene.get(), p.t);
            p.scene->onEnter();
            if (old && p.t.kind != Transition::Kind::None && p.t.duration > 0)
                trans_ = {true, p.t, 0, RefPtr<Scene>(old), false};
            break;
        }
        case Op::Pop: {
            if (stack_.size() <= 1) {  // nothing to go back to
                // Takes back the increment above, so applied_ counts only changes that took place.
                --applied_;
                break;
            }
            RefPtr<Scene> top = stack_.back();
            stack_.pop_back();
            trace("pop", top.get(), {});
            if (top->isRunning()) top->onExit();
            top->cleanup();
            Scene* below = getRunningScene();
            if (below && !below->isRunning()) below->onEnter();
            break;
        }
    }
}

void Director::frame(double dt) {
    // The load and the store are two separate steps, so frame() must be the only writer of the
    // counter.
    const uint64_t frame = frames_.load() + 1;
    frames_.store(frame);
    engine_.scheduler().beginFrame(frame);
    engine_.actions().beginFrame(frame);
    // 1. pending scene changes, unless the runtime's gate holds them (the leaving scene runs on)
    if (!pending_.empty() && gate_ && !gate_(pendingScene())) {
        // Counts the frames a change has been held back; lastWait_ keeps the total once it goes
        // through. The gate can receive null, for a pop with no scene below.
        ++waited_;
    } else {
        if (!pending_.empty()) lastWait_ = waited_;
        waited_ = 0;
        std::vector<Pending> pend;
        // Swapped out first, because onEnter() or onExit() may ask for another change. That one
        // lands in the emptied list and waits for the next frame.
        pend.swap(pending_);
        for (auto& p : pend) apply(p);
    }
    // Stays on if the change was held back or a new one was asked for while applying.
    engine_.touches().holdUntilSceneChange(!pending_.empty());
    // 2. touches
    engine_.touches().deliver(getRunningScene(), trans_.active);
    // Runs after the touches, so a scene change asked for by a touch makes the back key do nothing
    // in this frame.
    if (backRequested_) runBack();
    // 3. actions, updates, timers
    time_.store(time_.load() + dt);
    engine_.actions().update(dt);
    engine_.scheduler().update(dt, frame);
    engine_.actions().settle();
    if (trans_.active) {
        // The frame that starts a transition already counts: 0.5 s at 0.25 s a frame ends with the
        // second frame.
        trans_.elapsed += dt;
        if (reached(trans_.elapsed, seconds(trans_.t.duration))) finishTransition();
    }
}

}  // namespace mt
