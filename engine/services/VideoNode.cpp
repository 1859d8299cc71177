/*
 * Checks for the file, traces the attempt whether or not it was found, then counts game time
 * through a per-frame update until stopped.
 */
#include "engine/services/VideoNode.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace mt {

RefPtr<VideoNode> VideoNode::create() {
    return make<VideoNode>();
}

VideoNode::VideoNode() {
    setAnchorPoint({0.5f, 0.5f});
}

void VideoNode::play() {
    available_ = assets().check(file_, "video");
    if (TraceSink* t = engine().trace()) {
        TraceFields f;
        f["op"] = "play";
        f["path"] = file_;
        f["found"] = available_;
        t->event("video", std::move(f));
    }
    if (!available_) return;
    playing_ = true;
    time_ = 0;
    scheduleUpdate([this](float dt) { time_ += dt; });
}

// Leaves time_ alone, so playTime() still tells where it stopped.
void VideoNode::stop() {
    playing_ = false;
    unscheduleUpdate();
}

}  // namespace mt
