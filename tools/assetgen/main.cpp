// assetgen: writes the placeholder asset pack.
//
//   assetgen --out DIR [--lang pt|en] [--only art|sounds|video[,...]] [--jobs N] [--timings]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tools/assetgen/audio/Sounds.h"
#include "tools/assetgen/kit/Language.h"
#include "tools/assetgen/kit/Pack.h"
#include "tools/assetgen/kit/Tasks.h"
#include "tools/assetgen/scenes/Scenes.h"
#include "tools/assetgen/video/Video.h"

namespace {

// The returned 2 is the exit status for bad arguments, as against 1 for a failed run. --help
// prints the same text but exits with 0.
int usage(const char* why) {
    std::fprintf(stderr,
                 "assetgen: %s\nusage: assetgen --out DIR [--lang pt|en] [--only art,sounds,video] [--jobs N] "
                 "[--timings]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::set<std::string> only;
    bool timings = false;
    // hardware_concurrency() may return 0 when the count is unknown, so the default is held to
    // 1..8: 0 gives 1, 4 gives 4 and 16 gives 8.
    unsigned jobs = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Checked once here, so each argv[++i] below has a value to read.
        if ((a == "--out" || a == "--only" || a == "--jobs" || a == "--lang") && i + 1 >= argc)
            return usage(("missing value after " + a).c_str());
        if (a == "--out") {
            out = argv[++i];
        } else if (a == "--lang") {
            std::string l = argv[++i];
            if (l != "pt" && l != "en") return usage("--lang takes pt or en");
            assetgen::setLanguage(l == "en" ? assetgen::Lang::En : assetgen::Lang::Pt);
        } else if (a == "--only") {
            std::istringstream parts(argv[++i]);
            for (std::string p; std::getline(parts, p, ',');) {
                if (p != "art" && p != "sounds" && p != "video")
                    return usage(("unknown part '" + p + "' for --only").c_str());
                only.insert(p);
            }
        } else if (a == "--jobs") {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            // *end catches trailing characters, as in '4x'. A number too large for long comes back
            // as LONG_MAX and fails the range test.
            if (!end || *end || n < 1 || n > 256)
                return usage("--jobs takes a number from 1 to 256");
            jobs = unsigned(n);
        } else if (a == "--timings") {
            timings = true;
        } else if (a == "--help" || a == "-h") {
            usage("writes the placeholder asset pack");
            return 0;
        } else {
            return usage(("unknown argument '" + a + "'").c_str());
        }
    }
    if (out.empty()) return usage("--out DIR is required");
    // An empty set stands for every part.
    auto wants = [&](const char* part) { return only.empty() || only.count(part) > 0; };

    auto start = std::chrono::steady_clock::now();
    try {
        // Declared before the pool because jobs hold references to it: when an exception leaves
        // this block, the pool is destroyed first and joins its workers while the pack still
        // exists.
        assetgen::Pack pack(out);
        assetgen::TaskPool pool(jobs);
        // Long jobs first, so the pool does not end on one straggler.
        if (wants("video")) pool.run("video", [&] { assetgen::generateVideo(pack); });
        if (wants("sounds")) assetgen::generateSounds(pack, pool);
        if (wants("art")) {
            auto t0 = std::chrono::steady_clock::now();
            // Runs to its end on this thread before any scene is queued, because scenes may ask
            // for the sizes of these pictures and pictureSize() throws for one not yet written. It
            // is not a pool job, so pool.timings() does not include it and its time is printed
            // here.
            assetgen::generateSharedArt(pack);
            if (timings)
                std::printf(
                    "%8.2f s  shared art (before the scenes)\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            pool.run("menu art", [&] { assetgen::generateMenuArt(pack); });
            pool.run("lesson art", [&] { assetgen::generateLessonArt(pack); });
            pool.run("info art", [&] { assetgen::generateInfoArt(pack); });
            pool.run("piano art", [&] { assetgen::generatePianoArt(pack); });
            pool.run("band art", [&] { assetgen::generateBandArt(pack); });
            pool.run("memory art", [&] { assetgen::generateMemoryArt(pack); });
            pool.run("chooser art", [&] { assetgen::generateChooserArt(pack); });
            pool.run("desktop art", [&] { assetgen::generateDesktopArt(pack); });
        }
        // Has to come before timings() and finish(), which need every job done. If a job failed,
        // this throws, finish() is skipped and the old manifest stays as it was.
        pool.wait();
        if (timings)
            for (const auto& [secs, name] : pool.timings())
                std::printf("%8.2f s  %s\n", secs, name.c_str());
        // Stale files are removed only on a full run: with --only art the sound files are not
        // registered and would be deleted as stale.
        pack.finish(only.empty());
        double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("assetgen: %zu files (%zu changed), %.1f MB in %s, %.1f s on %u threads\n",
                    pack.written().size(), pack.changedFiles(), double(pack.totalBytes()) / 1e6,
                    out.c_str(), secs, pool.threads());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
