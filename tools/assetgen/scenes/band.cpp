#include "tools/assetgen/scenes/Scenes.h"

namespace assetgen {

// Placeholder: one sample picture and one sample layout show the kit working until the scene's
// own art replaces them.
void generateBandArt(Pack& pack) {
    const std::string picture = "Jogo02/Sample.png";
    Size size = pack.writePng(picture, labelledPicture(320, 120, rgb(0xC0392B), "Band"));

    using namespace layout;
    Node root = Node::node("sample").size(1350, 768);
    root.add(Node::sprite(picture).name("samplePicture").tag(1).pos(675, 384));
    root.add(Node::button(picture).name("sampleButton").tag(2).pos(675, 384 - size.height - 20));
    Timeline tl;
    tl.add(Track::tag(1, Property::Scale).key(0, 1.0).key(30, 1.1, Ease::InOut).key(60, 1.0));
    tl.event(60, "loop");
    pack.writeLayout("Jogo02/Sample.csb", document(root, tl));
}

}  // namespace assetgen
