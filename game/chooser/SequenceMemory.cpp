/*
 * Builds the song chooser and runs it until a game or the menu replaces it. The factories make the
 * layer first and then store a request in the shared globals, which a step deferred to the first
 * frame reads. Plates are dragged or tapped; a tap on an open song passes through chooseSong,
 * which sets the song and its result before the instrument panel slides in. From there the back
 * button undoes the slide, or an instrument plays its glow and launchGame starts the game. The
 * panelOpen and launching flags decide which of these inputs count at a given moment.
 */
#include "game/chooser/SequenceMemory.h"

#include <string>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"
#include "game/chooser/ChooserState.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"

namespace {

// Pictures of one song: init picks open or locked by isSongOpen, and title is what slides in above
// the instrument choice.
struct SongPictures {
    const char* open;
    const char* locked;
    const char* title;
};

// Song k is row k - 1. Song 1 has the same picture in both states because isSongOpen never reports
// it as locked.
const SongPictures kSongs[6] = {
    {"SubMenuSong/mes.png", "SubMenuSong/mes.png", "SubMenuSong/QuantosDiasTemOMes.png"},
    {"SubMenuSong/ponte.png", "SubMenuSong/pontetrancada.png",
     "SubMenuSong/LaNaPonteDaVinhaca.png"},
    {"SubMenuSong/danca.png", "SubMenuSong/dancatrancada.png",
     "SubMenuSong/AdancadaCarranquinha.png"},
    {"SubMenuSong/atche-destrancada.png", "SubMenuSong/atchetrancada.png",
     "SubMenuSong/Texto--Atche.png"},
    {"SubMenuSong/destrancada-nesta-rua.png", "SubMenuSong/trancada--nesta-rua.png",
     "SubMenuSong/Nesta-rua-texto.png"},
    {"SubMenuSong/destrancada-condessa.png", "SubMenuSong/trancada--condessa.png",
     "SubMenuSong/texto-condessa.png"},
};

const char* const kMenuPicture = "SubMenuSong/botaomenu.png";
const char* const kSilverStar = "SubMenuSong/musicStarSilver.png";
const char* const kGoldStar = "SubMenuSong/musicStarGold.png";

// Gives the address of the global rather than its value, so init can store a plate through it and
// the destructor can compare and clear it. Numbers outside 1 to 6 give null, so callers must stay
// in that range before dereferencing.
mt::Sprite** plateSlot(int song) {
    switch (song) {
        case 1:
            return &musicONE;
        case 2:
            return &musicTWO;
        case 3:
            return &musicTHREE;
        case 4:
            return &musicFOUR;
        case 5:
            return &musicFIVE;
        case 6:
            return &musicSIX;
        default:
            return nullptr;
    }
}

bool validSong(int song) {
    return song >= 1 && song <= 6;
}

}  // namespace

mt::RefPtr<mt::Scene> SequenceMemory::createScene() {
    return mt::sceneWith<SequenceMemory>();
}

// The globals are written after the layer exists because the constructor clears backFromGame;
// setting them first would lose the request. changeInstrument runs later, on a frame, and so still
// finds them.
mt::RefPtr<mt::Scene> SequenceMemory::createCustomScene(int song, mt::Size) {
    auto scene = mt::sceneWith<SequenceMemory>();
    if (mt::layerOf<SequenceMemory>(scene.get())) {
        musicNumber2 = song;
        backFromGame = 1.0f;
    }
    return scene;
}

// Follows the same order as createCustomScene: auxBool is cleared by the constructor, so it can
// only be set once the layer has been made.
mt::RefPtr<mt::Scene> SequenceMemory::createScene(int song, int, bool reopen) {
    auto scene = mt::sceneWith<SequenceMemory>();
    if (mt::layerOf<SequenceMemory>(scene.get())) {
        auxBool = reopen ? 1 : 0;
        mNumber = song;
    }
    return scene;
}

// Drops requests and results left by an earlier chooser. musicNumber2 and mNumber keep their old
// values, which is harmless to the flow because they are read only when backFromGame or auxBool is
// set.
SequenceMemory::SequenceMemory() {
    musicONE = musicTWO = musicTHREE = musicFOUR = musicFIVE = musicSIX = nullptr;
    backFromGame = 0.0f;
    auxBool = 0;
    currentScore = 0;
    teste = false;
}

// Each global is cleared only if it still holds this layer's own plate. When another chooser has
// already stored its plates there, those pointers are left alone.
SequenceMemory::~SequenceMemory() {
    // The plate variables must not outlive the plates they point to.
    for (int k = 1; k <= 6; ++k)
        if (*plateSlot(k) == plates[k - 1]) *plateSlot(k) = nullptr;
}

int SequenceMemory::songResult(int song) const {
    return validSong(song) ? songResults[song - 1] : 0;
}

// A song opens when the song before it has a result of exactly 3. For song 4 the index is 4 - 2 =
// 2, which is the result of song 3; a 2 there keeps song 4 locked.
bool SequenceMemory::isSongOpen(int song) const {
    if (song == 1) return true;
    return validSong(song) && songResults[song - 2] == 3;
}

mt::Sprite* SequenceMemory::plate(int song) const {
    return validSong(song) ? plates[song - 1] : nullptr;
}

bool SequenceMemory::init() {
    if (!mt::Layer::init()) return false;

    // --- screen and results
    mt::Director& dir = mt::director();
    // W and H measure the visible area and X0 and Y0 its corner, while WW and WH are the whole
    // window. Positions mix both sets, so the two pairs cannot be swapped freely.
    W = dir.getVisibleSize().width;
    H = dir.getVisibleSize().height;
    X0 = dir.getVisibleOrigin().x;
    Y0 = dir.getVisibleOrigin().y;
    WW = dir.getWinSize().width;
    WH = dir.getWinSize().height;
    mt::Size frame = dir.getFrameSize();
    // Results are read once, here, and must be loaded before the plates are built, since the lock
    // pictures and gold stars depend on them. A song with no stored value counts as 0.
    store = &mt::store();
    for (int k = 1; k <= 6; ++k)
        songResults[k - 1] = store->getInt("HIGHSCOREM" + std::to_string(k), 0);
    // A 1024 by 768 frame gives 1.33 and counts as narrow; 1920 by 1080 gives 1.78 and does not. A
    // frame without height is treated as wide, which also avoids the division.
    narrow = frame.height > 0 && frame.width / frame.height < 1.5f;
    if (narrow) adjustYScale = 0.45f;
    // Replaces the vertical scale instead of multiplying it, so it has to come after setScale,
    // which would overwrite it again.
    auto applyNarrow = [this](mt::Node* n) {
        if (narrow) n->setScaleY(adjustYScale);
    };

    // --- stage
    auto bg = mt::Sprite::create("SubMenuSong/bg_levels.png");
    bg->setPosition(X0 + W * 0.5f, Y0 + H * 0.5f);
    if (bg->getContentSize().width > 0) bg->setScale(WW / bg->getContentSize().width);
    addChild(bg, 0, "background");

    // Each light is a child of its wheel, placed away from the wheel's own position, so rotating
    // the wheel swings the light along. rotateWheels therefore never touches the lights.
    auto lLight = mt::Sprite::create("SubMenuSong/Luz2.png");
    lLight->setPosition(X0 + WW / 30.0f, Y0 + WH * 0.25f);
    lLight->setScale(0.57f);
    auto lWheel = mt::Sprite::create("SubMenuSong/vazio.png");
    lWheel->setPosition(X0 + W / 3.5f, Y0 + H * 0.25f * 2.6f);
    lWheel->addChild(lLight, 0, "leftLight");
    addChild(lWheel, 0, "leftWheel");
    leftWheel = lWheel.get();
    leftLight = lLight.get();

    auto rLight = mt::Sprite::create("SubMenuSong/Luz2.png");
    rLight->setPosition(X0 + WW / 20.0f, Y0 + WH * 0.25f);
    rLight->setScale(0.57f);
    auto rWheel = mt::Sprite::create("SubMenuSong/vazio.png");
    rWheel->setPosition(W - (X0 + W / 3.5f), Y0 + H * 0.25f * 2.6f);
    rWheel->addChild(rLight, 0, "rightLight");
    addChild(rWheel, 0, "rightWheel");
    rWheel->setRotation(-35.0f);
    rightWheel = rWheel.get();
    rightLight = rLight.get();

    // Anchored at its top edge so that it hangs from the top of the visible area whatever height
    // the width-based scale gives it.
    auto curt = mt::Sprite::create("SubMenuSong/cortina.png");
    curt->setAnchorPoint({0.5f, 1.0f});
    curt->setPosition(X0 + W * 0.5f, Y0 + H);
    if (curt->getContentSize().width > 0) curt->setScale(WW / curt->getContentSize().width);
    addChild(curt, 3, "curtain");
    curtain = curt.get();

    // --- timers
    schedule("rotateWheels", 0.015f, [this](float dt) { rotateWheels(dt); });
    schedule("spinBright", 0.015f, [this](float dt) { spinBright(dt); });
    // Deferred by one step because init runs inside sceneWith, before the factories have written
    // auxBool, mNumber, musicNumber2 and backFromGame.
    scheduleOnce("changeInstrument", 0.0f, [this](float dt) { changeInstrument(dt); });
    scheduleUpdate([this](float dt) { updateGlows(dt); });

    // --- menu and back buttons
    auto menu = mt::PictureButton::create(kMenuPicture, kMenuPicture,
                                          [this](mt::Node* s) { loadMenuScene(s); });
    mt::Size mSize = menu->getContentSize();
    // The button's centre is set half its unscaled size in from the top left corner.
    // animChoseInstrument repeats the vertical part to line up the title and stars with it.
    mt::Vec2 menuPos(WW * 0.007f + mSize.width * 0.5f, Y0 + H - WH * 0.013f - mSize.height * 0.5f);
    menu->setPosition(menuPos);
    menu->setScale(WW * 0.00045f);
    applyNarrow(menu.get());
    menu->setName("menuButton");
    auto menuGroup = mt::ButtonGroup::create({menu.get()});
    // With the group at the origin, a button's position inside it equals its position in the
    // layer. The other groups rely on the same thing.
    menuGroup->setPosition(0, 0);
    addChild(menuGroup, 3, "menuGroup");
    menuButton = menu.get();

    // Shares the menu button's place and starts with no width, so it is not seen. Opening the
    // panel shrinks one and grows the other, and closing swaps them back.
    auto back =
        mt::PictureButton::create("SubMenuSong/botao_voltar.png", "SubMenuSong/botao_voltar.png",
                                  [this](mt::Node* s) { backToScene(s); });
    back->setPosition(menuPos);
    back->setScale(0.0f);
    applyNarrow(back.get());
    back->setName("backButton");
    auto backGroup = mt::ButtonGroup::create({back.get()});
    backGroup->setPosition(0, 0);
    addChild(backGroup, 5, "backGroup");
    backButton = back.get();

    // --- plates
    for (int k = 1; k <= 6; ++k) {
        const SongPictures& pics = kSongs[k - 1];
        auto p = mt::Sprite::create(isSongOpen(k) ? pics.open : pics.locked);
        // Plates stand a quarter of the visible width apart: plate 1 at 0.25 W, plate 2 at 0.5 W,
        // plate 4 at the right edge, and plates 5 and 6 outside until the row is dragged.
        p->setPosition(X0 + W * 0.25f * static_cast<float>(k), Y0 + H * 0.5f);
        // Sizes by height: the picture fills 1/1.8, about 56 percent, of the window height.
        if (p->getContentSize().height > 0) p->setScale(WH / 1.8f / p->getContentSize().height);
        applyNarrow(p.get());
        static const char* const names[6] = {"musicONE",  "musicTWO",  "musicTHREE",
                                             "musicFOUR", "musicFIVE", "musicSIX"};
        addChild(p, 2, names[k - 1]);
        plates[k - 1] = p.get();
        *plateSlot(k) = p.get();
    }

    // --- black overlay
    auto overlay = mt::Sprite::create("SubMenuSong/blackBG.png");
    overlay->setAnchorPoint({0.5f, 1.0f});
    overlay->setPosition(X0 + W * 0.5f, Y0 + H);
    if (overlay->getContentSize().width > 0)
        overlay->setScale(WW / overlay->getContentSize().width);
    overlay->setScaleY(1.2f);
    overlay->setOpacity(0);
    addChild(overlay, 4, "blackOverlay");
    blackOverlay = overlay.get();

    // --- instrument choice
    auto strings = mt::PictureButton::create("SubMenuSong/Quarteto_cordas.png",
                                             "SubMenuSong/Quarteto_cordas_pressed.png",
                                             [this](mt::Node* s) { goToGameSceneString(s); });
    auto wind = mt::PictureButton::create(
        "SubMenuSong/Quarteto_sopros.png", "SubMenuSong/Quarteto_sopros_pressed.png",
        "SubMenuSong/quinteto.png", [this](mt::Node* s) { goToGameSceneBlow(s); });
    stringsButton = strings.get();
    windButton = wind.get();
    const float hs = strings->getContentSize().height;
    // With the anchor on the bottom edge, this height leaves the button completely above the
    // window. backToScene sends both instruments back up by the strings button's height.
    strings->setAnchorPoint({0.5f, 0.0f});
    strings->setPosition(W / 3.0f + X0, Y0 + WH + hs);
    strings->setScale(WW * 0.0004f);
    applyNarrow(strings.get());
    strings->setName("stringsButton");
    wind->setAnchorPoint({0.5f, 0.0f});
    wind->setPosition(W / 3.0f * 2.0f + X0, Y0 + WH + wind->getContentSize().height);
    wind->setScale(WW * 0.0004f);
    applyNarrow(wind.get());
    wind->setName("windButton");
    auto stringsGroup = mt::ButtonGroup::create({strings.get()});
    stringsGroup->setPosition(0, 0);
    addChild(stringsGroup, 5, "stringsGroup");
    auto windGroup = mt::ButtonGroup::create({wind.get()});
    windGroup->setPosition(0, 0);
    addChild(windGroup, 5, "windGroup");

    // The glow is a child of its button at depth -1, so it travels with the button and is drawn
    // behind it. It starts transparent and is lit by updateGlows or by a launch.
    auto makeGlow = [&](mt::PictureButton* owner, const char* name) {
        auto g = mt::Sprite::create("SubMenuSong/Efeito_quarteto.png");
        g->setPosition(X0 + W / 3.85f, Y0 + WH / 3.2f);
        g->setScale(WW * 0.00035f);
        applyNarrow(g.get());
        g->setOpacity(0);
        owner->addChild(g, -1, name);
        return g.get();
    };
    stringsGlow = makeGlow(stringsButton, "stringsGlow");
    windGlow = makeGlow(windButton, "windGlow");

    float h1 = 0;
    for (int k = 1; k <= 6; ++k) {
        auto t = mt::Sprite::create(kSongs[k - 1].title);
        // All titles wait above the screen by the height of the first one, and backToScene uses
        // that same height to put a title away.
        if (k == 1) h1 = t->getContentSize().height;
        t->setPosition(X0 + WW * 0.5f, Y0 + H + h1);
        t->setOpacity(255);
        addChild(t, 6, "songTitles" + std::to_string(k));
        songTitles[k - 1] = t.get();
    }

    for (int i = 0; i < 3; ++i) {
        auto s = mt::Sprite::create(kSilverStar);
        mt::Size ss = s->getContentSize();
        s->setScale(WW * 0.00019f);
        // Index minus one gives -1, 0 and 1, so the stars stand left, centre and right of the
        // middle. With WW = 1000 a star is drawn 0.19 of its picture width wide and they are 0.3
        // apart.
        s->setPosition(X0 + WW * 0.5f + static_cast<float>(i - 1) * ss.width * WW * 0.0003f,
                       Y0 + H + ss.height * WW * 0.00019f * 1.5f);
        addChild(s, 6, "bigSilverStars" + std::to_string(i + 1));
        bigSilverStars[i] = s.get();
        auto g = mt::Sprite::create(kGoldStar);
        // Centred on its silver star and made its child, so only the silver stars need to be
        // moved; the gold one is shown or hidden through its own scale.
        g->setPosition(X0 + ss.width * 0.5f, Y0 + ss.height * 0.5f);
        g->setScale(1.0f);
        s->addChild(g, 2, "bigGoldStars" + std::to_string(i + 1));
        bigGoldStars[i] = g.get();
    }

    // --- stars on the plates
    mt::Size w1 = plates[0]->getContentSize();
    for (int k = 1; k <= 6; ++k) {
        mt::Sprite* p = plate(k);
        for (int colour = 0; colour < 2; ++colour) {
            for (int i = 0; i < 3; ++i) {
                auto s = mt::Sprite::create(colour == 0 ? kSilverStar : kGoldStar);
                s->setPosition(w1.width * 0.25f * static_cast<float>(i + 1), w1.height * 0.95f);
                // The middle silver star of plate 3 is drawn a little smaller.
                bool smaller = colour == 0 && k == 3 && i == 1;
                s->setScale(WW * (smaller ? 0.0002f : 0.00022f));
                // With a result of 2, gold stars 1 and 2 stay visible and star 3 is hidden,
                // leaving the silver one beneath to be seen.
                if (colour == 1 && i + 1 > songResults[k - 1]) s->setVisible(false);
                p->addChild(s, 2,
                            (colour == 0 ? "silverStars" : "goldStars") + std::to_string(i + 1));
            }
        }
    }

    // --- touch: behind the buttons, which sit above this layer
    mt::OneByOneListener l;
    l.swallow = true;
    l.onBegan = [this](const mt::Touch& t) { return onTouchBegan(t); };
    l.onMoved = [this](const mt::Touch& t) { onTouchMoved(t); };
    l.onEnded = [this](const mt::Touch& t) { onTouchEnded(t); };
    mt::engine().touches().add(this, std::move(l));
    // The back key closes the instrument choice, else goes to the menu.
    setBackAction(mt::pressFirstOf({backButton, menuButton}));
    return true;
}

// --- first frame ---------------------------------------------------------------------------------

void SequenceMemory::changeInstrument(float) {
    // A reopen request wins over bringing a plate into view, so in that case the row stays in its
    // starting layout. An invalid song number leaves the plain chooser usable.
    if (auxBool == 1) {
        if (!validSong(mNumber)) {
            mt::log().write("chooser: cannot reopen the instrument choice for song %d", mNumber);
            return;
        }
        // Passing false leaves the title opacities alone; all of them are still 255 here, and only
        // the chosen title is moved onto the screen.
        chooseSong(mNumber, false);
    } else if (backFromGame != 0.0f) {
        changeButtons(0);
    }
}

void SequenceMemory::changeButtons(float) {
    // Index of the plate put at x = 0; song 6 gets the row of song 5, as far left as dragging goes.
    int first = 0;
    switch (musicNumber2) {
        case 3:
            first = 1;
            break;
        case 4:
            first = 2;
            break;
        case 5:
        case 6:
            first = 3;
            break;
        default:
            return;
    }
    // Song 4 gives first = 2, so plate 2 lands at 0, plate 4 at half the width and plate 6 at the
    // right edge. Songs 1 and 2 return earlier because the starting layout already shows them.
    const float q = W * 0.25f;
    for (int k = 1; k <= 6; ++k)
        if (mt::Sprite* p = plate(k)) p->setPositionX(q * static_cast<float>(k - first));
}

// --- timers --------------------------------------------------------------------------------------

void SequenceMemory::rotateWheels(float) {
    wheelAngle -= 1.0f;
    leftWheel->setRotation(wheelAngle);
    rightWheel->setRotation(-wheelAngle + 0.6f);
}

// Both glows share one angle and keep turning even when transparent, so they are already in motion
// when lit.
void SequenceMemory::spinBright(float) {
    glowAngle += 0.15f;
    stringsGlow->setRotation(glowAngle);
    windGlow->setRotation(glowAngle);
}

void SequenceMemory::loadMenuScene(mt::Node*) {
    // The menu button can still be released while it shrinks, so a press during the choice or a
    // launch is dropped.
    if (panelOpen || launching) return;
    mt::director().replaceScene(MenuScene::scene());
}

// --- browsing ------------------------------------------------------------------------------------

bool SequenceMemory::onTouchBegan(const mt::Touch& t) {
    if (panelOpen) return false;
    lastTouch = t.location;
    dragged = false;
    // Forgets a drag recorded earlier under the same touch id, which would otherwise make this new
    // touch unable to tap.
    draggedTouches.erase(t.id);
    return true;
}

void SequenceMemory::onTouchMoved(const mt::Touch& t) {
    if (panelOpen) return;
    // The step of this finger: with several fingers down, lastTouch may be another one's.
    float dx = t.location.x - t.previous.x;
    // Movement of up to one unit per step still shifts the row but keeps the touch a tap. The mark
    // is set before the limits zero dx, so pulling against the end of the row also counts as a
    // drag.
    if (dx > 1.0f || dx < -1.0f) draggedTouches.insert(t.id);
    dragged = draggedTouches.count(t.id) > 0;
    // Leftward movement stops once plate 6 is at about 0.79 W, rightward movement once plate 1 is
    // back at 0.25 W. The check precedes the step, so one large step can go past the limit; only
    // the opposite direction is then accepted.
    if (dx < 0 && plates[5]->getPositionX() <= X0 + W * 0.25f * 3.15f) dx = 0;
    if (dx > 0 && plates[0]->getPositionX() >= W * 0.25f) dx = 0;
    for (int k = 1; k <= 6; ++k)
        if (mt::Sprite* p = plate(k)) p->setPositionX(p->getPositionX() + dx);
    lastTouch = t.location;
}

void SequenceMemory::onTouchEnded(const mt::Touch& t) {
    // The id is removed before the early return so that it does not stay in the set when the panel
    // opened during the touch.
    const bool wasDragged = draggedTouches.erase(t.id) > 0;
    if (panelOpen || wasDragged) return;
    // Tested where this finger was last seen before it lifted.
    mt::Vec2 local = convertToNodeSpace(t.previous);
    for (int k = 1; k <= 6; ++k) {
        mt::Sprite* p = plate(k);
        if (!p || !p->getBoundingBox().containsPoint(local)) continue;
        // The first plate hit ends the search even if it is locked, so tapping a locked song does
        // nothing.
        if (isSongOpen(k)) chooseSong(k, true);
        return;
    }
}

// --- instrument choice ---------------------------------------------------------------------------

void SequenceMemory::chooseSong(int song, bool fromTap) {
    if (!validSong(song)) return;
    // Only the chosen title is left opaque. Titles of songs chosen before may still be sliding
    // out, and this hides them at once.
    if (fromTap)
        for (int k = 1; k <= 6; ++k) songTitles[k - 1]->setOpacity(k == song ? 255 : 0);
    chosenSong = song;
    currentScore = songResults[song - 1];
    // Wind needs a result of at least 2, the same rule goToGameSceneBlow and launchGame apply as
    // currentScore > 1.
    windButton->setEnabled(currentScore >= 2);
    animChoseInstrument(0);
}

// Expects chosenSong and currentScore to be set already, as chooseSong does: the title is indexed
// with chosenSong - 1, and the gold stars are counted from currentScore.
void SequenceMemory::animChoseInstrument(float) {
    panelOpen = true;
    const float hs = stringsButton->getContentSize().height;
    const float hm = menuButton->getContentSize().height;
    const float menuY = Y0 + H - WH * 0.013f - hm * 0.5f;

    // A choice opened while the last closing still runs starts from where things are now.
    for (mt::Node* n : {static_cast<mt::Node*>(menuButton), static_cast<mt::Node*>(backButton),
                        static_cast<mt::Node*>(stringsButton), static_cast<mt::Node*>(windButton),
                        static_cast<mt::Node*>(blackOverlay)})
        n->stopAllActions();

    menuButton->runAction(mt::easeElasticOut(mt::scaleTo(0.2f, 0.0f), 0.3f));
    // The 0.4 second delay lets the menu button finish its 0.2 second shrink before the back
    // button grows in the same place.
    backButton->runAction(mt::sequence(
        {mt::delayTime(0.4f), mt::easeElasticOut(mt::scaleTo(1.0f, WW * 0.00045f), 0.3f)}));
    blackOverlay->runAction(mt::fadeIn(0.5f));
    stringsButton->runAction(
        mt::easeElasticOut(mt::moveTo(1.5f, {W / 3.0f + X0, Y0 + H * 0.5f - hs * 0.25f}), 0.3f));
    windButton->runAction(mt::easeElasticOut(
        mt::moveTo(1.5f, {W / 3.0f * 2.0f + X0, Y0 + H * 0.5f - hs * 0.25f}), 0.3f));
    for (int i = 0; i < 3; ++i) {
        mt::Sprite* s = bigSilverStars[i];
        mt::Size ss = s->getContentSize();
        s->stopAllActions();
        // Only the height changes, so the stars keep the spacing given in init. They end 1.5 drawn
        // star heights below the title's line.
        s->runAction(
            mt::moveTo(0.5f, {s->getPositionX(), menuY - ss.height * WW * 0.00019f * 1.5f}));
        // A result of 2 gives scales 1, 1 and 0, so the third star shows silver only.
        bigGoldStars[i]->setScale(i + 1 <= currentScore ? 1.0f : 0.0f);
    }
    mt::Sprite* title = songTitles[chosenSong - 1];
    title->stopAllActions();
    title->runAction(mt::moveTo(0.5f, {X0 + WW * 0.5f, menuY}));
}

void SequenceMemory::backToScene(mt::Node*) {
    if (!panelOpen) return;
    panelOpen = false;
    // Back lifted with (or just after) an instrument: the game must not start behind the closing.
    if (launching) {
        launching = false;
        for (mt::Sprite* g : {stringsGlow, windGlow}) {
            // Stopping the glow also discards the launchGame call at the end of its sequence. The
            // off sequence is needed here because updateGlows does nothing once panelOpen is
            // false.
            g->stopAllActions();
            g->runAction(glowOffSequence());
        }
    }
    const float hs = stringsButton->getContentSize().height;
    const float h1 = songTitles[0]->getContentSize().height;
    for (int i = 0; i < 3; ++i) {
        mt::Sprite* s = bigSilverStars[i];
        s->stopAllActions();
        s->runAction(mt::moveTo(
            0.5f, {s->getPositionX(), Y0 + H + s->getContentSize().height * WW * 0.00019f * 1.5f}));
    }
    // Stopping first keeps the back button's delayed grow from bringing it back after closing.
    for (mt::Node* n : {static_cast<mt::Node*>(menuButton), static_cast<mt::Node*>(backButton),
                        static_cast<mt::Node*>(stringsButton), static_cast<mt::Node*>(windButton),
                        static_cast<mt::Node*>(blackOverlay)})
        n->stopAllActions();
    blackOverlay->runAction(mt::fadeOut(0.5f));
    // Hidden at once instead of animated, so the place is free for the menu button growing back.
    backButton->setScale(0.0f);
    stringsButton->runAction(mt::moveTo(0.8f, {W / 3.0f + X0, Y0 + WH + hs}));
    windButton->runAction(mt::moveTo(0.8f, {W / 3.0f * 2.0f + X0, Y0 + WH + hs}));
    menuButton->runAction(mt::easeElasticOut(mt::scaleTo(0.15f, WW * 0.00045f), 0.3f));
    if (validSong(chosenSong)) {
        mt::Sprite* title = songTitles[chosenSong - 1];
        title->stopAllActions();
        title->runAction(mt::moveTo(0.5f, {X0 + WW * 0.5f, Y0 + H + h1}));
    }
}

mt::RefPtr<mt::Action> SequenceMemory::glowOnSequence() const {
    return mt::sequence(
        {mt::fadeIn(0.05f), mt::scaleTo(0.05f, WW * 0.0008f), mt::delayTime(0.08f)});
}

mt::RefPtr<mt::Action> SequenceMemory::glowOffSequence() const {
    return mt::sequence(
        {mt::fadeOut(0.01f), mt::scaleTo(0.01f, WW * 0.0004f), mt::delayTime(0.08f)});
}

void SequenceMemory::updateGlows(float) {
    if (!panelOpen) return;
    // Runs every frame: a held button's glow is lit again and an idle one faded out again.
    if (!teste) {
        if (stringsButton->isSelected()) {
            stringsGlow->runAction(glowOnSequence());
            teste = true;
        }
        if (windButton->isSelected()) {
            auto seq = glowOnSequence();
            // A result of 0 or 1 leaves the wind glow dark; the sequence just built is then
            // dropped unused.
            if (currentScore > 1) windGlow->runAction(seq);
            teste = true;
        }
    }
    if (!stringsButton->isSelected()) {
        stringsGlow->runAction(glowOffSequence());
        teste = false;
    }
    if (!windButton->isSelected()) {
        auto seq = glowOffSequence();
        if (currentScore > 1) windGlow->runAction(seq);
        teste = false;
    }
}

void SequenceMemory::goToGameSceneString(mt::Node*) {
    // One launch: the other instrument, lifted in the same frame or during the glow, is ignored.
    if (!panelOpen || launching) return;
    launching = true;
    chosenInstrument = 1;
    // The game starts from the end of the glow, 0.05 + 0.05 + 0.08 = 0.18 seconds after the press.
    // The back button can still cancel it within that time.
    stringsGlow->runAction(
        mt::sequence({mt::fadeIn(0.05f), mt::scaleTo(0.05f, WW * 0.0008f), mt::delayTime(0.08f),
                      mt::callFunc([this] { launchGame(); })}));
}

void SequenceMemory::goToGameSceneBlow(mt::Node*) {
    if (!panelOpen || launching) return;
    // With a result below 2 no sequence runs and launching stays false, so the strings button
    // remains usable.
    if (currentScore > 1) launching = true;
    chosenInstrument = 2;
    auto seq = mt::sequence({mt::fadeIn(0.05f), mt::scaleTo(0.05f, WW * 0.0008f),
                             mt::delayTime(0.08f), mt::callFunc([this] { launchGame(); })});
    if (currentScore > 1) windGlow->runAction(seq);
}

// Reached from the end of a glow sequence, so the conditions are tested again: backToScene may
// have cleared launching in the meantime. The instrument passed on is 1 for strings and 2 for
// wind.
void SequenceMemory::launchGame() {
    if (!launching) return;
    if (chosenInstrument == 2 && currentScore <= 1) return;
    if (!validSong(chosenSong)) return;
    mt::director().replaceScene(SimonGame::createScene(chosenSong, chosenInstrument));
}
