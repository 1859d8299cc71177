// melodytrain in a browser: the page (index.html, boot.js) lays out the pack's index and the
// results file, then calls main with the page's query as arguments.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/headless/Script.h"
#include "engine/scene/Director.h"
#include "game/app/GameApplication.h"
#include "game/app/StartScene.h"
#include "game/memory/SimonGame.h"
#include "game/platform/HostCalls.h"
#include "web/WebJs.h"
#include "web/WebRuntime.h"

namespace {

GameApplication* g_app = nullptr;
std::string g_answer;  // the last text handed to the page by the entry points below

void registerHostCalls(mt::Engine& e) {
    auto& b = e.bridge();
    const auto& s = platform::settings();
    b.registerMethod(s.activityClass, "showAppDetails", platform::kVoidSignature,
                     [](const std::vector<std::string>&) {
                         const std::string& link = platform::settings().storeLink;
                         if (!mt_js_open_link(link.c_str()))
                             mt::log().write("could not open the store page %s", link.c_str());
                         return mt::HostResult{};
                     });
    b.registerMethod(s.shareClass, s.shareMethod, platform::kShareSignature,
                     [](const std::vector<std::string>& a) {
                         auto arg = [&](size_t i) { return i < a.size() ? a[i].c_str() : ""; };
                         mt_js_share(arg(0), arg(1), arg(2), arg(3), arg(4));
                         return mt::HostResult{};
                     });
    b.registerMethod(platform::kEveryplayClass, "startRecording", platform::kVoidSignature,
                     [](const std::vector<std::string>&) {
                         mt_js_record_start();
                         return mt::HostResult{};
                     });
    b.registerMethod(platform::kEveryplayClass, "stopRecording", platform::kVoidSignature,
                     [](const std::vector<std::string>&) {
                         mt_js_record_stop();
                         return mt::HostResult{};
                     });
    b.registerMethod(
        platform::kEveryplayClass, "showEveryplaySharing", platform::kBoolSignature,
        [](const std::vector<std::string>&) { return mt::HostResult{mt_js_record_offer()}; });
}

}  // namespace

// Arguments: --seed N, --fixed-step, --manual, --stop-at T, --start SCENE, --store-link URL (the
// page passes its query through; unknown ones are logged and left alone).
int main(int argc, char** argv) {
    mt::web::Options o;
    std::string start, storeLink;
    std::vector<std::string> bad;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--fixed-step") {
            o.fixedStep = true;
        } else if (a == "--manual") {
            o.manual = true;
        } else if (a == "--seed" && more) {
            o.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--stop-at" && more) {
            o.stopAt = std::strtod(argv[++i], nullptr);
        } else if (a == "--start" && more) {
            start = argv[++i];
        } else if (a == "--store-link" && more) {
            storeLink = argv[++i];
        } else {
            bad.push_back(a);
        }
    }
    auto* rt = new mt::web::WebRuntime(o);
    registerHostCalls(rt->engine());
    for (const std::string& a : bad) rt->engine().log().write("ignoring the option %s", a.c_str());
    if (!storeLink.empty()) platform::settings().storeLink = storeLink;
    g_app = new GameApplication;
    if (!start.empty() && start != "splash") {
        std::string error;
        auto factory = app::startScene(start, error);
        if (factory)
            g_app->firstScene = factory;
        else
            rt->engine().log().write("%s; showing the splash", error.c_str());
    }
    if (!rt->launch(*g_app)) {
        std::fprintf(stderr, "melodytrain: the game did not start\n");
        return 1;
    }
    rt->start();
    return 0;
}

// Entry points for the page and its tests.
extern "C" {

// With --manual: n frames of 1/60 s, then a drawing.
EMSCRIPTEN_KEEPALIVE void mt_web_frames(int n) {
    if (auto* rt = mt::web::current()) rt->runFrames(n);
}

EMSCRIPTEN_KEEPALIVE double mt_web_time() {
    auto* rt = mt::web::current();
    return rt ? rt->engine().director().time() : 0;
}

// Time per scene: {"Scene": {"frames", "frameMeanMs", "frameWorstMs", "draws", "drawMeanMs",
// "drawWorstMs"}, ...}: the engine's frames and the drawings (with WebGL's calls) apart.
EMSCRIPTEN_KEEPALIVE const char* mt_web_frame_stats() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    if (auto* rt = mt::web::current()) {
        auto mean = [](double total, long n) { return n ? total / static_cast<double>(n) : 0.0; };
        for (const auto& [scene, s] : rt->frameStats())
            j[scene] = {{"frames", s.frames},
                        {"frameMeanMs", mean(s.frameTotal, s.frames)},
                        {"frameWorstMs", s.frameWorst},
                        {"draws", s.draws},
                        {"drawMeanMs", mean(s.drawTotal, s.draws)},
                        {"drawWorstMs", s.drawWorst}};
    }
    g_answer = j.dump();
    return g_answer.c_str();
}

// The world box of the node a script path names (docs/scripting.md), in design points.
EMSCRIPTEN_KEEPALIVE const char* mt_web_node(const char* path) {
    nlohmann::ordered_json j = {{"found", false}};
    auto* rt = mt::web::current();
    mt::Scene* s = rt ? rt->engine().director().getRunningScene() : nullptr;
    if (mt::Node* n = s && path ? mt::findNodePath(s, path) : nullptr) {
        mt::Rect b = n->getWorldBox();
        j = {{"found", true},     {"x", b.minX()},      {"y", b.minY()},
             {"w", b.size.width}, {"h", b.size.height}, {"visible", n->isVisibleInTree()}};
    }
    g_answer = j.dump();
    return g_answer.c_str();
}

// The memory game's state as a child who knows the song sees it: whose turn, and the star the
// next right touch is on (0 when there is no game on screen).
EMSCRIPTEN_KEEPALIVE const char* mt_web_memory() {
    nlohmann::ordered_json j = {{"game", false}};
    auto* rt = mt::web::current();
    mt::Scene* s = rt ? rt->engine().director().getRunningScene() : nullptr;
    SimonGame* g = s && !s->getChildren().empty()
                       ? dynamic_cast<SimonGame*>(s->getChildren().front().get())
                       : nullptr;
    if (g) {
        int i = g->getExpectedIndex();
        int star = i >= 0 && i < static_cast<int>(g->notes().size()) ? g->notes()[i].getStar() : 0;
        j = {{"game", true},
             {"childTurn", g->isChildTurn()},
             {"finished", g->isSongFinished()},
             {"star", star}};
    }
    g_answer = j.dump();
    return g_answer.c_str();
}

// A line from the page (a picture it could not decode, storage it could not write) to the log.
EMSCRIPTEN_KEEPALIVE void mt_web_log(const char* text) {
    if (auto* rt = mt::web::current()) rt->engine().log().write("%s", text ? text : "");
}

// The running scene's tree as a `tree` trace event.
EMSCRIPTEN_KEEPALIVE void mt_web_dump_tree() {
    if (auto* rt = mt::web::current()) mt::traceTree(rt->engine());
}

}  // extern "C"
