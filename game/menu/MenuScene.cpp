/*
 * Builds the main menu and leads from it to the other scenes. init lays out the sky, logo and
 * three tagged buttons, starts the timers and music, then hands the loaded layout to buildTrain,
 * which moves its nodes into this layer. Ground, trees, locomotive and wagons turn about points at
 * or below the bottom edge, so their rotation reads as travel. Touches arrive in two ways: buttons
 * call their handlers, while the layer's own listener turns the train on a drag and opens a scene
 * on a tap. Parts absent from the layout are skipped, so code using them tests for null.
 */
#include "game/menu/MenuScene.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/input/SingleTouch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/band/RecordScene.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/lesson/LearnScene.h"
#include "game/piano/PianoScene.h"
#include "game/platform/HostCalls.h"

namespace {
const char* const kLayoutFile = "Menu/MenuScene.csb";
const char* const kButtonSound = "Effect/bt.ogg";
}  // namespace

mt::RefPtr<mt::Scene> MenuScene::scene() {
    return mt::sceneWith<MenuScene>();
}

// The margin of 20 is also the unit for the star and puff offsets further down, so changing it
// rescales those animations as well as the button spacing.
MenuScene::MenuScene()
    : margin(20.0f), wheelAngle(0), dragAngle(0), lastTouch{0, 0}, dragged(false) {}

bool MenuScene::init() {
    if (!mt::Layer::init()) return false;

    mt::addSingleTouchListener(this, &MenuScene::onTouchBegan, &MenuScene::onTouchMoved,
                               &MenuScene::onTouchEnded);

    mt::Size win = mt::director().getWinSize();
    w = win.width;
    h = win.height;
    const float m = margin;

    auto sky = mt::Sprite::create("Menu/Ceu.png", mt::Rect{255, 1, 1350, 768});
    sky->setPosition(w * 0.5f, h * 0.5f);
    addChild(sky, 0);

    auto logo = mt::Sprite::create("Menu/logo-mipo.png");
    logo->setPosition(w * 0.5f, h * 0.98f - logo->getContentSize().height);
    logo->setScale(w * 0.00065f);
    addChild(logo, 10);

    // Called once directly so that a cloud is under way at the start instead of after the first 15
    // s interval.
    moveCloud(0);
    schedule("moveCloud", 15.0f, [this](float dt) { moveCloud(dt); });
    schedule("rotateWheels", 0.002f, [this](float dt) { rotateWheels(dt); });

    // Shared by the three corner buttons; onButtonTouch tells them apart by tag, so each must be
    // added with its own tag.
    auto handler = [this](mt::Node* sender, mt::ButtonEvent e) { onButtonTouch(sender, e); };

    auto info = mt::WidgetButton::create("Menu/info_normal.png", "Menu/info_selected.png");
    info->setTouchEnabled(true);
    const mt::Size infoSize = info->getContentSize();
    info->setPosition(m + infoSize.width * 0.5f, h - m - infoSize.height * 0.5f);
    info->setScale(h * 0.0015f);
    info->addTouchEventListener(handler);
    addChild(info, 2, kInfoTag);

    auto penta = mt::WidgetButton::create("Menu/pentagrama.png", "Menu/pentagrama.png");
    penta->setTouchEnabled(true);
    const mt::Size pentaSize = penta->getContentSize();
    // Kept in a variable because initStars places its stars around this same point.
    const mt::Vec2 pentaCentre{w - m - infoSize.width * 0.8f, h - m - pentaSize.height * 0.3f};
    penta->setPosition(pentaCentre);
    penta->setScale(h * 0.0008f);
    penta->addTouchEventListener(handler);
    addChild(penta, 2, kPentaTag);

    auto share = mt::WidgetButton::create("Menu/facebook.png", "Menu/facebook.png");
    share->setTouchEnabled(true);
    share->setPosition(w - m - infoSize.width - pentaSize.width * 0.6f,
                       h - m - pentaSize.height * 0.3f);
    share->setScale(h * 0.0008f);
    share->addTouchEventListener(handler);
    addChild(share, 5, kShareTag);

    initStars(pentaCentre);

    // Without the layout there is no train, but the sky, buttons and stars still work and init
    // still succeeds.
    if (mt::RefPtr<mt::Node> root = mt::layout::load(kLayoutFile)) buildTrain(root.get());

    mt::sound().setMusicVolume(1.0f);
    mt::sound().playMusic("audio_fundo.ogg", true);
    return true;
}

// Detaches a direct child of the layout root so it can be added to this layer. The reference is
// taken before the removal, since the parent may hold the last one; the caller must add the node
// elsewhere before letting the result go.
mt::RefPtr<mt::Node> MenuScene::takeFromLayout(mt::Node* root, int tag) {
    mt::RefPtr<mt::Node> n(root->getChildByTag(tag));
    if (!n) {
        mt::log().write("%s: no node with tag %d below the root", kLayoutFile, tag);
        return nullptr;
    }
    n->removeFromParent(false);
    return n;
}

// Loops frames 0 to endFrame of an animation file on body. A file that fails to load leaves the
// body still. With events set, frame events reach onTremFrameEvent; the callback holds a bare
// this, so the timeline must not outlive the scene.
void MenuScene::startTimeline(mt::Node* body, const char* file, int endFrame, bool events) {
    mt::RefPtr<mt::Timeline> tl = mt::layout::loadTimeline(file);
    if (!tl) return;
    body->runAction(tl);
    tl->gotoFrameAndPlay(0, endFrame, true);
    if (events)
        tl->setFrameEventCallback(
            [this](const std::string&, int frame) { onTremFrameEvent(frame); });
}

void MenuScene::buildTrain(mt::Node* root) {
    const float m = margin;
    // Stays 0 if the ground node is missing, which puts the train's pivot on the bottom edge
    // instead of below it.
    float groundHeight = 0;

    if (mt::RefPtr<mt::Node> ground = takeFromLayout(root, kGroundTag)) {
        groundHeight = ground->getContentSize().height;
        // The pivot lies 0.6 ground heights below the screen: a ground 1000 high is placed at y =
        // -600. Trees and train use the same height so that they follow its curve.
        ground->setPosition(w * 0.5f, groundHeight * -0.6f);
        // One degree per 0.1 s is a full turn in 36 s; the trees take 0.2 s per degree, so they
        // pass at half that speed and seem further away.
        ground->runAction(mt::repeatForever(mt::rotateBy(0.1f, 1.0f)));
        addChild(ground.get(), 5);
    }

    // Twelve trees 30 degrees apart fill the circle, alternating between two crops of one picture.
    for (int k = 0; k < 12; ++k) {
        auto tree = k % 2 == 0 ? mt::Sprite::create("Menu/arvore.png", mt::Rect{13, 2, 569, 489})
                               : mt::Sprite::create("Menu/arvore.png", mt::Rect{0, 496, 570, 464});
        // An anchor far below the picture makes the tree swing around a distant centre: for the
        // 489 high crop it lies about 880 under its lower edge.
        tree->setAnchorPoint({0.5f, -1.8f});
        tree->setRotation(30.0f * k);
        tree->setPosition(w * 0.5f, groundHeight * -0.6f - m);
        tree->runAction(mt::repeatForever(mt::rotateBy(0.2f, 1.0f)));
        addChild(tree, 4);
    }

    const mt::Vec2 trainPos{w * 0.5f, groundHeight * -0.6f};

    if (mt::RefPtr<mt::Node> n = takeFromLayout(root, kTramTag)) {
        // A plain pointer, valid because addChild below makes this layer an owner before n goes
        // out of scope.
        tram = n.get();
        if (tram->getName().empty()) tram->setName("tram");
        tram->setPosition(trainPos);
        mt::Node* holder = tram->getChildByTag(kTramHolderTag);
        // Body, cabin and overlay are nested, so a gap at any level gives null for what lies
        // beneath it and the locomotive is still shown.
        mt::Node* body = holder ? holder->getChildByTag(kTramBodyTag) : nullptr;
        if (body) {
            startTimeline(body, "Menu/Tram.csb", 480, true);
            mt::Node* cabin = body->getChildByTag(kCabinTag);
            overlay = cabin ? cabin->getChildByTag(kOverlayTag) : nullptr;
            for (int i = 0; i < 4; ++i) {
                puffs[i] = body->getChildByTag(kFirstPuffTag + i);
                // Hidden until onTremFrameEvent fades them in.
                if (puffs[i]) puffs[i]->setOpacity(0);
            }
        } else {
            mt::log().write("%s: the locomotive has no body node %d/%d", kLayoutFile,
                            kTramHolderTag, kTramBodyTag);
        }
        // Start angle of the drive-in. Draw order falls from 8 to 6 along the train, so the
        // locomotive covers the first wagon and that one the second.
        tram->setRotation(90);
        addChild(tram, 8);
    }

    if (mt::RefPtr<mt::Node> n = takeFromLayout(root, kWagon1Tag)) {
        wagon1 = n.get();
        if (wagon1->getName().empty()) wagon1->setName("wagon1");
        wagon1->setPosition(trainPos);
        if (mt::Node* body = wagon1->getChildByTag(kWagon1BodyTag))
            startTimeline(body, "Menu/Vagao1.csb", 60, false);
        wagon1->setRotation(113);
        addChild(wagon1, 7);
    }

    if (mt::RefPtr<mt::Node> n = takeFromLayout(root, kWagon2Tag)) {
        wagon2 = n.get();
        if (wagon2->getName().empty()) wagon2->setName("wagon2");
        wagon2->setPosition(trainPos);
        if (mt::Node* body = wagon2->getChildByTag(kWagon2BodyTag))
            startTimeline(body, "Menu/Vagao2.csb", 60, false);
        wagon2->setRotation(136);
        addChild(wagon2, 6);

        // The last wagon is a button hung on wagon2 at order -1: it turns with wagon2 and is drawn
        // behind it. Its wheels and grille are its own children, so without wagon2 none of them
        // exist.
        auto item =
            mt::PictureButton::create("Menu/vagao3.png", "Menu/vagao3.png",
                                      [this](mt::Node* sender) { GoToSimonsGameScene(sender); });
        wagon3Item = item.get();
        wagon3Item->setName("wagon3Item");
        wagon3Item->setPosition(w * 0.47f, h * 0.32f);
        wagon3Item->setScale(w * 0.00036f);
        auto group = mt::ButtonGroup::create({wagon3Item});
        group->setPosition(0, 0);
        wagon2->addChild(group.get(), -1);

        auto makeWheel = [&](const char* name, float x, float y) {
            auto wheel = mt::Sprite::create("Menu/roda.png");
            wheel->setName(name);
            wheel->setPosition(x, y);
            wheel->setScale(1.05f);
            wagon3Item->addChild(wheel.get());
            return wheel.get();
        };
        wheel1 = makeWheel("wheel1", w * 0.4f, h * 0.105f);
        wheel2 = makeWheel("wheel2", w * 0.15f, h * 0.29f);
        auto g = mt::Sprite::create("Menu/grade_madeira.png");
        grille = g.get();
        grille->setName("grille");
        grille->setPosition(w * 0.28f, h * 0.227f);
        wagon3Item->addChild(grille);
    }

    // Drive-in: all three turn 113 degrees back together, keeping 23 degrees apart.
    if (tram) tram->runAction(mt::rotateTo(2.0f, -23));
    // The end angles -23, 0 and 23 are those onTouchMoved sets for a dragAngle of 0, so the first
    // drag after the drive-in starts without a jump.
    if (wagon1) wagon1->runAction(mt::rotateTo(2.0f, 0));
    if (wagon2) wagon2->runAction(mt::rotateTo(2.0f, 23));
}

// --- touches ---------------------------------------------------------------------------------

bool MenuScene::onTouchBegan(const mt::Touch& t) {
    lastTouch = t.location;
    dragged = false;
    // Clears a leftover mark under this id, so that a new touch starts as a tap.
    draggedTouches.erase(t.id);
    return true;
}

void MenuScene::onTouchMoved(const mt::Touch& t) {
    // The step of this finger (lastTouch may be another finger's).
    const float dx = t.location.x - t.previous.x;
    // Once a finger has made a horizontal step above 1 it counts as dragging until it lifts, even
    // if it then rests. Smaller steps still turn the train but leave the touch a tap.
    if (std::fabs(dx) > 1.0f) draggedTouches.insert(t.id);
    dragged = draggedTouches.count(t.id) > 0;
    // Twenty units of travel give one degree: a finger moving 100 to the right adds 5. The clamp
    // limits the train to 45 degrees either way.
    dragAngle = std::clamp(dragAngle + dx / 20.0f, -45.0f, 45.0f);
    if (tram) tram->setRotation(dragAngle - 23);
    if (wagon1) wagon1->setRotation(dragAngle);
    if (wagon2) wagon2->setRotation(dragAngle + 23);
    lastTouch = t.location;
}

void MenuScene::onTouchEnded(const mt::Touch& t) {
    // erase returns 1 for a finger that dragged, so this both forgets the finger and keeps the end
    // of a drag from opening a scene. The set decides, not dragged, which reflects just the latest
    // finger event.
    if (draggedTouches.erase(t.id) > 0) {
        dragged = false;
        return;
    }
    // Bounding boxes are in the parent's coordinates, and the wagons' parent is this layer, so the
    // point is converted to the same space. Where the boxes overlap, wagon1 wins.
    const mt::Vec2 p = convertToNodeSpace(t.location);
    if (wagon1 && wagon1->getBoundingBox().containsPoint(p)) {
        touchPiano();
    } else if (wagon2 && wagon2->getBoundingBox().containsPoint(p)) {
        touchDram();
    }
    dragged = false;
}

// --- buttons and scene changes ---------------------------------------------------------------

void MenuScene::onButtonTouch(mt::Node* sender, mt::ButtonEvent event) {
    // Acts on release inside the event stream, so pressing or moving on a button changes nothing.
    if (event != mt::ButtonEvent::Ended || !sender) return;
    switch (sender->getTag()) {
        case kInfoTag:
            showInfo();
            break;
        case kShareTag:
            showProfile();
            break;
        case kPentaTag:
            showPenta();
            break;
        default:
            break;
    }
}

void MenuScene::showInfo() {
    mt::log().write("show info!");
    mt::RefPtr<mt::Scene> next = InfoScene::scene();
    mt::sound().stopAllEffects();
    // The menu stays on the stack under the pushed scene, so its music is paused rather than
    // stopped as in touchPiano. Effects are stopped before the click sound is played, or the click
    // would be cut off too.
    mt::sound().pauseMusic();
    mt::sound().playEffect(kButtonSound);
    mt::director().pushScene(next, mt::Transition::moveInBottom(0.5f));
}

void MenuScene::showProfile() {
    mt::log().write("show profile!");
    platform::shareOnFacebook("TEST SHARING", platform::settings().storeLink,
                              "Venha aprender música com o Mipo", "", "");
}

// Replaces the menu but leaves the music alone, unlike touchPiano and touchDram, which stop it.
void MenuScene::showPenta() {
    mt::RefPtr<mt::Scene> next = LearnScene::scene();
    mt::sound().stopAllEffects();
    mt::sound().playEffect(kButtonSound);
    mt::director().replaceScene(next, mt::Transition::fade(0.5f));
}

void MenuScene::touchPiano() {
    mt::RefPtr<mt::Scene> next = PianoScene::scene();
    mt::sound().stopAllEffects();
    mt::sound().stopMusic();
    mt::sound().playEffect(kButtonSound);
    mt::director().replaceScene(next, mt::Transition::fade(0.5f));
}

void MenuScene::touchDram() {
    mt::RefPtr<mt::Scene> next = RecordScene::scene();
    mt::sound().stopAllEffects();
    mt::sound().stopMusic();
    mt::sound().playEffect(kButtonSound);
    mt::director().replaceScene(next, mt::Transition::fade(0.5f));
}

// Click handler of the last wagon; it changes the scene without touching music or effects.
void MenuScene::GoToSimonsGameScene(mt::Node*) {
    mt::RefPtr<mt::Scene> next = SequenceMemory::createScene();
    mt::director().replaceScene(next, mt::Transition::fade(0.5f));
}

// --- animations ------------------------------------------------------------------------------

void MenuScene::moveCloud(float) {
    auto cloud = mt::Sprite::create("Menu/Ceu.png", mt::Rect{0, 0, 242, 1024});
    cloud->setRotation(-90);
    // The crop is tall and turned on its side, so its width of 242 becomes the cloud's height on
    // screen. For a fraction from 0 to 1 the centre then lies between h - 121 and h + 60.5, partly
    // above the top edge.
    const float cw = cloud->getContentSize().width;
    const float y = h - 0.5f * cw + 0.75f * cw * mt::random().fraction();
    cloud->setPosition(w + cw, y);
    addChild(cloud.get(), 1);
    // A crossing takes 15 to 25 s, so a cloud can still be on its way when the next one starts.
    const float duration = 15.0f + 10.0f * mt::random().fraction();
    // Removed once across: a new cloud comes every 15 s for as long as the menu runs.
    cloud->runAction(mt::sequence({mt::moveTo(duration, {-2 * cw, y}), mt::removeSelf()}));
}

void MenuScene::rotateWheels(float) {
    // One degree per call whatever time has passed, so the wheel speed depends on how often the
    // timer fires.
    wheelAngle -= 1;
    if (wheel1) wheel1->setRotation(wheelAngle);
    if (wheel2) wheel2->setRotation(wheelAngle);
}

void MenuScene::initStars(mt::Vec2 p) {
    struct Star {
        mt::Rect rect;
        int dx, dy;
        float t, pause;
    };
    // The signs of dx and dy send one star into each diagonal direction; smaller stars get shorter
    // fades and a longer pause.
    static const Star stars[] = {
        {{3, 0, 24, 26}, -1, 1, 0.5f, 0.2f},
        {{5, 31, 19, 19}, 1, -1, 0.5f, 0.2f},
        {{9, 57, 12, 12}, 1, 1, 0.4f, 0.3f},
        {{10, 78, 9, 10}, -1, -1, 0.4f, 0.3f},
    };
    for (const Star& s : stars) {
        auto star = mt::Sprite::create("Menu/botao.png", s.rect);
        star->setPosition(p.x + margin * s.dx, p.y + margin * s.dy);
        addChild(star.get(), 3);
        star->runAction(createStarAction(p, s.dx, s.dy, s.t, s.pause));
    }
}

// Builds an endless cycle of 2t + pause seconds in which a star moves outwards from p. With margin
// 20 and signs -1 and 1 it goes from (-20, 20) to (-30, 30) while appearing, then to (-40, 40)
// while fading out. The place step brings it back for the next round.
mt::RefPtr<mt::Action> MenuScene::createStarAction(mt::Vec2 p, int dx, int dy, float t,
                                                   float pause) {
    const mt::Vec2 d{static_cast<float>(dx) * margin, static_cast<float>(dy) * margin};
    return mt::repeatForever(mt::sequence({
        mt::place({p.x + d.x, p.y + d.y}),
        mt::spawn({mt::easeInOut(mt::fadeIn(t), 2.0f),
                   mt::moveTo(t, {p.x + 1.5f * d.x, p.y + 1.5f * d.y})}),
        mt::spawn(
            {mt::easeInOut(mt::fadeOut(t), 2.0f), mt::moveTo(t, {p.x + 2 * d.x, p.y + 2 * d.y})}),
        mt::delayTime(pause),
    }));
}

// Runs on frame events of the locomotive's timeline and ignores the frame number. One random draw
// picks both overlay and sound, so the two match.
void MenuScene::onTremFrameEvent(int) {
    const float r = mt::random().fraction();
    const bool train = r > 0.5f;
    if (overlay) overlay->setOpacity(train ? 255 : 0);
    mt::sound().playEffect(train ? "Sons/Mipo_Trem.ogg" : "Sons/Mipo_Trem_clique.ogg");

    const float m = margin;
    struct Puff {
        float wait, dx;
    };
    // Staggered starts make a stream of smoke; the last puff ends 0.6 + 0.8 + 0.2 = 1.6 s after
    // the event.
    static const Puff plan[] = {{0, -0.5f}, {0.2f, 0}, {0.4f, 0.5f}, {0.6f, 0}};
    for (int i = 0; i < 4; ++i) {
        if (!puffs[i]) continue;
        std::vector<mt::ActionPtr> steps;
        if (plan[i].wait > 0) steps.push_back(mt::delayTime(plan[i].wait));
        // An instant jump down and sideways, undone by the 0.8 s rise: with margin 20 the first
        // puff shifts by (-10, -160), then by (10, 160). The moves must cancel, or the puffs would
        // drift further with each event.
        steps.push_back(mt::moveBy(0, {plan[i].dx * m, -8 * m}));
        steps.push_back(mt::fadeIn(0));
        steps.push_back(mt::moveBy(0.8f, {-plan[i].dx * m, 8 * m}));
        steps.push_back(mt::fadeOut(0.2f));
        puffs[i]->runAction(mt::sequence(std::move(steps)));
    }
}
