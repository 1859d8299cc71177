/*
 * Renders a four-second title animation and stores it in the pack as an MP4 encoded with FFmpeg.
 * generateVideo has encode write a temporary file, then passes its bytes on. encode draws the
 * title and the train once, composes each frame in RGBA, converts it to YUV and sends it through
 * Encoder, which also owns the FFmpeg objects. The header must be written before the first packet,
 * and the encoder flushed before the trailer.
 */
#include "tools/assetgen/video/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

// Both sides are even, which suits the halved colour planes of YUV 4:2:0.
constexpr int kWidth = 1350, kHeight = 768, kFps = 30;
constexpr double kSeconds = 4.0;

std::string averr(int e) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

// FFmpeg reports failure as a negative number; zero and positive results pass. The exception
// unwinds through Encoder, which releases whatever was already set up.
void check(int e, const char* what) {
    if (e < 0) throw std::runtime_error(std::string("video: ") + what + ": " + averr(e));
}

// Clamping gives 0 before a movement starts and 1 after it ends, so callers can pass raw times. A
// quarter of the way in, the result is about 0.16.
double smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double backOut(double t) {  // overshoots a little, then settles
    t = std::clamp(t, 0.0, 1.0);
    // This constant makes the curve peak at about 1.1, some 58 % of the way in, before it returns
    // to exactly 1.
    const double s = 1.70158;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

Image titleImage() {
    const int w = 1200, h = 200;
    TextStyle st;
    st.size = 124;
    st.face = FontFace::SansBold;
    st.color = rgb(0xF5A623);
    st.outline = rgb(0x2B2B3A);
    st.outlineWidth = 6;
    Image img(w, h);
    img.textFitted(w / 2.0f, h / 2.0f, w - 20, "Melody Train", st);
    // A lighter pass clipped to the upper half gives the letters a glossy top.
    TextStyle hi = st;
    hi.color = rgb(0xFFD36B);
    hi.outline = colors::transparent;
    hi.outlineWidth = 0;
    Image gloss(w, h);
    gloss.textFitted(w / 2.0f, h / 2.0f, w - 20, "Melody Train", hi);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = gloss.pixel(x, y);
            // Empty pixels are skipped, and the transparent outline keeps the gloss on the letter
            // faces.
            if (c.a) img.blend(x, y, c, 0.8f);
        }
    return img;
}

Image trainImage() {
    Image img(420, 130);
    const Color ink = colors::ink;
    // Two wagons and the locomotive, facing right.
    const Color wagons[2] = {rgb(0x3FA7F0), rgb(0x27AE60)};
    for (int i = 0; i < 2; ++i) {
        float x = 10 + i * 120;
        img.badge(x, 40, 105, 60, 10, Paint::vertical(40, lighter(wagons[i], 0.3f), 100, wagons[i]),
                  4);
        img.line(x + 105, 85, x + 120, 85, 5, ink);
    }
    float lx = 255;
    img.badge(lx, 30, 150, 70, 12, Paint::vertical(30, rgb(0xF06B5B), 100, rgb(0xC0392B)), 4);
    img.badge(lx + 10, 5, 55, 45, 8, rgb(0xC0392B), 4);
    img.badge(lx + 100, 0, 28, 36, 6, rgb(0x2B2B3A), 0);
    img.roundRect(lx + 18, 13, 38, 24, 5, rgb(0xDFF3FF));
    for (int i = 0; i < 6; ++i) {
        // The first four wheels are 60 apart, two under each wagon; the last two stand at 295 and
        // 370 under the locomotive.
        float cx = i < 4 ? 35 + i * 60 : lx + 40 + (i - 4) * 75;
        img.circle(cx, 105, 18, rgb(0x34495E));
        img.strokeCircle(cx, 105, 18, 4, ink);
        img.circle(cx, 105, 5, rgb(0xBDC3C7));
    }
    return img;
}

// All pointers start as null so that the destructor also works after a setup that stopped halfway.
struct Encoder {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* ctx = nullptr;
    AVStream* st = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    SwsContext* sws = nullptr;
    ~Encoder() {
        sws_freeContext(sws);
        av_packet_free(&pkt);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
        if (fmt) {
            // Freeing the format context does not close its file, so that has to happen first.
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
    void drain(bool flush) {
        check(avcodec_send_frame(ctx, flush ? nullptr : frame), "send frame");
        for (;;) {
            // EAGAIN means the encoder wants more frames and EOF that a flush is complete; neither
            // is an error. Emptying the encoder each time makes room for the next frame.
            int r = avcodec_receive_packet(ctx, pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            check(r, "receive packet");
            // Encoder times count in 1/30 s, while the muxer may have picked another unit for the
            // stream.
            av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
            pkt->stream_index = st->index;
            // This call takes over the packet's data and leaves pkt blank, ready for reuse.
            check(av_interleaved_write_frame(fmt, pkt), "write packet");
        }
    }
};

void encode(const std::string& file) {
    av_log_set_level(AV_LOG_ERROR);
    Encoder e;
    check(avformat_alloc_output_context2(&e.fmt, nullptr, "mp4", file.c_str()), "mp4 muxer");
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    bool h264 = codec != nullptr;
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        throw std::runtime_error("video: neither libx264 nor an MPEG-4 encoder is available");
    e.st = avformat_new_stream(e.fmt, nullptr);
    e.ctx = avcodec_alloc_context3(codec);
    if (!e.st || !e.ctx) throw std::runtime_error("video: out of memory");
    e.ctx->width = kWidth;
    e.ctx->height = kHeight;
    // With a unit of one frame, the frame number serves directly as its timestamp.
    e.ctx->time_base = AVRational{1, kFps};
    e.ctx->framerate = AVRational{kFps, 1};
    e.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    e.ctx->gop_size = kFps;
    e.ctx->thread_count = 1;  // one thread: the same frames give the same bytes
    e.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    // Has to be set before the encoder opens, since it moves the codec headers out of the packets
    // into the stream parameters MP4 needs.
    if (e.fmt->oformat->flags & AVFMT_GLOBALHEADER) e.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (h264) {
        av_opt_set(e.ctx->priv_data, "preset", "superfast", 0);
        av_opt_set(e.ctx->priv_data, "crf", "24", 0);
        av_opt_set(e.ctx->priv_data, "x264-params", "trellis=0", 0);
        e.ctx->profile = FF_PROFILE_H264_MAIN;
    } else {
        e.ctx->bit_rate = 1500000;
        e.ctx->max_b_frames = 0;
    }
    check(avcodec_open2(e.ctx, codec, nullptr), "open encoder");
    // Copied after opening, because opening fills in the codec headers.
    check(avcodec_parameters_from_context(e.st->codecpar, e.ctx), "stream parameters");
    e.st->time_base = e.ctx->time_base;
    e.fmt->flags |= AVFMT_FLAG_BITEXACT;
    check(avio_open(&e.fmt->pb, file.c_str(), AVIO_FLAG_WRITE), "open output");
    check(avformat_write_header(e.fmt, nullptr), "write header");

    e.frame = av_frame_alloc();
    e.pkt = av_packet_alloc();
    if (!e.frame || !e.pkt) throw std::runtime_error("video: out of memory");
    e.frame->format = e.ctx->pix_fmt;
    e.frame->width = kWidth;
    e.frame->height = kHeight;
    check(av_frame_get_buffer(e.frame, 0), "frame buffer");
    // Size stays the same and only the pixel format changes; the exact flags favour repeatable
    // results over speed.
    e.sws =
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                       SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!e.sws) throw std::runtime_error("video: no colour converter");

    const Image title = titleImage(), train = trainImage();
    const int frames = int(kSeconds * kFps);
    Image settled(kWidth, kHeight, colors::white);  // the title at rest, drawn once
    settled.draw(title, (kWidth - title.width()) / 2, 250 - title.height() / 2);
    for (int f = 0; f < frames; ++f) {
        double t = double(f) / kFps;
        // The title grows in from 0.4 s to 1.4 s; the train rolls in under it from 1.2 s.
        Image canvas = t >= 1.4 ? settled : Image(kWidth, kHeight, colors::white);
        // The growth ends at 1.4 s with a scale of 0.6 + 0.4 = 1, so the switch to the settled
        // picture shows no jump. The overshoot reaches about 1.04, or 1248 pixels, which still
        // fits the width.
        double grow = backOut((t - 0.4) / 1.0), fade = smooth((t - 0.4) / 0.6);
        if (t < 1.4 && fade > 0) {
            int w = std::max(2, int(title.width() * (0.6 + 0.4 * grow)));
            int h = std::max(2, int(title.height() * (0.6 + 0.4 * grow)));
            Image s = title.scaled(w, h);
            canvas.draw(s, (kWidth - w) / 2, 250 - h / 2, float(fade));
        }
        double roll = smooth((t - 1.2) / 1.6);
        if (roll > 0) {
            // Moves from -420, just outside the left edge, to -420 + 885 = 465, where the train is
            // centred.
            int x = int(-train.width() + roll * ((kWidth + train.width()) / 2.0));
            // The bob is at most 2 pixels, the gap between the train picture's bottom at 600 and
            // the rail at 602, and stops on arrival.
            int bob = roll < 1 ? int(std::lround(2 * std::sin(t * 18))) : 0;
            canvas.draw(train, x, 470 + bob);
            canvas.rect(0, 602, kWidth, 6, rgb(0x8E6E53));
        }
        // The encoder may still hold the previous picture, so the buffer is copied if it is
        // shared.
        check(av_frame_make_writable(e.frame), "frame writable");
        const uint8_t* src[1] = {canvas.rgba().data()};
        const int stride[1] = {kWidth * 4};
        sws_scale(e.sws, src, stride, 0, kHeight, e.frame->data, e.frame->linesize);
        e.frame->pts = f;
        e.drain(false);
    }
    // Frames held back in the encoder would be lost without this flush.
    e.drain(true);
    check(av_write_trailer(e.fmt), "write trailer");
}

}  // namespace

void generateVideo(Pack& pack) {
    // libavformat writes to a file; encode beside the pack, then hand the bytes to the pack so an
    // unchanged video keeps its timestamp.
    auto tmp = pack.root() / (".fundobranco." + std::to_string(getpid()) + ".mp4");
    // A failed encode leaves no partial file. The error_code form of remove does not throw, so the
    // original error gets through.
    try {
        encode(tmp.string());
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw;
    }
    std::ifstream in(tmp, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    in.close();
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    pack.writeFile("fundobranco.mp4", bytes);
}

}  // namespace assetgen
