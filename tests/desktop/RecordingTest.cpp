// A scripted run that records the screen and sound, and the video node playing the file back.
#include <gtest/gtest.h>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "desktop/DesktopState.h"
#include "desktop/MixerSoundPlayer.h"
#include "engine/services/VideoNode.h"
#include "tests/desktop/DesktopFixture.h"

using namespace fixture;

namespace {

struct Decoded {
    int videoFrames = 0, width = 0, height = 0;
    double firstVideo = -1, lastVideo = -1;  // seconds, by the frames' own time stamps
    long long audioSamples = 0;
    float loudest = 0;
};

// Decodes every stream of a file with libav.
Decoded decodeAll(const std::string& file) {
    Decoded out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(fmt, nullptr);
    std::vector<AVCodecContext*> decs(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodec* c = avcodec_find_decoder(fmt->streams[i]->codecpar->codec_id);
        if (!c) continue;
        decs[i] = avcodec_alloc_context3(c);
        avcodec_parameters_to_context(decs[i], fmt->streams[i]->codecpar);
        decs[i]->pkt_timebase = fmt->streams[i]->time_base;
        if (avcodec_open2(decs[i], c, nullptr) < 0) avcodec_free_context(&decs[i]);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&](AVCodecContext* dec) {
        while (avcodec_receive_frame(dec, frame) == 0) {
            if (dec->codec_type == AVMEDIA_TYPE_VIDEO) {
                ++out.videoFrames;
                if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                    double at = static_cast<double>(frame->best_effort_timestamp) *
                                av_q2d(dec->pkt_timebase);
                    if (out.firstVideo < 0) out.firstVideo = at;
                    out.lastVideo = std::max(out.lastVideo, at);
                }
                out.width = frame->width;
                out.height = frame->height;
            } else if (dec->codec_type == AVMEDIA_TYPE_AUDIO) {
                out.audioSamples += frame->nb_samples;
                if (frame->format == AV_SAMPLE_FMT_FLTP)
                    for (int i = 0; i < frame->nb_samples; ++i)
                        out.loudest = std::max(
                            out.loudest, std::abs(reinterpret_cast<float*>(frame->data[0])[i]));
            }
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        AVCodecContext* dec = decs[pkt->stream_index];
        if (dec && avcodec_send_packet(dec, pkt) >= 0) receive(dec);
        av_packet_unref(pkt);
    }
    for (AVCodecContext* dec : decs)
        if (dec) {
            avcodec_send_packet(dec, nullptr);
            receive(dec);
        }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    for (AVCodecContext*& dec : decs) avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return out;
}

}  // namespace

TEST(DesktopRecording, ScriptedRunRecordsFramesAndSoundIntoAnMp4ThatPlaysBack) {
    using Clock = std::chrono::steady_clock;
    TempDir videos;
    std::string file;
    Clock::time_point started, stopped;
    {
        // Paced like a real window: the sound arrives in real time.
        Desk d(654, 368, true);  // rows not a multiple of 8 wide
        mt::desktop::state().recordingFolder = videos / "melodytrain";
        writeWav(d.dir / "tone.wav", 4.0);
        auto& b = d.engine().bridge();
        b.registerMethod("Rec", "startRecording", "()V", [&](const std::vector<std::string>&) {
            mt::desktop::startRecording();
            started = Clock::now();
            return mt::HostResult{};
        });
        b.registerMethod("Rec", "stopRecording", "()V", [&](const std::vector<std::string>&) {
            stopped = Clock::now();
            mt::desktop::stopRecording();
            return mt::HostResult{};
        });
        // Red for the first second of the recording, blue after it.
        d.show([](mt::Node* layer) {
            auto s = solid("red", {1350, 768});
            s->setAnchorPoint({0, 0});
            layer->addChild(s);
            mt::Sprite* sp = s.get();
            layer->scheduleOnce("start", 0.2f, [](float) {
                mt::bridge().callStatic("Rec", "startRecording", "()V");
                mt::sound().playEffect("tone.wav", true, 1, 0, 1);
            });
            layer->scheduleOnce("turn", 1.2f, [sp](float) { sp->setPicture("blue.png"); });
            layer->scheduleOnce("stop", 2.7f, [](float) {
                mt::bridge().callStatic("Rec", "stopRecording", "()V");
            });
        });
        mt::Script script;
        std::string error;
        ASSERT_TRUE(mt::parseScript("wait 3\n", script, error));
        ASSERT_TRUE(mt::runScript(script, *d.rt, error)) << error;
        file = mt::desktop::lastRecordingPath();
    }
    mt::desktop::resetState();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(videos / "melodytrain"));
    EXPECT_EQ(fs::path(file).extension(), ".mp4");
    EXPECT_FALSE(fs::exists(file + ".part"));

    Decoded got = decodeAll(file);
    EXPECT_EQ(got.width, 654);
    EXPECT_EQ(got.height, 368);
    // Frames are stamped by the clock and sound arrives as the device asks for it, so both are
    // held against how long the recording really ran (longer than 2.5 s on a loaded machine),
    // never against a count of frames: a busy machine draws fewer of them.
    double wall = std::chrono::duration<double>(stopped - started).count();
    double audio = static_cast<double>(got.audioSamples) / 44100.0;
    EXPECT_GE(got.videoFrames, 15);
    EXPECT_GE(got.firstVideo, 0.0);
    EXPECT_LT(got.firstVideo, 0.5) << "the first frame is near the start";
    EXPECT_LE(got.lastVideo, wall + 0.05) << "frames are stamped by the recording's clock";
    EXPECT_GE(got.lastVideo, wall - 0.5) << "frames go on to the end of the recording";
    // The dummy audio driver sleeps whole milliseconds per buffer, so its sound runs up to a
    // sixth ahead of the clock when idle and behind it under load.
    EXPECT_GT(audio, wall * 0.6) << "the sound track covers the recording";
    EXPECT_LT(audio, wall * 1.4) << "the sound track is not stretched";
    EXPECT_GT(got.loudest, 0.1f) << "the tone is in the sound track";

    // The same file through the video node: paced by game time, the last frame stays.
    Desk v(320, 180);
    fs::copy_file(file, v.dir / "clip.mp4");
    mt::VideoNode* video = nullptr;
    v.show([&](mt::Node* layer) {
        auto n = mt::VideoNode::create();
        n->setContentSize({1350, 768});
        n->setPosition(675, 384);
        n->setFileName("clip.mp4");
        n->play();
        video = n.get();
        layer->addChild(n);
    });
    ASSERT_TRUE(video->hasFile());
    v.rt->runFrames(20);
    v.grab();
    Rgb early = v.at({675, 384});
    EXPECT_GT(early.r, 180) << str(early);
    EXPECT_LT(early.b, 80) << str(early);
    Rgb edge = v.at({1348, 384});
    EXPECT_GT(edge.r, 180) << "the last columns are filled too: " << str(edge);
    v.rt->runFrames(60 * 5);  // well past the end
    v.invalidate();
    Rgb last = v.at({675, 384});
    EXPECT_GT(last.b, 180) << str(last);
    EXPECT_LT(last.r, 80) << str(last);
}

TEST(DesktopRecording, MissingVideoShowsNothing) {
    Desk d;
    d.show([](mt::Node* layer) {
        auto n = mt::VideoNode::create();
        n->setContentSize({1350, 768});
        n->setPosition(675, 384);
        n->setFileName("nowhere.mp4");
        n->play();
        layer->addChild(n);
    });
    d.rt->runFrames(2);
    EXPECT_TRUE(near(d.at({675, 384}), kBlack));
    EXPECT_EQ(d.countLogs("nowhere.mp4"), 1);
}

// A recording that cannot start is a failed host call, and the share step never names an
// earlier recording's file.
TEST(DesktopRecording, FailedStartIsAFailedCallAndSharesNothing) {
    Desk d;
    auto& b = d.engine().bridge();
    mt::desktop::registerRecordingCalls(b, "Rec", "()V", "()Z");
    std::ofstream(d.dir / "plain") << "not a folder";
    mt::desktop::state().recordingFolder = d.dir / "plain/videos";
    mt::desktop::state().lastRecording = d.dir / "earlier.mp4";
    mt::desktop::state().recordingAllowed = true;  // a grown-up said yes earlier in the run
    EXPECT_FALSE(b.callStatic("Rec", "startRecording", "()V").has_value());
    EXPECT_FALSE(d.rt->recording());
    EXPECT_EQ(d.countLogs("Rec.startRecording()V failed"), 1);
    auto shared = b.callStatic("Rec", "showEveryplaySharing", "()Z");
    ASSERT_TRUE(shared.has_value());
    EXPECT_FALSE(shared->boolean);
    EXPECT_EQ(d.countLogs("earlier.mp4"), 0);
    EXPECT_EQ(d.countLogs("no recording to share"), 1);
    mt::desktop::resetState();
}
