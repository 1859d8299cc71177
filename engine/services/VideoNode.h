#pragma once
// Plays one video file once, paced by game time. The desktop runtime decodes and draws it; a missing
// file is logged and shows nothing.
// Owns: its file name and play state; the decoder belongs to the desktop runtime.
// Threads: main thread only.
#include <string>

#include "engine/scene/Node.h"

namespace mt {

class VideoNode : public Node {
public:
    static RefPtr<VideoNode> create();
    VideoNode();
    NodeKind kind() const override { return NodeKind::Video; }
    void setFileName(const std::string& path) { file_ = path; }
    const std::string& getFileName() const { return file_; }
    void setFullScreenEnabled(bool on) { fullScreen_ = on; }
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds of game time since play().
    double playTime() const { return time_; }
    // False when the file was missing: nothing is drawn.
    bool hasFile() const { return available_; }

private:
    std::string file_;
    bool playing_ = false, available_ = false, fullScreen_ = false;
    double time_ = 0;
};

}  // namespace mt
