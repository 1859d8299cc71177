/*
 * Builds picture layouts and their animations in memory and writes them as JSON text. Nodes form a
 * tree through chained setters, tracks collect keyframes for one property of one target, and a
 * timeline gathers tracks and events. Each of these turns itself into a JSON value; document()
 * wraps the root node, with or without a timeline, and serialize() prints the result in a compact
 * layout. Properties that were never set are left out of the output, and keys of the wrong type
 * are refused as they are added.
 */
#include "tools/assetgen/kit/Layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen::layout {

Node Node::node(std::string name) {
    Node n(Kind::Node);
    n.name_ = std::move(name);
    return n;
}

// The picture is required at creation, because json() writes it for a sprite without testing for
// an empty name.
Node Node::sprite(std::string picture) {
    if (picture.empty()) throw std::invalid_argument("a sprite needs a picture");
    Node n(Kind::Sprite);
    n.picture_ = std::move(picture);
    return n;
}

Node Node::button(std::string normal, std::string pressed, std::string disabled) {
    if (normal.empty()) throw std::invalid_argument("a button needs a normal picture");
    Node n(Kind::Button);
    n.normal_ = std::move(normal);
    n.pressed_ = std::move(pressed);
    n.disabled_ = std::move(disabled);
    return n;
}

// Like the other setters, returns the node itself so that calls can be chained; calling one again
// replaces the earlier value.
Node& Node::name(std::string n) {
    name_ = std::move(n);
    return *this;
}
Node& Node::tag(int t) {
    tag_ = t;
    return *this;
}
Node& Node::pos(double x, double y) {
    pos_ = {x, y};
    return *this;
}
Node& Node::anchor(double ax, double ay) {
    anchor_ = {ax, ay};
    return *this;
}
Node& Node::size(double w, double h) {
    size_ = {w, h};
    return *this;
}
// Remembers that one number was given, so json() writes a single number. scale(2) gives 2, while
// scale(2, 2) gives the pair [2, 2].
Node& Node::scale(double s) {
    scale_ = {s, s};
    scaleUniform_ = true;
    return *this;
}
Node& Node::scale(double sx, double sy) {
    scale_ = {sx, sy};
    scaleUniform_ = false;
    return *this;
}
Node& Node::rotation(double degrees) {
    rotation_ = degrees;
    return *this;
}
Node& Node::opacity(int o) {
    opacity_ = std::clamp(o, 0, 255);
    return *this;
}
Node& Node::visible(bool v) {
    visible_ = v;
    return *this;
}
Node& Node::z(int order) {
    z_ = order;
    return *this;
}
Node& Node::picture(std::string p) {
    picture_ = std::move(p);
    return *this;
}
Node& Node::rect(double x, double y, double w, double h) {
    rect_ = std::vector<double>{x, y, w, h};
    return *this;
}
Node& Node::normal(std::string p) {
    normal_ = std::move(p);
    return *this;
}
Node& Node::pressed(std::string p) {
    pressed_ = std::move(p);
    return *this;
}
Node& Node::disabled(std::string p) {
    disabled_ = std::move(p);
    return *this;
}
// Takes the child by value and owns it from then on, so finish the child before adding it: later
// changes to the caller's own copy don't reach the tree.
Node& Node::add(Node child) {
    children_.push_back(std::move(child));
    return *this;
}

namespace {
Json pair(const std::pair<double, double>& p) {
    return Json::array({p.first, p.second});
}
}  // namespace

// Writes the subtree recursively, children in the order they were added. The optional fields are
// tested for presence, not for value, so tag(0), opacity(0) or visible(false) still appear in the
// output. Picture and rect are written for sprites only, and the three button pictures for buttons
// only.
Json Node::json() const {
    Json j = Json::object();
    switch (kind_) {
        case Kind::Node:
            j["kind"] = "node";
            break;
        case Kind::Sprite:
            j["kind"] = "sprite";
            break;
        case Kind::Button:
            j["kind"] = "button";
            break;
    }
    if (!name_.empty()) j["name"] = name_;
    if (tag_) j["tag"] = *tag_;
    if (pos_) j["position"] = pair(*pos_);
    if (anchor_) j["anchor"] = pair(*anchor_);
    if (size_) j["size"] = pair(*size_);
    if (scale_) j["scale"] = scaleUniform_ ? Json(scale_->first) : pair(*scale_);
    if (rotation_) j["rotation"] = *rotation_;
    if (opacity_) j["opacity"] = *opacity_;
    if (visible_) j["visible"] = *visible_;
    if (z_) j["z"] = *z_;
    if (kind_ == Kind::Sprite) {
        j["picture"] = picture_;
        if (rect_) j["rect"] = *rect_;
    }
    if (kind_ == Kind::Button) {
        j["normal"] = normal_;
        if (!pressed_.empty()) j["pressed"] = pressed_;
        if (!disabled_.empty()) j["disabled"] = disabled_;
    }
    if (!children_.empty()) {
        Json kids = Json::array();
        for (const auto& c : children_) kids.push_back(c.json());
        j["children"] = std::move(kids);
    }
    return j;
}

namespace {
const char* propertyName(Property p) {
    switch (p) {
        case Property::Position:
            return "position";
        case Property::Scale:
            return "scale";
        case Property::Rotation:
            return "rotation";
        case Property::Opacity:
            return "opacity";
        case Property::Visible:
            return "visible";
    }
    return "";
}
const char* easeName(Ease e) {
    switch (e) {
        case Ease::Linear:
            return "linear";
        case Ease::In:
            return "in";
        case Ease::Out:
            return "out";
        case Ease::InOut:
            return "inOut";
    }
    return "linear";
}
}  // namespace

Track::Track(std::string target, Property property)
    : target_(std::move(target)), property_(property) {
    // Tests the member, since the parameter has already been moved from.
    if (target_.empty()) throw std::invalid_argument("a track needs a target");
}

// A single number fits rotation, opacity and scale; position needs a pair and visibility a bool,
// so those throw before anything is stored.
Track& Track::key(int frame, double value, Ease ease) {
    if (property_ == Property::Position || property_ == Property::Visible)
        throw std::invalid_argument(std::string("track ") + target_ +
                                    ": a number key does not fit " + propertyName(property_));
    Json k = {{"frame", frame}};
    // Opacity is stored as a whole number from 0 to 255, clamped first and then rounded to
    // nearest: 127.5 becomes 128 and 300 becomes 255.
    if (property_ == Property::Opacity)
        k["value"] = int(std::clamp(value, 0.0, 255.0) + 0.5);
    else
        k["value"] = value;
    // Linear is the implied ease, so it is left out to keep the keys short.
    if (ease != Ease::Linear) k["ease"] = easeName(ease);
    keys_.push_back(std::move(k));
    // Keys stay in call order; taking the maximum keeps the last frame right even when they are
    // added out of order.
    last_ = std::max(last_, frame);
    return *this;
}

Track& Track::key(int frame, double x, double y, Ease ease) {
    if (property_ != Property::Position && property_ != Property::Scale)
        throw std::invalid_argument(std::string("track ") + target_ + ": a pair key does not fit " +
                                    propertyName(property_));
    Json k = {{"frame", frame}, {"value", Json::array({x, y})}};
    if (ease != Ease::Linear) k["ease"] = easeName(ease);
    keys_.push_back(std::move(k));
    last_ = std::max(last_, frame);
    return *this;
}

Track& Track::key(int frame, bool visible) {
    if (property_ != Property::Visible)
        throw std::invalid_argument(std::string("track ") + target_ + ": a bool key does not fit " +
                                    propertyName(property_));
    keys_.push_back({{"frame", frame}, {"value", visible}});
    last_ = std::max(last_, frame);
    return *this;
}

Json Track::json() const {
    return {{"target", target_}, {"property", propertyName(property_)}, {"keys", keys_}};
}

int Track::lastFrame() const {
    return last_;
}

Timeline& Timeline::duration(int lastFrame) {
    duration_ = lastFrame;
    return *this;
}
Timeline& Timeline::add(Track track) {
    tracks_.push_back(std::move(track));
    return *this;
}
Timeline& Timeline::event(int frame, std::string name) {
    events_.emplace_back(frame, std::move(name));
    return *this;
}

// Without an explicit duration, the length is the latest frame of any track or event, and at least
// 0: tracks ending at 24 with an event at 30 give 30. An explicit duration wins even if it is
// shorter.
Json Timeline::json() const {
    int last = 0;
    for (const auto& t : tracks_) last = std::max(last, t.lastFrame());
    for (const auto& e : events_) last = std::max(last, e.first);
    Json j = Json::object();
    j["duration"] = duration_.value_or(last);
    Json tracks = Json::array();
    for (const auto& t : tracks_) tracks.push_back(t.json());
    j["tracks"] = std::move(tracks);
    // Sorts a copy, as this method is const. The stable sort keeps events on the same frame in the
    // order they were added.
    auto sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Json events = Json::array();
    for (const auto& e : sorted) events.push_back({{"frame", e.first}, {"name", e.second}});
    j["events"] = std::move(events);
    return j;
}

Json document(const Node& root) {
    return {{"version", 1}, {"root", root.json()}};
}

Json document(const Node& root, const Timeline& timeline) {
    Json j = document(root);
    j["timeline"] = timeline.json();
    return j;
}

namespace {

bool isScalar(const Json& j) {
    return !j.is_array() && !j.is_object();
}

// Prints whole doubles without a decimal part, so 12.0 becomes 12 while 0.5 goes through dump().
// The 1e15 limit keeps the cast well inside the range of long long, and the finite test keeps
// infinities away from it.
std::string scalar(const Json& j) {
    if (j.is_number_float()) {
        double v = j.get<double>();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return std::to_string(static_cast<long long>(v));
    }
    return j.dump();
}

// Appends one value to out. The caller has already placed the cursor, so depth indents only the
// inner lines and the closing bracket.
void write(std::string& out, const Json& j, int depth) {
    auto indent = [&](int d) { out.append(size_t(d) * 2, ' '); };
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        // Small flat objects (keys, events) read best on one line.
        bool flat = std::all_of(j.begin(), j.end(), [](const Json& v) {
            return isScalar(v) || (v.is_array() && std::all_of(v.begin(), v.end(), isScalar));
        });
        // The one-line form is built aside and kept if it has at most 72 bytes, not counting the
        // indent or the key before it; otherwise it is dropped and the object is written over
        // several lines. A position key comes out as { "frame": 12, "value": [10, 20] }.
        if (flat) {
            std::string line = "{ ";
            size_t k = 0;
            for (auto it = j.begin(); it != j.end(); ++it, ++k) {
                line += (k ? ", " : "") + Json(it.key()).dump() + ": ";
                // Depth 0 is enough here: a flat object holds only scalars and arrays of scalars,
                // which never break the line.
                write(line, it.value(), 0);
            }
            line += " }";
            if (line.size() <= 72) {
                out += line;
                return;
            }
        }
        out += "{\n";
        size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            indent(depth + 1);
            out += Json(it.key()).dump() + ": ";
            write(out, it.value(), depth + 1);
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += "}";
    } else if (j.is_array()) {
        // Arrays of scalars stay on one line whatever their length; an array holding an object or
        // another array gets one element per line.
        bool flat = std::all_of(j.begin(), j.end(), isScalar);
        if (j.empty() || flat) {
            out += "[";
            for (size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + scalar(j[i]);
            out += "]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < j.size(); ++i) {
            indent(depth + 1);
            write(out, j[i], depth + 1);
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += "]";
    } else {
        out += scalar(j);
    }
}

}  // namespace

// Ends the text with a newline, which write() itself does not add.
std::string serialize(const Json& document) {
    std::string out;
    write(out, document, 0);
    out += "\n";
    return out;
}

}  // namespace assetgen::layout
