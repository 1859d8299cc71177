#pragma once
// The script language that drives a runtime (docs/scripting.md).
// Owns: parsed commands only; runs through a ScriptHost. Threads: main thread only.
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace mt {

class Engine;
class Node;

struct ScriptCommand {
    enum class Op {
        Wait,
        Frames,
        Tap,
        Down,
        Move,
        Up,
        TapNode,
        Drag,
        Hold,
        Background,
        Foreground,
        DumpTree,
        Screenshot,
        Log,
        Key,  // id: 0 press (down, a frame, up, a frame), 1 down, 2 up
        Midi  // id: note, frames: velocity (0: note off)
    };
    Op op;
    int line = 0;
    double seconds = 0;
    int frames = 0;
    int id = 0;
    Vec2 a, b;
    std::string text;  // node path, file, log text
};

struct Script {
    std::vector<ScriptCommand> commands;
};

// Parses a script; on the first bad line returns false with `error` naming the line.
bool parseScript(const std::string& text, Script& out, std::string& error);

// What a script needs of a runtime.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual Engine& scriptEngine() = 0;
    // Runs n frames (none while the frame loop is stopped in the background).
    virtual void runFrames(int n) = 0;
    virtual void background() = 0;
    virtual void foreground() = 0;
    // Writes a PNG of the last drawn frame; false when the runtime cannot.
    virtual bool screenshot(const std::string& file) = 0;
    // A computer key by its lower-case name ("a", ";", "escape", "ctrl+q"), taking effect in the
    // next frame; false for a name the runtime does not know. This one: Escape and the back key
    // are the scene's back action, other keys play through Engine::keys().
    virtual bool key(const std::string& name, bool down);
    // A MIDI note-on (velocity 1-127) or note-off (velocity 0) through Engine::keys().
    virtual void midi(int note, int velocity);
};

// Runs a script; returns false (with `error`) when a command cannot be done, e.g. a node path that
// matches nothing.
bool runScript(const Script& s, ScriptHost& host, std::string& error);
// One command; runScript is these in order, then one frame for events still queued.
bool runScriptCommand(const ScriptCommand& c, ScriptHost& host, std::string& error);

// Node paths: steps separated by '/', each a name, "#tag" or "@picture"; a picture path holding a
// '/' is quoted, @"Info/btn_voltar.png". Each step is searched depth first below the previous one;
// the first visible match with a non-empty box wins, else the first. Null when nothing matches or
// the path is malformed.
Node* findNodePath(Node* root, const std::string& path);
// The steps of a node path (quotes removed); false with `error` set on an unterminated quote or
// text after a closing quote.
bool splitNodePath(const std::string& path, std::vector<std::string>& steps, std::string* error);
// The `tree` event of the running scene: nodes in drawing order with their facts.
void traceTree(Engine& e);

}  // namespace mt
