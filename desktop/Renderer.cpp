#include "desktop/Renderer.h"

#include <SDL_image.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#include "desktop/Compositor.h"
#include "desktop/QuadRaster.h"
#include "desktop/RowPool.h"
#include "desktop/VideoDecoder.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"
#include "engine/services/Assets.h"
#include "engine/services/Log.h"
#include "engine/services/VideoNode.h"

namespace mt::desktop {

namespace {
// A still copy not drawn for this many frames goes; a copy drawn in one frame only (the quad
// moves or turns) goes at the end of the next.
constexpr uint64_t kKeepStill = 120;
// Pictures no scene of the stack shows are released once not drawn for this many frames.
constexpr uint64_t kKeepPicture = 120;
constexpr size_t kSpareTextures = 32;
constexpr size_t kSpareBytes = 8u << 20;
// While a change waits for its scene: milliseconds a frame for making its textures and copies.
constexpr double kWaitingBudgetMs = 8.0;

bool opaque(const SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}
}  // namespace

bool Renderer::PreparedKey::operator==(const PreparedKey& o) const {
    return pic == o.pic && std::memcmp(geom, o.geom, sizeof geom) == 0 &&
           std::memcmp(clip, o.clip, sizeof clip) == 0;
}

size_t Renderer::PreparedHash::operator()(const PreparedKey& k) const {
    size_t h = std::hash<const void*>()(k.pic);
    for (int32_t v : k.geom) h = h * 1000003u ^ static_cast<size_t>(static_cast<uint32_t>(v));
    for (int32_t v : k.clip) h = h * 1000003u ^ static_cast<size_t>(static_cast<uint32_t>(v));
    return h;
}

Renderer::Renderer(SDL_Renderer* r, Assets& assets, Log& log) : r_(r), assets_(assets), log_(log) {
    verts_.reserve(4096);
    indices_.reserve(6144);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r_, &info) == 0 && info.name && std::string(info.name) == "software")
        blits_ = turnedCopies_ = software_ = true;
}

Renderer::~Renderer() {
    compositor_.reset();
    rows_.reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    for (auto& [path, d] : decoded_)
        if (d.surface) SDL_FreeSurface(d.surface);
    for (SDL_Surface* sf : spent_) SDL_FreeSurface(sf);
    videos_.clear();
    for (auto& [key, p] : prepared_) SDL_DestroyTexture(p.tex);
    for (auto& p : spare_) SDL_DestroyTexture(p.tex);
    if (sink_) SDL_DestroyTexture(sink_);
    for (auto& [path, p] : pictures_)
        if (p.tex) SDL_DestroyTexture(p.tex);
}

// --- pictures ------------------------------------------------------------------------------

Renderer::Decoded Renderer::decode(const std::string& path) const {
    Decoded d;
    SDL_Surface* s = IMG_Load(assets_.fullPath(path).c_str());
    if (!s) {
        d.error = IMG_GetError();
        return d;
    }
    d.surface = s->format->format == SDL_PIXELFORMAT_ARGB8888
                    ? s
                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (d.surface != s) SDL_FreeSurface(s);
    if (!d.surface) {
        d.error = SDL_GetError();
        return d;
    }
    d.opaque = opaque(d.surface);
    return d;
}

void Renderer::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock,
                   [this] { return stop_ || !spent_.empty() || (!held_ && !queue_.empty()); });
        if (stop_) {
            lock.unlock();
            // Decoding leaves SDL an error message for this thread, which SDL did not start.
            SDL_TLSCleanup();
            return;
        }
        if (!spent_.empty()) {
            // Unmapping a decoded picture's pixels costs the main thread a frame's worth a scene.
            std::vector<SDL_Surface*> spent;
            spent.swap(spent_);
            lock.unlock();
            for (SDL_Surface* sf : spent) SDL_FreeSurface(sf);
            lock.lock();
            continue;
        }
        if (held_ || queue_.empty()) continue;
        std::string path = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Decoded d = decode(path);
        lock.lock();
        auto it = decoded_.find(path);
        if (it == decoded_.end()) {
            if (d.surface) SDL_FreeSurface(d.surface);
        } else {
            d.done = true;
            it->second = std::move(d);
        }
        finished_.notify_all();
    }
}

void Renderer::prefetch(const std::vector<std::string>& paths) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The largest first: the workers finish together instead of one big picture last.
        std::vector<std::pair<double, const std::string*>> todo;
        for (const std::string& path : paths) {
            if (path.empty() || pictures_.count(path) || decoded_.count(path)) continue;
            // Only what the pack holds and can be decoded; the rest is reported when drawn.
            const std::optional<Size> size = assets_.pictureSize(path);
            if (!size) continue;
            decoded_[path] = Decoded{};
            todo.emplace_back(static_cast<double>(size->width) * size->height, &path);
        }
        std::stable_sort(todo.begin(), todo.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [area, path] : todo) queue_.push_back(*path);
        if (workers_.empty() && !queue_.empty()) {
            // Decoding is the wait before a scene shows: most of the machine's cores, a few kept
            // for drawing and sound.
            unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1;
            for (unsigned i = 0; i < n; ++i)
                workers_.emplace_back([this] {
                    workerLoop();
                    // A failed decode leaves SDL's error text in this thread's storage.
                    SDL_TLSCleanup();
                });
        }
    }
    wake_.notify_all();
}

void Renderer::holdDecoding(bool held) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

void Renderer::expectScene(Node* scene) {
    expected_ = scene;
    expectedFrame_ = frame_ + 1;  // asked during a frame, before it is drawn
    preparedFrame_ = 0;
    expectedPictures_ = picturesOf(scene);
    prefetch(expectedPictures_);
}

bool Renderer::sceneReady(const Node* scene) const {
    return scene && scene == expected_ && preparedFrame_ != 0 && preparedFrame_ == frame_;
}

std::vector<std::string> Renderer::picturesOf(Node* root) {
    std::vector<std::string> out;
    if (root) DrawOrder::visit(root, [&](Node* n) { n->picturesShown(out); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Renderer::Picture& Renderer::load(const std::string& path) {
    auto it = pictures_.find(path);
    if (it != pictures_.end()) return it->second;
    const auto t0 = std::chrono::steady_clock::now();
    auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    ++stats_.loaded;
    Decoded d;
    bool have = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto pending = decoded_.find(path);
        if (pending != decoded_.end()) {
            auto queued = std::find(queue_.begin(), queue_.end(), path);
            if (queued != queue_.end()) {
                queue_.erase(queued);  // not started: decoded here rather than waited for
                decoded_.erase(pending);
            } else {
                const auto w0 = std::chrono::steady_clock::now();
                finished_.wait(lock, [&] { return decoded_[path].done; });
                stats_.waitMs += since(w0);
                d = std::move(decoded_[path]);
                decoded_.erase(path);
                have = true;
            }
        }
    }
    // The header first: a path out of the pack or a picture too large to decode loads nothing
    // (and was reported there).
    const bool readable = have || assets_.pictureSize(path).has_value();
    if (!have && readable) d = decode(path);
    Picture p;
    if (d.surface) {
        p.w = d.surface->w;
        p.h = d.surface->h;
        p.opaque = d.opaque;
        if (turnedCopies_) {
            // The software renderer's streaming texture is the picture's one copy in memory:
            // locking it hands out its own pixels, which the turning reads.
            p.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      p.w, p.h);
            if (p.tex && SDL_UpdateTexture(p.tex, nullptr, d.surface->pixels, d.surface->pitch)) {
                SDL_DestroyTexture(p.tex);
                p.tex = nullptr;
            }
            p.lockable = p.tex != nullptr;
        } else {
            p.tex = SDL_CreateTextureFromSurface(r_, d.surface);
        }
        if (!p.tex) d.error = SDL_GetError();
        if (workers_.empty()) {
            SDL_FreeSurface(d.surface);
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                spent_.push_back(d.surface);
            }
            wake_.notify_one();
        }
    }
    if (p.tex) {
        SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(p.tex, SDL_ScaleModeLinear);
    } else {
        // Kept as an empty entry so the fault is reported once, not every frame.
        p.failed = true;
        if (readable) log_.write("cannot draw picture \"%s\": %s", path.c_str(), d.error.c_str());
    }
    p.lastDrawn = frame_;
    stats_.loadMs += since(t0);
    return pictures_.emplace(path, p).first->second;
}

SDL_Texture* Renderer::textureOf(const std::string&, Picture& p) {
    return p.tex;
}

size_t Renderer::heldBytes() const {
    size_t n = 0;
    for (const auto& [path, p] : pictures_) n += static_cast<size_t>(p.w) * p.h * 4;
    for (const auto& [key, pr] : prepared_) n += static_cast<size_t>(pr.texW) * pr.texH * 4;
    for (const Prepared& sp : spare_) n += static_cast<size_t>(sp.texW) * sp.texH * 4;
    return n;
}

SDL_Texture* Renderer::picture(const std::string& path, int* w, int* h) {
    Picture& p = load(path);
    if (w) *w = p.w;
    if (h) *h = p.h;
    return textureOf(path, p);
}

// --- drawing -------------------------------------------------------------------------------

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
        if (directFrame_) {
            // Placed as SDL places a filled rectangle.
            compositor_->fill(
                {static_cast<int>(dst.x), static_cast<int>(dst.y),
                 std::max(static_cast<int>(dst.w), 1), std::max(static_cast<int>(dst.h), 1)},
                {c.r, c.g, c.b, c.a});
            ++stats_.blits;
            return true;
        }
        composite();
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
    composite();
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    ++stats_.blits;
    return true;
}

bool Renderer::culled(const SDL_FPoint px[4]) const {
    float x0 = px[0].x, x1 = px[0].x, y0 = px[0].y, y1 = px[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, px[i].x), x1 = std::max(x1, px[i].x);
        y0 = std::min(y0, px[i].y), y1 = std::max(y1, px[i].y);
    }
    return x1 <= 0 || y1 <= 0 || x0 >= static_cast<float>(outW_) || y0 >= static_cast<float>(outH_);
}

void Renderer::quad(SDL_Texture* tex, const Vec2 corners[4], const float uv[4], SDL_Color c) {
    SDL_FPoint px[4];
    for (int i = 0; i < 4; ++i) px[i] = {corners[i].x * sx_, (design_.height - corners[i].y) * sy_};
    ++stats_.quads;
    if (capture_)
        capture_->push_back(
            {tex, {}, {px[0], px[1], px[2], px[3]}, {uv[0], uv[1], uv[2], uv[3]}, c});
    if (culled(px)) {
        ++stats_.culled;
        return;
    }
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
        composite();
        SDL_RenderGeometry(r_, batchTex_, verts_.data(), static_cast<int>(verts_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        ++stats_.batches;
    }
    verts_.clear();
    indices_.clear();
    batchTex_ = nullptr;
}

SDL_Texture* Renderer::scratch(int w, int h, int& texW, int& texH) {
    // The smallest spare that fits without wasting much; else a new one, rounded up for reuse.
    size_t best = spare_.size();
    const long need = static_cast<long>(w) * h;
    for (size_t i = 0; i < spare_.size(); ++i) {
        const Prepared& s = spare_[i];
        long area = static_cast<long>(s.texW) * s.texH;
        if (s.texW < w || s.texH < h || area > 2 * need + 65536) continue;
        if (best == spare_.size() ||
            area < static_cast<long>(spare_[best].texW) * spare_[best].texH)
            best = i;
    }
    if (best < spare_.size()) {
        SDL_Texture* t = spare_[best].tex;
        texW = spare_[best].texW;
        texH = spare_[best].texH;
        spare_.erase(spare_.begin() + static_cast<long>(best));
        return t;
    }
    texW = (w + 31) & ~31;
    texH = (h + 31) & ~31;
    SDL_Texture* t =
        SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, texW, texH);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

void Renderer::drawPicture(const std::string& path, Picture& p, const SDL_FPoint px[4],
                           const float uv[4], SDL_Color c) {
    if (!p.lockable) {
        if (SDL_Texture* t = textureOf(path, p)) {
            if (!blit(t, px, uv, c)) {
                flush();
                const SDL_Vertex v[4] = {{px[0], c, {uv[0], uv[1]}},
                                         {px[1], c, {uv[2], uv[1]}},
                                         {px[2], c, {uv[2], uv[3]}},
                                         {px[3], c, {uv[0], uv[3]}}};
                static const int idx[6] = {0, 1, 2, 0, 2, 3};
                composite();
                SDL_RenderGeometry(r_, t, v, 4, idx, 6);
                ++stats_.batches;
            }
        }
        return;
    }
    const float ex = px[1].x - px[0].x, ey = px[1].y - px[0].y;  // along the bottom edge
    const float ux = px[3].x - px[0].x, uy = px[3].y - px[0].y;  // up the left edge
    const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(ux * ux + uy * uy);
    if (w < 1e-4f || h < 1e-4f) return;
    // A turned child of a stretched parent, or a turned picture in a window of other
    // proportions than the design, is a parallelogram: turned here all the same.
    const bool rect = std::fabs(ex * ux + ey * uy) <= 1e-3f * w * h;
    if (std::fabs(static_cast<double>(ex) * uy - static_cast<double>(ey) * ux) < 1e-6) return;
    flush();
    // Picture pixels of the quad's corners: bottom-left (sL, tB), the bottom edge to sR, the left
    // edge up to tT.
    const double sL = uv[0] * p.w, sR = uv[2] * p.w, tB = uv[1] * p.h, tT = uv[3] * p.h;
    // Snapped to whole pixels, as SDL places blits.
    float minX = px[0].x, minY = px[0].y, maxX = px[0].x, maxY = px[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, px[i].x), maxX = std::max(maxX, px[i].x);
        minY = std::min(minY, px[i].y), maxY = std::max(maxY, px[i].y);
    }
    // Placed where SDL puts its blits: an unturned one at the whole pixel below its corner, a
    // turned one about the whole pixel its own rotation centre falls on.
    const bool hard = (std::fabs(ey) < 0.01f && std::fabs(ux) < 0.01f) ||
                      (std::fabs(ex) < 0.01f && std::fabs(uy) < 0.01f);
    float shiftX = std::floor(minX) - minX, shiftY = std::floor(minY) - minY;
    if (!hard && !rect) {
        shiftX = shiftY = 0;
    } else if (!hard) {
        const float cx = (px[0].x + px[2].x) * 0.5f, cy = (px[0].y + px[2].y) * 0.5f;
        const float fx = cx - w * 0.5f, fy = cy - h * 0.5f;
        const float dx = static_cast<float>(static_cast<int>(w)) * 0.5f -
                         static_cast<float>(static_cast<int>(w * 0.5f));
        const float dy = static_cast<float>(static_cast<int>(h)) * 0.5f -
                         static_cast<float>(static_cast<int>(h * 0.5f));
        const float ca = ex / w, sa = ey / w;
        const float ax = static_cast<float>(static_cast<int>(fx) + static_cast<int>(w * 0.5f));
        const float ay = static_cast<float>(static_cast<int>(fy) + static_cast<int>(h * 0.5f));
        shiftX = ax + dx * ca - dy * sa - cx;
        shiftY = ay + dx * sa + dy * ca - cy;
    }
    const double p0x = px[0].x + shiftX, p0y = px[0].y + shiftY;
    const int rx = static_cast<int>(std::floor(minX + shiftX + 1e-3f));
    const int ry = static_cast<int>(std::floor(minY + shiftY + 1e-3f));
    const int rw = static_cast<int>(std::ceil(maxX + shiftX - 1e-3f)) - rx;
    const int rh = static_cast<int>(std::ceil(maxY + shiftY - 1e-3f)) - ry;
    const auto near = [](float a, double b) { return std::fabs(a - b) < 0.01; };
    const int left = static_cast<int>(std::lround(std::min(sL, sR)));
    const int right = static_cast<int>(std::lround(std::max(sL, sR)));
    const int top = static_cast<int>(std::lround(std::min(tB, tT)));
    const int bottom = static_cast<int>(std::lround(std::max(tB, tT)));
    const Rgba mod{c.r, c.g, c.b, c.a};
    if (near(ex, sR - sL) && near(ey, 0) && near(ux, 0) && near(uy, tT - tB) && sR > sL &&
        tB > tT) {
        // Drawn at the picture's own size, unturned: a plain copy.
        SDL_Texture* t = textureOf(path, p);
        if (!t) return;
        SDL_Rect src{left, top, right - left, bottom - top};
        SDL_Rect dst{rx, ry, src.w, src.h};
        ++stats_.blits;
        if (directFrame_) {
            compositor_->copy(pixelsOf(p), src.x, src.y, {dst.x, dst.y, dst.w, dst.h}, mod,
                              opaquePart(p, src.x, src.y, src.w, src.h));
            return;
        }
        SDL_SetTextureBlendMode(t,
                                p.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t, c.a);
        SDL_RenderCopy(r_, t, &src, &dst);
        return;
    }
    SDL_Rect clip{std::max(rx, 0), std::max(ry, 0), 0, 0};
    clip.w = std::min(rx + rw, outW_) - clip.x;
    clip.h = std::min(ry + rh, outH_) - clip.y;
    if (clip.w <= 0 || clip.h <= 0) return;
    const SDL_Rect onWindow = clip;
    // An unturned quad is made whole (unless huge) and clipped when copied: sliding across the
    // window edge it keeps its copy. A turned one changes every frame it turns, so only its
    // on-window part is made.
    if (hard && static_cast<long>(rw) * rh <= 2L * outW_ * outH_) clip = {rx, ry, rw, rh};
    auto q = [](double v) { return static_cast<int32_t>(std::lround(v * 256.0)); };
    PreparedKey key{
        &p,
        {q(ex), q(ey), q(ux), q(uy), q(sL), q(sR), q(tB), q(tT), q(p0x - rx), q(p0y - ry)},
        {clip.x - rx, clip.y - ry, clip.w, clip.h}};
    // Window pixel -> picture pixel, inverting corner + a * along + b * up.
    const double det = static_cast<double>(ex) * uy - static_cast<double>(ey) * ux;
    QuadMap m;
    m.sx = (sR - sL) * uy / det;
    m.sy = -(sR - sL) * ux / det;
    m.s0 = sL - m.sx * p0x - m.sy * p0y;
    m.tx = -(tT - tB) * ey / det;
    m.ty = (tT - tB) * ex / det;
    m.t0 = tB - m.tx * p0x - m.ty * p0y;
    m.left = left;
    m.right = right;
    m.top = top;
    m.bottom = bottom;
    m.hardEdges = hard;
    auto found = prepared_.find(key);
    if (found != prepared_.end()) {
        ++stats_.reused;
    } else if (directFrame_) {
        // Turned straight into the window while it moves; a copy once it holds still.
        auto last = seen_.find(key);
        if (last == seen_.end() || last->second + 1 != frame_) {
            seen_[key] = frame_;
            compositor_->turn(pixelsOf(p), m, {onWindow.x, onWindow.y, onWindow.w, onWindow.h},
                              mod);
            ++stats_.turned;
            ++stats_.blits;
            return;
        }
    }
    if (found == prepared_.end()) {
        auto t0 = std::chrono::steady_clock::now();
        // Preparing a scene ahead: a copy that would overrun the frame's budget is for the next
        // frame's pass (unless it is the pass's first, which could never fit).
        if (preparing_ &&
            (t0 > prepareUntil_ ||
             (preparedOne_ &&
              t0 + std::chrono::microseconds(static_cast<long>(
                       1000 * copyRate_.estimateMs(static_cast<double>(clip.w) * clip.h))) >
                  prepareUntil_))) {
            prepareCut_ = true;
            return;
        }
        Prepared made;
        made.tex = scratch(clip.w, clip.h, made.texW, made.texH);
        if (!made.tex) return;
        made.w = clip.w;
        made.h = clip.h;
        made.firstUsed = frame_;
        void* out = nullptr;
        int pitch = 0;
        SDL_Rect all{0, 0, clip.w, clip.h};
        if (SDL_LockTexture(made.tex, &all, &out, &pitch) != 0) {
            SDL_DestroyTexture(made.tex);
            return;
        }
        const PictureView view = pixelsOf(p);
        if (!view.px) {
            SDL_UnlockTexture(made.tex);
            SDL_DestroyTexture(made.tex);
            return;
        }
        auto* pixels = static_cast<uint32_t*>(out);
        made.px = pixels;
        made.pitch = pitch / 4;
        constexpr int kBand = 32;
        const int bands = (clip.h + kBand - 1) / kBand;
        if (static_cast<long>(clip.w) * clip.h >= 65536 && bands > 1) {
            rows().run(bands, [&](int b, int) {
                const int y = b * kBand, n = std::min(kBand, clip.h - y);
                rasterQuad(view, m, clip.x, clip.y + y, clip.w, n,
                           pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch / 4),
                           pitch / 4);
            });
        } else {
            rasterQuad(view, m, clip.x, clip.y, clip.w, clip.h, pixels, pitch / 4);
        }
        if (hard && opaquePart(p, left, top, right - left, bottom - top)) {
            made.opaque = true;
            for (int y = 0; y < clip.h && made.opaque; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(out) +
                                                                    static_cast<size_t>(y) * pitch);
                for (int x = 0; x < clip.w; ++x)
                    if ((row[x] >> 24) != 0xFF) {
                        made.opaque = false;
                        break;
                    }
            }
        }
        SDL_UnlockTexture(made.tex);
        found = prepared_.emplace(key, made).first;
        ++stats_.turned;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        stats_.turnMs += ms;
        if (preparing_) {
            copyRate_.note(ms, static_cast<double>(clip.w) * clip.h);
            preparedOne_ = true;
        }
    }
    Prepared& pr = found->second;
    pr.lastUsed = frame_;
    ++stats_.blits;
    if (directFrame_ && pr.px) {
        compositor_->copy({pr.px, pr.w, pr.h, pr.pitch}, 0, 0, {clip.x, clip.y, clip.w, clip.h},
                          mod, pr.opaque);
        return;
    }
    SDL_Rect src{0, 0, pr.w, pr.h};
    SDL_SetTextureBlendMode(pr.tex,
                            pr.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(pr.tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(pr.tex, c.a);
    SDL_RenderCopy(r_, pr.tex, &src, &clip);
}

PictureView Renderer::pixelsOf(const Picture& p) {
    // The software renderer's streaming texture hands out its own pixels, which stay where they
    // are while the texture lives.
    void* px = nullptr;
    int pitch = 0;
    if (!p.lockable || SDL_LockTexture(p.tex, nullptr, &px, &pitch) != 0) return {};
    SDL_UnlockTexture(p.tex);
    return {static_cast<const uint32_t*>(px), p.w, p.h, pitch / 4};
}

bool Renderer::opaquePart(Picture& p, int x, int y, int w, int h) {
    // The sky is part of an atlas whose clouds are not opaque; drawn opaque, nothing under it is.
    if (p.opaque) return true;
    for (const auto& part : p.parts)
        if (part[0] == x && part[1] == y && part[2] == w && part[3] == h) return part[4] != 0;
    // A few parts a picture: a sprite sheet's many frames are taken as not opaque.
    if (p.parts.size() >= 8) return false;
    const PictureView v = pixelsOf(p);
    bool opaque = v.px && x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= v.w && y + h <= v.h;
    for (int r = y; opaque && r < y + h; ++r) {
        const uint32_t* row = v.px + static_cast<size_t>(r) * static_cast<size_t>(v.pitch);
        for (int c = x; c < x + w; ++c)
            if ((row[c] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    }
    p.parts.push_back({x, y, w, h, opaque ? 1 : 0});
    return opaque;
}

RowPool& Renderer::rows() {
    if (!rows_) {
        // Players' machines have 4 to 8 cores; more threads than that gain little for a frame.
        // Counted from the cores this process may run on (a container or taskset may allow
        // fewer than the machine has).
        unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            cores = static_cast<unsigned>(CPU_COUNT(&set));
#endif
        unsigned n = std::clamp(cores, 1u, 8u) - 1;
        rows_ = std::make_unique<RowPool>(n);
    }
    return *rows_;
}

bool Renderer::beginDirect() {
    // Only where the renderer draws into the window surface as it is: no target, viewport,
    // clip or scale of its own, and pixels we know.
    if (!software_ || SDL_GetRenderTarget(r_) || SDL_RenderIsClipEnabled(r_)) return false;
    SDL_Rect vp{};
    SDL_RenderGetViewport(r_, &vp);
    float scx = 1, scy = 1;
    SDL_RenderGetScale(r_, &scx, &scy);
    if (vp.x != 0 || vp.y != 0 || vp.w != outW_ || vp.h != outH_ || scx != 1 || scy != 1)
        return false;
    SDL_Window* win = SDL_RenderGetWindow(r_);
    SDL_Surface* s = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!s || s->w != outW_ || s->h != outH_ || SDL_MUSTLOCK(s) || s->pitch % 4 != 0 ||
        (s->format->format != SDL_PIXELFORMAT_RGB888 &&
         s->format->format != SDL_PIXELFORMAT_ARGB8888))
        return false;
    if (!compositor_) compositor_ = std::make_unique<Compositor>(rows());
    compositor_->begin({static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4});
    return true;
}

void Renderer::composite() {
    if (!directFrame_ || !compositor_->pending()) return;
    const auto t0 = std::chrono::steady_clock::now();
    // What SDL was asked to draw before goes first.
    SDL_RenderFlush(r_);
    compositor_->run();
    stats_.drawMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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
        // Preparing a scene ahead: a picture still on a worker is for a later pass.
        if (preparing_ && !pictures_.count(pic.path) && decoding(pic.path)) {
            prepareCut_ = true;
            return;
        }
        Picture& p = load(pic.path);
        if (p.failed || p.w <= 0 || p.h <= 0) return;
        p.lastDrawn = frame_;
        const float tw = static_cast<float>(p.w), th = static_cast<float>(p.h);
        float u0 = pic.rect.minX() / tw, u1 = pic.rect.maxX() / tw;
        // Picture rectangles count y down from the top; local y counts up.
        float vBottom = pic.rect.maxY() / th, vTop = pic.rect.minY() / th;
        if (pic.flipX) std::swap(u0, u1);
        if (pic.flipY) std::swap(vBottom, vTop);
        const float uv[4] = {u0, vBottom, u1, vTop};
        Vec2 corners[4];
        contentCorners(world, size, corners);
        Color col = n->getColor();
        SDL_Color c{col.r, col.g, col.b, static_cast<Uint8>(op)};
        if (!(blits_ && turnedCopies_)) {
            quad(textureOf(pic.path, p), corners, uv, c);
            return;
        }
        SDL_FPoint px[4];
        for (int i = 0; i < 4; ++i)
            px[i] = {corners[i].x * sx_, (design_.height - corners[i].y) * sy_};
        ++stats_.quads;
        if (capture_)
            capture_->push_back(
                {p.tex, pic.path, {px[0], px[1], px[2], px[3]}, {uv[0], uv[1], uv[2], uv[3]}, c});
        if (culled(px)) {
            ++stats_.culled;
            return;
        }
        drawPicture(pic.path, p, px, uv, c);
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

void Renderer::endFrame(bool unpin) {
    for (auto it = seen_.begin(); it != seen_.end();)
        it = it->second < frame_ ? seen_.erase(it) : std::next(it);
    // Copies: still ones are kept a while, those of moving quads go as soon as they are stale.
    for (auto it = prepared_.begin(); it != prepared_.end();) {
        Prepared& pr = it->second;
        if (pr.pinned && unpin) pr.pinned = false;
        if (pr.pinned) {
            ++it;
            continue;
        }
        bool still = pr.lastUsed > pr.firstUsed;
        if (pr.lastUsed < frame_ && (!still || frame_ - pr.lastUsed > kKeepStill)) {
            spare_.push_back(pr);
            it = prepared_.erase(it);
        } else {
            ++it;
        }
    }
    // Spares for the copies of moving quads, a few frames' worth at most.
    auto spareBytes = [this] {
        size_t n = 0;
        for (const Prepared& sp : spare_) n += static_cast<size_t>(sp.texW) * sp.texH * 4;
        return n;
    };
    while (!spare_.empty() && (spare_.size() > kSpareTextures || spareBytes() > kSpareBytes)) {
        SDL_DestroyTexture(spare_.front().tex);
        spare_.erase(spare_.begin());
    }
}

void Renderer::releasePictures(Director& d) {
    // Pictures that no scene of the stack shows go once the stack has changed since they were
    // last drawn (the scene that showed them has left), or after a while unseen (a sprite that
    // came and went). A covered scene keeps its own for when it comes back. Checked when the
    // stack changes, and once a second.
    if (d.inTransition() || d.hasPendingChange()) return;
    std::vector<const Node*> stack;
    for (size_t i = 0; i < d.sceneStackSize(); ++i) stack.push_back(d.sceneAt(i));
    if (stack != stackSeen_) {
        stackSeen_ = std::move(stack);
        stackChanged_ = frame_;
    } else if (frame_ % 60 != 0) {
        return;
    }
    std::unordered_set<std::string> shown;
    for (size_t i = 0; i < d.sceneStackSize(); ++i)
        for (std::string& s : picturesOf(d.sceneAt(i))) shown.insert(std::move(s));
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        Picture& p = it->second;
        const bool stale = p.lastDrawn < stackChanged_ || frame_ - p.lastDrawn > kKeepPicture;
        if (shown.count(it->first) || !stale) {
            ++it;
            continue;
        }
        for (auto pr = prepared_.begin(); pr != prepared_.end();) {
            if (pr->first.pic == &p) {
                SDL_DestroyTexture(pr->second.tex);
                pr = prepared_.erase(pr);
            } else {
                ++pr;
            }
        }
        if (p.tex) SDL_DestroyTexture(p.tex);
        it = pictures_.erase(it);
    }
    // Decoded for a scene that was asked for and never drawn: the same rule, by decode time.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        if (it->second.done && !shown.count(it->first)) {
            if (it->second.surface) SDL_FreeSurface(it->second.surface);
            it = decoded_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::absorbDecoded(double budgetMs) {
    // Textures for pictures the workers have decoded, a few milliseconds' worth a frame: while a
    // change waits or a transition runs they are made before the scene that shows them is drawn.
    const auto t0 = std::chrono::steady_clock::now();
    auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    for (bool first = true;; first = false) {
        std::string path;
        double pixels = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [p, dec] : decoded_)
                if (dec.done) {
                    path = p;
                    if (dec.surface) pixels = static_cast<double>(dec.surface->w) * dec.surface->h;
                    break;
                }
        }
        if (path.empty()) return;
        // One that would overrun the budget waits for the next frame, unless it is the first.
        if (!first && since(t0) + textureRate_.estimateMs(pixels) > budgetMs) return;
        const auto l0 = std::chrono::steady_clock::now();
        load(path);
        textureRate_.note(since(l0), pixels);
        if (since(t0) > budgetMs) return;
    }
}

void Renderer::prepareExpected(Director& d) {
    // While a change waits for its scene, a few milliseconds a frame: textures of its decoded
    // pictures, then a pass that draws it into a 1x1 target, which makes the turned and scaled
    // copies of the pictures already in (pinned until the scene shows) and draws nothing. The
    // scene is ready once a pass found every picture in and made every copy.
    Node* next = d.pendingScene();
    if (!next || next != expected_) {
        absorbDecoded(3.0);
        return;
    }
    // The frame that asked for it has run the scene's factory already, and the workers have only
    // just started: its work begins in the next frame.
    if (expectedFrame_ == frame_) return;
    const auto t0 = std::chrono::steady_clock::now();
    const auto until = t0 + std::chrono::microseconds(static_cast<int>(kWaitingBudgetMs * 1000));
    const int loadedBefore = stats_.loaded;
    absorbDecoded(kWaitingBudgetMs);
    const bool madeTextures = stats_.loaded != loadedBefore;
    if (std::chrono::steady_clock::now() + std::chrono::milliseconds(1) > until) return;
    bool missing = false;
    for (const std::string& path : expectedPictures_)
        if (!pictures_.count(path) && decoding(path)) missing = true;
    if (!sink_) {
        sink_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
        if (!sink_) {
            if (!missing) preparedFrame_ = frame_;  // the copies are made when drawn
            return;
        }
    }
    const auto p0 = std::chrono::steady_clock::now();
    const DrawStats before = stats_;
    std::vector<DrawnQuad>* capture = capture_;
    capture_ = nullptr;
    preparing_ = true;
    prepareCut_ = false;
    preparedOne_ = madeTextures;  // then even the first copy waits if it would overrun
    prepareUntil_ = until;
    SDL_SetRenderTarget(r_, sink_);
    drawTree(next, Affine2D::identity(), 255);
    flush();
    SDL_SetRenderTarget(r_, nullptr);
    preparing_ = false;
    capture_ = capture;
    for (auto& [key, pr] : prepared_)
        if (pr.firstUsed == frame_) pr.pinned = true;
    // The frame's counts are those of what it showed; the time and what was made are kept.
    stats_.quads = before.quads;
    stats_.batches = before.batches;
    stats_.blits = before.blits;
    stats_.culled = before.culled;
    stats_.reused = before.reused;
    stats_.prepareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count();
    if (!prepareCut_ && !missing) preparedFrame_ = frame_;
}

bool Renderer::decoding(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return decoded_.count(path) != 0;
}

namespace {
// Each byte of each pixel times (255 - a) / 255, rounded as SDL's blended fill rounds; the bytes
// under `keep` stay as they are.
void darken(uint8_t* pixels, int pitch, int w, int h, int a, uint32_t keep) {
    const int inva = 255 - a;
    const __m128i k = _mm_set1_epi16(static_cast<short>(inva)), one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128(), mask = _mm_set1_epi32(static_cast<int>(keep));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * pitch);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), k);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), k);
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
            const __m128i out = _mm_packus_epi16(lo, hi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                             _mm_or_si128(_mm_andnot_si128(mask, out), _mm_and_si128(mask, p)));
        }
        for (; x < w; ++x) {
            uint32_t v = row[x], out = 0;
            for (int b = 0; b < 32; b += 8) {
                const unsigned m = ((v >> b) & 0xFFu) * static_cast<unsigned>(inva);
                out |= ((m + 1 + (m >> 8)) >> 8) << b;
            }
            row[x] = (out & ~keep) | (v & keep);
        }
    }
}
}  // namespace

bool Renderer::darkenWindow(int a) {
    // The fade's black over the whole window. SDL's software renderer blends a filled rectangle
    // a pixel at a time (9 ms at 1920x1080); done here on the window's own pixels instead.
    if (!(blits_ && turnedCopies_) || capture_ || SDL_GetRenderTarget(r_)) return false;
    SDL_Window* win = SDL_RenderGetWindow(r_);
    flush();
    if (!win || SDL_RenderFlush(r_) != 0) return false;
    SDL_Surface* s = SDL_GetWindowSurface(win);
    if (!s || s->format->BytesPerPixel != 4 || s->w != outW_ || s->h != outH_) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    darken(static_cast<uint8_t*>(s->pixels), s->pitch, s->w, s->h, a, s->format->Amask);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    ++stats_.quads;
    ++stats_.blits;
    return true;
}

void Renderer::drawFrame(Director& d) {
    ++frame_;
    stats_ = {};
    // Before drawing: the scene that left gives its pictures back before the new one's load.
    releasePictures(d);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r_, &ow, &oh);
    outW_ = ow;
    outH_ = oh;
    sx_ = design_.width > 0 ? static_cast<float>(ow) / design_.width : 1;
    sy_ = design_.height > 0 ? static_cast<float>(oh) / design_.height : 1;
    if (d.hasPendingChange())
        prepareExpected(d);
    else
        absorbDecoded(3.0);
    directFrame_ = blits_ && turnedCopies_ && direct_ && beginDirect();
    if (directFrame_) {
        compositor_->fill({0, 0, outW_, outH_}, {0, 0, 0, 255});
    } else {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
    }
    Director::TransitionState ts = d.transitionState();
    auto black = [this](float amount) {
        int a = static_cast<int>(amount * 255.0f + 0.5f);
        if (a <= 0) return;
        // Drawing into the window ourselves, the black is one more request, blended in bands.
        if (!directFrame_ && darkenWindow(a > 255 ? 255 : a)) return;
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
    composite();
    directFrame_ = false;
    dropUnusedVideos();
    // Copies made ahead for a scene are kept until it is drawn.
    const bool showsRunning = !d.hasPendingChange() && (!ts.active || ts.progress >= 0.5f ||
                                                        ts.kind != Transition::Kind::Fade);
    if (showsRunning) expected_ = nullptr;
    endFrame(showsRunning);
    last_ = stats_;
}

}  // namespace mt::desktop
