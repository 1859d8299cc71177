/*
 * Plays the game with random input and reports how far it got. runMonkey() draws a gesture for
 * each event, Player turns it into queued touches and frames on the runtime, and in toddler mode a
 * callback checks the game after each of those frames. One seeded generator feeds jumps, gestures
 * and points alike, so adding, dropping or reordering a single draw changes all that a given seed
 * plays afterwards. A broken invariant is only noted by the callback; the event loop ends once the
 * current gesture has finished.
 */
#include "engine/headless/Monkey.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "engine/action/ActionManager.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"
#include "engine/time/Scheduler.h"

namespace mt {

std::string MonkeyReport::summary() const {
    std::ostringstream s;
    s << "monkey: " << events << " events, " << gameSeconds << " game seconds\n";
    s << "scenes visited:";
    // The names come from a std::set, so they are sorted and listed once, not in the order of the
    // visits.
    for (auto& n : scenes) s << ' ' << n;
    s << "\nrunning at the end: " << lastScene << "\nlive nodes " << liveNodes << ", actions "
      << actions << ", timers " << timers << ", listeners " << listeners << "\n";
    if (broken)
        s << "invariant broken: seed " << seed << ", event " << brokenEvent << ", frame "
          << brokenFrame << ": " << brokenInvariant << ": " << brokenDetail << "\n";
    return s.str();
}

namespace {

// A point on something touchable half of the time, anywhere the other half.
Vec2 pickPoint(HeadlessRuntime& rt, std::mt19937& rng) {
    std::uniform_real_distribution<float> ux(0, 1350), uy(0, 768);
    Scene* s = rt.engine().director().getRunningScene();
    // Without a running scene the && skips the draw, so that case uses up one random number fewer.
    if (s && rng() % 2 == 0) {
        std::vector<Node*> nodes;
        DrawOrder::visit(s, [&](Node* n) {
            NodeKind k = n->kind();
            if ((k == NodeKind::Button || k == NodeKind::PictureButton || k == NodeKind::Sprite) &&
                n->isVisibleInTree() && !n->getWorldBox().empty())
                nodes.push_back(n);
        });
        // An empty list falls through to a point anywhere; without this test the modulus below
        // would divide by zero.
        if (!nodes.empty()) {
            Node* n = nodes[rng() % nodes.size()];
            Rect b = n->getWorldBox();
            std::uniform_real_distribution<float> fx(b.minX(), b.maxX()), fy(b.minY(), b.maxY());
            // Braces evaluate left to right, so x is drawn before y.
            return {fx(rng), fy(rng)};
        }
    }
    return {ux(rng), uy(rng)};
}

// Buttons that a finger could press now (visible, with a box), front ones included.
std::vector<Node*> buttonsNow(HeadlessRuntime& rt) {
    std::vector<Node*> out;
    Scene* s = rt.engine().director().getRunningScene();
    if (!s) return out;
    DrawOrder::visit(s, [&](Node* n) {
        NodeKind k = n->kind();
        if ((k == NodeKind::Button || k == NodeKind::PictureButton) && n->isVisibleInTree() &&
            !n->getWorldBox().empty())
            out.push_back(n);
    });
    return out;
}

// The box must not be empty; buttonsNow() has already filtered out those that are.
Vec2 inside(const Rect& b, std::mt19937& rng) {
    std::uniform_real_distribution<float> fx(b.minX(), b.maxX()), fy(b.minY(), b.maxY());
    return {fx(rng), fy(rng)};
}

// For 3..5 the modulus is 3, giving 0..2 and so 3..5; for -60..60 it is 121. Needs lo <= hi, as hi
// == lo - 1 would divide by zero.
int upTo(std::mt19937& rng, int lo, int hi) {  // lo..hi inclusive
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

// Each gesture that puts fingers down lifts them before it returns, so the next one starts with no
// touch left over. The runtime and the generator are held by reference and must outlive the
// player.
class Player {
  public:
    Player(HeadlessRuntime& rt, std::mt19937& rng) : rt_(rt), rng_(rng) {}

    void tap() { rt_.tap(pickPoint(rt_, rng_)); }
    void severalFingers() {
        // Gives 2 to 5 fingers with ids 1 to 5, apart from id 0, which the one-finger gestures
        // use. All the presses are queued before a frame runs, so they arrive together.
        int fingers = 2 + static_cast<int>(rng_() % 4);
        std::vector<Vec2> at;
        for (int f = 0; f < fingers; ++f) {
            at.push_back(pickPoint(rt_, rng_));
            rt_.down(f + 1, at.back());
        }
        rt_.runFrames(1 + static_cast<int>(rng_() % 20));
        for (int f = 0; f < fingers; ++f) {
            // The remainder becomes a float before the subtraction, giving -40..40 across and
            // -20..20 down; subtracting from the unsigned value would wrap around. The moved point
            // is kept, so the finger lifts where it last was.
            at[f] +=
                Vec2(static_cast<float>(rng_() % 81) - 40, static_cast<float>(rng_() % 41) - 20);
            rt_.move(f + 1, at[f]);
        }
        rt_.runFrames(1 + static_cast<int>(rng_() % 10));
        for (int f = 0; f < fingers; ++f) rt_.up(f + 1, at[f]);
        rt_.runFrames(1);
    }
    void drag() {
        Vec2 a = pickPoint(rt_, rng_), b = pickPoint(rt_, rng_);
        int steps = 2 + static_cast<int>(rng_() % 30);
        rt_.down(0, a);
        rt_.runFrames(1);
        // Starting at 1 and ending at steps puts the last move exactly on b: with 4 steps the
        // fractions are 0.25, 0.5, 0.75 and 1.
        for (int s = 1; s <= steps; ++s) {
            rt_.move(0, a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)));
            rt_.runFrames(1);
        }
        rt_.up(0, b);
        rt_.runFrames(1);
    }
    void longHold() {
        Vec2 p = pickPoint(rt_, rng_);
        rt_.down(0, p);
        // From 30 to 179 frames, so half a second to just under three seconds.
        rt_.runFrames(30 + static_cast<int>(rng_() % 150));
        rt_.up(0, p);
        rt_.runFrames(1);
    }
    void backgroundAndBack() {
        rt_.background();
        // If going to the background stops the frame loop, these five frames do not run and the
        // return follows at once.
        rt_.runFrames(5);
        rt_.foreground();
        rt_.runFrames(1);
    }
    void wait() { rt_.runFrames(1 + static_cast<int>(rng_() % 120)); }

    // --- a small child's hands ---------------------------------------------------------------
    // A palm: 3 to 5 fingers close together, trembling, lifted together or one after another.
    void palm() {
        Vec2 c = pickPoint(rt_, rng_);
        int n = upTo(rng_, 3, 5);
        std::vector<std::pair<int, Vec2>> fingers;
        for (int f = 0; f < n; ++f) {
            Vec2 p = c + Vec2(static_cast<float>(upTo(rng_, -60, 60)),
                              static_cast<float>(upTo(rng_, -45, 45)));
            fingers.push_back({nextId(), p});
            rt_.down(fingers.back().first, p);
        }
        int frames = upTo(rng_, 3, 60);
        for (int k = 0; k < frames; ++k) {
            // About one frame in three shakes the whole hand by up to 2 units on each axis. The
            // shifts add up in p, which is also where the finger is lifted.
            if (rng_() % 3 == 0)
                for (auto& [id, p] : fingers) {
                    p += Vec2(static_cast<float>(upTo(rng_, -2, 2)),
                              static_cast<float>(upTo(rng_, -2, 2)));
                    rt_.move(id, p);
                }
            rt_.runFrames(1);
        }
        bool together = rng_() % 2 == 0;
        for (auto& [id, p] : fingers) {
            rt_.up(id, p);
            // A gap of 0 is possible, so even in a staggered release two fingers may lift in the
            // same frame.
            if (!together) rt_.runFrames(upTo(rng_, 0, 3));
        }
        rt_.runFrames(1);
    }
    // Two to four buttons pressed in one frame and released in one frame.
    void buttonsTogether() {
        std::vector<Node*> buttons = buttonsNow(rt_);
        if (buttons.size() < 2) return tap();
        // The cap keeps n within the number of buttons, but each pick is independent, so two
        // fingers may still land on the same button.
        int n = upTo(rng_, 2, std::min(4, static_cast<int>(buttons.size())));
        std::vector<std::pair<int, Vec2>> fingers;
        for (int f = 0; f < n; ++f) {
            Node* b = buttons[rng_() % buttons.size()];
            fingers.push_back({nextId(), inside(b->getWorldBox(), rng_)});
            rt_.down(fingers.back().first, fingers.back().second);
        }
        // The node pointers are not used from here on, only the stored points, because a frame may
        // remove the nodes.
        rt_.runFrames(upTo(rng_, 1, 8));
        for (auto& [id, p] : fingers) rt_.up(id, p);
        rt_.runFrames(1);
    }
    // The same place tapped again and again, 1 to 6 frames apart.
    void reTaps() {
        std::vector<Node*> buttons = buttonsNow(rt_);
        // Three times in four a button is chosen if there is one. The point is fixed before the
        // first tap, so later taps hit the same place even if the button has moved away.
        Vec2 p = !buttons.empty() && rng_() % 4 != 0
                     ? inside(buttons[rng_() % buttons.size()]->getWorldBox(), rng_)
                     : pickPoint(rt_, rng_);
        int taps = upTo(rng_, 2, 4);
        for (int k = 0; k < taps; ++k) {
            int id = nextId();
            rt_.down(id, p);
            rt_.runFrames(1);
            rt_.up(id, p);
            rt_.runFrames(upTo(rng_, 1, 6));
        }
    }
    // A tap, then taps all through what it started (transitions, shows), overlapping at times.
    void impatient() {
        tap();
        int frames = upTo(rng_, 20, 70);
        int held = -1;
        Vec2 heldAt;
        while (frames > 0) {
            int gap = upTo(rng_, 1, 6);
            Vec2 p = pickPoint(rt_, rng_);
            int id = nextId();
            rt_.down(id, p);
            // The new finger went down just above, so its press and this release reach the game in
            // the same frame, press first. That is the overlap; on the first pass nothing is held
            // yet.
            if (held >= 0) rt_.up(held, heldAt);
            held = id;
            heldAt = p;
            rt_.runFrames(gap);
            // The last gap may overrun the budget: with 1 frame left and a gap of 6, five extra
            // frames run.
            frames -= gap;
        }
        if (held >= 0) rt_.up(held, heldAt);
        rt_.runFrames(1);
    }

  private:
    // Starts at 100, clear of ids 0 to 5 of the other gestures, and repeats only after a million
    // touches.
    int nextId() { return 100 + (id_++ % 1000000); }
    HeadlessRuntime& rt_;
    std::mt19937& rng_;
    int id_ = 0;
};

}  // namespace

MonkeyReport runMonkey(HeadlessRuntime& rt, const MonkeyOptions& o) {
    MonkeyReport r;
    r.seed = o.seed;
    std::mt19937 rng(o.seed);
    Engine& e = rt.engine();
    Player play(rt, rng);
    auto note = [&] {
        if (Scene* s = e.director().getRunningScene()) r.scenes.insert(s->className());
    };
    long event = 0;
    // Starting from the current count keeps scene changes made before the run from being blamed on
    // its first frame.
    uint64_t applied = e.director().appliedChanges();
    auto breaks = [&](const std::string& name, const std::string& detail) {
        // Only the first break is kept; later ones may merely follow from it.
        if (r.broken) return;
        r.broken = true;
        r.brokenEvent = event;
        r.brokenFrame = e.director().frameCount();
        r.brokenInvariant = name;
        r.brokenDetail = detail;
    };
    if (o.toddler) {
        rt.setAfterFrame([&] {
            uint64_t now = e.director().appliedChanges();
            // Compares with the count after the previous frame: 7 to 8 passes, 7 to 9 reports "2
            // applied".
            if (now - applied > 1)
                breaks("at most one scene change applied per frame",
                       std::to_string(now - applied) + " applied");
            applied = now;
            size_t depth = e.director().sceneStackSize();
            if (o.maxSceneDepth > 0 && depth > o.maxSceneDepth)
                breaks("scene stack at most " + std::to_string(o.maxSceneDepth) + " deep",
                       std::to_string(depth) + " scenes");
            for (const Invariant& inv : o.invariants) {
                if (r.broken) break;
                std::string what = inv.check();
                if (!what.empty()) breaks(inv.name, what);
            }
        });
    }
    note();
    for (long i = 0; i < o.events && !r.broken; ++i) {
        event = i + 1;
        // With jumpEvery at 3000 the jumps come before events 3001, 6001 and so on, and none comes
        // before the first event.
        if (o.jumpEvery > 0 && !o.jumps.empty() && i > 0 && i % o.jumpEvery == 0) {
            auto& f = o.jumps[rng() % o.jumps.size()];
            // A jump leaves the whole stack, as no button of the game can: a menu under the info
            // screen would otherwise stay below the new scene for good.
            e.director().resetToScene(f());
            rt.runFrames(2);
            note();
        }
        // The limits below are cumulative percentages: here 40 tap, 15 several fingers, 20 drag, 7
        // long hold, 2 background and 16 wait.
        unsigned kind = rng() % 100;
        if (!o.toddler) {
            if (kind < 40)
                play.tap();
            else if (kind < 55)
                play.severalFingers();
            else if (kind < 75)
                play.drag();
            else if (kind < 82)
                play.longHold();
            else if (kind < 84)
                play.backgroundAndBack();
            else
                play.wait();
        } else {
            // Toddler shares: 22 tap, 8 several fingers, 10 drag, 4 long hold, 2 background, 10
            // palm, 12 buttons together, 12 repeated taps, 10 impatient and 10 wait.
            if (kind < 22)
                play.tap();
            else if (kind < 30)
                play.severalFingers();
            else if (kind < 40)
                play.drag();
            else if (kind < 44)
                play.longHold();
            else if (kind < 46)
                play.backgroundAndBack();
            else if (kind < 56)
                play.palm();
            else if (kind < 68)
                play.buttonsTogether();
            else if (kind < 80)
                play.reTaps();
            else if (kind < 90)
                play.impatient();
            else
                play.wait();
        }
        // Scenes are noted between gestures, so one that was entered and left within a single
        // gesture is missing from the report.
        note();
        ++r.events;
    }
    // The callback refers to locals of this function, so it has to be removed before returning; a
    // later frame would otherwise use dead variables.
    rt.setAfterFrame({});
    if (Scene* s = e.director().getRunningScene()) r.lastScene = s->className();
    r.liveNodes = Node::liveNodeCount();
    r.actions = e.actions().total();
    // Counts both timers and per-frame updates.
    r.timers = e.scheduler().timerCount() + e.scheduler().updateCount();
    r.listeners = e.touches().listenerCount();
    r.gameSeconds = e.director().time();
    return r;
}

}  // namespace mt
