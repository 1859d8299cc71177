#pragma once
// Draws the engine's scene tree with SDL_RenderGeometry: design points (y up, exact fit) to window
// pixels, consecutive quads of one texture in one call. Pictures are loaded once per path and
// shared.
#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Geometry.h"

namespace mt {
class Assets;
class Director;
class Log;
class Node;
class VideoNode;
}  // namespace mt

namespace mt::desktop {

class VideoDecoder;

// A quad as drawn, corners bl, br, tr, tl in window pixels; benchmarks redraw frames from these.
struct DrawnQuad {
    SDL_Texture* tex;
    SDL_FPoint px[4];
    float uv[4];
    SDL_Color color;
};

struct DrawStats {
    int quads = 0;
    int batches = 0;  // SDL_RenderGeometry calls
    int blits = 0;    // quads drawn as rotated blits (software renderer)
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

    // The texture of a picture, loaded on first use; null (logged once) when it cannot be read.
    SDL_Texture* picture(const std::string& path, int* w = nullptr, int* h = nullptr);
    size_t textureCount() const { return textures_.size(); }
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

  private:
    struct Texture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
    };
    void drawVideo(VideoNode* v, const Affine2D& world, int opacity);
    bool blit(SDL_Texture* tex, const SDL_FPoint px[4], const float uv[4], SDL_Color c);
    void dropUnusedVideos();

    SDL_Renderer* r_;
    Assets& assets_;
    Log& log_;
    Size design_{1350, 768};
    float sx_ = 1, sy_ = 1;
    bool blits_ = false;
    std::unordered_map<std::string, Texture> textures_;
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
};

}  // namespace mt::desktop
