// The band game's art: the stage with its curtains, the two boys with their timelines, the three
// instruments (keys, pads and strings named after their sounds), and the recording set.
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/scenes/Scenes.h"
#include "tools/assetgen/scenes/band/BandGeometry.h"
#include "tools/assetgen/scenes/band/BandPictures.h"

namespace assetgen {

using namespace band;

namespace {

void writeStage(Pack& pack) {
    using namespace layout;
    Node root = Node::node("Jogo02").size(1350, 768);
    root.add(Node::sprite(kBackground).tag(153));
    root.add(Node::sprite(kRecordBackdrop).tag(127).anchor(0.5, 0));
    root.add(Node::sprite(kStageLeft).tag(165));
    root.add(Node::sprite(kStageRight).tag(164));
    root.add(Node::button(kBackButton, kBackButtonOn).tag(154));
    root.add(Node::button(kRecordButton, kRecordButtonOn).tag(155));

    // The instruments hang from the stage floor: the holder's top edge is the floor line.
    Node holder = Node::node().tag(168).anchor(0.5, 0).size(kHolderWidth, kHolderHeight);

    Node keys = Node::sprite(kKeyboard).tag(1000).anchor(0, 0).pos(kKeyboardX, kKeyboardY);
    // White keys take tags 172..181 and black ones 182..188 with no gap, so an eleventh white key
    // would collide with the first black tag. The y given is the key's centre, half its height
    // above kKeyBottom.
    for (int i = 0; i < 10; ++i)
        keys.add(Node::sprite(kWhiteKeyOn)
                     .tag(172 + i)
                     .name(kWhiteKeyNames[i])
                     .pos(whiteKeyCentreX(i), kKeyBottom + kWhiteKeyHeight / 2.0));
    for (int i = 0; i < 7; ++i)
        keys.add(
            Node::sprite(kBlackKey).pos(blackKeyCentreX(i), kKeyTop - kBlackKeyHeight / 2.0).z(1));
    // Same places as the plain black keys but z 2 over their z 1, so a visible 'on' picture covers
    // the plain key.
    for (int i = 0; i < 7; ++i)
        keys.add(Node::sprite(kBlackKeyOn)
                     .tag(182 + i)
                     .name(kBlackKeyNames[i])
                     .pos(blackKeyCentreX(i), kKeyTop - kBlackKeyHeight / 2.0)
                     .z(2));
    // add() takes the child by value, so the holder gets a copy: keys added to this variable
    // afterwards would not reach the layout. The same goes for the drum, the guitar and the holder
    // itself.
    holder.add(keys);

    Node drum = Node::sprite(kDrum).tag(1001).anchor(0, 0).pos(kDrumX, kDrumY);
    for (int i = 0; i < 5; ++i)
        drum.add(Node::sprite(padOnPicture(i))
                     .tag(197 + i)
                     .name(kPads[i].name)
                     .pos(kPads[i].x, kPads[i].y));
    holder.add(drum);

    Node guitar = Node::sprite(kGuitar).tag(1002).anchor(0, 0).pos(kGuitarX, kGuitarY);
    // Each string gets seven areas without a picture, named string then area, so 3_2 is area 2 of
    // string 3, plus one 'on' sprite named by the string alone.
    for (int s = 1; s <= 6; ++s) {
        const std::string name = std::to_string(s);
        const double y = stringY(s);
        for (int i = 0; i <= 6; ++i) {
            FretArea a = fretArea(i);
            guitar.add(Node::node(name + "_" + std::to_string(i))
                           .pos(a.x0, y - kStringHeight / 2.0)
                           .size(a.x1 - a.x0, kStringHeight));
        }
        guitar.add(Node::sprite(kStringOn)
                       .tag(10020 + s)
                       .name(name)
                       .pos((kStringX0 + kStringX1) / 2.0, y)
                       .z(1));
    }
    holder.add(guitar);
    root.add(holder);

    root.add(Node::sprite(kMusicOn).tag(160));
    root.add(Node::sprite(kMusicOff).tag(162));
    // Throws unless the button's picture was written earlier in this run. The three icons share
    // the button's centre: a 120 x 90 picture would put them all at (60, 45).
    Size button = pack.pictureSize(kInstrumentButton);
    Node instrument = Node::button(kInstrumentButton, kInstrumentButtonOn).tag(156);
    const char* icons[3] = {kIconKeyboard, kIconDrum, kIconGuitar};
    for (int i = 0; i < 3; ++i)
        instrument.add(
            Node::sprite(icons[i]).tag(157 + i).pos(button.width / 2.0, button.height / 2.0));
    root.add(instrument);
    root.add(Node::sprite(kCurtainLeft).tag(163).anchor(1, 0));
    root.add(Node::sprite(kCurtainRight).tag(166).anchor(0, 0));

    // Run on the music-on icon when the show starts: a short pulse.
    Timeline tl;
    // Frames 0, 7 and 15 at 60 per second make a pulse of a quarter of a second. It ends at the
    // scale it began with, so the icon keeps its size.
    tl.add(Track::tag(160, Property::Scale)
               .key(0, 1.0)
               .key(7, 1.35, Ease::Out)
               .key(15, 1.0, Ease::In));
    tl.duration(15);
    pack.writeLayout("Jogo02/Jogo02.csb", document(root, tl));
}

// A boy made of five parts; `base` is the first tag of the parts (legs, body, left arm, right arm,
// head).
layout::Node boyNode(int tag, const std::string& name, const BoyLook& look, int base) {
    using namespace layout;
    Node boy = Node::node(name).tag(tag).anchor(0.5, 0).size(kBoyWidth, kBoyHeight);
    boy.add(Node::sprite(look.legs).tag(base).pos(kBoyWidth / 2.0, 55));
    boy.add(Node::sprite(look.body).tag(base + 1).pos(kBoyWidth / 2.0, 150).z(1));
    // The anchor near the top of the arm picture is the point it turns about, so rotation keys
    // swing the arm from the shoulder. Both arms use one picture, 58 points either side of the
    // middle.
    boy.add(Node::sprite(look.arm).tag(base + 2).anchor(0.5, 0.92).pos(kBoyWidth / 2.0 - 58, 198));
    boy.add(Node::sprite(look.arm).tag(base + 3).anchor(0.5, 0.92).pos(kBoyWidth / 2.0 + 58, 198));
    boy.add(Node::sprite(look.head).tag(base + 4).pos(kBoyWidth / 2.0, 262).z(2));
    return boy;
}

void writeBoy(Pack& pack) {
    using namespace layout;
    Node root = Node::node("Boy");
    // Base 41 makes the legs 41, the body 42, the arms 43 and 44 and the head 45; the tracks below
    // find the parts by these tags.
    root.add(boyNode(40, "", boyLook(), 41));
    const double cx = kBoyWidth / 2.0;

    // 0..120 dance (looped), 120..240 hello; both end in the pose of frame 0.
    Track left = Track::tag(43, Property::Rotation);
    Track right = Track::tag(44, Property::Rotation);
    Track head = Track::tag(45, Property::Rotation);
    Track body = Track::tag(42, Property::Position);
    Track headPos = Track::tag(45, Property::Position);
    // The arms alternate: at frames 0, 30, 60, 90 and 120 the left one is at 25, 140, 25, 140, 25
    // and the right one at -140, -25, -140, -25, -140. The head tilts to -10 at 30 and to 10 at
    // 90.
    for (int f = 0; f <= 120; f += 30) {
        bool up = (f / 30) % 2 == 1;
        left.key(f, up ? 140.0 : 25.0, Ease::InOut);
        right.key(f, up ? -25.0 : -140.0, Ease::InOut);
        head.key(f, f % 60 == 0 ? 0.0 : (f == 30 ? -10.0 : 10.0), Ease::InOut);
    }
    // Position keys are absolute, so cx, 150 and 262 repeat the places set in boyNode() and must
    // change with them. Body and head rise 8 points together at 15, 45, 75 and 105, which keeps
    // the head on the body.
    for (int f = 0; f <= 120; f += 15) {
        double dy = (f / 15) % 2 == 1 ? 8 : 0;
        body.key(f, cx, 150 + dy, Ease::InOut);
        headPos.key(f, cx, 262 + dy, Ease::InOut);
    }
    left.key(150, 20.0, Ease::InOut).key(240, 25.0);
    right.key(140, -165.0, Ease::InOut);
    // The wave: -130 at frames 160 and 200, -165 at 180 and 220.
    for (int f = 160; f <= 220; f += 20)
        right.key(f, (f / 20) % 2 == 0 ? -130.0 : -165.0, Ease::InOut);
    right.key(240, -140.0);
    head.key(180, -8.0, Ease::InOut).key(240, 0.0);
    // Same place as at frame 120, so the body stays still through the hello.
    body.key(240, cx, 150);
    headPos.key(240, cx, 262);
    Timeline tl;
    tl.add(left).add(right).add(head).add(body).add(headPos).duration(240);
    pack.writeLayout("Jogo02/Boy.csb", document(root, tl));
}

void writeRecordBoy(Pack& pack) {
    using namespace layout;
    Node root = Node::node("RecordBoy");
    root.add(boyNode(215, "", recordBoyLook(), 221));
    // 0..180 counts three beats with a raised arm, 180..240 dances (looped while recording),
    // 240..390 throws both arms up for the announcement.
    Track left = Track::tag(223, Property::Rotation);
    Track right = Track::tag(224, Property::Rotation);
    Track head = Track::tag(225, Property::Rotation);
    left.key(0, 20.0);
    right.key(0, -20.0, Ease::Out).key(20, -170.0);
    // A beat lasts 60 frames, one second. In beat 0 the right arm drops to -140 at frame 40 and is
    // back at -170 at 60, with the head tilting to -8 at 40; beat 1 repeats this at 100 and 120.
    for (int beat = 0; beat < 3; ++beat) {
        int f = 20 + beat * 60;
        right.key(f + 20, -140.0, Ease::InOut).key(f + 40, -170.0, Ease::InOut);
        head.key(f, 0.0, Ease::InOut).key(f + 20, -8.0, Ease::InOut).key(f + 40, 0.0);
    }
    right.key(180, -20.0, Ease::InOut);
    left.key(180, 20.0, Ease::InOut).key(210, 120.0, Ease::InOut).key(240, 20.0, Ease::InOut);
    right.key(210, -120.0, Ease::InOut).key(240, -20.0, Ease::InOut);
    head.key(180, 0.0, Ease::InOut).key(210, 8.0, Ease::InOut).key(240, 0.0, Ease::InOut);
    // The right arm mirrors the left with opposite signs, and both return at 390 to their values
    // of frame 0.
    left.key(270, 160.0, Ease::InOut).key(360, 150.0, Ease::InOut).key(390, 20.0);
    right.key(270, -160.0, Ease::InOut).key(360, -150.0, Ease::InOut).key(390, -20.0);
    head.key(300, -6.0, Ease::InOut).key(330, 6.0, Ease::InOut).key(390, 0.0);
    Timeline tl;
    tl.add(left).add(right).add(head).duration(390);
    pack.writeLayout("Jogo02/RecordBoy.csb", document(root, tl));
}

void writeRecordSet(Pack& pack) {
    using namespace layout;
    Node root = Node::node("Record");
    root.add(Node::button(kRecordBack, kRecordBackOn).tag(218));
    Size face = pack.pictureSize(kClock);
    const double cx = face.width / 2.0, cy = face.height / 2.0;
    Node clock = Node::sprite(kClock).tag(192);
    // Quarter marks, clockwise from twelve: each the same wedge turned about the centre.
    for (int i = 0; i < 4; ++i)
        clock.add(
            Node::sprite(kClockMark).tag(196 + i).anchor(0, 0).pos(cx, cy).rotation(90.0 * i));
    clock.add(Node::sprite(kClockHand).tag(200).anchor(0.5, 0.12).pos(cx, cy).z(1));
    root.add(clock);
    const char* numbers[3] = {kNumber3, kNumber2, kNumber1};
    for (int i = 0; i < 3; ++i) root.add(Node::sprite(numbers[i]).tag(201 + i));
    pack.writeLayout("Jogo02/Record.csb", document(root));
}

}  // namespace

void generateBandArt(Pack& pack) {
    // Pictures come first because writeStage() and writeRecordSet() ask the pack for picture
    // sizes, which throws for a picture not yet written. The four layout writers use different
    // paths and nothing of each other's, so their own order is free.
    writeBandPictures(pack);
    writeStage(pack);
    writeBoy(pack);
    writeRecordBoy(pack);
    writeRecordSet(pack);
}

}  // namespace assetgen
