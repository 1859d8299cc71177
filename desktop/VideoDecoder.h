#pragma once
// Decodes one video file with libavformat/libavcodec into a streaming texture, frame by frame as
// the caller's clock passes each frame's time. The file's audio is ignored; after the last frame
// the texture keeps it.
#include <SDL.h>

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace mt {
class Log;
}

namespace mt::desktop {

class VideoDecoder {
  public:
    VideoDecoder(SDL_Renderer* r, Log& log);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens a file; false (logged) when it has no decodable video.
    bool open(const std::string& file);
    // Shows the last frame whose time is at or before `seconds` from the start.
    void advanceTo(double seconds);
    // Null until the first frame has been shown.
    SDL_Texture* texture() const { return shown_ ? tex_ : nullptr; }
    // Time of the frame shown now.
    double position() const { return position_; }
    bool atEnd() const { return ended_; }
    int width() const { return w_; }
    int height() const { return h_; }
    int framesShown() const { return framesShown_; }

  private:
    bool decodeNext();  // fills frame_ with the next frame; false at the end
    void upload();

    SDL_Renderer* r_;
    Log& log_;
    std::string file_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVFrame* frame_ = nullptr;  // decoded, not shown yet
    AVFrame* show_ = nullptr;   // the frame in the texture
    AVPacket* pkt_ = nullptr;
    SwsContext* sws_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    int stream_ = -1, w_ = 0, h_ = 0;
    double timeBase_ = 0;
    bool pending_ = false;  // frame_ holds a frame
    double pendingTime_ = 0;
    bool ended_ = false, draining_ = false, shown_ = false;
    double position_ = -1;
    int framesShown_ = 0;
};

}  // namespace mt::desktop
