// Checks on the generated asset pack: every sound and the video the game names is there and
// decodes, the memory game's notes have their durations, keys sound at their pitches, loops have
// no seam, the pack stays small and the generator gives the same bytes twice.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Handed to posix_spawn so that the generator inherits this process's environment; POSIX leaves
// the declaration to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Root folder of the pack under test; the paths below are relative to it.
const fs::path kPack = MT_ASSET_DIR;

// What decode() learned about one file. ok turns true only after the whole stream has been read
// and gave at least one frame; while it is false, error holds the reason.
struct Decoded {
    bool ok = false;
    std::string error;
    bool video = false;
    int rate = 0;
    int64_t frames = 0;      // video frames, or audio samples per channel
    double duration = 0;     // seconds, from what was decoded
    std::vector<float> pcm;  // first channel, audio only
};

// Decodes the best audio (or, for video files, video) stream to the end.
Decoded decode(const fs::path& file, bool wantVideo = false) {
    av_log_set_level(AV_LOG_ERROR);  // the decoders' notes on trimmed samples are expected
    Decoded d;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open";
        return d;
    }
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Every return from here on must call this first, or the decoder's objects leak. It also works
    // before ctx is set, as the free functions accept null. The return above needs none of it,
    // because a failed open frees its own context.
    auto finish = [&] {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
    };
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        d.error = "no stream info";
        finish();
        return d;
    }
    const AVCodec* codec = nullptr;
    // Picks both the stream and a decoder for it. A file that has only the other kind of stream
    // ends here with a negative index.
    int si = av_find_best_stream(fmt, wantVideo ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1,
                                 &codec, 0);
    if (si < 0 || !codec) {
        d.error = "no decodable stream";
        finish();
        return d;
    }
    ctx = avcodec_alloc_context3(codec);
    // Carries the stream's headers and format into the decoder. It has to come before the decoder
    // is opened: Vorbis, for one, can't start without its headers.
    avcodec_parameters_to_context(ctx, fmt->streams[si]->codecpar);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        d.error = "cannot open decoder";
        finish();
        return d;
    }
    d.video = wantVideo;
    // Takes out all frames the decoder has ready. One packet may give none, one or several, so
    // this loops until the decoder asks for more input or reports the end.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (wantVideo) {
                ++d.frames;
            } else {
                d.rate = frame->sample_rate;
                d.frames += frame->nb_samples;
                auto f = AVSampleFormat(frame->format);
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Planar formats keep each channel in its own plane, so sample i of the first
                    // channel is data[0][i]. Interleaved ones mix the channels, so the index is
                    // multiplied: in stereo, sample 3 is at index 6. 16-bit values are divided by
                    // 32768 to land in -1 to 1. In another format v stays 0, which keeps pcm as
                    // long as the frame count.
                    float v = 0;
                    if (f == AV_SAMPLE_FMT_FLTP || f == AV_SAMPLE_FMT_FLT)
                        v = reinterpret_cast<const float*>(
                            frame
                                ->data[0])[f == AV_SAMPLE_FMT_FLT ? i * frame->ch_layout.nb_channels
                                                                  : i];
                    else if (f == AV_SAMPLE_FMT_S16P || f == AV_SAMPLE_FMT_S16)
                        v = reinterpret_cast<const int16_t*>(frame->data[0])
                                [f == AV_SAMPLE_FMT_S16 ? i * frame->ch_layout.nb_channels : i] /
                            32768.0f;
                    d.pcm.push_back(v);
                }
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        // Packets of other streams, such as a cover picture, are skipped, and so is a packet the
        // decoder turns down.
        if (pkt->stream_index == si && avcodec_send_packet(ctx, pkt) >= 0) drain();
        av_packet_unref(pkt);
    }
    // A null packet tells the decoder that the input is over, and it then gives up the frames it
    // was holding back. Without this step the end would be missing and the duration too short.
    avcodec_send_packet(ctx, nullptr);
    drain();
    if (wantVideo) {
        AVRational fr = fmt->streams[si]->avg_frame_rate;
        // Counted frames divided by the frame rate, not the length the container claims: 75 frames
        // at 25/1 give 75 * 1 / 25 = 3 s. An unknown rate gives 0.
        d.duration = fr.num > 0 ? double(d.frames) * fr.den / fr.num : 0;
    } else {
        d.duration = d.rate > 0 ? double(d.frames) / d.rate : 0;
    }
    d.ok = d.frames > 0;
    if (!d.ok) d.error = "decoded nothing";
    finish();
    return d;
}

// --- the paths the game plays -----------------------------------------------------------------

const std::vector<std::string> kNoteNames = {"do",   "re",    "mi",   "fa",    "sol",  "la",
                                             "si",   "do_2",  "re_2", "mi_2",  "do_s", "re_s",
                                             "fa_s", "sol_s", "la_s", "do_2s", "re_2s"};
const std::vector<std::string> kMipoNames = {"do", "re", "mi", "fa", "sol", "la", "si", "do_2"};
const std::vector<std::string> kDrumPads = {"bumbo", "caixa", "chimbal", "tom", "prato"};
// Folder and number of notes of each song. The counts add up to 248, and with two instruments to
// the 496 files expected below.
const std::vector<std::pair<std::string, int>> kMemorySongs = {{"QuantosDiasTemOmes", 15},
                                                               {"LaNaPonteDaVinhaca", 30},
                                                               {"ADancaDaCarranquinha", 32},
                                                               {"Atche", 34},
                                                               {"NestaRua", 67},
                                                               {"Condessa", 70}};

// Builds the full list of sounds, fixed names first and then the families made from name lists and
// number ranges. The first test pins its length and the generator test uses it as a minimum, so a
// new sound changes both.
std::vector<std::string> soundPaths() {
    std::vector<std::string> p = {
        "Effect/bt.ogg",
        "Effect/bt.mp3",
        "Effect/voltar.ogg",
        "Effect/voltar.mp3",
        "Effect/placas.ogg",
        "Effect/placas.mp3",
        "Effect/cortina.ogg",
        "Effect/countdown.ogg",
        "Instruments/RightSequence.mp3",
        "Instruments/WrongSequence.mp3",
        "SimonGame/Sound/Applause.mp3",
        "SimonGame/Sound/AudioParabens.mp3",
        "SimonGame/Sound/AudioMuitoBom.mp3",
        "SimonGame/Sound/AudioContinuePraticando.mp3",
        "Sons/E_hora_do_show.ogg",
        "Sons/Gravando.ogg",
        "Sons/Mipo_Trem.ogg",
        "Sons/Mipo_Trem_clique.ogg",
        "Jogo01/carneirinho.mp3",
        "Jogo01/tororo.mp3",
        "Jogo01/tremzinho.mp3",
        "Jogo02/loop_jogo_2.mp3",
        "audio_fundo.ogg",
        "audio_fundo.mp3",
    };
    for (const auto& n : kNoteNames) p.push_back(n + ".ogg");
    for (const auto& n : kMipoNames) p.push_back("Mipo/" + n + ".ogg");
    // Two files for each pad: the plain name and the same name with an underscore.
    for (const auto& d : kDrumPads) {
        p.push_back("dram/" + d + ".ogg");
        p.push_back("dram/" + d + "_.ogg");
    }
    // Six strings with frets 0 to 5, 36 files; fret 0 is the open string.
    for (int s = 1; s <= 6; ++s)
        for (int f = 0; f <= 5; ++f)
            p.push_back("guitar/" + std::to_string(s) + "_" + std::to_string(f) + ".mp3");
    for (const auto& [folder, notes] : kMemorySongs)
        for (const char* inst : {"Cordas", "Sopro"})
            for (int k = 1; k <= notes; ++k)
                p.push_back("SimonGame/Musicas/" + folder + "/" + inst + "/mp3/Nota" +
                            std::to_string(k) + ".mp3");
    return p;
}

// Notes are numbered from 1, so a caller with an index from 0 passes k + 1.
std::string memoryNote(const std::string& folder, const char* inst, int k) {
    return "SimonGame/Musicas/" + folder + "/" + inst + "/mp3/Nota" + std::to_string(k) + ".mp3";
}

// Fundamental by autocorrelation over a steady stretch, refined between lags.
double pitchOf(const std::vector<float>& pcm, int rate, double from, double len, double lo,
               double hi) {
    size_t a = size_t(from * rate), n = size_t(len * rate);
    // The window is also read shifted by up to the longest lag, so all of that has to fit into the
    // sound. If it doesn't, the result is 0, which no caller's pitch check accepts.
    if (a + n + size_t(rate / lo) + 2 > pcm.size()) return 0;
    // A high pitch has a short period, so hi gives the smallest lag and lo the largest. For 275 to
    // 704 Hz at 44100 samples a second the lags run from 62 to 161.
    int minLag = int(rate / hi), maxLag = int(rate / lo) + 1;
    std::vector<double> r(size_t(maxLag) + 2, 0.0);
    // Goes one lag past each end, because the peak test and the refinement below read both
    // neighbours. r has maxLag + 2 entries to hold the last one.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (size_t i = a; i < a + n; ++i) {
            s += double(pcm[i]) * pcm[i + size_t(lag)];
            e0 += double(pcm[i]) * pcm[i];
            e1 += double(pcm[i + size_t(lag)]) * pcm[i + size_t(lag)];
        }
        // Dividing by the energy of both windows makes the values comparable between lags even
        // while the note fades. The small constant avoids a division by zero in silence.
        r[size_t(lag)] = s / std::sqrt(e0 * e1 + 1e-12);
    }
    // The first lag that comes close to the best correlation: the period, not a multiple of it.
    double best = *std::max_element(r.begin() + minLag, r.begin() + maxLag + 1);
    int lag = minLag;
    for (int l = minLag; l <= maxLag; ++l)
        if (r[size_t(l)] >= 0.9 * best && r[size_t(l)] >= r[size_t(l) - 1] &&
            r[size_t(l)] >= r[size_t(l) + 1]) {
            lag = l;
            break;
        }
    // Lays a parabola through the peak and its neighbours and takes its top. With 0.8, 1.0 and 0.9
    // the shift is 0.5 * (-0.1) / (-0.3) = 0.167, so lag 100 at 44100 reads as 440.3 Hz and not
    // 441. Whole lags alone would be too coarse for high notes.
    double y0 = r[size_t(lag) - 1], y1 = r[size_t(lag)], y2 = r[size_t(lag) + 1];
    double den = y0 - 2 * y1 + y2;
    double shift = den != 0 ? 0.5 * (y0 - y2) / den : 0;
    return rate / (lag + shift);
}

// Equal temperament from A4, note 69, at 440 Hz; 12 notes up doubles it, so 81 gives 880 Hz.
double midiHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A file that can't be opened gives an empty vector, so the caller checks that it exists before it
// compares.
std::vector<uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- tests ------------------------------------------------------------------------------------

TEST(AssetPack, EverySoundExistsAndDecodes) {
    auto paths = soundPaths();
    // In the order of soundPaths(): fixed names, notes, Mipo notes, two files for each of five
    // pads, guitar, memory notes. It guards the list itself, since a dropped entry would otherwise
    // just go unchecked.
    ASSERT_EQ(paths.size(), 24u + 17u + 8u + 10u + 36u + 496u);
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        // A missing file stops the test here, while a file that decodes badly is noted and the
        // loop goes on to the next.
        ASSERT_TRUE(fs::exists(kPack / p)) << "missing from " << kPack;
        Decoded d = decode(kPack / p);
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.rate, 44100);
        EXPECT_GT(d.duration, 0.02);
    }
}

TEST(AssetPack, IntroVideoDecodes) {
    Decoded d = decode(kPack / "fundobranco.mp4", true);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_GE(d.duration, 2.0);
    EXPECT_LE(d.duration, 10.0);
}

// Song 1 of the memory game, from its note table: played in order, each file lasts its note.
TEST(AssetPack, MemoryNotesLastTheirTableDurations) {
    const std::map<std::string, std::vector<double>> song1 = {
        {"Cordas",
         {0.792, 0.696, 0.648, 0.720, 0.720, 0.696, 0.672, 0.672, 0.768, 0.624, 0.648, 0.744, 0.744,
          0.720, 1.704}},
        {"Sopro",
         {0.792, 0.624, 0.720, 0.792, 0.672, 0.696, 0.600, 0.696, 0.816, 0.624, 0.792, 0.696, 0.576,
          0.792, 1.560}},
    };
    for (const auto& [inst, durations] : song1) {
        double total = 0, expected = 0;
        for (size_t k = 0; k < durations.size(); ++k) {
            std::string p = memoryNote("QuantosDiasTemOmes", inst.c_str(), int(k + 1));
            SCOPED_TRACE(p);
            Decoded d = decode(kPack / p);
            ASSERT_TRUE(d.ok) << d.error;
            EXPECT_NEAR(d.duration, durations[k], 0.010);
            total += d.duration;
            expected += durations[k];
        }
        // The sum has the same 10 ms limit as a single note. Fifteen files that are each 5 ms too
        // long would pass one by one but add up to 75 ms and fail here.
        EXPECT_NEAR(total, expected, 0.010) << inst << ": the notes drift when played in a row";
    }
}

TEST(AssetPack, NotesSoundAtTheirPitches) {
    const std::map<std::string, int> keys = {
        {"do", 60},   {"do_s", 61},  {"re", 62},    {"re_s", 63},  {"mi", 64},   {"fa", 65},
        {"fa_s", 66}, {"sol", 67},   {"sol_s", 68}, {"la", 69},    {"la_s", 70}, {"si", 71},
        {"do_2", 72}, {"do_2s", 73}, {"re_2", 74},  {"re_2s", 75}, {"mi_2", 76}};
    // Checks one file in a window of len seconds from the given start, which leaves out the
    // attack. A failed ASSERT returns from this lambda only, so the remaining files are still
    // tested.
    auto expectPitch = [](const std::string& path, int midi, double from, double len) {
        SCOPED_TRACE(path);
        Decoded d = decode(kPack / path);
        ASSERT_TRUE(d.ok) << d.error;
        double want = midiHz(midi);
        // The search stays less than an octave away on either side: for A4 it covers 275 to 704
        // Hz. The 1.2 % allowed below is well under a semitone, which is about 6 %, so a
        // neighbouring key fails.
        double got = pitchOf(d.pcm, d.rate, from, len, want / 1.6, want * 1.6);
        EXPECT_NEAR(got / want, 1.0, 0.012) << "heard " << got << " Hz, want " << want << " Hz";
    };
    for (const auto& [name, midi] : keys) expectPitch(name + ".ogg", midi, 0.05, 0.1);
    // The memory game's key names 1..7 are C4..B4; song 1 in both instruments.
    const std::string digits = "456676557564534";
    // Semitones of the major scale by digit: the first digit '4' gives index 3 and so 65, which is
    // fa.
    const int scale[7] = {60, 62, 64, 65, 67, 69, 71};
    for (const char* inst : {"Cordas", "Sopro"})
        for (size_t k = 0; k < digits.size(); ++k)
            expectPitch(memoryNote("QuantosDiasTemOmes", inst, int(k + 1)), scale[digits[k] - '1'],
                        0.15, 0.1);
    // Guitar strings "1" (E4) to "6" (E2), one semitone per fret.
    const int open[6] = {64, 59, 55, 50, 45, 40};
    // The open string and one fretted note are enough to check the tuning and the fret step:
    // string 6 at fret 5 is 40 + 5 = 45.
    for (int s = 1; s <= 6; ++s)
        for (int f : {0, 5})
            expectPitch("guitar/" + std::to_string(s) + "_" + std::to_string(f) + ".mp3",
                        open[s - 1] + f, 0.1, 0.15);
}

TEST(AssetPack, LoopsHaveNoSeam) {
    for (const char* p : {"Jogo02/loop_jogo_2.mp3", "audio_fundo.ogg", "audio_fundo.mp3"}) {
        SCOPED_TRACE(p);
        Decoded d = decode(kPack / p);
        ASSERT_TRUE(d.ok) << d.error;
        // More than one second of sound is needed before front(), back() and the windows below may
        // be used.
        ASSERT_GT(d.pcm.size(), 44100u);
        // Whole seconds long (whole bars), and the step from the last sample back to the first is
        // no bigger than the steps inside the music.
        EXPECT_NEAR(std::fmod(d.duration, 1.0), 0.0, 1e-3);
        std::vector<float> steps;
        for (size_t i = 1; i < d.pcm.size(); ++i)
            steps.push_back(std::fabs(d.pcm[i] - d.pcm[i - 1]));
        // Puts the 99.9th percentile in its place without a full sort; of 100000 steps that is
        // index 99900. The largest step would be a weaker limit, as a single sharp attack could
        // hide a click at the seam.
        std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 999 / 1000),
                         steps.end());
        float p999 = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::fabs(d.pcm.front() - d.pcm.back()), p999);
        // No silence on either side of the seam.
        auto rms = [&](size_t from, size_t n) {
            double s = 0;
            for (size_t i = from; i < from + n; ++i) s += double(d.pcm[i]) * d.pcm[i];
            return std::sqrt(s / double(n));
        };
        size_t n = 441;  // 10 ms
        // Silence at both ends would pass the step test, because going from 0 to 0 is no step, but
        // it would be heard as a gap in the loop.
        EXPECT_GT(rms(0, n), 0.005);
        EXPECT_GT(rms(d.pcm.size() - n, n), 0.005);
    }
}

TEST(AssetPack, PianoSongNotesStartWhenTheirKeysFlash) {
    // tremzinho: the first star's key flashes 2.01 s after the chart's first note time (0.00); the
    // melody must not have started before it and must sound right after it.
    Decoded d = decode(kPack / "Jogo01/tremzinho.mp3");
    ASSERT_TRUE(d.ok) << d.error;
    // Mean square of the samples in the window. Samples past the end count as zero, because the
    // sum stops there but is still divided by the full n.
    auto energy = [&](double from, double len) {
        size_t a = size_t(from * d.rate), n = size_t(len * d.rate);
        double s = 0;
        for (size_t i = a; i < a + n && i < d.pcm.size(); ++i) s += double(d.pcm[i]) * d.pcm[i];
        return s / double(n);
    };
    // The windows cover 1.90 to 1.99 s and 2.02 to 2.11 s, so they leave a small gap around the
    // flash at 2.01 s and neither one straddles it.
    double before = energy(1.90, 0.09), after = energy(2.02, 0.09);
    EXPECT_GT(after, 3 * before);
    // The song lasts past its last note (51.69 s + 2.01 s).
    EXPECT_GT(d.duration, 53.7);
}

TEST(AssetPack, StaysUnderOneHundredMegabytes) {
    // Adds up every regular file in the pack, not just the sounds, against 100 million bytes.
    uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(kPack))
        if (e.is_regular_file()) total += e.file_size();
    EXPECT_LT(total, 100u * 1000 * 1000);
}

// Runs the generator for some parts into a fresh directory and compares every file it wrote with
// the pack the build made: same generator, same bytes.
TEST(AssetPack, GeneratorIsDeterministic) {
    fs::path gen = fs::path(MT_BINARY_DIR) / "tools" / "assetgen" / "assetgen";
    if (!fs::exists(gen)) GTEST_SKIP() << "no generator in this build (an existing pack is used)";
    if (!fs::exists(kPack / "assetgen-manifest.txt")) GTEST_SKIP() << "pack not made by assetgen";
    // The process number keeps test runs at the same time apart. Such numbers come round again, so
    // an old folder of that name is removed first.
    fs::path tmp = fs::temp_directory_path() / ("assetgen-test-" + std::to_string(getpid()));
    fs::remove_all(tmp);
    std::vector<std::string> args = {gen.string(), "--out", tmp.string(), "--only", "sounds,video"};
    // Holds pointers into the strings of args, so args must not change from here until the spawn.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1, so 0 is the only success. The path is used as
    // given, with no search through PATH.
    ASSERT_EQ(posix_spawn(&pid, gen.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // An exit code means something only after a normal exit, so that is tested first; a generator
    // killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    size_t compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp)) {
        if (!e.is_regular_file() || e.path().filename() == "assetgen-manifest.txt") continue;
        fs::path rel = fs::relative(e.path(), tmp);
        SCOPED_TRACE(rel.string());
        ASSERT_TRUE(fs::exists(kPack / rel));
        // Compared inside EXPECT_TRUE so that a mismatch prints the message and not the contents
        // of both files.
        EXPECT_TRUE(readAll(e.path()) == readAll(kPack / rel)) << "bytes differ between runs";
        ++compared;
    }
    // Without this count a generator that wrote nothing would pass, as the loop would have nothing
    // to compare. The minimum is 591 sounds and one video, 592.
    EXPECT_GE(compared, soundPaths().size() + 1);  // every sound and the video
    fs::remove_all(tmp);
}

}  // namespace
