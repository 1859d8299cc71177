/*
 * Recursive walks that rely on each child list being sorted by z already: one index runs through
 * the negative children, the node itself is visited, and the same index carries on with the rest.
 * The root must not be null.
 */
#include "engine/scene/DrawOrder.h"

namespace mt {

void DrawOrder::visit(Node* root, const std::function<void(Node*)>& fn) {
    const auto& kids = root->children_;
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) visit(kids[i].get(), fn);
    fn(root);
    for (; i < kids.size(); ++i) visit(kids[i].get(), fn);
}

void DrawOrder::visitVisible(Node* root, const Affine2D& parent, int parentOpacity,
                             const std::function<void(Node*, const Affine2D&, int)>& fn) {
    if (!root->isVisible()) return;
    Affine2D world = parent * root->nodeToParentTransform();
    // Multiplies before dividing and truncates: 128 under 128 gives 64.
    int opacity = root->getOpacity() * parentOpacity / 255;
    const auto& kids = root->children_;
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
        visitVisible(kids[i].get(), world, opacity, fn);
    fn(root, world, opacity);
    for (; i < kids.size(); ++i) visitVisible(kids[i].get(), world, opacity, fn);
}

}  // namespace mt
