/*
 * Shows an information screen with two scrollable pages, of which one is visible at a time. init
 * places both pages and the buttons; the two tabs switch page visibility and the sobre flag
 * together, and the touch handlers use that flag to choose which page to move and within which
 * limits. Leaving pops the scene, so it has to have been pushed on top of another one.
 */
#include "game/info/InfoScene.h"

#include <string>

#include "engine/Engine.h"
#include "engine/input/SingleTouch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"
#include "game/info/InfoState.h"
#include "game/platform/HostCalls.h"

namespace {

const char* const kBackground = "Info/1.png";
const char* const kFront = "Info/2.png";
const char* const kAboutPicture = "Info/mipoo-1.png";
const char* const kCreditsPicture = "Info/mipoo-2.png";
const char* const kBackPicture = "Info/btn_voltar.png";
const char* const kRatePicture = "Info/btn_avalie.png";
const char* const kAboutTab = "Info/btn_sobre.png";
const char* const kAboutTabOn = "Info/btn_sobre_on.png";
const char* const kCreditsTab = "Info/btn_ficha.png";
const char* const kCreditsTabOn = "Info/btn_ficha_on.png";

const char* const kTabSound = "Effect/placas.mp3";
const char* const kBackSound = "Effect/voltar.mp3";
const char* const kRateSound = "Effect/bt.mp3";

// A picture missing from the pack has no width; it stays unscaled rather than infinitely large.
float fitWidth(const mt::Node* n, float width) {
    // A picture 2048 wide fitted to a window of 1024 gets the scale 0.5, which also applies to its
    // height.
    float own = n->getContentSize().width;
    return own > 0 ? width / own : 1.0f;
}

void playOnce(const char* path) {
    mt::sound().playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

mt::RefPtr<mt::Scene> InfoScene::scene() {
    return mt::sceneWith<InfoScene>();
}

InfoScene::InfoScene() : creditsPage(nullptr), aboutPage(nullptr) {}

bool InfoScene::init() {
    if (!mt::Layer::init()) return false;
    // Must agree with the visibility set below, where the about page is shown and the credits are
    // hidden; otherwise a drag would move the hidden page.
    sobre = true;

    mt::Director& director = mt::director();
    winSize = director.getWinSize();
    visibleSize = director.getVisibleSize();
    visibleOrigin = director.getVisibleOrigin();
    const float w = winSize.width, h = winSize.height;
    const float ox = visibleOrigin.x, oy = visibleOrigin.y, vh = visibleSize.height;
    const mt::Vec2 centre(ox + visibleSize.width * 0.5f, oy + vh * 0.5f);

    auto background = mt::Sprite::create(kBackground);
    background->setPosition(centre);
    background->setScale(fitWidth(background.get(), w));
    addChild(background, -1, "background");

    auto front = mt::Sprite::create(kFront);
    front->setPosition(centre);
    front->setScale(fitWidth(front.get(), w));
    addChild(front, 1, "front");

    auto about = mt::Sprite::create(kAboutPicture);
    // With the anchor at the top left, the vertical position is the page's top edge. It starts at
    // half the window height, which is the lower scroll limit when the visible origin is 0, so the
    // page first moves upwards.
    about->setAnchorPoint({0.0f, 1.0f});
    about->setPosition(ox, oy + h * 0.5f);
    about->setScale(w * 0.001f);
    // Overrides the horizontal scale only, so it must follow setScale. The width factor is fixed
    // while the height still follows the window.
    about->setScaleX(1.5f);
    addChild(about, 0, "aboutPage");
    aboutPage = about.get();

    auto credits = mt::Sprite::create(kCreditsPicture);
    // The position refers to a point 70 percent up the picture, which is why this page has scroll
    // limits of its own.
    credits->setAnchorPoint({0.0f, 0.7f});
    credits->setPosition(ox, oy + vh * 0.5f);
    credits->setScale(w * 0.001f);
    credits->setScaleX(1.5f);
    credits->setVisible(false);
    addChild(credits, 0, "creditsPage");
    creditsPage = credits.get();

    const float buttonScale = w * 0.00045f;
    auto back =
        mt::PictureButton::create(kBackPicture, kBackPicture, [this](mt::Node* s) { backMenu(s); });
    mt::Size bs = back->getContentSize();
    back->setPosition(bs.width / 2.5f, oy + vh - bs.height / 2.2f);
    back->setScale(buttonScale);
    back->setName("backButton");
    auto backGroup = mt::ButtonGroup::create({back.get()});
    // A group at the origin lets its button be placed in the layer's coordinates; the other three
    // groups do the same.
    backGroup->setPosition(0, 0);
    addChild(backGroup, 2);

    auto rate =
        mt::PictureButton::create(kRatePicture, kRatePicture, [this](mt::Node* s) { esteApp(s); });
    mt::Size rs = rate->getContentSize();
    rate->setPosition(w - rs.width / 3.0f, oy + vh - rs.height / 2.2f);
    rate->setScale(buttonScale);
    rate->setName("rateButton");
    auto rateGroup = mt::ButtonGroup::create({rate.get()});
    rateGroup->setPosition(0, 0);
    addChild(rateGroup, 2);

    auto aboutTab =
        mt::PictureButton::create(kAboutTab, kAboutTabOn, [this](mt::Node* s) { showSobre(s); });
    // Anchored at the top edge so that the tab hangs from the top of the visible area at any
    // scale.
    aboutTab->setAnchorPoint({0.5f, 1.0f});
    aboutTab->setScale(buttonScale);
    aboutTab->setPosition(w / 3.0f, oy + vh);
    aboutTab->setName("aboutTab");
    auto aboutGroup = mt::ButtonGroup::create({aboutTab.get()});
    aboutGroup->setPosition(0, 0);
    addChild(aboutGroup, 2);

    auto creditsTab = mt::PictureButton::create(kCreditsTab, kCreditsTabOn,
                                                [this](mt::Node* s) { showTecnica(s); });
    creditsTab->setAnchorPoint({0.5f, 1.0f});
    creditsTab->setScale(buttonScale);
    creditsTab->setPosition(w * 2.0f / 3.0f, oy + vh);
    creditsTab->setName("creditsTab");
    auto creditsGroup = mt::ButtonGroup::create({creditsTab.get()});
    creditsGroup->setPosition(0, 0);
    addChild(creditsGroup, 2);

    mt::addSingleTouchListener(this, &InfoScene::onTouchBegan, &InfoScene::onTouchMoved,
                               &InfoScene::onTouchEnded);
    // The back key goes through the back button, so it gets the same sound and music handling as a
    // tap.
    setBackAction(mt::pressFirstOf({back.get()}));
    return true;
}

// Two tabs lifted in one frame: the first one switches, the second would only replay the sound.
bool InfoScene::firstTabThisFrame() {
    // The first tab to arrive claims the current frame number; another one in that frame finds it
    // taken and returns before any sound or page change.
    uint64_t frame = mt::director().frameCount();
    if (tabFrame == frame) return false;
    tabFrame = frame;
    return true;
}

void InfoScene::showSobre(mt::Node*) {
    if (!firstTabThisFrame()) return;
    playOnce(kTabSound);
    // Only visibility changes, so each page keeps the scroll position it had when the user last
    // left it.
    aboutPage->setVisible(true);
    creditsPage->setVisible(false);
    sobre = true;
}

void InfoScene::showTecnica(mt::Node*) {
    if (!firstTabThisFrame()) return;
    playOnce(kTabSound);
    aboutPage->setVisible(false);
    creditsPage->setVisible(true);
    sobre = false;
}

void InfoScene::backMenu(mt::Node*) {
    playOnce(kBackSound);
    // Music is resumed before the pop, while this scene is still the one running.
    mt::sound().resumeMusic();
    mt::director().popScene();
}

void InfoScene::esteApp(mt::Node*) {
    playOnce(kRateSound);
    platform::showAppDetails();
}

bool InfoScene::onTouchBegan(const mt::Touch& touch) {
    lastTouch = touch.getLocation();
    // Accepts every touch, so that its later movements reach onTouchMoved.
    return true;
}

void InfoScene::onTouchMoved(const mt::Touch& touch) {
    const mt::Vec2 now = touch.getLocation();
    // The step of this finger: with two fingers down, lastTouch may belong to the other one.
    const float dy = now.y - touch.getPreviousLocation().y;
    const float h = winSize.height;
    mt::Sprite* page = sobre ? aboutPage : creditsPage;
    const float low = sobre ? h * 0.5f : h * 0.35f;
    const float high = sobre ? h * 0.98f : h * 1.2f;
    // With a height of 1000 the about page moves between 500 and 980. From 970 a step of 30 takes
    // it to 1000; further upward steps are then refused, while downward ones still work.
    const float y = page->getPositionY();
    // Limits are tested before the step, which is taken whole.
    const bool blocked = (y <= low && dy < 0) || (y >= high && dy > 0);
    if (!blocked) page->setPositionY(y + dy);
    lastTouch = now;
}

// Nothing to finish here: the page moves only while a finger moves and does not glide on
// afterwards.
void InfoScene::onTouchEnded(const mt::Touch&) {}
