/*
 * Builds four invariants over the running scene and the stored results. Each check returns an
 * empty string when its rule holds and a description of the breach otherwise; the scene checks
 * also pass when a different scene is running. Two checks remember earlier calls: one counts how
 * long a light has been unheld, the other keeps the best results seen. The light check counts
 * calls as frames, so it has to run once per frame.
 */
#include "game/app/ToddlerChecks.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "game/band/RecordScene.h"
#include "game/memory/SimonGame.h"
#include "game/piano/PianoScene.h"

namespace app {

namespace {

// Looks only at the scene's first child; gives null when there is no scene, no child or a layer of
// another type.
template <class L>
L* runningLayer() {
    mt::Scene* s = mt::director().getRunningScene();
    if (!s || s->getChildren().empty()) return nullptr;
    return dynamic_cast<L*>(s->getChildren().front().get());
}

// Any finger inside the box counts, not just the one that pressed the node.
bool fingerOn(const mt::Node* n) {
    const mt::Rect box = n->getWorldBox();
    for (const auto& [id, t] : mt::engine().touches().activeTouches())
        if (box.containsPoint(t.location)) return true;
    return false;
}

// Where the fingers are and what box they missed, for the report.
std::string fingersAround(const mt::Node* n) {
    const mt::Rect b = n->getWorldBox();
    std::string s = mt::formatString("box (%.0f, %.0f)-(%.0f, %.0f); fingers:", b.minX(), b.minY(),
                                     b.maxX(), b.maxY());
    for (const auto& [id, t] : mt::engine().touches().activeTouches())
        s += mt::formatString(" %d at (%.0f, %.0f)", id, t.location.x, t.location.y);
    return s;
}

bool fingerDown(int id) {
    return mt::engine().touches().activeTouches().count(id) > 0;
}

// Lights that no finger holds, counted over consecutive frames: one frame is allowed (a finger
// lifted in this frame's batch may be released by a later listener or the next frame).
class UnheldLights {
  public:
    // Gathers the lights that are unheld now, then compares them with the counts from the previous
    // call.
    std::string check() {
        std::map<const mt::Node*, std::string> unheld;
        const mt::Node* layer = nullptr;
        if (PianoScene* p = runningLayer<PianoScene>()) {
            layer = p;
            // A key is held when a finger is on it, or when the finger that pressed it is still
            // down (the keyboard may move under a resting finger).
            auto heldDown = [p](const mt::Node* k) {
                for (const auto& [id, key] : p->getPressedKeys())
                    if (key.get() == k && fingerDown(id)) return true;
                return false;
            };
            // A visible node in these lists counts as a lit key.
            for (const auto* keys : {&p->getWhiteKeys(), &p->getBlackKeys()})
                for (const auto& k : *keys)
                    if (k->isVisible() && !fingerOn(k.get()) && !heldDown(k.get()))
                        unheld[k.get()] = "piano key ";
            // Runs after the loop above, so for the same key this more exact text replaces the
            // plain one. It also covers pressed keys that are not visible.
            for (const auto& [id, k] : p->getPressedKeys())
                if (!fingerDown(id)) unheld[k.get()] = "piano key held by a lifted finger ";
        } else if (RecordScene* b = runningLayer<RecordScene>()) {
            layer = b;
            // Keys follow a sliding finger; a pad or a string belongs to the finger that struck it
            // (checked below) wherever that finger slides.
            const bool geometric = b->currentInstrument() == RecordScene::kKeyboard;
            const char* what = b->currentInstrument() == RecordScene::kDrum     ? "drum pad "
                               : b->currentInstrument() == RecordScene::kGuitar ? "guitar string "
                                                                                : "band key ";
            const auto held = b->heldByFinger();
            auto heldDown = [&held](const mt::Node* n) {
                for (const auto& [id, nodes] : held)
                    for (const mt::Node* h : nodes)
                        if (h == n && fingerDown(id)) return true;
                return false;
            };
            if (geometric)
                for (const auto& n : b->active())
                    if (n->isVisible() && !fingerOn(n.get()) && !heldDown(n.get()))
                        unheld[n.get()] = what;
            // Applies to all instruments and ignores visibility, unlike the check above, which is
            // for the keyboard alone.
            for (const auto& [id, nodes] : held)
                if (!fingerDown(id))
                    for (mt::Node* n : nodes)
                        unheld[n] = std::string(what) + "held by a lifted finger ";
        }
        // Counts belong to one layer. Without the reset, a node of a new layer at a reused address
        // could inherit an old count.
        if (layer != layer_) frames_.clear();
        layer_ = layer;
        // Holds only the nodes unheld now, so one that goes dark or is held for a single frame
        // drops out and starts again at 1.
        std::map<const mt::Node*, int> next;
        std::string broken;
        for (const auto& [n, what] : unheld) {
            // A key unheld in frames 10 and 11 counts 1, then 2, and is reported in frame 11.
            // Unheld in frames 10 and 12 only, it counts 1 both times and passes. Just the first
            // breach is described, but the counts of the others still advance.
            int f = frames_.count(n) ? frames_[n] + 1 : 1;
            next[n] = f;
            if (f > 1 && broken.empty())
                broken = what + n->getName() + " lit for " + std::to_string(f) +
                         " frames with no finger on it; " + fingersAround(n);
        }
        frames_.swap(next);
        return broken;
    }

  private:
    const mt::Node* layer_ = nullptr;
    std::map<const mt::Node*, int> frames_;
};

// Passes while no star is falling, so the cover and keyboard may be anywhere before that.
std::string starsFallOnAReadyKeyboard() {
    PianoScene* p = runningLayer<PianoScene>();
    if (!p || p->fallingStarCount() == 0) return {};
    // Any opacity above 0 is a breach, so the cover's fade must have finished; a missing or hidden
    // cover passes.
    if (mt::Node* cover = p->getCover(); cover && cover->isVisible() && cover->getOpacity() > 0)
        return "stars fall under the cover (opacity " + std::to_string(cover->getOpacity()) + ")";
    if (mt::Node* piano = p->getPiano();
        piano && std::fabs(piano->getPositionY() - p->keyboardPlayY()) > 0.5f)
        return "stars fall while the keyboard is at y " + std::to_string(piano->getPositionY()) +
               ", not " + std::to_string(p->keyboardPlayY());
    return {};
}

// No chain at all is fine too. The message adds the game's position and flags, since the count
// alone would not show how the second chain came about.
std::string oneNoteChain() {
    SimonGame* g = runningLayer<SimonGame>();
    if (!g || g->runningChains() <= 1) return {};
    return mt::formatString(
        "%zu note chains run on the stage (phrase %d, play %d, expected %d, replay %d%s%s%s)",
        g->runningChains(), g->getPhraseNumber(), g->getPlayIndex(), g->getExpectedIndex(),
        g->getFinalIndex(), g->isChildTurn() ? ", child's turn" : "",
        g->isSongFinished() ? ", song finished" : "", g->isPaused() ? ", paused" : "");
}

// Keeps the highest value seen for each result. The first call only sets the baseline, so a drop
// before it goes unnoticed.
class ResultsOnlyRise {
  public:
    std::string check() {
        std::string broken;
        for (const auto& [key, value] : mt::store().values()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (key.rfind("HIGHSCORE", 0) != 0) continue;
            auto it = best_.find(key);
            if (it != best_.end() && value < it->second && broken.empty())
                broken = key + " lowered from " + std::to_string(it->second) + " to " +
                         std::to_string(value);
            // The best value is never replaced by a lower one. With 5, 8 and then 6, the third
            // call reports a drop from 8 to 6, and later calls repeat it until the result is at
            // least 8 again.
            if (it == best_.end() || value > it->second) best_[key] = value;
        }
        // The first loop walks only the keys still stored, so a removed one has to be looked for
        // from the remembered side.
        for (const auto& [key, value] : best_)
            if (!mt::store().values().count(key) && broken.empty())
                broken = key + " removed (was " + std::to_string(value) + ")";
        return broken;
    }

  private:
    std::map<std::string, int> best_;
};

}  // namespace

std::vector<mt::Invariant> toddlerChecks() {
    // The lambdas share ownership of this state, so it outlives this function and copies of an
    // invariant keep using the same counts. Another call to toddlerChecks() starts with fresh
    // state.
    auto lights = std::make_shared<UnheldLights>();
    auto results = std::make_shared<ResultsOnlyRise>();
    return {
        {"no key, pad or string lit more than one frame with no finger on it",
         [lights] { return lights->check(); }},
        {"while stars fall the piano's cover is transparent and its keyboard at play height",
         starsFallOnAReadyKeyboard},
        {"the memory game runs at most one note chain", oneNoteChain},
        {"a stored result is never lowered", [results] { return results->check(); }},
    };
}

}  // namespace app
