/*
 * Turns touches and elapsed time into one decision, passed or refused, and paints the panel that
 * shows it. touch() records which finger holds the button or began on the cross; step() alone adds
 * to the hold and grants the pass, so both must be fed while the gate is open. Once state_ leaves
 * Open, touch(), refuse() and step() return at once and the first outcome stands. draw() reads the
 * same state and geometry and maps design points to window pixels.
 */
#include "desktop/GrownUpGate.h"

#include <cmath>
#include <vector>

namespace mt::desktop {

namespace {
bool inCircle(Vec2 p, Vec2 c, float r) {
    float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= r * r;
}
}  // namespace

void GrownUpGate::touch(TouchPhase phase, int id, Vec2 at) {
    if (!open()) return;
    switch (phase) {
        case TouchPhase::Began:
            ++down_;
            // A hold can start only from a first finger: after a second one lands, all must lift
            // before a new touch counts as one.
            if (down_ > 1) {
                // A palm or a second hand: start again.
                holder_ = -1;
                held_ = 0;
            } else if (inCircle(at, holdCentre(), holdRadius())) {
                holder_ = id;
                held_ = 0;
            } else if (inCircle(at, closeCentre(), closeRadius())) {
                closer_ = id;
            }
            break;
        case TouchPhase::Moved:
            if (id == holder_ && !inCircle(at, holdCentre(), holdRadius())) {
                holder_ = -1;
                held_ = 0;
            }
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (down_ > 0) --down_;
            if (id == holder_) {
                holder_ = -1;
                held_ = 0;
            }
            // The cross needs a lift on it by the touch that began there; a cancelled touch is
            // forgotten without refusing. Leaving the cross on the way does not matter, as Moved
            // ignores closer_.
            if (id == closer_ && phase == TouchPhase::Ended &&
                inCircle(at, closeCentre(), closeRadius()))
                refuse("closed");
            if (id == closer_) closer_ = -1;
            break;
    }
}

void GrownUpGate::refuse(const std::string& why) {
    if (!open()) return;
    state_ = State::Refused;
    reason_ = why;
}

void GrownUpGate::step(double dt) {
    if (!open()) return;
    shown_ += dt;
    if (holder_ >= 0 && down_ == 1) {
        held_ += dt;
        // The tiny margin absorbs rounding in the sum of many small steps, which could end just
        // short of 3. Passing comes before the timeout test, so a hold completed in the step that
        // reaches 30 seconds passes; one begun at 28 seconds is refused.
        if (held_ + 1e-9 >= kHoldSeconds) {
            state_ = State::Passed;
            reason_ = "held";
            return;
        }
    }
    if (shown_ >= kTimeoutSeconds) refuse("timed out");
}

namespace {
struct Canvas {
    SDL_Renderer* r;
    float sx, sy, h;
    // Design y grows upwards and SDL's downwards, so y is taken from the window height: in a 1350
    // x 768 window the button centre (675, 330) lands at (675, 438).
    SDL_FPoint px(Vec2 p) const { return {p.x * sx, h - p.y * sy}; }
    SDL_FRect rect(Rect d) const {
        return {d.minX() * sx, h - d.maxY() * sy, d.size.width * sx, d.size.height * sy};
    }
    // A ring sector from angle 0 (top) clockwise to `turn` (0..1) between two radii.
    void ring(Vec2 c, float inner, float outer, float turn, SDL_Color col) const {
        // Segments follow the angle: a full ring gets 96, half a ring 48, and a sliver still gets
        // 2.
        const int steps = std::max(2, static_cast<int>(96 * turn));
        std::vector<SDL_Vertex> v;
        for (int i = 0; i < steps; ++i) {
            double a0 = 2 * M_PI * turn * i / steps, a1 = 2 * M_PI * turn * (i + 1) / steps;
            auto at = [&](double a, float rad) {
                return px({c.x + rad * static_cast<float>(std::sin(a)),
                           c.y + rad * static_cast<float>(std::cos(a))});
            };
            SDL_FPoint p[4] = {at(a0, inner), at(a0, outer), at(a1, outer), at(a1, inner)};
            for (int k : {0, 1, 2, 0, 2, 3}) v.push_back({p[k], col, {0, 0}});
        }
        SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    }
    void disc(Vec2 c, float rad, SDL_Color col) const { ring(c, 0, rad, 1, col); }
    void line(Vec2 a, Vec2 b, float w, SDL_Color col) const {
        float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        if (len <= 0) return;
        // The normal scaled to half the width, so the strip lies evenly on both sides of a-b; the
        // division needs the length test above.
        float nx = -dy / len * w * 0.5f, ny = dx / len * w * 0.5f;
        SDL_FPoint p[4] = {px({a.x + nx, a.y + ny}), px({b.x + nx, b.y + ny}),
                           px({b.x - nx, b.y - ny}), px({a.x - nx, a.y - ny})};
        std::vector<SDL_Vertex> v;
        for (int k : {0, 1, 2, 0, 2, 3}) v.push_back({p[k], col, {0, 0}});
        SDL_RenderGeometry(r, nullptr, v.data(), 6, nullptr, 0);
    }
};
}  // namespace

void GrownUpGate::draw(SDL_Renderer* r, int windowW, int windowH, SDL_Texture* text) const {
    if (!r || windowW <= 0 || windowH <= 0) return;
    Canvas c{r, static_cast<float>(windowW) / 1350.0f, static_cast<float>(windowH) / 768.0f,
             static_cast<float>(windowH)};
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // The game stays visible, dimmed, so it is clear it waits underneath.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 150);
    SDL_RenderFillRect(r, nullptr);
    SDL_FRect p = c.rect(panel());
    SDL_SetRenderDrawColor(r, 250, 246, 236, 255);
    SDL_RenderFillRectF(r, &p);
    SDL_SetRenderDrawColor(r, 60, 64, 90, 255);
    SDL_RenderDrawRectF(r, &p);
    if (text) {
        SDL_FRect t = c.rect(textBox());
        int tw = 0, th = 0;
        SDL_QueryTexture(text, nullptr, nullptr, &tw, &th);
        if (tw > 0 && th > 0) {
            // Kept in proportion inside its box.
            float s = std::min(t.w / static_cast<float>(tw), t.h / static_cast<float>(th));
            // A 1360 x 200 picture in a 680 x 130 box gets s = 0.5, becomes 680 x 100 and moves
            // down 15 to sit in the middle.
            SDL_FRect d{t.x + (t.w - tw * s) / 2, t.y + (t.h - th * s) / 2, tw * s, th * s};
            SDL_RenderCopyF(r, text, nullptr, &d);
        }
    }
    const SDL_Color ink{60, 64, 90, 255}, track{210, 214, 226, 255}, fill{60, 170, 90, 255},
        button{70, 120, 210, 255}, pressed{50, 95, 180, 255};
    c.ring(holdCentre(), holdRadius() - 4, holdRadius() + 14, 1, track);
    if (held_ > 0) c.ring(holdCentre(), holdRadius() - 4, holdRadius() + 14, progress(), fill);
    c.disc(holdCentre(), holdRadius() - 10, holder_ >= 0 ? pressed : button);
    // A hand's mark on the button: a plain dot.
    c.disc(holdCentre(), 22, {250, 246, 236, 255});
    c.disc(closeCentre(), closeRadius(), track);
    Vec2 cc = closeCentre();
    float k = closeRadius() * 0.45f;
    c.line({cc.x - k, cc.y - k}, {cc.x + k, cc.y + k}, 7, ink);
    c.line({cc.x - k, cc.y + k}, {cc.x + k, cc.y - k}, 7, ink);
}

}  // namespace mt::desktop
