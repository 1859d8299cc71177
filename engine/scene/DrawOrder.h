#pragma once
// Walks a subtree in drawing order: children with z < 0, the node, then z >= 0; equal z keeps
// insertion order. The touch dispatcher, the renderers and the tree dump all walk this way.
//
// Re-entrancy: the callback must not add, remove or reorder nodes of the tree being walked.
// Threads: main thread only.
#include <functional>

#include "engine/core/Geometry.h"
#include "engine/scene/Node.h"

namespace mt {

class DrawOrder {
  public:
    static void visit(Node* root, const std::function<void(Node*)>& fn);
    // Visits only visible subtrees, passing the world transform and the cascaded opacity.
    static void visitVisible(Node* root, const Affine2D& parent, int parentOpacity,
                             const std::function<void(Node*, const Affine2D&, int)>& fn);
};

}  // namespace mt
