#include "desktop/EffectDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace mt::desktop {

namespace {

std::string avError(int rc) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, buf, sizeof buf);
    return buf;
}

struct Decoding {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    ~Decoding() {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        swr_free(&swr);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
};

// Converts one decoded frame (or, with none, what the resampler still holds) onto the end of to.
template <typename T>
bool convert(SwrContext* swr, const AVFrame* f, int channels, std::vector<T>& to) {
    const int inSamples = f ? f->nb_samples : 0;
    const int room = swr_get_out_samples(swr, inSamples);
    if (room < 0) return false;
    if (room == 0) return true;
    const size_t at = to.size();
    to.resize(at + size_t(room) * size_t(channels));
    uint8_t* dst = reinterpret_cast<uint8_t*>(to.data() + at);
    int got = swr_convert(swr, &dst, room,
                          f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, inSamples);
    if (got < 0) {
        to.resize(at);
        return false;
    }
    to.resize(at + size_t(got) * size_t(channels));
    return true;
}

bool convert(SwrContext* swr, const AVFrame* f, Pcm& out, bool compact) {
    return compact ? convert(swr, f, out.channels, out.compact)
                   : convert(swr, f, out.channels, out.samples);
}

// The sound's length as its file gives it, in seconds; 0 when it does not say.
double statedSeconds(const AVFormatContext* fmt, const AVStream* st) {
    if (st->duration > 0 && st->time_base.den > 0)
        return double(st->duration) * av_q2d(st->time_base);
    if (fmt->duration > 0) return double(fmt->duration) / AV_TIME_BASE;
    return 0;
}

const AVInputFormat* formatNamedBy(const std::string& file) {
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) return nullptr;
    std::string ext = file.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "mp3" || ext == "ogg" || ext == "wav") return av_find_input_format(ext.c_str());
    return nullptr;
}

bool hasAudio(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
    return false;
}

// The pack's files say what they are by their ending: probing every format libav knows instead
// would cost time and megabytes of its code for each sound. A file that is not what its name
// says is probed after all.
int openSound(const std::string& file, AVFormatContext** fmt) {
    int rc = -1;
    if (const AVInputFormat* named = formatNamedBy(file)) {
        rc = avformat_open_input(fmt, file.c_str(), named, nullptr);
        if (rc >= 0 && !hasAudio(*fmt)) avformat_close_input(fmt), rc = -1;
    }
    if (rc < 0) rc = avformat_open_input(fmt, file.c_str(), nullptr, nullptr);
    return rc;
}

}  // namespace

double statedSoundSeconds(const std::string& file) {
    Decoding d;
    if (openSound(file, &d.fmt) < 0) return 0;
    // From the header alone: an MP3's rate and channels are only known once frames are read,
    // which is what this saves, so the first audio stream is taken as it is.
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i)
        if (d.fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return statedSeconds(d.fmt, d.fmt->streams[i]);
    return 0;
}

bool decodeSound(const std::string& file, int rate, int channels, Pcm& out, std::string& error,
                 double compactSeconds, const std::atomic<bool>* cancel) {
    out = Pcm{{}, {}, rate, channels};
    Decoding d;
    int rc = openSound(file, &d.fmt);
    if (rc < 0) {
        error = avError(rc);
        return false;
    }
    // The headers of MP3, Ogg and WAV files name the rate and channels; probing further decodes
    // frames and would double the time of a short note.
    auto described = [&] {
        for (unsigned i = 0; i < d.fmt->nb_streams; ++i) {
            const AVCodecParameters* p = d.fmt->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 &&
                p->ch_layout.nb_channels > 0)
                return true;
        }
        return false;
    };
    if (!described() && (rc = avformat_find_stream_info(d.fmt, nullptr)) < 0) {
        error = avError(rc);
        return false;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        error = "no audio in the file";
        return false;
    }
    d.dec = avcodec_alloc_context3(codec);
    if (!d.dec || avcodec_parameters_to_context(d.dec, d.fmt->streams[stream]->codecpar) < 0) {
        error = "cannot set up the decoder";
        return false;
    }
    if ((rc = avcodec_open2(d.dec, codec, nullptr)) < 0) {
        error = avError(rc);
        return false;
    }
    // Room for the whole sound at once: growing a long one would hold it twice while it moves.
    // A file's word is trusted up to ten minutes.
    const double seconds = std::min(statedSeconds(d.fmt, d.fmt->streams[stream]), 600.0);
    const bool compact = compactSeconds > 0 && seconds >= compactSeconds;
    const size_t expected = size_t(seconds * rate * 1.01 + rate / 10) * size_t(channels);
    if (compact)
        out.compact.reserve(expected);
    else
        out.samples.reserve(expected);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    rc = swr_alloc_set_opts2(&d.swr, &outLayout, compact ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT,
                             rate, &d.dec->ch_layout, d.dec->sample_fmt, d.dec->sample_rate, 0,
                             nullptr);
    av_channel_layout_uninit(&outLayout);
    // A mono file sounds at its own level on every channel, as the mixer's decoder plays it (the
    // default upmix would lower it by 3 dB).
    if (rc >= 0 && d.dec->ch_layout.nb_channels == 1 && channels > 1) {
        std::vector<double> matrix(size_t(channels), 1.0);
        rc = swr_set_matrix(d.swr, matrix.data(), 1);
    }
    if (rc < 0 || swr_init(d.swr) < 0) {
        error = "cannot convert the samples";
        return false;
    }
    d.pkt = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.pkt || !d.frame) {
        error = "out of memory";
        return false;
    }
    // The packets carry how many samples to skip at the start and the end (the encoder's delay
    // and padding); the decoder applies them to the frames it hands out.
    auto drain = [&]() {
        while ((rc = avcodec_receive_frame(d.dec, d.frame)) >= 0) {
            bool ok = convert(d.swr, d.frame, out, compact);
            av_frame_unref(d.frame);
            if (!ok) return false;
        }
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    };
    while ((rc = av_read_frame(d.fmt, d.pkt)) >= 0) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            av_packet_unref(d.pkt);
            error = "cancelled";
            out = Pcm{};
            return false;
        }
        if (d.pkt->stream_index == stream) {
            int sent = avcodec_send_packet(d.dec, d.pkt);
            av_packet_unref(d.pkt);
            // A damaged packet is skipped; the rest of the sound still plays.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                error = avError(sent);
                return false;
            }
            if (!drain()) {
                error = "cannot convert the samples";
                return false;
            }
        } else {
            av_packet_unref(d.pkt);
        }
    }
    if (rc != AVERROR_EOF) {
        error = avError(rc);
        return false;
    }
    avcodec_send_packet(d.dec, nullptr);
    if (!drain() || !convert(d.swr, nullptr, out, compact)) {
        error = "cannot convert the samples";
        return false;
    }
    if (out.frames() == 0) {
        error = "no samples in the file";
        return false;
    }
    return true;
}

}  // namespace mt::desktop
