#include "engine/headless/Monkey.h"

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
    for (auto& n : scenes) s << ' ' << n;
    s << "\nrunning at the end: " << lastScene << "\nlive nodes " << liveNodes << ", actions "
      << actions << ", timers " << timers << ", listeners " << listeners << "\n";
    return s.str();
}

namespace {

// A point on something touchable half of the time, anywhere the other half.
Vec2 pickPoint(HeadlessRuntime& rt, std::mt19937& rng) {
    std::uniform_real_distribution<float> ux(0, 1350), uy(0, 768);
    Scene* s = rt.engine().director().getRunningScene();
    if (s && rng() % 2 == 0) {
        std::vector<Node*> nodes;
        DrawOrder::visit(s, [&](Node* n) {
            NodeKind k = n->kind();
            if ((k == NodeKind::Button || k == NodeKind::PictureButton || k == NodeKind::Sprite) &&
                n->isVisibleInTree() && !n->getWorldBox().empty())
                nodes.push_back(n);
        });
        if (!nodes.empty()) {
            Node* n = nodes[rng() % nodes.size()];
            Rect b = n->getWorldBox();
            std::uniform_real_distribution<float> fx(b.minX(), b.maxX()), fy(b.minY(), b.maxY());
            return {fx(rng), fy(rng)};
        }
    }
    return {ux(rng), uy(rng)};
}

}  // namespace

MonkeyReport runMonkey(HeadlessRuntime& rt, const MonkeyOptions& o) {
    MonkeyReport r;
    std::mt19937 rng(o.seed);
    Engine& e = rt.engine();
    auto note = [&] {
        if (Scene* s = e.director().getRunningScene()) r.scenes.insert(s->className());
    };
    note();
    for (long i = 0; i < o.events; ++i) {
        if (o.jumpEvery > 0 && !o.jumps.empty() && i > 0 && i % o.jumpEvery == 0) {
            auto& f = o.jumps[rng() % o.jumps.size()];
            // A jump leaves the whole stack, as no button of the game can: a menu under the info
            // screen would otherwise stay below the new scene for good.
            e.director().resetToScene(f());
            rt.runFrames(2);
            note();
        }
        unsigned kind = rng() % 100;
        if (kind < 40) {  // tap
            Vec2 p = pickPoint(rt, rng);
            rt.tap(p);
        } else if (kind < 55) {  // several fingers
            int fingers = 2 + static_cast<int>(rng() % 4);
            std::vector<Vec2> at;
            for (int f = 0; f < fingers; ++f) {
                at.push_back(pickPoint(rt, rng));
                rt.down(f + 1, at.back());
            }
            rt.runFrames(1 + static_cast<int>(rng() % 20));
            for (int f = 0; f < fingers; ++f) {
                at[f] +=
                    Vec2(static_cast<float>(rng() % 81) - 40, static_cast<float>(rng() % 41) - 20);
                rt.move(f + 1, at[f]);
            }
            rt.runFrames(1 + static_cast<int>(rng() % 10));
            for (int f = 0; f < fingers; ++f) rt.up(f + 1, at[f]);
            rt.runFrames(1);
        } else if (kind < 75) {  // drag
            Vec2 a = pickPoint(rt, rng), b = pickPoint(rt, rng);
            int steps = 2 + static_cast<int>(rng() % 30);
            rt.down(0, a);
            rt.runFrames(1);
            for (int s = 1; s <= steps; ++s) {
                rt.move(0, a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)));
                rt.runFrames(1);
            }
            rt.up(0, b);
            rt.runFrames(1);
        } else if (kind < 82) {  // long hold
            Vec2 p = pickPoint(rt, rng);
            rt.down(0, p);
            rt.runFrames(30 + static_cast<int>(rng() % 150));
            rt.up(0, p);
            rt.runFrames(1);
        } else if (kind < 84) {  // background and back
            rt.background();
            rt.runFrames(5);
            rt.foreground();
            rt.runFrames(1);
        } else {  // let time pass
            rt.runFrames(1 + static_cast<int>(rng() % 120));
        }
        note();
        ++r.events;
    }
    if (Scene* s = e.director().getRunningScene()) r.lastScene = s->className();
    r.liveNodes = Node::liveNodeCount();
    r.actions = e.actions().total();
    r.timers = e.scheduler().timerCount() + e.scheduler().updateCount();
    r.listeners = e.touches().listenerCount();
    r.gameSeconds = e.director().time();
    return r;
}

}  // namespace mt
