#pragma once
// One art generator per scene: each writes that scene's pictures and layout files into the pack.
//
// How to use the kit (tools/assetgen/kit/):
// - Draw with assetgen::Image (Image.h): canvas pixels, origin top-left, y down. Shapes take a
//   Paint (a Color, Paint::vertical / linear / radial gradients); stroke* draws outlines; badge()
//   is a filled, outlined rounded plate; text()/textCentred()/textFitted() draw UTF-8 labels in
//   DejaVu fonts with an optional outline; labelledPicture() makes a ready placeholder plate.
// - Save with pack.writePng("Menu/Logo.png", img); it returns the picture's Size, and
//   pack.pictureSize(path) gives it again later (pictures of generateSharedArt are written before
//   any scene runs, so every scene may ask for theirs).
// - Build layouts with assetgen::layout (Layout.h): Node::node / sprite / button, their field
//   setters (pos, anchor, size, scale, rotation, opacity, visible, z, tag, name, rect, ...),
//   add() for children, Timeline with Track keys and frame events; then
//   pack.writeLayout("Menu/MenuScene.csb", layout::document(root, timeline)).
//   Positions are points, y up, from the parent's bottom-left corner; the design canvas is
//   1350 x 768.
// - Output must be deterministic: no clocks, no unseeded randomness, no iteration over
//   unordered containers. Each generator runs on a worker thread of its own, after shared art.

#include "tools/assetgen/kit/Pack.h"

namespace assetgen {

void generateSharedArt(Pack& pack);  // runs first, alone
void generateMenuArt(Pack& pack);
void generateLessonArt(Pack& pack);
void generateInfoArt(Pack& pack);
void generatePianoArt(Pack& pack);
void generateBandArt(Pack& pack);
void generateMemoryArt(Pack& pack);
void generateChooserArt(Pack& pack);
void generateDesktopArt(Pack& pack);

}  // namespace assetgen
