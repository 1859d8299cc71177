// melodytrain: the game on the desktop (default) or headless (--headless: script in, trace out).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "engine/headless/Monkey.h"
#include "engine/scene/Director.h"
#include "game/app/GameApplication.h"
#include "game/app/StartScene.h"
#include "game/app/ToddlerChecks.h"
#include "game/memory/SimonGame.h"
#include "game/platform/HostCalls.h"
#ifdef MT_HAVE_DESKTOP
#include "desktop/DesktopRuntime.h"
#endif

namespace {

const char* kUsage = R"(usage: melodytrain [options]

Plays the game in a window (default) or runs it headless.

  --headless              no window: fixed 1/60 s frames, script in, JSON Lines trace out
  --script FILE           run the script (docs/scripting.md); headless reads stdin when absent
  --trace FILE            write the trace here (headless default: standard output; desktop
                          default: standard error)
  --strict-assets         headless: exit with 1 at the end when an asset was missing
  --monkey N              headless: send N random touches and app events (with --seed)
  --toddler               with --monkey: play like a small child (palms, buttons released
                          together, quick re-taps, taps during transitions) and check the game's
                          invariants after every frame; a broken one exits with 1
  --store FILE            results file (default $XDG_DATA_HOME/melodytrain/store.json;
                          headless default: kept in memory)
  --assets DIR            asset pack folder (default: the pack of --lang, installed or built)
  --lang pt|en            the language of the pictures and spoken lines (default pt)
  --seed N                random seed (headless default 1)
  --frame-size WxH        device frame in pixels (default 1920x1080; headless)
  --window WxH            desktop: window size in pixels (the device frame)
  --fullscreen            desktop: start full screen (F11 toggles)
  --fixed-step            desktop: frames of exactly 1/60 s
  --screenshot-at T:FILE  desktop: write a PNG of the frame drawn at game time T (repeatable)
  --quit-after T          desktop: quit after T game seconds
  --host-calls MODE       headless: "answer" (every host call succeeds, default) or "none"
  --store-link URL        the store page the info screen's rate button opens
  --start SCENE           open a scene directly: splash (default), menu, piano, band, chooser,
                          lesson, info, memory:SONG:INSTRUMENT (song 1-6, instrument 1 strings, 2 wind)
  --help                  this text

Exit codes: 0 done, 1 failure (also: a missing asset with --strict-assets), 2 bad arguments or script.
)";

// The parsed command line, with the defaults used when an option is absent. A negative monkey or
// quitAfter means the option was not given, so 0 stays a usable value for both.
struct Args {
    bool headless = false, strictAssets = false, fullscreen = false, fixedStep = false;
    std::string script, trace, store, assets, start, hostCalls = "answer", storeLink, lang = "pt";
    // Tells "--seed 1" from no seed at all: a headless run uses 1 either way, a desktop run passes
    // 0 on when the option is absent.
    bool haveSeed = false;
    uint32_t seed = 1;
    long monkey = -1;
    bool toddler = false;
    int frameW = 1920, frameH = 1080, windowW = 0, windowH = 0;
    double quitAfter = -1;
    std::vector<std::pair<double, std::string>> shots;
};

// Returns the exit code for bad arguments, so a caller can report and leave in one statement.
int bad(const std::string& msg) {
    std::fprintf(stderr, "melodytrain: %s (see --help)\n", msg.c_str());
    return 2;
}

// The fourth conversion is there to catch trailing text: "1920x1080" fills three fields and
// passes, "1920x1080p" fills four and fails. w and h are written only on success.
bool parseSize(const std::string& s, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

// strtod stops at the first character it can't use, so "12s" leaves end on the 's' and fails. An
// empty string would leave end on the terminator, hence its own test. v is written even when the
// result is false.
bool parseNumber(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// The pack of the build tree, for a language.
std::string builtAssets(const std::string& lang) {
    return lang == "en" ? MT_DEFAULT_ASSETS_EN : MT_DEFAULT_ASSETS;
}

// Where the pack of a language is, the folders looked at in order written to `lookedAt`: an
// installed binary's share/melodytrain/LANG, the build tree's pack, a folder beside the binary.
std::string defaultAssets(const char* argv0, const std::string& lang, std::string& lookedAt) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link leads to the running binary even when the shell found it through PATH and argv[0]
    // is a bare name. The error code keeps a failure from throwing; argv[0] then serves instead.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    fs::path dir = ec ? fs::path(argv0).parent_path() : exe.parent_path();
    // For /usr/bin/melodytrain and "pt" the first candidate is /usr/share/melodytrain/pt, because
    // parent_path() steps from bin up to /usr.
    const std::vector<std::string> candidates = {
        (dir.parent_path() / "share" / "melodytrain" / lang).string(), builtAssets(lang),
        (dir / (lang == "en" ? "assets-en" : "assets")).string()};
    for (const std::string& c : candidates) {
        // An empty candidate is neither tested nor listed for the user.
        if (c.empty()) continue;
        lookedAt += (lookedAt.empty() ? "" : ", ") + c;
        if (fs::is_directory(c, ec)) return c;
    }
    // Nothing was found: the caller still gets a path and has to test it again, as main does
    // before it picks a message.
    return candidates.back();
}

// ok tells only whether the file could be opened, so an empty file gives ok and an empty string.
std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opens the trace and reads the whole script before the runtime exists, so a bad path ends with 2
// before the game starts. After that the result is 1 for a failed start, a broken invariant or
// strict missing assets, or whatever code the script run gives.
int runHeadless(const Args& a, GameApplication& app) {
    std::ofstream traceFile;
    // Points at standard output or at traceFile. Both outlive the runtime that is handed this
    // pointer, since rt is declared later and destroyed first.
    std::ostream* out = &std::cout;
    if (!a.trace.empty()) {
        traceFile.open(a.trace, std::ios::binary);
        if (!traceFile) return bad("cannot write the trace file " + a.trace);
        out = &traceFile;
    }
    std::string script;
    // A monkey run makes its own input, so it must not wait on standard input for a script.
    if (a.monkey < 0) {
        bool ok = true;
        if (!a.script.empty()) {
            script = readFile(a.script, ok);
            if (!ok) return bad("cannot read the script " + a.script);
        } else {
            std::stringstream ss;
            ss << std::cin.rdbuf();
            script = ss.str();
        }
    }
    mt::HeadlessOptions o;
    o.assets = a.assets;
    o.store = a.store;
    o.seed = a.seed;
    o.frameSize = {static_cast<float>(a.frameW), static_cast<float>(a.frameH)};
    o.hostAnswers = a.hostCalls == "answer";
    o.trace = out;
    o.keepLines = false;
    mt::HeadlessRuntime rt(o);
    // Set before the launch, and only when given, so that the default link otherwise stays in
    // place.
    if (!a.storeLink.empty()) platform::settings().storeLink = a.storeLink;
    if (!rt.launch(app)) {
        std::fprintf(stderr, "melodytrain: the game did not start\n");
        return 1;
    }
    int code = 0;
    if (a.monkey >= 0) {
        mt::MonkeyOptions mo;
        mo.events = a.monkey;
        mo.seed = a.seed;
        // The jump list gets these six scenes first, then one entry for each memory song.
        for (const char* name : {"menu", "piano", "band", "chooser", "lesson", "info"}) {
            std::string err;
            mo.jumps.push_back(app::startScene(name, err));
        }
        // The instrument alternates: song 1 gives 1 + 1 = 2 (wind), song 2 gives 1 + 0 = 1
        // (strings). song is captured by value because the lambda is called after the loop has
        // ended.
        for (int song = 1; song <= 6; ++song)
            mo.jumps.push_back([song] { return SimonGame::createScene(song, 1 + song % 2); });
        // Adds the small child's way of playing and the checks that go with it; without the flag
        // neither the depth limit nor the invariants are set.
        if (a.toddler) {
            mo.toddler = true;
            mo.maxSceneDepth = 2;  // the menu under the info screen, at most
            mo.invariants = app::toddlerChecks();
        }
        mt::MonkeyReport r = mt::runMonkey(rt, mo);
        // The trace may be going to standard output; flushing it first keeps the summary after the
        // trace when both reach the same terminal.
        std::cout.flush();
        std::cerr << r.summary();
        // The seed and event number are printed so that the same run can be repeated up to the
        // break.
        if (r.broken) {
            std::fprintf(stderr, "melodytrain: invariant broken (seed %u, event %ld): %s\n", r.seed,
                         r.brokenEvent, r.brokenInvariant.c_str());
            code = 1;
        }
    } else {
        std::string error;
        // The script's own result becomes the exit code, and its error text is printed when that
        // is not 0.
        code = rt.run(script, error);
        if (code != 0) std::fprintf(stderr, "melodytrain: %s\n", error.c_str());
    }
    out->flush();
    // Looked at only after a run that went well, so an earlier failure keeps its code: a 2 from
    // the script is not turned into a 1.
    if (code == 0 && a.strictAssets && !rt.engine().assets().missing().empty()) {
        std::fprintf(stderr, "melodytrain: %zu asset(s) missing\n",
                     rt.engine().assets().missing().size());
        code = 1;
    }
    return code;
}

#ifdef MT_HAVE_DESKTOP
// A grown-up said no: the call fails, so the game's operation ends there.
mt::HostResult refused() {
    mt::HostResult r;
    r.failed = true;
    return r;
}

// Copies the arguments into the desktop options and hands over a callback that registers the host
// side of the calls in HostCalls.h. The class, method and signature must match what the game looks
// up, so they come from the same settings and constants.
int runDesktop(const Args& a, GameApplication& app) {
    mt::desktop::Options o;
    o.assets = a.assets;
    o.store = a.store;
    // 0 stands for no seed given, and "--seed 0" arrives as the same value.
    o.seed = a.haveSeed ? a.seed : 0;
    o.windowW = a.windowW;
    o.windowH = a.windowH;
    o.fixedStep = a.fixedStep;
    o.fullscreen = a.fullscreen;
    o.scriptFile = a.script;
    o.screenshotsAt = a.shots;
    o.quitAfter = a.quitAfter;
    o.trace = a.trace;
    if (!a.storeLink.empty()) platform::settings().storeLink = a.storeLink;
    return mt::desktop::run(o, app, [](mt::Engine& e) {
        auto& b = e.bridge();
        const auto& s = platform::settings();
        b.registerMethod(s.activityClass, "showAppDetails", platform::kVoidSignature,
                         [](const std::vector<std::string>&) {
                             // The question comes before anything leaves the game; a refusal makes
                             // the host call fail.
                             if (!mt::desktop::askGrownUp("the store page")) return refused();
                             // Read when the call is made, not when it is registered, so a link
                             // changed in between is the one opened.
                             const std::string& link = platform::settings().storeLink;
                             // A link that won't open is logged and no more: the game gets the
                             // same result as when it opens.
                             if (!mt::desktop::openWithDesktop(link))
                                 mt::log().write("could not open the store page %s", link.c_str());
                             return mt::HostResult{};
                         });
        b.registerMethod(s.shareClass, s.shareMethod, platform::kShareSignature,
                         [](const std::vector<std::string>& args) {
                             if (!mt::desktop::askGrownUp("sharing")) return refused();
                             // Nothing is posted anywhere. The texts go to the log, numbered from
                             // 1 in the order of the share signature's arguments.
                             for (size_t i = 0; i < args.size(); ++i)
                                 mt::log().write("share text %zu: %s", i + 1, args[i].c_str());
                             return mt::HostResult{};
                         });
        mt::desktop::registerRecordingCalls(b, platform::kEveryplayClass, platform::kVoidSignature,
                                            platform::kBoolSignature);
    });
}
#endif

}  // namespace

// Parses all options, settles the asset folder and the store, picks the first scene, then hands
// over to one of the two runners. The order matters where one option depends on another, so such
// checks wait until the loop is done.
int main(int argc, char** argv) {
    Args a;
    std::vector<std::string> v(argv + 1, argv + argc);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string& opt = v[i];
        // Takes the next argument and moves i onto it, so the loop's own step passes it by. It
        // fails when the option is the last argument. opt stays valid, as it refers to the element
        // and not to i.
        auto value = [&](std::string& out) {
            if (i + 1 >= v.size()) return false;
            out = v[++i];
            return true;
        };
        std::string val;
        // Ends at once, so options after it are not looked at.
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (opt == "--headless") {
            a.headless = true;
        } else if (opt == "--strict-assets") {
            a.strictAssets = true;
        } else if (opt == "--toddler") {
            a.toddler = true;
        } else if (opt == "--fullscreen") {
            a.fullscreen = true;
        } else if (opt == "--fixed-step") {
            a.fixedStep = true;
        } else if (opt == "--script") {
            if (!value(a.script)) return bad("--script needs a file");
        } else if (opt == "--trace") {
            if (!value(a.trace)) return bad("--trace needs a file");
        } else if (opt == "--store") {
            if (!value(a.store)) return bad("--store needs a file");
        } else if (opt == "--assets") {
            if (!value(a.assets)) return bad("--assets needs a folder");
        } else if (opt == "--store-link") {
            if (!value(a.storeLink)) return bad("--store-link needs a URL");
        } else if (opt == "--start") {
            if (!value(a.start)) return bad("--start needs a scene");
        } else if (opt == "--seed") {
            double d = 0;
            // The cast drops the fraction: 1.5 becomes 1, differs from the input and is turned
            // down. 4294967295 is the largest uint32_t, so the narrowing below keeps every
            // accepted value.
            if (!value(val) || !parseNumber(val, d) || d < 0 || d > 4294967295.0 ||
                d != static_cast<double>(static_cast<uint64_t>(d)))
                return bad("--seed needs a whole number");
            a.seed = static_cast<uint32_t>(d);
            a.haveSeed = true;
        } else if (opt == "--monkey") {
            double d = 0;
            if (!value(val) || !parseNumber(val, d) || d < 0 || d > 1e10)
                return bad("--monkey needs a number of events");
            // A fraction is cut off, so 2.7 means 2 events. 0 still selects the monkey run, with
            // no events in it.
            a.monkey = static_cast<long>(d);
        } else if (opt == "--frame-size") {
            if (!value(val) || !parseSize(val, a.frameW, a.frameH))
                return bad("--frame-size needs WxH, e.g. 1920x1080");
        } else if (opt == "--window") {
            if (!value(val) || !parseSize(val, a.windowW, a.windowH))
                return bad("--window needs WxH, e.g. 1024x768");
        } else if (opt == "--quit-after") {
            if (!value(val) || !parseNumber(val, a.quitAfter) || a.quitAfter < 0)
                return bad("--quit-after needs seconds");
        } else if (opt == "--screenshot-at") {
            if (!value(val)) return bad("--screenshot-at needs T:FILE");
            // Splits at the first colon, so the file name may hold more of them: "6:menu.png"
            // gives 6 and "menu.png". Nothing after the colon is an error.
            auto colon = val.find(':');
            double t = 0;
            if (colon == std::string::npos || !parseNumber(val.substr(0, colon), t) || t < 0 ||
                colon + 1 >= val.size())
                return bad("--screenshot-at needs T:FILE, e.g. 6:menu.png");
            a.shots.emplace_back(t, val.substr(colon + 1));
        } else if (opt == "--lang") {
            if (!value(a.lang) || (a.lang != "pt" && a.lang != "en"))
                return bad("--lang needs \"pt\" or \"en\"");
        } else if (opt == "--host-calls") {
            if (!value(a.hostCalls) || (a.hostCalls != "answer" && a.hostCalls != "none"))
                return bad("--host-calls needs \"answer\" or \"none\"");
        } else {
            return bad("unknown option \"" + opt + "\"");
        }
    }
    // Tested after the loop, so the two options may come in either order.
    if (a.toddler && a.monkey < 0) return bad("--toddler goes with --monkey N");
    std::string lookedAt;
    // Also after the loop, when the language is final. A folder named with --assets wins, and
    // --lang then has no part in the choice.
    if (a.assets.empty())
        a.assets = defaultAssets(argv[0], a.lang, lookedAt);
    else
        lookedAt = a.assets;
    std::error_code ec;
    if (!std::filesystem::is_directory(a.assets, ec)) {
        // A window without its pictures and sounds is only a dead screen; scripted runs go on and
        // report each missing file.
        if (!a.headless) {
            std::fprintf(stderr,
                         "melodytrain: no asset pack: looked for the folder at %s; generate it "
                         "with the build or name one with --assets DIR\n",
                         lookedAt.c_str());
            return 1;
        }
        std::fprintf(
            stderr, "melodytrain: asset folder %s not found; pictures and sounds will be missing\n",
            lookedAt.c_str());
    }
    // Only a desktop run gets a default file; a headless run keeps the empty path, which means
    // results in memory.
    if (!a.headless && a.store.empty()) a.store = mt::Store::defaultPath();

    GameApplication app;
    // "splash" and no option both leave app.firstScene as it was built. For another name a null
    // factory means the name was not understood, and the run ends with 2.
    if (!a.start.empty() && a.start != "splash") {
        std::string error;
        auto factory = app::startScene(a.start, error);
        if (!factory) return bad(error);
        app.firstScene = factory;
    }
    if (a.headless) return runHeadless(a, app);
#ifdef MT_HAVE_DESKTOP
    return runDesktop(a, app);
#else
    std::fprintf(stderr, "melodytrain: built without the desktop runtime; use --headless\n");
    return 1;
#endif
}
