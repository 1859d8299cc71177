#pragma once
// Layout files (docs/layout-format.md): node trees and their timelines. Each load returns a fresh
// tree or timeline; a missing or invalid file gives nothing and one log line naming file and fault.
//
// Owns: a loaded tree belongs to the caller (the returned RefPtr). A running timeline holds its
//   target nodes (RefPtr) until it is stopped, and its tracks and events.
// Callbacks: a frame-event callback may stop the timeline, play another range, remove nodes or ask
//   for a scene change.
// Threads: main thread only (parsing touches no engine state, but loads report through the log and
//   the asset check).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/scene/Node.h"

namespace mt {

class Timeline;

namespace layout {
// Loads the tree of an asset path.
RefPtr<Node> load(const std::string& path);
// Parses a document's text; `source` names it in the log line. On failure `error` says why.
RefPtr<Node> parse(const std::string& text, const std::string& source,
                   std::string* error = nullptr);
RefPtr<Timeline> loadTimeline(const std::string& path);
RefPtr<Timeline> parseTimeline(const std::string& text, const std::string& source,
                               std::string* error = nullptr);
}  // namespace layout

// A keyframe animation of a layout file, run on a node like an action. Tracks address nodes by tag
// or name inside that node (the node included).
class Timeline : public Action {
  public:
    enum class Property { Position, Scale, Rotation, Opacity, Visible };
    struct Key {
        int frame;
        float v[2];
        int ease;  // 0 linear, 1 in, 2 out, 3 inOut
    };
    struct Track {
        std::string target;  // "#tag" or a name
        Property property;
        std::vector<Key> keys;
    };
    struct Event {
        int frame;
        std::string name;
    };
    using FrameEventFn = std::function<void(const std::string& name, int frame)>;

    Timeline(int duration, std::vector<Track> tracks, std::vector<Event> events);
    static constexpr float kFps = 60.0f;

    void gotoFrameAndPlay(int start, int end, bool loop);
    void gotoFrameAndPlay(int start, bool loop) { gotoFrameAndPlay(start, duration_, loop); }
    void gotoFrameAndPause(int frame);
    void pause() { playing_ = false; }
    void resume() { playing_ = true; }
    bool isPlaying() const { return playing_; }
    void setFrameEventCallback(FrameEventFn fn) { onEvent_ = std::move(fn); }
    float currentFrame() const { return static_cast<float>(frame_); }
    int getDuration() const { return duration_; }
    int startFrame() const { return start_; }
    int endFrame() const { return end_; }

    void startWithTarget(Node* target) override;
    void stop() override;
    double step(double dt) override;
    double duration() const override { return 0; }
    // Stepped by the time that passed; in a sequence the next action starts when a play that does
    // not loop has reached its last frame.
    bool endless() const override { return true; }
    bool reachedEnd() const override { return ended_; }
    // Played frame by frame from the next frame on, like any timed action.
    bool instantHead() const override { return false; }
    ActionPtr clone() const override;

  private:
    void apply(double frame);
    // Events in (from, to], or [from, to]. `offset` is how many frames of this step came before
    // `from`: actions started from a handler are credited with the rest of the step.
    void fireEvents(double from, double to, bool includeFrom, double offset);
    Node* resolve(const std::string& target);
    int duration_;
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    std::vector<RefPtr<Node>> targets_;
    FrameEventFn onEvent_;
    double frame_ = 0;  // frames, summed in double like game time
    double stepFrames_ = 0;
    int start_ = 0, end_ = 0;
    bool loop_ = false, playing_ = false, justStarted_ = false;
    bool ended_ = false;  // a play that does not loop got to its last frame
};

}  // namespace mt
