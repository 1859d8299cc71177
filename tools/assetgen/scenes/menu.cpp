#include <cmath>

#include "tools/assetgen/scenes/Scenes.h"
#include "tools/assetgen/scenes/menu/MenuArt.h"

namespace assetgen {

namespace {

using namespace layout;
using namespace menu;

// A wheel of the locomotive or the first two wagons, at x along the bottom edge of its body.
Node trainWheelNode(int tag, double x) {
    return Node::sprite("Menu/roda_trem.png").tag(tag).pos(x, kTrainWheelR).z(1);
}

// Keys for a wheel turning counter-clockwise once a second, the way the train rolls over the top.
Track spin(int tag, int lastFrame) {
    Track t = Track::tag(tag, Property::Rotation);
    for (int f = 0; f <= lastFrame; f += 60) t.key(f, -360.0 * (f / 60));
    return t;
}

// A small up-and-down of a body while it rolls.
Track bob(int tag, double x, double y, int lastFrame) {
    Track t = Track::tag(tag, Property::Position);
    for (int f = 0; f <= lastFrame; f += 30) t.key(f, x, f % 60 == 0 ? y : y + 3, Ease::InOut);
    return t;
}

Node locomotiveNode() {
    // The body turns around the ground's centre: the anchor puts that centre kTrack below the
    // lower edge of the wheels.
    Node tram = Node::node("tram").tag(53).size(kTramW, kTramH).anchor(0.5, -kTrack / kTramH);
    Node holder = Node::node("locomotiva").tag(226).size(kTramW, kTramH);
    Node body = Node::node("tremCorpo").tag(157).size(kTramW, kTramH);
    body.add(Node::sprite("Menu/locomotiva.png").tag(158).pos(kTramW / 2, kTramH / 2));
    for (auto [tag, x] : {std::pair{161, 70.0}, {162, 150.0}, {163, 270.0}})
        body.add(trainWheelNode(tag, x));
    // The cabin window, with the mascot and the overlay shown with the train sound.
    Node cabin = Node::node("cabine").tag(170).size(62, 58).pos(244, kTramH - 132).z(2);
    cabin.add(Node::sprite("Menu/mipo_cabine.png").tag(171).pos(31, 26));
    cabin.add(Node::sprite("Menu/apito.png").tag(178).pos(60, 150).opacity(0));
    body.add(cabin);
    // The puffs rest 140 points above the chimney's top (y 225); each starts 160 points lower,
    // behind the chimney, and rises back to here.
    const double chimneyX = 80, chimneyTop = kTramH - 25;
    const double puffs[4][2] = {{10, 140}, {0, 152}, {-10, 144}, {0, 160}};
    for (int i = 0; i < 4; ++i)
        body.add(Node::sprite("Menu/fumaca.png")
                     .tag(179 + i)
                     .pos(chimneyX + puffs[i][0], chimneyTop + puffs[i][1])
                     .z(-1));
    holder.add(body);
    tram.add(holder);
    return tram;
}

Node wagonBody(int tag, const char* name, const char* picture, int firstWheel) {
    Node body = Node::node(name).tag(tag).size(kWagonW, kWagonH);
    body.add(Node::sprite(picture).tag(firstWheel + 2).pos(kWagonW / 2, kWagonH / 2));
    body.add(trainWheelNode(firstWheel, 70));
    body.add(trainWheelNode(firstWheel + 1, 230));
    return body;
}

// The second wagon carries the third one at a fixed point of its own space, so its content
// rectangle reaches from that point's corner to its own body: the corner is worked out so that
// the third wagon's wheels stand on the track, one place (the tilt of its picture) further on.
Node secondWagonNode() {
    const double a = kWagon3Scale;
    const double wheelR = a * kWheelScale * kWheelR;
    const double rim = kTrack + wheelR - 2;  // wheel centres, sunk a little into the rails
    const double chordX = kWheel1X - kWheel2X, chordY = kWheel2Y - kWheel1Y;
    const double halfChord = a * std::sqrt(chordX * chordX + chordY * chordY) / 2;
    const double d = std::sqrt(rim * rim - halfChord * halfChord);
    const double tilt = wagon3Tilt() * M_PI / 180.0;
    // Midpoint of the wheels relative to the corner of the second wagon's rectangle.
    const double midX = kWinW * 0.47 + a * ((kWheel1X + kWheel2X) / 2 - kWagon3W / 2.0);
    const double midY = kWinH * 0.32 + a * ((kWheel1Y + kWheel2Y) / 2 - kWagon3H / 2.0);
    const double cornerX = d * std::sin(tilt) - midX, cornerY = d * std::cos(tilt) - midY;
    const double right = kWagonW / 2, top = kTrack + kWagonH;
    const double width = right - cornerX, height = top - cornerY;

    Node wagon = Node::node("wagon2")
                     .tag(106)
                     .size(width, height)
                     .anchor(-cornerX / width, -cornerY / height);
    wagon.add(wagonBody(107, "vagao2Corpo", "Menu/vagao2.png", 108)
                  .pos(-cornerX - kWagonW / 2, kTrack - cornerY));
    return wagon;
}

Node groundNode() {
    Node ground = Node::node("ground").tag(30).size(kGroundNode, kGroundNode).anchor(0.5, 0.5);
    ground.add(Node::sprite("Menu/chao.png").tag(31).pos(kGroundNode / 2, kGroundNode / 2));
    return ground;
}

}  // namespace

void generateMenuArt(Pack& pack) {
    pack.writePng("Menu/Ceu.png", sky());
    pack.writePng("Menu/logo-mipo.png", logo());
    pack.writePng("Menu/info_normal.png", infoButton(false));
    pack.writePng("Menu/info_selected.png", infoButton(true));
    pack.writePng("Menu/pentagrama.png", staffButton());
    pack.writePng("Menu/facebook.png", shareButton());
    pack.writePng("Menu/botao.png", sparkles());
    pack.writePng("Menu/arvore.png", trees());
    pack.writePng("Menu/chao.png", ground());
    pack.writePng("Menu/roda_trem.png", trainWheel());
    pack.writePng("Menu/locomotiva.png", locomotive());
    pack.writePng("Menu/mipo_cabine.png", mascotInCabin());
    pack.writePng("Menu/apito.png", whistle());
    pack.writePng("Menu/fumaca.png", puff());
    pack.writePng("Menu/vagao1.png", pianoWagon());
    pack.writePng("Menu/vagao2.png", drumWagon());
    pack.writePng("Menu/vagao3.png", songWagon());
    pack.writePng("Menu/roda.png", wheel());
    pack.writePng("Menu/grade_madeira.png", grille());

    // The scene: the four nodes the menu takes out, at the places the menu gives them.
    const double cx = kWinW / 2, cy = kGroundCentreY;
    Node root = Node::node("MenuScene").size(kWinW, kWinH);
    root.add(groundNode().pos(cx, cy).z(5));
    root.add(locomotiveNode().pos(cx, cy).rotation(-23).z(8));
    Node wagon1 =
        Node::node("wagon1").tag(99).size(kWagonW, kWagonH).anchor(0.5, -kTrack / kWagonH);
    wagon1.add(wagonBody(100, "vagao1Corpo", "Menu/vagao1.png", 101));
    root.add(wagon1.pos(cx, cy).z(7));
    root.add(secondWagonNode().pos(cx, cy).rotation(23).z(6));
    pack.writeLayout("Menu/MenuScene.csb", document(root));

    // Timelines. The locomotive's runs eight seconds with four events; two of them come a second
    // apart, so that puffs of one event are still rising when the next starts.
    {
        Timeline tl;
        tl.duration(480);
        for (int tag : {161, 162, 163}) tl.add(spin(tag, 480));
        tl.add(bob(158, kTramW / 2, kTramH / 2, 480));
        tl.event(45, "apito");
        tl.event(105, "clique");
        tl.event(285, "apito");
        tl.event(405, "clique");
        pack.writeLayout("Menu/Tram.csb", document(locomotiveNode(), tl));
    }
    for (auto [file, body, name, picture, wheel] :
         {std::tuple{"Menu/Vagao1.csb", 100, "vagao1Corpo", "Menu/vagao1.png", 101},
          std::tuple{"Menu/Vagao2.csb", 107, "vagao2Corpo", "Menu/vagao2.png", 108}}) {
        Timeline tl;
        tl.duration(60);
        tl.add(spin(wheel, 60));
        tl.add(spin(wheel + 1, 60));
        tl.add(bob(wheel + 2, kWagonW / 2, kWagonH / 2, 60));
        pack.writeLayout(file, document(wagonBody(body, name, picture, wheel), tl));
    }
}

}  // namespace assetgen
