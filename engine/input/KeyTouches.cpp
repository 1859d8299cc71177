/*
 * Turns key and note events into queued touches: a press resolves its bound targets to a screen
 * point, picks a touch id and queues a Began, and the matching release queues an Ended at the same
 * point. Presses in progress are kept by source string, which pairs a release with its press and
 * refuses a second press of the same source. Note velocities wait in a queue ordered by frame
 * number until a sound started in that frame takes one.
 */
#include "engine/input/KeyTouches.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/headless/Script.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"

namespace mt {

void KeyTouches::bindKey(const std::string& key, std::vector<KeyTarget> targets) {
    keys_[key] = std::move(targets);
}

void KeyTouches::bindNote(int note, std::vector<KeyTarget> targets) {
    notes_[note] = std::move(targets);
}

// Presses in progress stay in held_, so their release still ends the touch after the bindings are
// gone.
void KeyTouches::clearBindings() {
    keys_.clear();
    notes_.clear();
}

bool KeyTouches::locate(const std::vector<KeyTarget>& targets, Vec2& at) const {
    Node* root = engine_.director().getRunningScene();
    if (!root) return false;
    Size win = engine_.director().getWinSize();
    for (const KeyTarget& t : targets) {
        Node* n = findNodePath(root, t.path);
        if (!n || n == root) continue;
        Node* parent = n->getParent();
        if (parent && !parent->isVisibleInTree()) continue;
        Rect box = n->getWorldBox();
        if (box.empty()) continue;
        // Only the part on the screen can be touched: the point moves into it.
        float x0 = std::max(box.minX(), 0.0f), x1 = std::min(box.maxX(), win.width);
        float y0 = std::max(box.minY(), 0.0f), y1 = std::min(box.maxY(), win.height);
        if (x0 >= x1 || y0 >= y1) continue;
        // With a window 480 wide, a box from x 440 to 520 and at.x 0.75, the raw point 500 is
        // clamped to 480.
        at = {std::clamp(box.origin.x + box.size.width * t.at.x, x0, x1),
              std::clamp(box.origin.y + box.size.height * t.at.y, y0, y1)};
        return true;
    }
    return false;
}

bool KeyTouches::press(const std::string& source, const std::vector<KeyTarget>* targets,
                       float gain) {
    if (!targets || held_.count(source)) return false;
    Vec2 at;
    if (!locate(*targets, at)) return false;
    // Finds the lowest free id. held_ is sorted by source, not by id, so each hit restarts the
    // scan: with 1000 and 1002 held, the result is 1001.
    int id = kFirstId;
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [s, h] : held_)
            if (h.id == id) {
                taken = true;
                ++id;
                break;
            }
    }
    held_[source] = {id, at};
    engine_.touches().queue(TouchPhase::Began, id, at);
    // The touch queued now counts as delivered in the next frame, so the gain carries that frame's
    // number for takeGain to match.
    if (gain >= 0) gains_.emplace_back(engine_.director().frameCount() + 1, gain);
    return true;
}

bool KeyTouches::release(const std::string& source) {
    auto it = held_.find(source);
    if (it == held_.end()) return false;
    // Where it went down: the scene under it may have moved, but this touch did not.
    engine_.touches().queue(TouchPhase::Ended, it->second.id, it->second.at);
    held_.erase(it);
    return true;
}

bool KeyTouches::keyDown(const std::string& key, bool repeat) {
    // A repeat queues nothing; it only reports whether the key is already playing as a touch.
    if (repeat) return held_.count("key:" + key) > 0;
    auto it = keys_.find(key);
    return press("key:" + key, it == keys_.end() ? nullptr : &it->second, -1.0f);
}

bool KeyTouches::keyUp(const std::string& key) {
    return release("key:" + key);
}

bool KeyTouches::noteOn(int note, int velocity) {
    if (velocity <= 0) return noteOff(note);
    auto it = notes_.find(note);
    // Velocity 64 gives about 0.504; anything above 127 counts as 127, so the gain never exceeds
    // 1.
    float gain = static_cast<float>(std::min(velocity, 127)) / 127.0f;
    return press("note:" + std::to_string(note), it == notes_.end() ? nullptr : &it->second, gain);
}

bool KeyTouches::noteOff(int note) {
    return release("note:" + std::to_string(note));
}

void KeyTouches::cancelAll() {
    for (const auto& [source, h] : held_)
        engine_.touches().queue(TouchPhase::Cancelled, h.id, h.at);
    // With the entries gone, a later key-up finds nothing and cannot queue an Ended after the
    // Cancelled.
    held_.clear();
    gains_.clear();
}

float KeyTouches::takeGain() {
    uint64_t frame = engine_.director().frameCount();
    while (!gains_.empty() && gains_.front().first < frame) gains_.pop_front();
    if (gains_.empty() || gains_.front().first != frame) return 1.0f;
    float g = gains_.front().second;
    gains_.pop_front();
    return g;
}

}  // namespace mt
