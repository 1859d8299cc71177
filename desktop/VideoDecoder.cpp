/*
 * open() builds the chain of demuxer, decoder and texture, and advanceTo() then pulls frames
 * through it for as long as they are due. decodeNext() leaves one frame in frame_ with its time in
 * pendingTime_; advanceTo() moves it to show_ once it is due, and upload() converts show_ into the
 * texture. A frame that comes too early waits in frame_ under the pending_ flag until a later
 * call. open() has to succeed before advanceTo() has anything to work with.
 */
#include "desktop/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/services/Log.h"

namespace mt::desktop {

namespace {
// Without accurate rounding the fast converter leaves the last columns of rows whose width is not
// a multiple of 8 unwritten.
constexpr int kSwsFlags = SWS_BILINEAR | SWS_ACCURATE_RND;
std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}
}  // namespace

VideoDecoder::VideoDecoder(SDL_Renderer* r, Log& log) : r_(r), log_(log) {}

// Also runs after an open() that stopped halfway: the FFmpeg calls accept null members, so just
// the texture needs a test.
VideoDecoder::~VideoDecoder() {
    if (tex_) SDL_DestroyTexture(tex_);
    sws_freeContext(sws_);
    av_packet_free(&pkt_);
    av_frame_free(&frame_);
    av_frame_free(&show_);
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
}

bool VideoDecoder::open(const std::string& file) {
    file_ = file;
    // Failure releases nothing here; what was already made stays in the members for the
    // destructor.
    auto fail = [&](const char* what, int code) {
        log_.write("video %s: %s (%s)", file.c_str(), what, avError(code).c_str());
        return false;
    };
    int rc = avformat_open_input(&fmt_, file.c_str(), nullptr, nullptr);
    if (rc < 0) return fail("cannot open", rc);
    if ((rc = avformat_find_stream_info(fmt_, nullptr)) < 0) return fail("no stream info", rc);
    const AVCodec* codec = nullptr;
    // Returns the stream index and fills codec, or returns a negative error code, which is why
    // stream_ itself can be logged as the code.
    stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) return fail("no video stream", stream_);
    AVStream* st = fmt_->streams[stream_];
    // Only the video stream is read; the file's sound is not played.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) fmt_->streams[i]->discard = AVDISCARD_ALL;
    dec_ = avcodec_alloc_context3(codec);
    if (!dec_) return fail("out of memory", AVERROR(ENOMEM));
    // The stream's parameters have to be in the context before avcodec_open2, which sets the
    // decoder up from them.
    if ((rc = avcodec_parameters_to_context(dec_, st->codecpar)) < 0) return fail("bad codec", rc);
    if ((rc = avcodec_open2(dec_, codec, nullptr)) < 0) return fail("cannot decode", rc);
    timeBase_ = av_q2d(st->time_base);
    w_ = dec_->width;
    h_ = dec_->height;
    if (w_ <= 0 || h_ <= 0) return fail("no picture size", AVERROR_INVALIDDATA);
    frame_ = av_frame_alloc();
    show_ = av_frame_alloc();
    pkt_ = av_packet_alloc();
    tex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w_, h_);
    if (!frame_ || !show_ || !pkt_ || !tex_) {
        log_.write("video %s: cannot make a %dx%d texture: %s", file.c_str(), w_, h_,
                   SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex_, SDL_ScaleModeLinear);
    return true;
}

// Asks the decoder for a frame first and feeds it a packet just when it answers EAGAIN, since one
// packet may yield no frame or several.
bool VideoDecoder::decodeNext() {
    while (true) {
        int rc = avcodec_receive_frame(dec_, frame_);
        if (rc == 0) {
            int64_t ts = frame_->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE) ts = frame_->pts;
            pendingTime_ = ts == AV_NOPTS_VALUE ? position_ + 1.0 / 30 : ts * timeBase_;
            AVStream* st = fmt_->streams[stream_];
            // Makes times count from the stream's start: with a time base of 1/1000, a start of
            // 500 and a stamp of 1500, the frame is due at 1.0 s.
            if (st->start_time != AV_NOPTS_VALUE) pendingTime_ -= st->start_time * timeBase_;
            return true;
        }
        if (rc == AVERROR_EOF) return false;
        if (rc != AVERROR(EAGAIN)) {
            log_.write("video %s: decoding stopped (%s)", file_.c_str(), avError(rc).c_str());
            return false;
        }
        // A drained decoder gets no more input, so asking again would loop forever.
        if (draining_) return false;
        rc = av_read_frame(fmt_, pkt_);
        if (rc < 0) {
            // Any read failure counts as the end of input. The null packet makes the decoder hand
            // out the frames it still holds back.
            draining_ = true;
            avcodec_send_packet(dec_, nullptr);
            continue;
        }
        if (pkt_->stream_index == stream_) avcodec_send_packet(dec_, pkt_);
        // Each packet read holds a reference, including those of other streams, so it is released
        // whether or not it was sent.
        av_packet_unref(pkt_);
    }
}

void VideoDecoder::upload() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex_, nullptr, &pixels, &pitch) != 0) return;
    // The context is reused while size and format stay the same and rebuilt when a frame differs;
    // the output keeps the texture's size.
    sws_ = sws_getCachedContext(sws_, show_->width, show_->height,
                                static_cast<AVPixelFormat>(show_->format), w_, h_, AV_PIX_FMT_RGBA,
                                kSwsFlags, nullptr, nullptr, nullptr);
    if (sws_) {
        uint8_t* dst[4] = {static_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
        // The texture's own pitch is used because its rows may be longer than w_ * 4 bytes.
        int dstStride[4] = {pitch, 0, 0, 0};
        sws_scale(sws_, show_->data, show_->linesize, 0, show_->height, dst, dstStride);
    }
    SDL_UnlockTexture(tex_);
    shown_ = true;
    ++framesShown_;
}

void VideoDecoder::advanceTo(double seconds) {
    if (!dec_ || ended_) return;
    bool taken = false;
    while (true) {
        if (!pending_) {
            if (!decodeNext()) {
                ended_ = true;
                // Leaves the loop instead of returning, so a frame taken earlier in this call is
                // still uploaded.
                break;
            }
            pending_ = true;
        }
        // The first frame shows at once even when its time stamp is a little late.
        if ((shown_ || taken) && pendingTime_ > seconds) break;
        // Only the newest due frame is converted; older ones of this call are dropped.
        av_frame_unref(show_);
        // The move does not release what its destination held, hence the unref before it; frame_
        // is left blank for the next decode.
        av_frame_move_ref(show_, frame_);
        pending_ = false;
        taken = true;
        position_ = pendingTime_;
    }
    if (taken) upload();
}

}  // namespace mt::desktop
