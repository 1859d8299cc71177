/*
 * Turns the director's current state into quads and hands them one by one to the caller's
 * callback, back to front. buildDrawList reads the transition state and decides which scenes to
 * walk and where to place them. drawTree walks one tree through DrawOrder::visitVisible and emits
 * at most one quad per node; the black veil of a fade comes last, over everything. Nothing is kept
 * between calls.
 */
#include "engine/scene/DrawList.h"

#include <utility>

#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"
#include "engine/services/VideoNode.h"

namespace mt {

namespace {
void contentCorners(const Affine2D& world, Size s, Vec2 out[4]) {
    out[0] = world.apply({0, 0});
    out[1] = world.apply({s.width, 0});
    out[2] = world.apply({s.width, s.height});
    out[3] = world.apply({0, s.height});
}

void drawTree(Node* root, const Affine2D& base, const DrawListSource& out) {
    if (!root) return;
    PictureRef pic;
    DrawOrder::visitVisible(root, base, 255, [&](Node* n, const Affine2D& world, int op) {
        if (op <= 0) return;
        Size size = n->getContentSize();
        if (size.width == 0 || size.height == 0) return;
        DrawQuad q;
        contentCorners(world, size, q.corners);
        if (n->kind() == NodeKind::Video) {
            auto* v = static_cast<VideoNode*>(n);
            if (!v->hasFile()) return;
            q.kind = DrawQuad::Kind::Video;
            q.video = v;
            q.color.a = static_cast<uint8_t>(op);
            out.quad(q);
            return;
        }
        // A picture whose size the backend cannot give yet is left out of this frame only; the
        // next call asks again.
        if (!n->pictureToDraw(pic) || pic.rect.empty()) return;
        int tw = 0, th = 0;
        if (!out.pictureSize(pic.path, tw, th) || tw <= 0 || th <= 0) return;
        // A rectangle from x 100 to 300 in a picture 400 wide gives u0 0.25 and u1 0.75. Flipping
        // swaps these while the corners stay put.
        float u0 = pic.rect.minX() / static_cast<float>(tw);
        float u1 = pic.rect.maxX() / static_cast<float>(tw);
        // Picture rectangles count y down from the top; local y counts up.
        float vBottom = pic.rect.maxY() / static_cast<float>(th);
        float vTop = pic.rect.minY() / static_cast<float>(th);
        if (pic.flipX) std::swap(u0, u1);
        if (pic.flipY) std::swap(vBottom, vTop);
        q.kind = DrawQuad::Kind::Picture;
        // Points into a buffer the next node overwrites, so the callback must use or copy the path
        // before it returns.
        q.picture = &pic.path;
        q.uv[0] = u0;
        q.uv[1] = vBottom;
        q.uv[2] = u1;
        q.uv[3] = vTop;
        Color c = n->getColor();
        q.color = {c.r, c.g, c.b, static_cast<uint8_t>(op)};
        out.quad(q);
    });
}
}  // namespace

void buildDrawList(Director& d, Size design, const DrawListSource& out) {
    auto black = [&](float amount) {
        // Rounds to nearest: 0.5 gives 128, and 0 gives no quad.
        int a = static_cast<int>(amount * 255.0f + 0.5f);
        if (a <= 0) return;
        DrawQuad q;
        q.corners[0] = {0, 0};
        q.corners[1] = {design.width, 0};
        q.corners[2] = {design.width, design.height};
        q.corners[3] = {0, design.height};
        q.color = {0, 0, 0, static_cast<uint8_t>(a > 255 ? 255 : a)};
        out.quad(q);
    };
    Director::TransitionState ts = d.transitionState();
    if (!ts.active) {
        drawTree(d.getRunningScene(), Affine2D::identity(), out);
    } else if (ts.kind == Transition::Kind::Fade) {
        // Through black: the old scene darkens during the first half, the new one brightens after.
        if (ts.progress < 0.5f) {
            drawTree(ts.outgoing, Affine2D::identity(), out);
            // At progress 0.25 the veil is half opaque. Both halves reach full black at 0.5, which
            // hides the switch of scenes.
            black(ts.progress * 2.0f);
        } else {
            drawTree(ts.incoming, Affine2D::identity(), out);
            black((1.0f - ts.progress) * 2.0f);
        }
    } else if (ts.kind == Transition::Kind::MoveInBottom) {
        drawTree(ts.outgoing, Affine2D::identity(), out);
        // With y up and a height of 768, progress 0.25 puts the incoming scene at -576; it reaches
        // 0 at the end.
        float dy = -(1.0f - ts.progress) * design.height;
        drawTree(ts.incoming, Affine2D::translation(0, dy), out);
    } else {
        drawTree(ts.incoming, Affine2D::identity(), out);
    }
}

}  // namespace mt
