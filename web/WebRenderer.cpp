/*
 * Turns the director's scenes into one list of vertices and batches a frame and hands it to the
 * page, which does the WebGL work. drawFrame gives buildDrawList two callbacks: one answers with a
 * picture's size and whether it is ready, the other appends a quad. Texture ids are kept by path
 * from frame to frame, while the vertex, batch and video lists are rebuilt each time. Unused
 * textures are released after the draw call, so no id in the current batches goes away before it
 * is drawn.
 */
#include "web/WebRenderer.h"

#include <cstdint>
#include <unordered_set>

#include "engine/scene/Director.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/services/VideoNode.h"
#include "web/WebJs.h"

namespace mt::web {

const WebRenderer::Texture& WebRenderer::picture(const std::string& path) {
    Texture& t = textures_[path];
    // Asked again each frame until the page has decoded it (or given up on it).
    if (t.id == 0) t.id = mt_js_texture(path.c_str(), &t.w, &t.h);
    t.lastDrawn = frame_;
    return t;
}

void WebRenderer::add(int tex, const Vec2 corners[4], const float uv[4], Color c) {
    int first = static_cast<int>(verts_.size() / 8);
    size_t n = batches_.size();
    // Only the last batch may grow, since joining an earlier one would change what is drawn over
    // what. Two quads of texture 5 and then a plain one give (5, 0, 12) and (0, 12, 6).
    if (n >= 3 && batches_[n - 3] == tex) {
        batches_[n - 1] += 6;
    } else {
        batches_.insert(batches_.end(), {tex, first, 6});
    }
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f, a = c.a / 255.0f;
    for (int i : {0, 1, 2, 0, 2, 3})
        verts_.insert(verts_.end(), {corners[i].x, corners[i].y, us[i], vs[i], r, g, b, a});
    ++quads_;
}

void WebRenderer::releaseUnused(Director& d) {
    // Kept ten seconds after their last drawing, and while any scene of the stack shows them.
    constexpr uint64_t kKeep = 600;
    // Sweeps are at least 60 frames apart and wait until the scene stack has settled.
    if (frame_ < lastSweep_ + 60 || d.inTransition() || d.hasPendingChange()) return;
    lastSweep_ = frame_;
    std::unordered_set<std::string> shown;
    std::vector<std::string> list;
    for (size_t i = 0; i < d.sceneStackSize(); ++i)
        if (Node* s = d.sceneAt(i)) DrawOrder::visit(s, [&](Node* n) { n->picturesShown(list); });
    shown.insert(list.begin(), list.end());
    for (auto it = textures_.begin(); it != textures_.end();) {
        // An id of -1 stays in the map, or the next drawing would ask the page again for a picture
        // it cannot have. A picture last drawn in frame 100 can go from frame 701 on.
        if (it->second.id > 0 && !shown.count(it->first) && frame_ - it->second.lastDrawn > kKeep) {
            mt_js_texture_release(it->first.c_str());
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void WebRenderer::drawFrame(Director& d, Size design) {
    // Counted in the game's frames: a page may draw less often than the game steps.
    frame_ = d.frameCount();
    verts_.clear();
    batches_.clear();
    videos_.clear();
    quads_ = 0;
    DrawListSource src;
    src.pictureSize = [this](const std::string& path, int& w, int& h) {
        const Texture& t = picture(path);
        w = t.w;
        h = t.h;
        return t.id > 0;
    };
    src.quad = [this](const DrawQuad& q) {
        switch (q.kind) {
            case DrawQuad::Kind::Picture:
                add(picture(*q.picture).id, q.corners, q.uv, q.color);
                break;
            case DrawQuad::Kind::Video: {
                int key = static_cast<int>(reinterpret_cast<uintptr_t>(q.video));
                // Listed even without a frame to show, so that mt_js_video_keep does not forget a
                // video that is still loading.
                videos_.push_back(key);
                int w = 0, h = 0;
                int tex = mt_js_video_frame(key, q.video->getFileName().c_str(),
                                            q.video->playTime(), &w, &h);
                const float uv[4] = {0, 1, 1, 0};
                if (tex > 0) add(tex, q.corners, uv, q.color);
                break;
            }
            case DrawQuad::Kind::Colour:
                add(0, q.corners, q.uv, q.color);
                break;
        }
    };
    buildDrawList(d, design, src);
    mt_js_video_keep(videos_.data(), static_cast<int>(videos_.size()));
    mt_js_draw(verts_.data(), static_cast<int>(verts_.size() / 8), batches_.data(),
               static_cast<int>(batches_.size() / 3));
    releaseUnused(d);
}

}  // namespace mt::web
