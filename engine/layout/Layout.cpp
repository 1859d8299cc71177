/*
 * Turns JSON text into node trees and keyframe timelines, then plays those timelines on a node.
 * Readers and builders throw a Fault at the first bad field, and guarded() turns it into a null
 * result with a message, so a half-built tree never reaches the caller. A Timeline keeps its
 * tracks and the nodes resolved for them in two lists matched by index. step() moves the frame
 * position on, apply() writes interpolated values to the nodes, and fireEvents() calls a handler
 * that may change the play state in the middle of a step.
 */
#include "engine/layout/Layout.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Engine.h"
#include "engine/action/ActionManager.h"
#include "engine/scene/Sprite.h"
#include "engine/time/GameTime.h"
#include "engine/ui/Widgets.h"

namespace mt {

using nlohmann::json;

namespace {

// Thrown by the readers and builders and caught in guarded(). `where` grows as the builders
// descend, for example root.children[2].scale[0], so the message points at the exact field.
struct Fault {
    std::string where, what;
};

// Field readers: each throws a Fault naming the field path.
float num(const json& j, const std::string& where) {
    if (!j.is_number()) throw Fault{where, "expected a number"};
    double d = j.get<double>();
    // Checked on the double, before the value is narrowed to float.
    if (!std::isfinite(d)) throw Fault{where, "expected a finite number"};
    return static_cast<float>(d);
}
int integer(const json& j, const std::string& where) {
    // Only numbers stored as integers pass: 3 is accepted, while 3.0 is parsed as floating point
    // and refused.
    if (!j.is_number_integer()) throw Fault{where, "expected an integer"};
    auto v = j.get<long long>();
    // Compared as long long, before the cast could change the value: 3000000000 is a fault, not a
    // negative int.
    if (v < INT32_MIN || v > INT32_MAX) throw Fault{where, "integer out of range"};
    return static_cast<int>(v);
}
// The result refers into the JSON document, so it must be copied if it has to outlive that
// document.
const std::string& str(const json& j, const std::string& where) {
    if (!j.is_string()) throw Fault{where, "expected a string"};
    return j.get_ref<const std::string&>();
}
bool boolean(const json& j, const std::string& where) {
    if (!j.is_boolean()) throw Fault{where, "expected true or false"};
    return j.get<bool>();
}
Vec2 pair(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2) throw Fault{where, "expected [x, y]"};
    return {num(j[0], where + "[0]"), num(j[1], where + "[1]")};
}

// Builds one node from its object, then its children by recursion. A fault anywhere below unwinds
// through every level, and the RefPtrs release what was built so far.
RefPtr<Node> buildNode(const json& j, const std::string& where, int depth) {
    // Bounds the recursion so that a deeply nested document ends in a fault, not a stack overflow.
    // The root is depth 0, so depth 256 still passes and 257 does not.
    if (depth > 256) throw Fault{where, "nested too deeply"};
    if (!j.is_object()) throw Fault{where, "expected an object"};
    // operator[] on a const json object must not be given a missing key, so each optional or
    // required field is tested with contains() before it is read.
    std::string kind = j.contains("kind") ? str(j["kind"], where + ".kind") : "node";
    RefPtr<Node> n;
    if (kind == "node") {
        n = Node::create();
    } else if (kind == "sprite") {
        if (!j.contains("picture")) throw Fault{where, "sprite without \"picture\""};
        const std::string& pic = str(j["picture"], where + ".picture");
        if (j.contains("rect")) {
            const json& r = j["rect"];
            if (!r.is_array() || r.size() != 4)
                throw Fault{where + ".rect", "expected [x, y, w, h]"};
            Rect rect(num(r[0], where + ".rect[0]"), num(r[1], where + ".rect[1]"),
                      num(r[2], where + ".rect[2]"), num(r[3], where + ".rect[3]"));
            n = Sprite::create(pic, rect);
        } else {
            n = Sprite::create(pic);
        }
    } else if (kind == "button") {
        if (!j.contains("normal")) throw Fault{where, "button without \"normal\""};
        std::string normal = str(j["normal"], where + ".normal");
        std::string pressed = j.contains("pressed") ? str(j["pressed"], where + ".pressed") : "";
        std::string disabled =
            j.contains("disabled") ? str(j["disabled"], where + ".disabled") : "";
        n = WidgetButton::create(normal, pressed, disabled);
    } else {
        throw Fault{where + ".kind", "unknown kind \"" + kind + "\""};
    }
    if (j.contains("name")) n->setName(str(j["name"], where + ".name"));
    if (j.contains("tag")) n->setTag(integer(j["tag"], where + ".tag"));
    if (j.contains("position")) n->setPosition(pair(j["position"], where + ".position"));
    if (j.contains("anchor")) n->setAnchorPoint(pair(j["anchor"], where + ".anchor"));
    if (j.contains("size")) {
        Vec2 s = pair(j["size"], where + ".size");
        n->setContentSize({s.x, s.y});
    }
    if (j.contains("scale")) {
        const json& s = j["scale"];
        // An array scales the axes separately; a single number scales both alike.
        if (s.is_array()) {
            Vec2 v = pair(s, where + ".scale");
            n->setScale(v.x, v.y);
        } else {
            n->setScale(num(s, where + ".scale"));
        }
    }
    if (j.contains("rotation")) n->setRotation(num(j["rotation"], where + ".rotation"));
    if (j.contains("opacity")) {
        int o = integer(j["opacity"], where + ".opacity");
        if (o < 0 || o > 255) throw Fault{where + ".opacity", "expected 0 to 255"};
        n->setOpacity(o);
    }
    if (j.contains("visible")) n->setVisible(boolean(j["visible"], where + ".visible"));
    int z = j.contains("z") ? integer(j["z"], where + ".z") : 0;
    n->setLocalZOrder(z);
    if (j.contains("children")) {
        const json& c = j["children"];
        if (!c.is_array()) throw Fault{where + ".children", "expected an array"};
        for (size_t i = 0; i < c.size(); ++i) {
            std::string w = where + ".children[" + std::to_string(i) + "]";
            RefPtr<Node> child = buildNode(c[i], w, depth + 1);
            // addChild() takes the order as an argument, so z is read from the child's object
            // again. buildNode() has already validated it, and a child without z gets 0.
            int cz = c[i].contains("z") ? integer(c[i]["z"], w + ".z") : 0;
            n->addChild(child, cz);
        }
    }
    return n;
}

// Returns false before opening anything when the asset check refuses the path, and then leaves
// `text` untouched.
bool readAsset(const std::string& path, std::string& text) {
    if (!assets().check(path, "layout")) return false;
    std::ifstream in(assets().fullPath(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

void logFault(const std::string& source, const std::string& msg) {
    // Parsing also works with no engine running; the message then reaches the caller only through
    // guarded()'s `error`.
    if (Engine* e = Engine::current()) {
        e->log().write("layout %s: %s", source.c_str(), msg.c_str());
    }
}

Timeline::Property property(const std::string& p, const std::string& where) {
    if (p == "position") return Timeline::Property::Position;
    if (p == "scale") return Timeline::Property::Scale;
    if (p == "rotation") return Timeline::Property::Rotation;
    if (p == "opacity") return Timeline::Property::Opacity;
    if (p == "visible") return Timeline::Property::Visible;
    throw Fault{where, "unknown property \"" + p + "\""};
}

// Reads tracks and events, both optional, and sorts each by frame, because apply() and the handler
// calls depend on that order.
RefPtr<Timeline> buildTimeline(const json& t) {
    const std::string where = "timeline";
    if (!t.is_object()) throw Fault{where, "expected an object"};
    std::vector<Timeline::Track> tracks;
    std::vector<Timeline::Event> events;
    // Highest frame seen in any key or event; it becomes the duration when the file gives none.
    // Keys at 0 and 30 with an event at 45 give 45.
    int last = 0;
    if (t.contains("tracks")) {
        const json& tr = t["tracks"];
        if (!tr.is_array()) throw Fault{where + ".tracks", "expected an array"};
        for (size_t i = 0; i < tr.size(); ++i) {
            std::string w = where + ".tracks[" + std::to_string(i) + "]";
            const json& j = tr[i];
            if (!j.is_object()) throw Fault{w, "expected an object"};
            Timeline::Track track;
            if (!j.contains("target")) throw Fault{w, "track without \"target\""};
            track.target = str(j["target"], w + ".target");
            if (!j.contains("property")) throw Fault{w, "track without \"property\""};
            track.property = property(str(j["property"], w + ".property"), w + ".property");
            if (!j.contains("keys") || !j["keys"].is_array())
                throw Fault{w + ".keys", "expected an array"};
            for (size_t k = 0; k < j["keys"].size(); ++k) {
                std::string kw = w + ".keys[" + std::to_string(k) + "]";
                const json& kj = j["keys"][k];
                if (!kj.is_object()) throw Fault{kw, "expected an object"};
                // Zeroed because rotation, opacity and visibility fill only v[0], while apply()
                // interpolates both values for every property.
                Timeline::Key key{};
                if (!kj.contains("frame")) throw Fault{kw, "key without \"frame\""};
                key.frame = integer(kj["frame"], kw + ".frame");
                if (key.frame < 0) throw Fault{kw + ".frame", "negative frame"};
                if (!kj.contains("value")) throw Fault{kw, "key without \"value\""};
                const json& v = kj["value"];
                switch (track.property) {
                    case Timeline::Property::Position: {
                        Vec2 p = pair(v, kw + ".value");
                        key.v[0] = p.x;
                        key.v[1] = p.y;
                        break;
                    }
                    case Timeline::Property::Scale:
                        if (v.is_array()) {
                            Vec2 p = pair(v, kw + ".value");
                            key.v[0] = p.x;
                            key.v[1] = p.y;
                        } else {
                            key.v[0] = key.v[1] = num(v, kw + ".value");
                        }
                        break;
                    case Timeline::Property::Rotation:
                    case Timeline::Property::Opacity:
                        key.v[0] = num(v, kw + ".value");
                        break;
                    case Timeline::Property::Visible:
                        key.v[0] = boolean(v, kw + ".value") ? 1.0f : 0.0f;
                        break;
                }
                // The ease belongs to the segment that starts at this key, so the ease of a
                // track's last key has no effect.
                key.ease = 0;
                if (kj.contains("ease")) {
                    const std::string& e = str(kj["ease"], kw + ".ease");
                    if (e == "linear")
                        key.ease = 0;
                    else if (e == "in")
                        key.ease = 1;
                    else if (e == "out")
                        key.ease = 2;
                    else if (e == "inOut")
                        key.ease = 3;
                    else
                        throw Fault{kw + ".ease", "unknown ease \"" + e + "\""};
                }
                last = std::max(last, key.frame);
                track.keys.push_back(key);
            }
            // Stable, so keys on the same frame keep their file order. apply() settles on the last
            // of them, which lets two keys at frame 10 make a sudden jump there.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](auto& a, auto& b) { return a.frame < b.frame; });
            tracks.push_back(std::move(track));
        }
    }
    if (t.contains("events")) {
        const json& ev = t["events"];
        if (!ev.is_array()) throw Fault{where + ".events", "expected an array"};
        for (size_t i = 0; i < ev.size(); ++i) {
            std::string w = where + ".events[" + std::to_string(i) + "]";
            if (!ev[i].is_object()) throw Fault{w, "expected an object"};
            if (!ev[i].contains("frame")) throw Fault{w, "event without \"frame\""};
            int f = integer(ev[i]["frame"], w + ".frame");
            if (f < 0) throw Fault{w + ".frame", "negative frame"};
            std::string name = ev[i].contains("name") ? str(ev[i]["name"], w + ".name") : "";
            events.push_back({f, name});
            last = std::max(last, f);
        }
        std::stable_sort(events.begin(), events.end(),
                         [](auto& a, auto& b) { return a.frame < b.frame; });
    }
    // A duration given in the file replaces the computed one, even if it is shorter than the last
    // key or event.
    int duration = last;
    if (t.contains("duration")) {
        duration = integer(t["duration"], where + ".duration");
        if (duration < 0) throw Fault{where + ".duration", "negative duration"};
    }
    return make<Timeline>(duration, std::move(tracks), std::move(events));
}

json parseDocument(const std::string& text) {
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value and is
    // reported as a Fault like other errors.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw Fault{"document", "not valid JSON"};
    if (!doc.is_object()) throw Fault{"document", "expected an object"};
    return doc;
}

// Runs one parse; any fault becomes one log line naming the source, and no result.
template <class T, class Fn>
RefPtr<T> guarded(const std::string& source, std::string* error, Fn&& fn) {
    std::string msg;
    try {
        return fn();
    } catch (const Fault& f) {
        // Fault does not derive from std::exception, so it needs its own handler; the next one
        // takes what the libraries throw.
        msg = f.where + ": " + f.what;
    } catch (const std::exception& e) {
        msg = e.what();
    }
    if (error) *error = msg;
    logFault(source, msg);
    return nullptr;
}

}  // namespace

namespace layout {

RefPtr<Node> parse(const std::string& text, const std::string& source, std::string* error) {
    return guarded<Node>(source, error, [&] {
        json doc = parseDocument(text);
        if (!doc.contains("root")) throw Fault{"document", "no \"root\" node"};
        return buildNode(doc["root"], "root", 0);
    });
}

// A refused asset returns here without reaching guarded(); from parse() on, the path serves as the
// source name in the log.
RefPtr<Node> load(const std::string& path) {
    std::string text;
    if (!readAsset(path, text)) return nullptr;
    return parse(text, path);
}

RefPtr<Timeline> parseTimeline(const std::string& text, const std::string& source,
                               std::string* error) {
    return guarded<Timeline>(source, error, [&] {
        json doc = parseDocument(text);
        if (!doc.contains("timeline")) throw Fault{"document", "no \"timeline\""};
        return buildTimeline(doc["timeline"]);
    });
}

RefPtr<Timeline> loadTimeline(const std::string& path) {
    std::string text;
    if (!readAsset(path, text)) return nullptr;
    return parseTimeline(text, path);
}

}  // namespace layout

// --- Timeline ---------------------------------------------------------------------------------

Timeline::Timeline(int duration, std::vector<Track> tracks, std::vector<Event> events)
    : duration_(duration), tracks_(std::move(tracks)), events_(std::move(events)), end_(duration) {}

// Copies duration, tracks and events only. The clone has no callback and no targets, and stands at
// frame 0, not playing.
ActionPtr Timeline::clone() const {
    return make<Timeline>(duration_, tracks_, events_);
}

// The timeline's own node is compared before the search below it, so it wins over a descendant
// with the same tag or name.
Node* Timeline::resolve(const std::string& target) {
    if (!target_) return nullptr;
    if (!target.empty() && target[0] == '#') {
        char* endp = nullptr;
        long tag = std::strtol(target.c_str() + 1, &endp, 10);
        if (target_->getTag() == tag) return target_;
        return target_->findByTag(static_cast<int>(tag));
    }
    if (target_->getName() == target) return target_;
    return target_->findByName(target);
}

void Timeline::stop() {
    // Drops the references that keep the target nodes alive.
    targets_.clear();
    Action::stop();
}

void Timeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    targets_.clear();
    // An unresolved target still adds a null entry, which keeps targets_[i] matched to tracks_[i];
    // apply() skips it.
    for (auto& t : tracks_) targets_.emplace_back(resolve(t.target));
    if (playing_ || justStarted_) apply(frame_);
}

// Can be called before the timeline has a target: the state is kept, and startWithTarget() then
// shows the first frame.
void Timeline::gotoFrameAndPlay(int start, int end, bool loop) {
    start_ = std::max(0, start);
    // The end never lies before the start: a request for 20 to 10 becomes 20 to 20.
    end_ = std::max(start_, end);
    loop_ = loop;
    frame_ = start_;
    playing_ = true;
    ended_ = false;
    // Makes the next step include events on the start frame itself, which would otherwise count as
    // already passed.
    justStarted_ = true;
    if (target_) apply(frame_);
}

void Timeline::gotoFrameAndPause(int frame) {
    frame_ = std::max(0, frame);
    playing_ = false;
    ended_ = false;
    // After a resume() from here, events on this very frame do not fire, since the step begins
    // just after it.
    justStarted_ = false;
    if (target_) apply(frame_);
}

// Walks all events in frame order and fires those inside the given stretch of this step.
void Timeline::fireEvents(double from, double to, bool includeFrom, double offset) {
    if (!onEvent_) return;
    const double slack = kTimeSlack * kFps;
    for (const Event& e : events_) {
        double f = e.frame;
        // The slack moves both bounds alike: an event just past `to` fires now, and the next step,
        // starting from there, leaves it out. None is lost or fired twice through rounding.
        bool in = f <= to + slack && (includeFrom ? f + slack >= from : f > from + slack);
        if (!in) continue;
        // Reports the part of the step left after this event, in seconds. A 3-frame step from
        // frame 10 with an event at 11 leaves 2 frames, or 2/60 s.
        engine().actions().noteLeftover((stepFrames_ - offset - (f - from)) / kFps);
        auto cb = onEvent_;  // the handler may replace the callback
        cb(e.name, e.frame);
        // The handler may have stopped the timeline; the remaining events of this step are then
        // dropped.
        if (!target_) return;
    }
}

double Timeline::step(double dt) {
    if (!playing_ || !target_) return 0;
    // A handler may release the last outside reference, so the timeline holds itself until the
    // step is over.
    RefPtr<Action> keep(this);
    double from = frame_;
    bool first = justStarted_;
    // Cleared before any handler runs, so a handler that starts a new range can set it again for
    // the next step.
    justStarted_ = false;
    stepFrames_ = dt * kFps;
    double to = from + stepFrames_;
    const double endF = end_;
    // The end is reached within the same slack as any other due time.
    if (to + kTimeSlack * kFps < endF) {
        // Position and nodes are updated before the events, so handlers see the new frame, and a
        // jump made by a handler is not overwritten here.
        frame_ = to;
        apply(frame_);
        fireEvents(from, to, first, 0);
        return 0;
    }
    if (!loop_) {
        frame_ = endF;
        // The play is marked as ended before its last events fire, so a handler can start another
        // range and have it stay in force.
        playing_ = false;
        ended_ = true;
        apply(frame_);
        fireEvents(from, endF, first, 0);
        return 0;
    }
    // Looping: finish this pass, then carry over into the next ones.
    double span = std::max(1.0, endF - start_);
    // Example: looping 0 to 10 from frame 8 with a 25-frame step gives done = 2 and over = 23. Two
    // whole passes follow, leaving over = 3 and done = 22, so the play lands on frame 3.
    fireEvents(from, endF, first, 0);
    double done = endF - from;
    double over = to - endF;
    int guard = 0;
    // Each whole pass fires the events of the full range, both ends included. The counter limits
    // the work a single huge step can cause.
    while (over >= span && guard++ < 1000 && target_) {
        fireEvents(start_, endF, true, done);
        over -= span;
        done += span;
    }
    // `over` can be slightly negative when the end was reached only within the slack.
    frame_ = start_ + std::max(0.0, over);
    apply(frame_);
    // Includes the start frame, even when the step ends exactly on it; the next step then excludes
    // it.
    if (target_) fireEvents(start_, frame_, true, done);
    return 0;
}

namespace {
// Maps segment progress from 0 to 1 onto the same range. The two halves of inOut meet at 0.5: t =
// 0.25 gives 0.125 and t = 0.75 gives 0.875.
float easeSeg(float t, int e) {
    switch (e) {
        case 1:
            return t * t;
        case 2:
            return 1 - (1 - t) * (1 - t);
        case 3:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        default:
            return t;
    }
}
}  // namespace

// Writes each track's value at a frame. Before the first key the first value holds, after the last
// key the last one.
void Timeline::apply(double at) {
    const float frame = static_cast<float>(at);
    for (size_t i = 0; i < tracks_.size() && i < targets_.size(); ++i) {
        Node* n = targets_[i].get();
        const Track& tr = tracks_[i];
        if (!n || tr.keys.empty()) continue;
        // Find the segment holding the frame.
        const Key* a = &tr.keys.front();
        const Key* b = a;
        for (size_t k = 0; k < tr.keys.size(); ++k) {
            // Keys are sorted, so the last match is the latest key at or before the frame, and b
            // is the key after it.
            if (static_cast<float>(tr.keys[k].frame) <= frame) {
                a = &tr.keys[k];
                b = k + 1 < tr.keys.size() ? &tr.keys[k + 1] : a;
            }
        }
        if (frame < static_cast<float>(tr.keys.front().frame)) b = a;
        // Stays 0 when there is no segment to cross, which yields a's value and avoids dividing by
        // zero. With ease "in", halfway from 0 to 100 gives t = 0.25 and the value 25.
        float t = 0;
        if (b != a && b->frame > a->frame)
            t = easeSeg(
                (frame - static_cast<float>(a->frame)) / static_cast<float>(b->frame - a->frame),
                a->ease);
        float v0 = a->v[0] + (b->v[0] - a->v[0]) * t;
        float v1 = a->v[1] + (b->v[1] - a->v[1]) * t;
        switch (tr.property) {
            case Property::Position:
                n->setPosition(v0, v1);
                break;
            case Property::Scale:
                n->setScale(v0, v1);
                break;
            case Property::Rotation:
                n->setRotation(v0);
                break;
            case Property::Opacity:
                n->setOpacity(static_cast<int>(std::lround(v0)));
                break;
            case Property::Visible:
                // Visibility is not blended: it keeps the earlier key's value until the next key
                // is reached.
                n->setVisible(a->v[0] > 0.5f);
                break;
        }
    }
}

}  // namespace mt
