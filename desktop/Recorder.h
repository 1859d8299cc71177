#pragma once
// Writes a screen recording: drawn frames at 30 per second (H.264, or MPEG-4 when there is no H.264
// encoder) and the mixed game sound (AAC) into an MP4 file. Frames come from the main thread, sound
// from the audio thread; a worker thread encodes, so the game never waits for the encoder. The file
// is written under a temporary name and renamed when it is complete.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct SwsContext;

namespace mt {
class Log;
}

namespace mt::desktop {

constexpr int kRecordingFps = 30;

struct AudioFormat {
    int freq = 0;  // 0: no sound track
    int channels = 2;
    Uint16 format = AUDIO_S16SYS;
};

class Recorder {
  public:
    explicit Recorder(Log& log);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Opens `file` (written as file + ".part" until stop). False, logged, when it cannot.
    bool start(const std::string& file, int width, int height, AudioFormat audio);
    bool active() const { return active_; }
    // True when a frame for this moment (seconds since start) is due.
    bool wantsFrame(double seconds) const;
    // RGBA pixels of a drawn frame, `seconds` after the start; scaled to the first frame's size.
    void addFrame(const uint8_t* rgba, int w, int h, int pitch, double seconds);
    // Mixed sound in the mixer's format; called on the audio thread.
    void addAudio(const uint8_t* data, int bytes);
    // Finishes and closes the file; false when it could not be written whole.
    bool stop();
    const std::string& file() const { return file_; }
    int framesWritten() const { return framesWritten_; }
    long long samplesWritten() const { return samplesWritten_; }

  private:
    struct Frame {
        std::vector<uint8_t> rgba;
        int w, h;
        int64_t index;
    };
    bool openVideo(int width, int height);
    bool openAudio(AudioFormat audio);
    void worker();
    bool encodeFrame(const Frame& f);
    bool encodeAudio(bool final);
    bool drain(AVCodecContext* c, AVStream* s, AVFrame* f);
    void close();

    Log& log_;
    std::string file_, part_;
    std::atomic<bool> active_{false};
    AVFormatContext* oc_ = nullptr;
    AVCodecContext *venc_ = nullptr, *aenc_ = nullptr;
    AVStream *vst_ = nullptr, *ast_ = nullptr;
    AVFrame *vframe_ = nullptr, *aframe_ = nullptr;
    SwsContext* sws_ = nullptr;
    int srcW_ = 0, srcH_ = 0;
    AudioFormat audio_;
    int64_t lastIndex_ = -1;
    int64_t audioPts_ = 0;
    bool failed_ = false;
    int framesWritten_ = 0, framesDropped_ = 0;
    long long samplesWritten_ = 0;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Frame> frames_;
    std::vector<uint8_t> audioBytes_;  // mixer format, not yet encoded
    bool stopping_ = false;
    std::thread thread_;
};

// The user's videos folder: `xdg-user-dir VIDEOS`, else ~/Videos.
std::string videosFolder();
// A new file name in `folder` (made if needed): melodytrain-YYYYMMDD-HHMMSS.mp4; empty on failure.
std::string newRecordingFile(const std::string& folder);

}  // namespace mt::desktop
