/*
 * Turns script text into commands, runs them against a ScriptHost, and finds or lists nodes of the
 * running scene by path. parseScript() checks the whole text first, so a malformed line is
 * reported before any command has run. runScript() then carries the commands out in order, queuing
 * touches and asking the host for the frames that deliver them. Node paths are checked for syntax
 * while parsing but looked up only when their command runs, because the scene they refer to may
 * not exist earlier.
 */
#include "engine/headless/Script.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Engine.h"
#include "engine/input/KeyTouches.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"

namespace mt {

namespace {

// One command runs at most this many frames: the frame count a runtime's step takes.
constexpr double kMaxFrames = std::numeric_limits<int>::max();
// About 35,791,394 seconds. Staying below it keeps seconds * 60 within an int when the frames are
// counted.
constexpr double kMaxSeconds = kMaxFrames / 60.0;

// The next word as a finite number; false when there is none or it is not one.
bool readNumber(std::istringstream& in, double& v, std::string* word = nullptr) {
    std::string tok;
    if (!(in >> tok)) return false;
    char* end = nullptr;
    v = std::strtod(tok.c_str(), &end);
    // Handed over before the number is judged, so a message can quote a word that was refused.
    if (word) *word = tok;
    // The whole word must be used up, so "12abc" fails. strtod also accepts "inf" and "nan" and
    // turns "1e999" into infinity; isfinite refuses those.
    return end && *end == '\0' && std::isfinite(v);
}

// Why a number cannot be honoured as the given kind, empty when it can.
std::string secondsFault(double v) {
    if (v < 0) return "seconds must be >= 0";
    if (v > kMaxSeconds) return "more seconds than the 2147483647 frames one command can run";
    return {};
}
// The fraction is tested first, so 7.5 is called not whole rather than out of range. The limits
// are printed as integers to avoid decimals in the message.
std::string wholeFault(double v, double lo, double hi, const char* what) {
    if (v != std::floor(v)) return std::string(what) + " must be a whole number";
    if (v < lo || v > hi)
        return std::string(what) + " must be from " + std::to_string(static_cast<long long>(lo)) +
               " to " + std::to_string(static_cast<long long>(hi));
    return {};
}
std::string coordFault(double v) {
    // Coordinates are narrowed to float later, and converting a double beyond float's range is
    // undefined; 1e39 is stopped here.
    if (std::fabs(v) > std::numeric_limits<float>::max()) return "coordinate out of range";
    return {};
}

// Takes what is left of the line and trims its ends, including the carriage return of a Windows
// line ending. Spaces inside stay, so names and paths may contain them.
std::string rest(std::istringstream& in) {
    std::string r;
    std::getline(in, r);
    size_t b = r.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = r.find_last_not_of(" \t\r");
    return r.substr(b, e - b + 1);
}

}  // namespace

// The first faulty line ends the parse with false and a message naming it. Commands from the lines
// before it remain in out, so callers must not run out after a failure.
bool parseScript(const std::string& text, Script& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    out.commands.clear();
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++n;
        // A line whose first word starts with '#' is a comment ("#7" in a path is a tag).
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#') continue;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        ScriptCommand c{};
        c.line = n;
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(n) + ": " + why;
            return false;
        };
        double x = 0, y = 0, x2 = 0, y2 = 0, v = 0;
        // Holds the number word last read through it, which bad() quotes in its message.
        std::string tok;
        // A number the command cannot honour stops the script here, naming it.
        auto bad = [&](const std::string& why) { return fail(word + " " + tok + ": " + why); };
        auto coords = [&](std::initializer_list<double> vs) {
            std::string f;
            // Keeps the first fault found and skips the remaining tests.
            for (double c : vs)
                if (f.empty()) f = coordFault(c);
            return f;
        };
        if (word == "wait") {
            if (!readNumber(in, v, &tok) || v < 0) return fail("wait needs seconds >= 0");
            if (auto f = secondsFault(v); !f.empty()) return bad(f);
            c.op = ScriptCommand::Op::Wait;
            c.seconds = v;
        } else if (word == "frames") {
            if (!readNumber(in, v, &tok) || v < 0 || v != std::floor(v))
                return fail("frames needs a whole number >= 0");
            if (auto f = wholeFault(v, 0, kMaxFrames, "frames"); !f.empty()) return bad(f);
            c.op = ScriptCommand::Op::Frames;
            c.frames = static_cast<int>(v);
        } else if (word == "tap") {
            if (!readNumber(in, x) || !readNumber(in, y)) return fail("tap needs X Y");
            if (auto f = coords({x, y}); !f.empty()) return fail("tap: " + f);
            c.op = ScriptCommand::Op::Tap;
            c.a = {static_cast<float>(x), static_cast<float>(y)};
        } else if (word == "down" || word == "move" || word == "up") {
            // Read as a double, which holds each int exactly, so the range test below is exact and
            // the later cast cannot overflow.
            double id = 0;
            if (!readNumber(in, id, &tok) || id != std::floor(id) || !readNumber(in, x) ||
                !readNumber(in, y))
                return fail(word + " needs ID X Y");
            if (auto f = wholeFault(id, std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max(), "a touch id");
                !f.empty())
                return bad(f);
            if (auto f = coords({x, y}); !f.empty()) return fail(word + ": " + f);
            c.op = word == "down"   ? ScriptCommand::Op::Down
                   : word == "move" ? ScriptCommand::Op::Move
                                    : ScriptCommand::Op::Up;
            c.id = static_cast<int>(id);
            c.a = {static_cast<float>(x), static_cast<float>(y)};
        } else if (word == "tap-node") {
            c.op = ScriptCommand::Op::TapNode;
            c.text = rest(in);
            if (c.text.empty()) return fail("tap-node needs a node path");
            std::vector<std::string> steps;
            // Only the quoting is checked here, so a path with no matching node still parses and
            // fails when the command runs.
            if (std::string why; !splitNodePath(c.text, steps, &why))
                return fail("tap-node: " + why);
        } else if (word == "drag") {
            if (!readNumber(in, x) || !readNumber(in, y) || !readNumber(in, x2) ||
                !readNumber(in, y2))
                return fail("drag needs X1 Y1 X2 Y2 [SECONDS]");
            if (auto f = coords({x, y, x2, y2}); !f.empty()) return fail("drag: " + f);
            c.op = ScriptCommand::Op::Drag;
            c.a = {static_cast<float>(x), static_cast<float>(y)};
            c.b = {static_cast<float>(x2), static_cast<float>(y2)};
            // The default of 0.25 s makes 15 moves.
            c.seconds = 0.25;
            if (in >> tok) {
                // The optional word has already been taken from the line to see whether it exists,
                // so it gets a stream of its own to pass through the same number check.
                std::istringstream one(tok);
                if (!readNumber(one, v) || v < 0) return fail("drag needs seconds >= 0");
                if (auto f = secondsFault(v); !f.empty()) return bad(f);
                c.seconds = v;
            }
        } else if (word == "hold") {
            if (!readNumber(in, x) || !readNumber(in, y) || !readNumber(in, v, &tok) || v < 0)
                return fail("hold needs X Y SECONDS");
            if (auto f = coords({x, y}); !f.empty()) return fail("hold: " + f);
            if (auto f = secondsFault(v); !f.empty()) return bad(f);
            c.op = ScriptCommand::Op::Hold;
            c.a = {static_cast<float>(x), static_cast<float>(y)};
            c.seconds = v;
        } else if (word == "background") {
            c.op = ScriptCommand::Op::Background;
        } else if (word == "foreground") {
            c.op = ScriptCommand::Op::Foreground;
        } else if (word == "dump-tree") {
            c.op = ScriptCommand::Op::DumpTree;
        } else if (word == "screenshot") {
            c.op = ScriptCommand::Op::Screenshot;
            c.text = rest(in);
            if (c.text.empty()) return fail("screenshot needs a file");
        } else if (word == "log") {
            c.op = ScriptCommand::Op::Log;
            c.text = rest(in);
        } else if (word == "key" || word == "key-down" || word == "key-up") {
            c.op = ScriptCommand::Op::Key;
            // For keys, id holds the action: 0 presses and releases, 1 only presses, 2 only
            // releases.
            c.id = word == "key" ? 0 : word == "key-down" ? 1 : 2;
            if (!(in >> c.text)) return fail(word + " needs a key name");
            for (char& ch : c.text)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        } else if (word == "midi-on" || word == "midi-off") {
            double note = 0, velocity = 0;
            bool on = word == "midi-on";
            // Velocity is read only for midi-on. For midi-off it stays 0, which MIDI treats as a
            // release when sent as a note-on; that is why midi-on starts at 1.
            if (!readNumber(in, note) || note != std::floor(note) || note < 0 || note > 127 ||
                (on && (!readNumber(in, velocity) || velocity != std::floor(velocity) ||
                        velocity < 1 || velocity > 127)))
                return fail(on ? "midi-on needs NOTE (0-127) VELOCITY (1-127)"
                               : "midi-off needs NOTE (0-127)");
            c.op = ScriptCommand::Op::Midi;
            c.id = static_cast<int>(note);
            // For MIDI commands the frames field carries the velocity.
            c.frames = static_cast<int>(velocity);
        } else {
            return fail("unknown command \"" + word + "\"");
        }
        std::string extra;
        // These three take the rest of the line as text and leave nothing over. For the others a
        // surplus word is an error: "wait 1 2" stops at "2".
        if (c.op != ScriptCommand::Op::TapNode && c.op != ScriptCommand::Op::Screenshot &&
            c.op != ScriptCommand::Op::Log && (in >> extra))
            return fail("unexpected \"" + extra + "\" after " + word);
        out.commands.push_back(std::move(c));
    }
    return true;
}

// The back keys act on the press alone, and their release is accepted without effect. Other names
// go to the key touches. This version accepts every name; the false that runScriptCommand() tests
// for can only come from an override.
bool ScriptHost::key(const std::string& name, bool down) {
    Engine& e = scriptEngine();
    if (name == "escape" || name == "ac back") {
        if (down) e.director().requestBack();
        return true;
    }
    if (down)
        e.keys().keyDown(name);
    else
        e.keys().keyUp(name);
    return true;
}

void ScriptHost::midi(int note, int velocity) {
    scriptEngine().keys().noteOn(note, velocity);
}

// Returns false with a message naming the script line when a node is not found or a key is
// refused.
bool runScriptCommand(const ScriptCommand& c, ScriptHost& host, std::string& error) {
    Engine& e = host.scriptEngine();
    auto& touches = e.touches();
    // Rounds to the nearest frame: 0.25 s gives 15 frames, 0.01 s gives 1 and 0.005 s gives 0.
    auto framesFor = [](double sec) { return static_cast<int>(std::lround(sec * 60.0)); };
    {
        switch (c.op) {
            case ScriptCommand::Op::Wait:
                host.runFrames(framesFor(c.seconds));
                break;
            case ScriptCommand::Op::Frames:
                host.runFrames(c.frames);
                break;
            case ScriptCommand::Op::Tap:
                touches.queue(TouchPhase::Began, 0, c.a);
                // The frame in between delivers the press by itself, before the release is queued.
                host.runFrames(1);
                touches.queue(TouchPhase::Ended, 0, c.a);
                host.runFrames(1);
                break;
            // Down, move and up run no frame, so consecutive lines of these reach the game
            // together; a script spaces them with wait or frames.
            case ScriptCommand::Op::Down:
                touches.queue(TouchPhase::Began, c.id, c.a);
                break;
            case ScriptCommand::Op::Move:
                touches.queue(TouchPhase::Moved, c.id, c.a);
                break;
            case ScriptCommand::Op::Up:
                touches.queue(TouchPhase::Ended, c.id, c.a);
                break;
            case ScriptCommand::Op::TapNode: {
                Node* root = e.director().getRunningScene();
                Node* n = root ? findNodePath(root, c.text) : nullptr;
                if (!n) {
                    error = "script line " + std::to_string(c.line) + ": no node \"" + c.text +
                            "\" in the running scene";
                    return false;
                }
                // The centre is copied before any frame runs, because the press may move or remove
                // the node.
                Vec2 p = n->getWorldBox().center();
                touches.queue(TouchPhase::Began, 0, p);
                host.runFrames(1);
                touches.queue(TouchPhase::Ended, 0, p);
                host.runFrames(1);
                break;
            }
            case ScriptCommand::Op::Drag: {
                // At least one step, so a drag of 0 seconds does not divide by zero below. The
                // default drag takes 17 frames: one for the press, 15 moves and one for the
                // release.
                int steps = std::max(1, framesFor(c.seconds));
                touches.queue(TouchPhase::Began, 0, c.a);
                host.runFrames(1);
                for (int i = 1; i <= steps; ++i) {
                    float t = static_cast<float>(i) / static_cast<float>(steps);
                    touches.queue(TouchPhase::Moved, 0, c.a + (c.b - c.a) * t);
                    host.runFrames(1);
                }
                touches.queue(TouchPhase::Ended, 0, c.b);
                host.runFrames(1);
                break;
            }
            case ScriptCommand::Op::Hold:
                touches.queue(TouchPhase::Began, 0, c.a);
                // At least one frame, so that even a hold of 0 seconds has its press delivered
                // before the release.
                host.runFrames(std::max(1, framesFor(c.seconds)));
                touches.queue(TouchPhase::Ended, 0, c.a);
                host.runFrames(1);
                break;
            case ScriptCommand::Op::Background:
                host.background();
                break;
            case ScriptCommand::Op::Foreground:
                host.foreground();
                break;
            case ScriptCommand::Op::DumpTree:
                traceTree(e);
                break;
            case ScriptCommand::Op::Screenshot:
                // A host that cannot take pictures only causes a log line, and the script goes on.
                if (!host.screenshot(c.text))
                    e.log().write("screenshot %s: not available in this runtime", c.text.c_str());
                break;
            case ScriptCommand::Op::Log:
                e.log().write("script: %s", c.text.c_str());
                break;
            case ScriptCommand::Op::Key: {
                bool ok = true;
                if (c.id != 2) ok = host.key(c.text, true);
                // A full key press gets a frame after the press and another after the release; the
                // separate key-down and key-up run none.
                if (ok && c.id == 0) {
                    host.runFrames(1);
                    ok = host.key(c.text, false);
                    host.runFrames(1);
                } else if (ok && c.id == 2) {
                    ok = host.key(c.text, false);
                }
                if (!ok) {
                    error = "script line " + std::to_string(c.line) + ": unknown key \"" + c.text +
                            "\"";
                    return false;
                }
                break;
            }
            case ScriptCommand::Op::Midi:
                host.midi(c.id, c.frames);
                break;
        }
    }
    return true;
}

bool runScript(const Script& s, ScriptHost& host, std::string& error) {
    for (const ScriptCommand& c : s.commands)
        if (!runScriptCommand(c, host, error)) return false;
    // Events queued by the last lines still reach the game.
    if (host.scriptEngine().touches().hasQueued()) host.runFrames(1);
    return true;
}

namespace {

bool stepMatches(Node* n, const std::string& step) {
    // An empty step matches nothing, so "A//B" finds no node.
    if (step.empty()) return false;
    if (step[0] == '#') {
        char* end = nullptr;
        long tag = std::strtol(step.c_str() + 1, &end, 10);
        // Digits must fill the rest of the step: "#7" matches tag 7, "#7a" nothing.
        return end && *end == '\0' && n->getTag() == tag;
    }
    if (step[0] == '@') return n->shownPicture() == step.substr(1);
    return n->getName() == step;
}

// Gathers matches at any depth below n, parents before their children, and leaves n itself out. A
// path may therefore skip levels: "Menu/play" also finds a "play" nested deeper under "Menu".
void collect(Node* n, const std::string& step, std::vector<Node*>& out) {
    for (auto& c : n->getChildren()) {
        if (stepMatches(c.get(), step)) out.push_back(c.get());
        collect(c.get(), step, out);
    }
}

}  // namespace

bool splitNodePath(const std::string& path, std::vector<std::string>& steps, std::string* error) {
    steps.clear();
    std::string step;
    // Runs one past the end so that the last step is stored by the same branch as the others.
    // "a/b" gives two steps, and an empty path gives one empty step.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            steps.push_back(std::move(step));
            step.clear();
            continue;
        }
        // A quoted picture path keeps its slashes: @"Info/btn_voltar.png".
        if (path[i] == '@' && step.empty() && i + 1 < path.size() && path[i + 1] == '"') {
            size_t close = path.find('"', i + 2);
            if (close == std::string::npos) {
                if (error) *error = "unterminated quote in node path \"" + path + "\"";
                return false;
            }
            step = "@" + path.substr(i + 2, close - i - 2);
            // Continues from the closing quote, so the next turn sees the slash or the end.
            // @"Info/a.png" becomes the single step @Info/a.png. An '@' further inside a step is
            // an ordinary character.
            i = close;
            if (i + 1 < path.size() && path[i + 1] != '/') {
                if (error) *error = "a quoted picture must end its step in \"" + path + "\"";
                return false;
            }
        } else {
            step += path[i];
        }
    }
    return true;
}

// Each step settles on one node before the next begins: the first match that is visible with a
// non-empty box, or else simply the first. There is no going back, so if the chosen "Menu" lacks
// the next step, a second "Menu" is not tried. A null root gives null.
Node* findNodePath(Node* root, const std::string& path) {
    std::vector<std::string> steps;
    if (!splitNodePath(path, steps, nullptr)) return nullptr;
    Node* cur = root;
    for (const std::string& step : steps) {
        if (!cur) break;
        std::vector<Node*> found;
        collect(cur, step, found);
        Node* pick = nullptr;
        for (Node* n : found) {
            if (n->isVisibleInTree() && !n->getWorldBox().empty()) {
                pick = n;
                break;
            }
        }
        if (!pick && !found.empty()) pick = found.front();
        cur = pick;
    }
    return cur;
}

namespace {
// Walks from the node up to the root and reverses the parts. The root is left out, so its own path
// is empty. A node shows its name, else its tag, else "?", as in "Menu/#7/?".
std::string pathOf(Node* n, Node* root) {
    std::vector<std::string> parts;
    for (Node* p = n; p && p != root; p = p->getParent()) {
        if (!p->getName().empty()) {
            parts.push_back(p->getName());
        } else if (p->getTag() != kNoTag) {
            parts.push_back(std::string(1, '#').append(std::to_string(p->getTag())));
        } else {
            parts.push_back("?");
        }
    }
    std::string s;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!s.empty()) s += "/";
        s += *it;
    }
    return s;
}
// Keeps three decimals: 1.23456 becomes 1.235.
float round3(float v) {
    return std::round(v * 1000.0f) / 1000.0f;
}
}  // namespace

// Does nothing without a trace or a running scene. Nodes are listed in the order DrawOrder visits
// them, hidden ones being told apart by their "visible" field.
void traceTree(Engine& e) {
    TraceSink* t = e.trace();
    Scene* root = e.director().getRunningScene();
    if (!t || !root) return;
    TraceFields nodes = TraceFields::array();
    DrawOrder::visit(root, [&](Node* n) {
        TraceFields f;
        f["path"] = pathOf(n, root);
        f["name"] = n->getName();
        f["tag"] = n->getTag();
        f["kind"] = nodeKindName(n->kind());
        std::string pic = n->shownPicture();
        // Nodes that show no picture have no "picture" field at all, rather than an empty one.
        if (!pic.empty()) f["picture"] = pic;
        f["visible"] = n->isVisibleInTree();
        f["opacity"] = n->displayedOpacity();
        f["rotation"] = round3(n->getRotation());
        f["scale"] = {round3(n->getScaleX()), round3(n->getScaleY())};
        Rect b = n->getWorldBox();
        f["box"] = {round3(b.minX()), round3(b.minY()), round3(b.size.width),
                    round3(b.size.height)};
        nodes.push_back(std::move(f));
    });
    TraceFields ev;
    ev["scene"] = root->className();
    ev["nodes"] = std::move(nodes);
    t->event("tree", std::move(ev));
}

}  // namespace mt
