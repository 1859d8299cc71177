#pragma once
// Draws the engine's scene tree: design points (y up, exact fit) to window pixels. Quads that miss
// the window are skipped. With a GPU renderer, consecutive quads of one texture go in one
// SDL_RenderGeometry call. With SDL's software renderer, pictures are kept as pixels: a quad
// drawn at its picture's size goes as a plain copy; a turned, mirrored or scaled one is turned
// here (QuadRaster) over its on-screen part only, straight into the window surface while it moves
// and into a copy at its drawn size, kept, once it holds still; the window surface is drawn on
// a few threads at once (Compositor). Pictures are decoded on worker threads as soon as a scene
// that shows them is asked for; while the change waits (the director's scene gate), their textures
// and the scene's copies are made a few milliseconds a frame (expectScene, sceneReady). They are
// released once no scene of the stack shows them.
#include <SDL.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/QuadRaster.h"
#include "engine/core/Geometry.h"

namespace mt {
class Assets;
class Director;
class Log;
class Node;
class VideoNode;
}  // namespace mt

namespace mt::desktop {

class Compositor;
class VideoDecoder;
class RowPool;

// A quad as asked for, corners bl, br, tr, tl in window pixels; benchmarks redraw frames from
// these. `picture` is empty for plain colour and video quads, whose `tex` is set.
struct DrawnQuad {
    SDL_Texture* tex;
    std::string picture;
    SDL_FPoint px[4];
    float uv[4];
    SDL_Color color;
};

struct DrawStats {
    int quads = 0;
    int batches = 0;       // SDL_RenderGeometry calls
    int blits = 0;         // quads drawn as (rotated) blits
    int culled = 0;        // quads off the window
    int turned = 0;        // quads turned or scaled here this frame
    int reused = 0;        // quads drawn from a copy made in an earlier frame
    double turnMs = 0;     // time spent making copies of turned or scaled quads
    double drawMs = 0;     // time spent drawing into the window surface ourselves
    int loaded = 0;        // pictures that came in this frame
    double waitMs = 0;     // waiting for their decoding
    double loadMs = 0;     // decoding here and making their textures
    double prepareMs = 0;  // turning the pictures of a scene about to show (prepareExpected)
};

class Renderer {
  public:
    Renderer(SDL_Renderer* r, Assets& assets, Log& log);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears and draws the running scene (both scenes while a transition runs). The caller
    // presents.
    void drawFrame(Director& d);
    // Draws one subtree; `base` maps the root's parent space into design points.
    void drawTree(Node* root, const Affine2D& base, int opacity);
    // Appends one quad (design-point corners bl, br, tr, tl) of a texture; null draws a plain
    // colour.
    void quad(SDL_Texture* tex, const Vec2 corners[4], const float uv[4], SDL_Color c);
    void flush();

    // The texture of a picture, made on first use; null (logged once) when it cannot be read.
    SDL_Texture* picture(const std::string& path, int* w = nullptr, int* h = nullptr);
    // Starts decoding pictures on the worker threads (those not held or on their way already).
    void prefetch(const std::vector<std::string>& paths);
    // Every picture a tree can show, for prefetch.
    static std::vector<std::string> picturesOf(Node* root);
    // A scene about to show (a change was asked for): its pictures are decoded on the workers,
    // made into textures a few milliseconds a frame while it waits, and once all are in, its
    // turned and scaled copies are made in one frame's pass that draws nothing.
    void expectScene(Node* scene);
    // Whether `scene` can show without a stall: every picture of it is a texture and its copies
    // were made in the last frame drawn.
    bool sceneReady(const Node* scene) const;
    // Tests: while held, the workers start on no picture (a slow disk).
    void holdDecoding(bool held);
    // Pictures held (decoded or as textures).
    size_t textureCount() const { return pictures_.size(); }
    // Copies of turned or scaled pictures held.
    size_t preparedCount() const { return prepared_.size(); }
    // Bytes of pixels held: pictures, copies and spare copies.
    size_t heldBytes() const;
    const DrawStats& lastStats() const { return last_; }
    SDL_Renderer* sdl() const { return r_; }
    // Every quad drawn from now on is appended to `out` (null stops).
    void captureQuads(std::vector<DrawnQuad>* out) { capture_ = out; }
    // Design size the output is stretched from.
    void setDesignSize(Size s) { design_ = s; }
    // Draw rectangles as rotated blits instead of triangles. On by default with SDL's software
    // renderer, whose triangle texturing faults on large, slightly shrunk pictures (and is slower).
    void setSoftwareBlits(bool on) { blits_ = on; }
    bool softwareBlits() const { return blits_; }
    // With blits: turn and scale pictures here, keeping still copies (on by default with the
    // software renderer); off, SDL turns the whole picture every frame.
    void setTurnedCopies(bool on) { turnedCopies_ = on; }
    bool turnedCopies() const { return turnedCopies_; }
    // With turned copies: draw into the software renderer's window surface here, on the drawing
    // threads (on by default); off, pictures and copies go through SDL's blitter.
    void setDirectDrawing(bool on) { direct_ = on; }
    bool directDrawing() const { return direct_; }

  private:
    struct Picture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        // ARGB8888 streaming texture of the software renderer, whose pixels the turning reads.
        bool lockable = false;
        bool opaque = false, failed = false;
        uint64_t lastDrawn = 0;
        // Parts of an atlas found opaque or not (x, y, w, h, opaque), when not all of it is.
        std::vector<std::array<int, 5>> parts;
    };
    // A turned or scaled copy: the quad's geometry relative to its rounded corner, and the
    // part of it on the window.
    struct PreparedKey {
        const Picture* pic;
        int32_t geom[10];  // edges and corner within its pixel (1/256 px), picture rectangle
        int32_t clip[4];   // on-window part relative to the rounded corner
        bool operator==(const PreparedKey& o) const;
    };
    struct PreparedHash {
        size_t operator()(const PreparedKey& k) const;
    };
    struct Prepared {
        SDL_Texture* tex = nullptr;
        int texW = 0, texH = 0, w = 0, h = 0;
        uint64_t firstUsed = 0, lastUsed = 0;
        bool opaque = false;  // every pixel covered by an opaque picture: copied, not blended
        // Made for a scene about to show: kept until the running scene is drawn with no change
        // waiting (a fade shows its new scene half a second after the change).
        bool pinned = false;
        const uint32_t* px = nullptr;  // the texture's own pixels
        int pitch = 0;                 // in pixels
    };
    struct Decoded {
        SDL_Surface* surface = nullptr;  // ARGB8888
        bool opaque = false, done = false;
        std::string error;
    };

    Picture& load(const std::string& path);
    SDL_Texture* textureOf(const std::string& path, Picture& p);
    Decoded decode(const std::string& path) const;
    void drawPicture(const std::string& path, Picture& p, const SDL_FPoint px[4], const float uv[4],
                     SDL_Color c);
    bool culled(const SDL_FPoint px[4]) const;
    static PictureView pixelsOf(const Picture& p);
    static bool opaquePart(Picture& p, int x, int y, int w, int h);
    SDL_Texture* scratch(int w, int h, int& texW, int& texH);
    void endFrame(bool unpin);
    void releasePictures(Director& d);
    void absorbDecoded(double budgetMs);
    void prepareExpected(Director& d);
    bool darkenWindow(int alpha);
    bool decoding(const std::string& path);
    void drawVideo(VideoNode* v, const Affine2D& world, int opacity);
    bool blit(SDL_Texture* tex, const SDL_FPoint px[4], const float uv[4], SDL_Color c);
    bool beginDirect();
    // Draws what the compositor holds, before SDL draws anything after it.
    void composite();
    RowPool& rows();
    void dropUnusedVideos();
    void workerLoop();

    SDL_Renderer* r_;
    Assets& assets_;
    Log& log_;
    Size design_{1350, 768};
    float sx_ = 1, sy_ = 1;
    int outW_ = 0, outH_ = 0;
    bool blits_ = false, turnedCopies_ = false, software_ = false;
    bool direct_ = true, directFrame_ = false;
    uint64_t frame_ = 0;
    std::unordered_map<std::string, Picture> pictures_;
    std::unordered_map<PreparedKey, Prepared, PreparedHash> prepared_;
    std::vector<Prepared> spare_;  // textures of dropped copies, for reuse
    // Quads turned straight into the window this frame: a copy is made of one seen again the
    // next frame in the same place.
    std::unordered_map<PreparedKey, uint64_t, PreparedHash> seen_;
    SDL_Texture* batchTex_ = nullptr;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    DrawStats stats_, last_;
    std::vector<DrawnQuad>* capture_ = nullptr;
    struct Video {
        std::unique_ptr<VideoDecoder> decoder;
        std::string file;
        bool seen = false;
    };
    std::unordered_map<const VideoNode*, Video> videos_;
    // Scenes of the stack when pictures were last released.
    std::vector<const Node*> stackSeen_;
    uint64_t stackChanged_ = 0;
    // Decoding on workers: paths waiting, and results by path (taken by the main thread).
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::string> queue_;
    std::unordered_map<std::string, Decoded> decoded_;
    std::vector<SDL_Surface*> spent_;  // decoded pixels copied into textures, freed by a worker
    std::vector<std::thread> workers_;
    bool stop_ = false, held_ = false;
    // Threads that share the rows of a large turned picture with the main thread.
    std::unique_ptr<RowPool> rows_;
    // The scene a change waits to show, the pictures it waits for, and the frame its copies were
    // made in (prepareExpected).
    const Node* expected_ = nullptr;
    std::vector<std::string> expectedPictures_;
    uint64_t expectedFrame_ = 0, preparedFrame_ = 0;
    bool preparing_ = false, prepareCut_ = false, preparedOne_ = false;
    // Milliseconds a pixel of making a texture, or a copy, as measured: work that would overrun
    // a waiting frame's budget is left for the next frame.
    struct Rate {
        double msPerPixel = 0;
        void note(double ms, double pixels) {
            if (pixels <= 0) return;
            const double r = ms / pixels;
            msPerPixel = msPerPixel == 0 ? r : 0.75 * msPerPixel + 0.25 * r;
        }
        double estimateMs(double pixels) const { return msPerPixel * pixels; }
    };
    Rate textureRate_, copyRate_;
    std::chrono::steady_clock::time_point prepareUntil_;
    SDL_Texture* sink_ = nullptr;  // 1x1 target the preparing pass draws into
    std::unique_ptr<Compositor> compositor_;
};

}  // namespace mt::desktop
