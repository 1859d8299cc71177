#include "desktop/Renderer.h"

#include <SDL_image.h>

#include <cmath>

#include "desktop/VideoDecoder.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"
#include "engine/services/Assets.h"
#include "engine/services/Log.h"
#include "engine/services/VideoNode.h"

namespace mt::desktop {

Renderer::Renderer(SDL_Renderer* r, Assets& assets, Log& log) : r_(r), assets_(assets), log_(log) {
    verts_.reserve(4096);
    indices_.reserve(6144);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r_, &info) == 0 && info.name && std::string(info.name) == "software")
        blits_ = true;
}

Renderer::~Renderer() {
    videos_.clear();
    for (auto& [path, t] : textures_)
        if (t.tex) SDL_DestroyTexture(t.tex);
}

SDL_Texture* Renderer::picture(const std::string& path, int* w, int* h) {
    auto it = textures_.find(path);
    if (it == textures_.end()) {
        Texture t;
        // The header first: a path out of the pack or a picture too large to decode loads nothing
        // (and was reported there).
        bool readable = assets_.pictureSize(path).has_value();
        SDL_Surface* s = readable ? IMG_Load(assets_.fullPath(path).c_str()) : nullptr;
        if (s) {
            t.tex = SDL_CreateTextureFromSurface(r_, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
        }
        if (t.tex) {
            SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
        } else if (readable) {
            // Kept as an empty entry so the fault is reported once, not every frame.
            log_.write("cannot draw picture \"%s\": %s", path.c_str(), SDL_GetError());
        }
        it = textures_.emplace(path, t).first;
    }
    if (w) *w = it->second.w;
    if (h) *h = it->second.h;
    return it->second.tex;
}

bool Renderer::blit(SDL_Texture* tex, const SDL_FPoint px[4], const float uv[4], SDL_Color c) {
    // Corners bl, br, tr, tl in window pixels. Only rectangles (any turn, any mirroring) qualify;
    // a skewed quad (a turned child of a stretched parent) stays with the triangles.
    float ex = px[1].x - px[0].x, ey = px[1].y - px[0].y;  // along the bottom edge
    float ux = px[3].x - px[0].x, uy = px[3].y - px[0].y;  // up the left edge
    float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(ux * ux + uy * uy);
    if (w < 1e-4f || h < 1e-4f) return true;  // nothing to see
    if (std::fabs(ex * ux + ey * uy) > 1e-3f * w * h) return false;
    flush();
    int flip = SDL_FLIP_NONE;
    // Unmirrored, "up" is a quarter turn anticlockwise from "along" on screen (y down).
    if (ex * uy - ey * ux > 0) flip ^= SDL_FLIP_VERTICAL;
    double angle = std::atan2(ey, ex) * 180.0 / 3.14159265358979323846;
    SDL_FPoint centre{(px[0].x + px[2].x) * 0.5f, (px[0].y + px[2].y) * 0.5f};
    SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    if (!tex) {
        // Plain colour quads are the full-screen fade; drawn unturned.
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(r_, &dst);
        ++stats_.blits;
        return true;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = uv[0], u1 = uv[2], vBottom = uv[1], vTop = uv[3];
    if (u0 > u1) std::swap(u0, u1), flip ^= SDL_FLIP_HORIZONTAL;
    if (vTop > vBottom) std::swap(vTop, vBottom), flip ^= SDL_FLIP_VERTICAL;
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(vTop * th)),
                 static_cast<int>(std::lround((u1 - u0) * tw)),
                 static_cast<int>(std::lround((vBottom - vTop) * th))};
    if (src.w <= 0 || src.h <= 0) return true;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    ++stats_.blits;
    return true;
}

void Renderer::quad(SDL_Texture* tex, const Vec2 corners[4], const float uv[4], SDL_Color c) {
    SDL_FPoint px[4];
    for (int i = 0; i < 4; ++i) px[i] = {corners[i].x * sx_, (design_.height - corners[i].y) * sy_};
    ++stats_.quads;
    if (capture_)
        capture_->push_back({tex, {px[0], px[1], px[2], px[3]}, {uv[0], uv[1], uv[2], uv[3]}, c});
    if (blits_ && blit(tex, px, uv, c)) return;
    if (tex != batchTex_ || verts_.size() > 60000) flush();
    batchTex_ = tex;
    int base = static_cast<int>(verts_.size());
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    for (int i = 0; i < 4; ++i) {
        SDL_Vertex v;
        v.position = px[i];
        v.color = c;
        v.tex_coord = {us[i], vs[i]};
        verts_.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void Renderer::flush() {
    if (!verts_.empty()) {
        SDL_RenderGeometry(r_, batchTex_, verts_.data(), static_cast<int>(verts_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        ++stats_.batches;
    }
    verts_.clear();
    indices_.clear();
    batchTex_ = nullptr;
}

namespace {
void contentCorners(const Affine2D& world, Size s, Vec2 out[4]) {
    out[0] = world.apply({0, 0});
    out[1] = world.apply({s.width, 0});
    out[2] = world.apply({s.width, s.height});
    out[3] = world.apply({0, s.height});
}
}  // namespace

void Renderer::drawTree(Node* root, const Affine2D& base, int opacity) {
    if (!root) return;
    DrawOrder::visitVisible(root, base, opacity, [this](Node* n, const Affine2D& world, int op) {
        if (op <= 0) return;
        if (n->kind() == NodeKind::Video) {
            drawVideo(static_cast<VideoNode*>(n), world, op);
            return;
        }
        PictureRef pic;
        if (!n->pictureToDraw(pic)) return;
        Size size = n->getContentSize();
        if (size.width == 0 || size.height == 0 || pic.rect.empty()) return;
        int tw = 0, th = 0;
        SDL_Texture* tex = picture(pic.path, &tw, &th);
        if (!tex || tw <= 0 || th <= 0) return;
        float u0 = pic.rect.minX() / static_cast<float>(tw);
        float u1 = pic.rect.maxX() / static_cast<float>(tw);
        // Picture rectangles count y down from the top; local y counts up.
        float vBottom = pic.rect.maxY() / static_cast<float>(th);
        float vTop = pic.rect.minY() / static_cast<float>(th);
        if (pic.flipX) std::swap(u0, u1);
        if (pic.flipY) std::swap(vBottom, vTop);
        const float uv[4] = {u0, vBottom, u1, vTop};
        Vec2 corners[4];
        contentCorners(world, size, corners);
        Color c = n->getColor();
        quad(tex, corners, uv, SDL_Color{c.r, c.g, c.b, static_cast<Uint8>(op)});
    });
}

void Renderer::drawVideo(VideoNode* v, const Affine2D& world, int opacity) {
    if (!v->hasFile()) return;
    Video& entry = videos_[v];
    entry.seen = true;
    // A new file, or the same node played again from the start, needs a fresh decoder.
    if (entry.file != v->getFileName() ||
        (entry.decoder && v->playTime() + 0.05 < entry.decoder->position())) {
        entry.file = v->getFileName();
        entry.decoder = std::make_unique<VideoDecoder>(r_, log_);
        if (!entry.decoder->open(assets_.fullPath(entry.file))) entry.decoder.reset();
    }
    if (!entry.decoder) return;
    entry.decoder->advanceTo(v->playTime());
    SDL_Texture* tex = entry.decoder->texture();
    Size size = v->getContentSize();
    if (!tex || size.width == 0 || size.height == 0) return;
    Vec2 corners[4];
    contentCorners(world, size, corners);
    const float uv[4] = {0, 1, 1, 0};
    quad(tex, corners, uv, SDL_Color{255, 255, 255, static_cast<Uint8>(opacity)});
}

void Renderer::dropUnusedVideos() {
    for (auto it = videos_.begin(); it != videos_.end();) {
        if (!it->second.seen) {
            it = videos_.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
}

void Renderer::drawFrame(Director& d) {
    stats_ = {};
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r_, &ow, &oh);
    sx_ = design_.width > 0 ? static_cast<float>(ow) / design_.width : 1;
    sy_ = design_.height > 0 ? static_cast<float>(oh) / design_.height : 1;
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);

    Director::TransitionState ts = d.transitionState();
    auto black = [this](float amount) {
        int a = static_cast<int>(amount * 255.0f + 0.5f);
        if (a <= 0) return;
        const Vec2 c[4] = {
            {0, 0}, {design_.width, 0}, {design_.width, design_.height}, {0, design_.height}};
        const float uv[4] = {0, 1, 1, 0};
        quad(nullptr, c, uv, SDL_Color{0, 0, 0, static_cast<Uint8>(a > 255 ? 255 : a)});
    };
    if (!ts.active) {
        drawTree(d.getRunningScene(), Affine2D::identity(), 255);
    } else if (ts.kind == Transition::Kind::Fade) {
        // Through black: the old scene darkens during the first half, the new one brightens after.
        if (ts.progress < 0.5f) {
            drawTree(ts.outgoing, Affine2D::identity(), 255);
            black(ts.progress * 2.0f);
        } else {
            drawTree(ts.incoming, Affine2D::identity(), 255);
            black((1.0f - ts.progress) * 2.0f);
        }
    } else if (ts.kind == Transition::Kind::MoveInBottom) {
        drawTree(ts.outgoing, Affine2D::identity(), 255);
        float dy = -(1.0f - ts.progress) * design_.height;
        drawTree(ts.incoming, Affine2D::translation(0, dy), 255);
    } else {
        drawTree(ts.incoming, Affine2D::identity(), 255);
    }
    flush();
    dropUnusedVideos();
    last_ = stats_;
}

}  // namespace mt::desktop
