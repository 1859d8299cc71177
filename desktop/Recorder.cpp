/*
 * Encodes drawn pictures and mixed sound with libav and muxes them into an MP4 file. start() sets
 * up the muxer and encoders and then launches a worker thread; addFrame() and addAudio() copy
 * their input into two queues guarded by mutex_. The worker takes from these queues, converts the
 * data in encodeFrame() and encodeAudio(), and passes it to drain(), which writes the packets.
 * stop() has to join the worker before it writes the trailer, because the libav objects are used
 * without a lock. Two free functions choose the folder and file name for a recording.
 */
#include "desktop/Recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "desktop/Process.h"
#include "engine/services/Log.h"

namespace mt::desktop {

namespace {
std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}
// Unencoded sound kept at most this long when the encoder falls behind.
constexpr double kMaxAudioBacklog = 10.0;
// A 1920 x 1080 RGBA frame takes about 8.3 MB, so a full queue holds some 66 MB, or 8/30 of a
// second of pictures.
constexpr size_t kMaxQueuedFrames = 8;
// Accurate rounding keeps the converter's fast path from skipping the ends of odd-sized rows.
constexpr int kSwsFlags = SWS_BILINEAR | SWS_ACCURATE_RND;
}  // namespace

Recorder::Recorder(Log& log) : log_(log) {}

// A std::thread destroyed while still joinable ends the program, so a running recording is
// finished first, which also keeps its file.
Recorder::~Recorder() {
    if (active_) stop();
    close();
}

// Returns false at the first step that fails and leaves what it has made so far in the members;
// start() then calls close() to free it.
bool Recorder::openVideo(int width, int height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        log_.write("recording: no video encoder");
        return false;
    }
    vst_ = avformat_new_stream(oc_, nullptr);
    venc_ = avcodec_alloc_context3(codec);
    if (!vst_ || !venc_) return false;
    // The encoders want even sizes; an odd last row or column is left out.
    venc_->width = width & ~1;
    venc_->height = height & ~1;
    venc_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame slot, so encodeFrame() can use the frame index as the timestamp
    // unchanged.
    venc_->time_base = AVRational{1, kRecordingFps};
    venc_->framerate = AVRational{kRecordingFps, 1};
    // A key frame comes at least every 60 frames, which is two seconds of video.
    venc_->gop_size = kRecordingFps * 2;
    if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(venc_->priv_data, "preset", "veryfast", 0);
        av_opt_set(venc_->priv_data, "crf", "23", 0);
    } else {
        venc_->bit_rate = 6000000;
    }
    // MP4 keeps the codec's setup data once in its header, not in the packets. The flag has to be
    // set before avcodec_open2(), which produces that data, and the copy into codecpar has to come
    // after it.
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(venc_, codec, nullptr);
    if (rc < 0) {
        log_.write("recording: cannot open the video encoder (%s)", avError(rc).c_str());
        return false;
    }
    avcodec_parameters_from_context(vst_->codecpar, venc_);
    vst_->time_base = venc_->time_base;
    vframe_ = av_frame_alloc();
    if (!vframe_) return false;
    vframe_->format = venc_->pix_fmt;
    vframe_->width = venc_->width;
    vframe_->height = venc_->height;
    if (av_frame_get_buffer(vframe_, 0) < 0) return false;
    // The full size is remembered, odd or not, because encodeFrame() compares incoming frames with
    // it; the encoder's own size may be one less.
    srcW_ = width;
    srcH_ = height;
    sws_ = sws_getContext(venc_->width, venc_->height, AV_PIX_FMT_RGBA, venc_->width, venc_->height,
                          AV_PIX_FMT_YUV420P, kSwsFlags, nullptr, nullptr, nullptr);
    return sws_ != nullptr;
}

// True with aenc_ still null means the recording goes on without sound, and the other methods test
// aenc_ for this. False makes start() give up the whole recording.
bool Recorder::openAudio(AudioFormat audio) {
    if (audio.freq <= 0) return true;
    // These are the two sample layouts encodeAudio() can convert.
    if ((audio.format != AUDIO_S16SYS && audio.format != AUDIO_F32SYS) || audio.channels < 1 ||
        audio.channels > 2) {
        log_.write("recording: the mixer's sound format is not supported; no sound track");
        return true;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        log_.write("recording: no AAC encoder; no sound track");
        return true;
    }
    ast_ = avformat_new_stream(oc_, nullptr);
    aenc_ = avcodec_alloc_context3(codec);
    if (!ast_ || !aenc_) return false;
    aenc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aenc_->sample_rate = audio.freq;
    av_channel_layout_default(&aenc_->ch_layout, audio.channels);
    aenc_->bit_rate = 160000;
    // Timestamps count samples, which is how encodeAudio() advances audioPts_.
    aenc_->time_base = AVRational{1, audio.freq};
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(aenc_, codec, nullptr);
    if (rc < 0) {
        log_.write("recording: cannot open the sound encoder (%s)", avError(rc).c_str());
        return false;
    }
    avcodec_parameters_from_context(ast_->codecpar, aenc_);
    ast_->time_base = aenc_->time_base;
    aframe_ = av_frame_alloc();
    if (!aframe_) return false;
    aframe_->format = aenc_->sample_fmt;
    // A frame_size of 0 means the encoder takes frames of any length, so 1024 samples is used.
    aframe_->nb_samples = aenc_->frame_size > 0 ? aenc_->frame_size : 1024;
    av_channel_layout_copy(&aframe_->ch_layout, &aenc_->ch_layout);
    aframe_->sample_rate = audio.freq;
    if (av_frame_get_buffer(aframe_, 0) < 0) return false;
    audio_ = audio;
    return true;
}

bool Recorder::start(const std::string& file, int width, int height, AudioFormat audio) {
    if (active_) return false;
    close();
    file_ = file;
    part_ = file + ".part";
    failed_ = false;
    lastIndex_ = -1;
    audioPts_ = 0;
    framesWritten_ = framesDropped_ = 0;
    samplesWritten_ = 0;
    audio_ = {};
    // Below 2, rounding down to an even size would leave a width or height of 0.
    if (width < 2 || height < 2) return false;
    int rc = avformat_alloc_output_context2(&oc_, nullptr, "mp4", part_.c_str());
    if (rc < 0 || !oc_) {
        log_.write("recording: cannot make an MP4 file (%s)", avError(rc).c_str());
        return false;
    }
    if (!openVideo(width, height) || !openAudio(audio)) {
        close();
        return false;
    }
    rc = avio_open(&oc_->pb, part_.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        log_.write("recording: cannot write %s (%s)", part_.c_str(), avError(rc).c_str());
        close();
        return false;
    }
    // The header needs the codec parameters of both streams, so the encoders are opened first.
    // This call may also replace the streams' time bases, which is why drain() rescales every
    // packet.
    rc = avformat_write_header(oc_, nullptr);
    if (rc < 0) {
        log_.write("recording: cannot write %s (%s)", part_.c_str(), avError(rc).c_str());
        close();
        // avio_open() has already created the temporary file by now, so it has to be deleted as
        // well.
        std::error_code ec;
        std::filesystem::remove(part_, ec);
        return false;
    }
    stopping_ = false;
    // Leftovers of an earlier recording are cleared while active_ is still false, when addAudio()
    // turns new sound away.
    frames_.clear();
    audioBytes_.clear();
    active_ = true;
    thread_ = std::thread([this] { worker(); });
    return true;
}

// Makes the same test as addFrame(): at 30 slots a second, 0.05 s gives 1.5 and so slot 1. Once
// that is taken, 0.06 s gives 1.8, again slot 1, and no frame is due.
bool Recorder::wantsFrame(double seconds) const {
    return active_ && static_cast<int64_t>(seconds * kRecordingFps) > lastIndex_;
}

void Recorder::addFrame(const uint8_t* rgba, int w, int h, int pitch, double seconds) {
    if (!active_ || w < 2 || h < 2) return;
    int64_t index = static_cast<int64_t>(seconds * kRecordingFps);
    if (index <= lastIndex_) return;
    // The slot counts as used even if the queue turns out to be full below. The index still
    // follows the clock, so a dropped frame leaves a gap in the timestamps and does not speed up
    // the video.
    lastIndex_ = index;
    Frame f;
    f.index = index;
    f.w = w;
    f.h = h;
    // Rows are packed without the source's padding, since encodeFrame() assumes a stride of w * 4.
    // The copy is made before the lock is taken, so the worker is not held up by it.
    size_t row = static_cast<size_t>(w) * 4;
    f.rgba.resize(row * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(f.rgba.data() + row * static_cast<size_t>(y),
                    rgba + static_cast<size_t>(pitch) * static_cast<size_t>(y), row);
    std::lock_guard<std::mutex> lock(mutex_);
    // The game never waits for the encoder: a frame that finds the queue full is dropped.
    if (frames_.size() >= kMaxQueuedFrames) {
        ++framesDropped_;
        return;
    }
    frames_.push_back(std::move(f));
    cv_.notify_one();
}

void Recorder::addAudio(const uint8_t* data, int bytes) {
    if (bytes <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested under the mutex because stop() clears active_ under it: once stop() has released the
    // lock, no call gets past this line to aenc_, which close() will free.
    if (!active_ || !aenc_) return;
    size_t sampleBytes = audio_.format == AUDIO_F32SYS ? 4 : 2;
    // For 48000 Hz stereo in 16 bits this is 10 * 48000 * 2 * 2 = 1,920,000 bytes. A block that
    // would exceed it is dropped whole, so the queue never ends in part of a block.
    size_t limit = static_cast<size_t>(kMaxAudioBacklog * audio_.freq) *
                   static_cast<size_t>(audio_.channels) * sampleBytes;
    if (audioBytes_.size() + static_cast<size_t>(bytes) > limit) return;
    audioBytes_.insert(audioBytes_.end(), data, data + bytes);
    cv_.notify_one();
}

// Sends one frame, or null to flush, then writes every packet the encoder has ready. One frame may
// yield no packet or several, as encoders hold frames back. EAGAIN means it wants more input and
// EOF that it is fully flushed; both end the loop as success.
bool Recorder::drain(AVCodecContext* c, AVStream* s, AVFrame* f) {
    int rc = avcodec_send_frame(c, f);
    if (rc < 0 && rc != AVERROR_EOF) return false;
    AVPacket* pkt = av_packet_alloc();
    bool ok = pkt != nullptr;
    while (ok) {
        rc = avcodec_receive_packet(c, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) {
            ok = false;
            break;
        }
        // Converts from encoder ticks to stream ticks: if the muxer chose 1/15360, video frame 3
        // at 1/30 becomes 1536.
        av_packet_rescale_ts(pkt, c->time_base, s->time_base);
        pkt->stream_index = s->index;
        // The muxer takes over the packet's data and leaves pkt blank, so the same packet serves
        // the next round.
        if (av_interleaved_write_frame(oc_, pkt) < 0) ok = false;
    }
    av_packet_free(&pkt);
    return ok;
}

bool Recorder::encodeFrame(const Frame& f) {
    // The encoder may still hold the previous picture's buffer; this gives the frame a new one in
    // that case, so that picture is not overwritten.
    if (av_frame_make_writable(vframe_) < 0) return false;
    // A window resized while recording is scaled to the size the file started with.
    bool same = f.w == srcW_ && f.h == srcH_;
    // At the starting size the picture is cropped, not scaled: of 1281 x 721, the converter reads
    // 1280 x 720 while the stride still spans 1281 pixels. Any other size is read whole and
    // scaled.
    int inW = same ? venc_->width : f.w, inH = same ? venc_->height : f.h;
    // Returns the same context while the sizes stay the same and replaces it when they change, so
    // sws_ must take the result.
    sws_ = sws_getCachedContext(sws_, inW, inH, AV_PIX_FMT_RGBA, venc_->width, venc_->height,
                                AV_PIX_FMT_YUV420P, kSwsFlags, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    const uint8_t* src[4] = {f.rgba.data(), nullptr, nullptr, nullptr};
    int srcStride[4] = {f.w * 4, 0, 0, 0};
    sws_scale(sws_, src, srcStride, 0, inH, vframe_->data, vframe_->linesize);
    vframe_->pts = f.index;
    if (!drain(venc_, vst_, vframe_)) return false;
    ++framesWritten_;
    return true;
}

// Encodes whole encoder frames of the queued sound; with `final`, the rest too.
bool Recorder::encodeAudio(bool final) {
    if (!aenc_) return true;
    size_t sampleBytes = audio_.format == AUDIO_F32SYS ? 4 : 2;
    size_t frameBytes = sampleBytes * static_cast<size_t>(audio_.channels);
    int n = aframe_->nb_samples;
    while (true) {
        std::vector<uint8_t> chunk;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            size_t have = audioBytes_.size() / frameBytes;
            // With 1500 samples queued and n = 1024, a normal call encodes 1024 and leaves 476 for
            // later. A final call takes those 476 too and fills the other 548 places with silence.
            if (have == 0 || (have < static_cast<size_t>(n) && !final)) break;
            size_t take = std::min(have, static_cast<size_t>(n));
            // The lock covers only this copy, so the audio thread does not wait in addAudio()
            // while a frame is encoded.
            chunk.assign(audioBytes_.begin(), audioBytes_.begin() + take * frameBytes);
            audioBytes_.erase(audioBytes_.begin(), audioBytes_.begin() + take * frameBytes);
        }
        if (av_frame_make_writable(aframe_) < 0) return false;
        int samples = static_cast<int>(chunk.size() / frameBytes);
        for (int ch = 0; ch < audio_.channels; ++ch) {
            // The mixer interleaves its channels, but the encoder wants one float plane per
            // channel. 16-bit values are divided by 32768, so -32768 becomes -1.0 and 16384
            // becomes 0.5.
            auto* out = reinterpret_cast<float*>(aframe_->data[ch]);
            for (int i = 0; i < n; ++i) {
                float v = 0;
                if (i < samples) {
                    const uint8_t* p = chunk.data() + (static_cast<size_t>(i) * audio_.channels +
                                                       static_cast<size_t>(ch)) *
                                                          sampleBytes;
                    if (sampleBytes == 2) {
                        int16_t s;
                        std::memcpy(&s, p, 2);
                        v = static_cast<float>(s) / 32768.0f;
                    } else {
                        std::memcpy(&v, p, 4);
                    }
                }
                out[i] = v;
            }
        }
        aframe_->pts = audioPts_;
        audioPts_ += n;
        if (!drain(aenc_, ast_, aframe_)) return false;
        // Counts real samples only, while audioPts_ also covers the silence that fills the last
        // frame.
        samplesWritten_ += samples;
    }
    return true;
}

void Recorder::worker() {
    while (true) {
        Frame f;
        bool haveFrame = false, stop = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Sound alone wakes the worker only in batches: 8192 bytes per channel are 4096
            // samples in 16 bits or 2048 in float. Smaller amounts are picked up when a frame
            // arrives or at the end.
            cv_.wait(lock, [&] {
                return stopping_ || !frames_.empty() ||
                       (aenc_ && audioBytes_.size() >= 8192 * static_cast<size_t>(audio_.channels));
            });
            if (!frames_.empty()) {
                f = std::move(frames_.front());
                frames_.pop_front();
                haveFrame = true;
            }
            // Set only in a pass that found no frame, so the frames still queued when stop() is
            // called are all taken first.
            stop = stopping_ && frames_.empty() && !haveFrame;
        }
        // After a failure the loop keeps taking frames without encoding them, until stop() ends
        // it.
        if (!failed_ && haveFrame && !encodeFrame(f)) failed_ = true;
        if (!failed_ && !encodeAudio(false)) failed_ = true;
        if (stop) break;
    }
    if (!failed_ && !encodeAudio(true)) failed_ = true;
    // A null frame makes the encoder give up the pictures it has held back; they must be in the
    // file before stop() writes the trailer.
    if (!failed_ && !drain(venc_, vst_, nullptr)) failed_ = true;
    if (!failed_ && aenc_ && !drain(aenc_, ast_, nullptr)) failed_ = true;
}

bool Recorder::stop() {
    if (!active_) return false;
    {
        // stopping_ changes under the mutex so that the worker cannot miss the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = false;
        stopping_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
    // failed_ and the counter belong to the worker, so they are read after the join. A recording
    // without a single frame counts as failed.
    bool ok = !failed_ && framesWritten_ > 0;
    if (ok && av_write_trailer(oc_) < 0) ok = false;
    // Closing writes out buffered data and can fail, so it is done here, where the result counts,
    // and before the rename. It also nulls pb, so close() does not close it again.
    if (oc_ && oc_->pb && avio_closep(&oc_->pb) < 0) ok = false;
    close();
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(part_, file_, ec);
        if (ec) ok = false;
    }
    if (!ok) {
        log_.write("recording: %s could not be written whole; it was removed", file_.c_str());
        std::filesystem::remove(part_, ec);
    } else if (framesDropped_ > 0) {
        log_.write("recording: %d frames were dropped while the encoder was busy", framesDropped_);
    }
    return ok;
}

// Works after a set-up that stopped at any point, since the free functions accept null. pb is
// closed first because it is reached through oc_, and the streams are only reset because they
// belong to oc_.
void Recorder::close() {
    if (oc_ && oc_->pb) avio_closep(&oc_->pb);
    avformat_free_context(oc_);
    oc_ = nullptr;
    avcodec_free_context(&venc_);
    avcodec_free_context(&aenc_);
    av_frame_free(&vframe_);
    av_frame_free(&aframe_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    vst_ = ast_ = nullptr;
}

std::string videosFolder() {
    std::string out;
    const char* home = std::getenv("HOME");
    std::string h = home ? home : "";
    if (runCapture({"xdg-user-dir", "VIDEOS"}, out)) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        // Without a configured videos folder the tool answers the home folder itself.
        if (!out.empty() && out[0] == '/' && out != h && out != h + "/") return out;
    }
    // Without HOME this is a relative path, so it lies under the current working directory.
    return h.empty() ? std::string("Videos") : h + "/Videos";
}

std::string newRecordingFile(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Decides by the result, so a folder that was already there is as good as a new one.
    if (!std::filesystem::is_directory(folder, ec)) return {};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The first try has no number and later ones get "-2" to "-999". The ".part" name must be free
    // as well, since start() writes to it before the final name exists.
    for (int i = 1; i < 1000; ++i) {
        std::string name = std::string("melodytrain-") + stamp +
                           (i > 1 ? "-" + std::to_string(i) : std::string()) + ".mp4";
        std::filesystem::path p = std::filesystem::path(folder) / name;
        if (!std::filesystem::exists(p, ec) && !std::filesystem::exists(p.string() + ".part", ec))
            return p.string();
    }
    return {};
}

}  // namespace mt::desktop
