/*
 * Plays a song as stars falling onto a keyboard, records the child's key presses, scores them and
 * can replay them in a new scene. The scene() factories pass the mode, song and recording through
 * the shared variables of namespace piano, which init() reads, so they must be set before the
 * layer is built. touchMenu() starts a song; startPlayStars() then reschedules itself note by note
 * and at the end schedules playReplay(). The 0.1 s tick of startCounter() runs the clock, the
 * replay and the end of the game, which leads to animateVictory() and showOkayBoy(). Ways out to
 * another scene first pass startLeaving().
 */
#include "game/piano/PianoScene.h"

#include <algorithm>
#include <array>

#include "engine/Engine.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoState.h"

using namespace mt;

namespace {

constexpr const char* kBoardFile = "Jogo01/Jogo01.csb";
constexpr const char* kPianoFile = "Jogo01/Piano.csb";
constexpr const char* kScoreFile = "Jogo01/Score.csb";
constexpr const char* kStarFile = "Jogo01/Star.csb";
constexpr const char* kFlashFile = "Jogo01/PianoOver.csb";
constexpr const char* kBackBoyFile = "Jogo01/BackBoy.csb";
constexpr const char* kBackTrainFile = "Penta/BackTrain.csb";
constexpr const char* kPlateStar = "SimonGame/congratsGoldStar.png";

// These numbers must match the layout files. A tag is looked up within one parent, so
// kTagSongMark0 + 2 and kTagOkayBoy can both be 83: the first is sought under backBoy, the second
// under board.
enum Tag {
    kTagBoyFigure = 26,
    kTagPiano = 29,
    kTagBackButton = 36,
    kTagSong1Button = 40,
    kTagSong2Button = 42,
    kTagSong0Button = 45,
    kTagBoard = 60,
    kTagBackBoy = 80,
    kTagSongMark0 = 81,
    kTagOkayBoy = 83,
    kTagPauseIcon = 128,
    kTagNote1 = 129,
    kTagNote2 = 130,
    kTagNote3 = 131,
    kTagFirstWhiteKey = 134,
    kTagFirstBlackKey = 145,
    kTagBlackStar = 237,
    kTagWhiteStar = 239,
};
constexpr int kWhiteKeyCount = 10;
constexpr int kBlackKeyCount = 7;

// The keys whose replay flashes; the two top black keys are named by the layout alone.
bool flashesOnReplay(const std::string& name) {
    static const std::array<const char*, 15> names = {"do",   "re",   "mi",   "fa",    "sol",
                                                      "la",   "si",   "do_2", "re_2",  "mi_2",
                                                      "do_s", "re_s", "fa_s", "sol_s", "la_s"};
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// A missing node counts as size 0, so the placing code can go on with its sums when a layout lacks
// a part.
float heightOf(const Node* n) {
    return n ? n->getContentSize().height : 0.0f;
}
float widthOf(const Node* n) {
    return n ? n->getContentSize().width : 0.0f;
}

// Takes a node out of a loaded tree so that it can join the scene; the rest of the tree goes.
RefPtr<Node> detach(Node* n) {
    // The reference is taken before the removal, because the parent may hold the last one. The
    // caller must keep the result until the node has a new parent. Null gives null.
    RefPtr<Node> keep(n);
    if (n) n->removeFromParent(false);
    return keep;
}

// A watch-your-performance scene left before its replay ended would otherwise leave the next
// scene without stars (and with the old times as its recording).
void clearWatchMode() {
    // btSeeReplayTapped is what holds back the stars; clearOneTime is what makes startCounter()
    // load the old times.
    piano::btSeeReplayTapped = false;
    piano::clearOneTime = false;
}

}  // namespace

// --- factories -----------------------------------------------------------------------------------

RefPtr<Scene> PianoScene::scene() {
    // A fresh visit: the cover starts transparent and nothing begins until a song button is
    // tapped. Keys recorded by an earlier scene are dropped, since scoring reads the same list.
    piano::replay = false;
    piano::startBlack = false;
    piano::btReplayTapped = false;
    piano::allPlayedKeys.clear();
    clearWatchMode();
    return sceneWith<PianoScene>();
}

// Play again: the cover starts opaque, and with replayTapped set the song starts by itself after
// the board's swing. The song is the one still in piano::playMusic, not the argument.
RefPtr<Scene> PianoScene::scene(bool replayTapped, int /*song*/) {
    piano::replay = false;
    piano::startBlack = true;
    piano::btReplayTapped = replayTapped;
    piano::allPlayedKeys.clear();
    clearWatchMode();
    return sceneWith<PianoScene>();
}

// Watch entry: replay shuts out key touches, and btSeeReplayTapped makes startCounter() play the
// given keys at the given times. The keys may come from a scene that is going away; the stored
// references keep them alive, and animateKey() needs just their names.
RefPtr<Scene> PianoScene::scene(bool /*flag*/, bool showCover, int song,
                                const std::vector<float>& times,
                                const std::vector<RefPtr<Node>>& keys) {
    piano::replay = true;
    piano::btSeeReplayTapped = true;
    piano::startBlack = showCover;
    piano::playMusic = song;
    // The address checks skip copying a list onto itself when the caller passes the shared one.
    if (&keys != &piano::allPlayedKeys) piano::allPlayedKeys = keys;
    if (&times != &piano::tappedTime) piano::tappedTime = times;
    return sceneWith<PianoScene>();
}

RefPtr<PianoScene> PianoScene::create() {
    return makeLayer<PianoScene>();
}

PianoScene::PianoScene() {
    // startCounter() tests this before it ends an empty or fully replayed performance, and
    // fireEndTrigger() flips it, so each new layer has to begin with true.
    piano::x = true;
}

// --- set-up --------------------------------------------------------------------------------------

Node* PianoScene::takeChild(const std::string& file, int tag, const std::string& fieldName) {
    // The returned pointer is owned by this layer through addChild(). Null means that the file or
    // the tag was missing, and callers must test for it. An unnamed node gets fieldName.
    RefPtr<Node> root = layout::load(file);
    if (!root) return nullptr;  // the loader has logged the file and the fault
    Node* n = root->getChildByTag(tag);
    if (!n) {
        log().write("piano: %s has no node with tag %d", file.c_str(), tag);
        return nullptr;
    }
    // keep holds the node between its old parent and this layer; the rest of the loaded tree goes
    // when root does.
    RefPtr<Node> keep = detach(n);
    if (keep->getName().empty()) keep->setName(fieldName);
    addChild(keep.get());
    return keep.get();
}

bool PianoScene::init() {
    if (!Layer::init()) return false;
    Director& dir = director();
    visibleOrigin = dir.getVisibleOrigin();
    frameSize = dir.getFrameSize();

    for (const char* song : {"Jogo01/tremzinho.mp3", "Jogo01/tororo.mp3", "Jogo01/carneirinho.mp3"})
        sound().preloadEffect(song);

    // The music corner. The area is read at touch time, so it may be filled in further down. A
    // finger that slides out of the corner before lifting changes nothing.
    OneByOneListener toggle;
    toggle.swallow = true;
    toggle.onBegan = [this](const Touch& t) { return musicToggleArea.containsPoint(t.location); };
    toggle.onMoved = [](const Touch&) {};
    toggle.onEnded = [this](const Touch& t) {
        if (musicToggleArea.containsPoint(t.location)) playPauseBgMusic();
    };
    engine().touches().add(this, toggle);
    MultiTouchListener keys;
    keys.onBegan = [this](const std::vector<Touch>& t) { onTouchesBegan(t); };
    keys.onMoved = [this](const std::vector<Touch>& t) { onTouchesMoved(t); };
    keys.onEnded = [this](const std::vector<Touch>& t) { onTouchesEnded(t); };
    // A cancelled touch is treated as a lifted one; otherwise its key would stay lit and its id
    // would stay in pressedKeys.
    keys.onCancelled = [this](const std::vector<Touch>& t) { onTouchesEnded(t); };
    engine().touches().add(this, keys);

    winSize = dir.getWinSize();
    const float w = winSize.width, h = winSize.height;
    const float oy = visibleOrigin.y;
    const float m = margin;

    RefPtr<Sprite> coverSprite = Sprite::create("Jogo01/carregando.png");
    cover = coverSprite.get();
    cover->setName("cover");
    // Anchored at its top left and stretched to the window on each axis; a picture of size 0 keeps
    // scale 1 instead of dividing by zero.
    cover->setAnchorPoint({0, 1});
    cover->setPosition(0, oy + h);
    Size cs = cover->getContentSize();
    cover->setScale(cs.width > 0 ? w / cs.width : 1.0f, cs.height > 0 ? h / cs.height : 1.0f);
    cover->setOpacity(piano::startBlack ? 255 : 0);
    addChild(cover, 4);

    if (RefPtr<Node> back = layout::load("Jogo01/Back.csb")) {
        back->setPosition(w * 0.5f, h * 0.5f);
        addChild(back.get(), 0);
    }

    board = takeChild(kBoardFile, kTagBoard, "board");
    if (board) {
        // boardRestY is kept because touchMenu() and showOkayBoy() compute their targets from it,
        // not from wherever the board is at that moment.
        boardRestY = heightOf(board) * -0.6f;
        board->setPosition(w * 0.5f, boardRestY);
        board->setScale(0.8f);
        board->setLocalZOrder(1);
        boardTimeline = layout::loadTimeline(kBoardFile);
        Node* figure = board->getChildByTag(kTagBoyFigure);
        if (boardTimeline && figure) figure->runAction(boardTimeline);
        okayBoy = board->getChildByTag(kTagOkayBoy);
        if (okayBoy) {
            if (okayBoy->getName().empty()) okayBoy->setName("okayBoy");
            okayBoy->setVisible(false);
            // The same file is loaded a second time because the two figures need timelines of
            // their own: the first loops during the song, this one runs once at the end.
            okayBoyTimeline = layout::loadTimeline(kBoardFile);
            if (okayBoyTimeline) okayBoy->runAction(okayBoyTimeline);
        }
    }

    piano::verifyFirstGameNotes = true;
    // Copied because startCounter() clears btSeeReplayTapped when the replay ends, while
    // startPlayStars() may still need to know that this is a watch scene.
    watching = piano::btSeeReplayTapped;
    autoStart = piano::replay || piano::btReplayTapped;
    if (piano::btSeeReplayTapped) {
        // Asks the first counted tick to copy the old times into playedTimes.
        piano::clearOneTime = true;
        piano::verifyFirstGameNotes = false;
    }

    if (board) {
        ActionPtr entry;
        if (!piano::replay) {
            // In a fresh visit this does nothing. After play again it starts the song as the last
            // step of the swing, because touchMenu() stops the board's actions.
            entry = callFunc([this] {
                if (piano::btReplayTapped) {
                    cover->runAction(fadeOut(0.2f));
                    touchMenu(piano::playMusic);
                }
            });
            // The swing takes 0.5 + 0.4 + 0.3 + 0.2 + 0.1 + 0.1 = 1.6 s before entry runs.
            board->runAction(sequence(
                {easeIn(rotateTo(0.5f, -30), 2), easeIn(rotateTo(0.4f, 20), 2), rotateTo(0.3f, -10),
                 rotateTo(0.2f, 5), rotateTo(0.1f, -2.5f), rotateTo(0.1f, 0), entry}));
        } else {
            entry = callFunc([this] {
                cover->runAction(fadeOut(0.1f));
                touchMenu(piano::playMusic);
            });
            // The same swing with its last four turns cut to a tenth, so a watched performance
            // starts after 0.97 s.
            board->runAction(
                sequence({easeIn(rotateTo(0.5f, -30), 0.2f), easeIn(rotateTo(0.4f, 20), 0.2f),
                          rotateTo(0.03f, -10), rotateTo(0.02f, 5), rotateTo(0.01f, -2.5f),
                          rotateTo(0.01f, 0), entry}));
        }
    }

    buildPlates();

    auto buttonHandler = [this](Node* sender, ButtonEvent e) { onTouchButtons(sender, e); };
    if (board) {
        for (int tag : {kTagSong1Button, kTagSong2Button, kTagSong0Button}) {
            // The cast gives null both for a missing node and for a node of another type, so one
            // message serves both cases.
            if (auto* b = dynamic_cast<WidgetButton*>(board->getChildByTag(tag)))
                b->addTouchEventListener(buttonHandler);
            else
                log().write("piano: %s has no song button with tag %d", kBoardFile, tag);
        }
    }

    backButton = takeChild(kBackTrainFile, kTagBackButton, "backButton");
    if (backButton) {
        if (auto* b = dynamic_cast<WidgetButton*>(backButton))
            b->addTouchEventListener(buttonHandler);
        backButton->setPosition(m + widthOf(backButton) * 0.5f,
                                h - heightOf(backButton) * 0.5f - m);
        // Order 8 keeps the button above the cover and the plates at 4 and the gameplay button at
        // 5.
        backButton->setLocalZOrder(8);
    }

    backBoy = takeChild(kBackBoyFile, kTagBackBoy, "backBoy");
    if (backBoy) {
        backBoy->setPosition(w - 2 * widthOf(backBoy), h - heightOf(backBoy) * 0.5f - m);
        if (auto* b = dynamic_cast<WidgetButton*>(backBoy)) b->addTouchEventListener(buttonHandler);
        // Stays hidden until touchMenu() shows it with the mark of the chosen song.
        backBoy->setVisible(false);
        backBoy->setLocalZOrder(1);
    }

    if (RefPtr<Node> score = layout::load(kScoreFile)) {
        // Like takeChild(), but takes four nodes from one loaded tree instead of loading the file
        // for each. All start hidden; the music state decides which are shown.
        auto take = [&](int tag, const char* field) -> Node* {
            Node* n = score->getChildByTag(tag);
            if (!n) {
                log().write("piano: %s has no node with tag %d", kScoreFile, tag);
                return nullptr;
            }
            RefPtr<Node> keep = detach(n);
            if (keep->getName().empty()) keep->setName(field);
            keep->setVisible(false);
            addChild(keep.get(), 2);
            return keep.get();
        };
        pauseIcon = take(kTagPauseIcon, "pauseIcon");
        note1 = take(kTagNote1, "note1");
        note2 = take(kTagNote2, "note2");
        note3 = take(kTagNote3, "note3");
    }
    // Without a pause icon its size counts as 0 and the notes start one margin in from the top
    // right corner.
    noteOrigin = {w - widthOf(pauseIcon) * 0.5f - m, h - heightOf(pauseIcon) * 0.5f - m};
    if (pauseIcon) pauseIcon->setPosition(noteOrigin);
    if (note1) note1->setPosition(noteOrigin);
    if (note2) note2->setPosition(noteOrigin);
    if (note3) note3->setPosition(noteOrigin.x, noteOrigin.y - 2 * m);

    piano = takeChild(kPianoFile, kTagPiano, "piano");
    if (piano) {
        pianoRestY = heightOf(piano) * -0.5f;
        piano->setPosition(w * 0.5f, pianoRestY);
        piano->setScaleX(1.2f);
        piano->setLocalZOrder(3);
        // Keys are hidden at rest and shown while pressed. They are stored in tag order because
        // startPlayStars() finds them by number: 3 is whiteKeys[2] with tag 136, and 13 is
        // blackKeys[2] with tag 147.
        auto collect = [&](int firstTag, int count, std::vector<RefPtr<Node>>& list) {
            for (int tag = firstTag; tag < firstTag + count; ++tag) {
                Node* key = piano->getChildByTag(tag);
                if (!key) {
                    log().write("piano: %s has no key with tag %d", kPianoFile, tag);
                    continue;
                }
                key->setVisible(false);
                list.emplace_back(key);
            }
        };
        collect(kTagFirstWhiteKey, kWhiteKeyCount, whiteKeys);
        collect(kTagFirstBlackKey, kBlackKeyCount, blackKeys);
    }

    musicToggleArea = Rect(w - 100, h - 100, 100, 100);
    musicPlaying = false;
    // Must be done before a song starts, since touchMenu() reads the first note's time from
    // chartData.
    charts.init();
    // The tick runs from now on, but startCounter() returns at once until songStarted is set.
    schedule("startCounter", 0.1f, [this](float dt) { startCounter(dt); });
    // The back key: back to the songs while one plays, else to the menu; on a result plate, its
    // songs-screen button.
    setBackAction(mt::pressFirstOf(
        {backBoy, backButton, plateButtons[2], plateButtons[5], plateButtons[8]}));
    return true;
}

// Builds one plate for each result, with three stars and three buttons as its children, so that
// they drop with it. Stars and buttons share the index plate * 3 + place: the middle star of
// continuePlate is plateStars[4].
void PianoScene::buildPlates() {
    const float w = winSize.width, h = winSize.height;
    const float ox = visibleOrigin.x, oy = visibleOrigin.y;
    // A 1024 x 768 frame has the ratio 1.33 and counts as narrow; 1920 x 1080 has 1.78 and does
    // not. The height test guards the division.
    const bool narrow = frameSize.height > 0 && frameSize.width / frameSize.height < 1.5f;

    struct PlateSpec {
        const char* picture;
        const char* name;
        Sprite** field;
    };
    const PlateSpec plates[3] = {
        {"SimonGame/WoodenPlate.png", "woodenPlate", &woodenPlate},
        {"SimonGame/ContinuePraticando.png", "continuePlate", &continuePlate},
        {"SimonGame/muitoBom.png", "muitoBomPlate", &muitoBomPlate},
    };
    RefPtr<Sprite> made[3];
    for (int i = 0; i < 3; ++i) {
        made[i] = Sprite::create(plates[i].picture);
        made[i]->setName(plates[i].name);
        *plates[i].field = made[i].get();
    }
    // The wooden plate's height also serves as the measure for parts of the other plates and for
    // the drop in animateVictory().
    const float hw = heightOf(woodenPlate);
    for (const PlateSpec& p : plates) {
        Sprite* plate = *p.field;
        const float ownH = plate == continuePlate ? hw : heightOf(plate);
        plate->setAnchorPoint({0.5f, 1.0f});
        // The anchor is the top edge, parked one full height above the screen. At a width of 1024
        // the scale is about 0.41, so the plate hangs down less than half of that and stays out of
        // sight.
        plate->setPosition(ox + w * 0.7f / 3, oy + h + ownH);
        plate->setScale(w * 0.0004f);
        if (narrow) plate->setScaleY(0.4f);
        addChild(plate, 4);
    }

    RefPtr<PictureButton> gp = PictureButton::create("placa_gameplay.png", "placa_gameplay.png",
                                                     [this](Node* sender) { startVideo(sender); });
    gameplayButton = gp.get();
    gameplayButton->setName("gameplayButton");
    gameplayButton->setAnchorPoint({0.5f, 1.0f});
    gameplayButton->setPosition(ox + w * 2.3f / 3, oy + h + heightOf(gameplayButton));
    gameplayButton->setScale(w * 0.0004f);
    if (narrow) gameplayButton->setScaleY(0.4f);
    RefPtr<ButtonGroup> gpGroup = ButtonGroup::create({gameplayButton});
    // With the group at the origin, the button's own position counts directly in layer
    // coordinates.
    gpGroup->setPosition(0, 0);
    addChild(gpGroup.get(), 5);

    Sprite* order[3] = {woodenPlate, continuePlate, muitoBomPlate};
    for (int p = 0; p < 3; ++p) {
        Sprite* plate = order[p];
        const float W = widthOf(plate), H = heightOf(plate);
        // Places are fractions of the plate's unscaled size, since the stars are its children.
        const Vec2 pos[3] = {{W * 0.277f, H * 0.22f},
                             {W / 1.935f, H * 0.265f},
                             {W - W * 0.2284f, (plate == continuePlate ? hw : H) * 0.22f}};
        const float scales[3] = {w * 0.00075f, w * 0.00085f, w * 0.00075f};
        for (int i = 0; i < 3; ++i) {
            RefPtr<Sprite> star = Sprite::create(kPlateStar);
            star->setName("plateStars" + std::to_string(p * 3 + i));
            star->setPosition(pos[i]);
            star->setScale(scales[i]);
            // Transparent until animationStars() fades in as many as were earned.
            star->setOpacity(0);
            plate->addChild(star.get(), 2);
            plateStars[p * 3 + i] = star.get();
        }
        struct ButtonSpec {
            const char* picture;
            Vec2 at;
            void (PianoScene::*action)(Node*);
        };
        const ButtonSpec buttons[3] = {
            {"SimonGame/botaoReplay.png", {W * 0.5f, H * 0.05f}, &PianoScene::loadThisScene},
            {"SubMenuSong/botaomenu.png", {W * 0.15f, H * 0.05f}, &PianoScene::loadMenuScene},
            {"SimonGame/botaoTelamusicas.png",
             {W - W * 0.15f, hw * 0.05f},
             &PianoScene::backMusicScene},
        };
        for (int i = 0; i < 3; ++i) {
            // The member pointer is copied so that the lambda owns it; the buttons table is gone
            // after this pass of the loop, while the handler lives as long as its button.
            auto action = buttons[i].action;
            RefPtr<PictureButton> b =
                PictureButton::create(buttons[i].picture, buttons[i].picture,
                                      [this, action](Node* sender) { (this->*action)(sender); });
            b->setName("plateButtons" + std::to_string(p * 3 + i));
            b->setPosition(buttons[i].at);
            b->setScale(w * 0.00075f);
            RefPtr<ButtonGroup> group = ButtonGroup::create({b.get()});
            group->setPosition(0, 0);
            plate->addChild(group.get(), 2);
            plateButtons[p * 3 + i] = b.get();
        }
    }
}

// --- keyboard ------------------------------------------------------------------------------------

Node* PianoScene::keyAt(Vec2 world) const {
    if (!piano) return nullptr;
    // Bounding boxes are in the keyboard's coordinates, so the touch is converted first. Black
    // keys are tested before white ones because they lie over them. Visibility is not tested,
    // which lets keys that are hidden at rest be found.
    const Vec2 p = piano->convertToNodeSpace(world);
    for (const auto& k : blackKeys)
        if (k->getBoundingBox().containsPoint(p)) return k.get();
    for (const auto& k : whiteKeys)
        if (k->getBoundingBox().containsPoint(p)) return k.get();
    return nullptr;
}

// The key and its time are added together, so entry i of both lists belongs to the same press; the
// replay relies on that. Times move in the 0.1 s steps of startCounter(), so two presses within
// one tick get the same time.
void PianoScene::pressKey(Node* key) {
    key->setVisible(true);
    piano::allPlayedKeys.emplace_back(key);
    playedTimes.push_back(elapsed);
    sound().playEffect(key->getName() + ".ogg", false, 1.0f, 0.0f, 1.0f);
}

// The finger itself is left out, so the answer is the same before and after its own entry changes.
bool PianoScene::heldByOtherFinger(const Node* key, int finger) const {
    return std::any_of(pressedKeys.begin(), pressedKeys.end(),
                       [&](const auto& f) { return f.first != finger && f.second.get() == key; });
}

void PianoScene::releaseFinger(int finger) {
    auto it = pressedKeys.find(finger);
    if (it == pressedKeys.end()) return;
    // Copied before the erase, which destroys the map's own reference. The key goes dark unless
    // another finger still holds it.
    RefPtr<Node> key = it->second;
    pressedKeys.erase(it);
    if (!heldByOtherFinger(key.get(), finger)) key->setVisible(false);
}

void PianoScene::releaseAllKeys() {
    for (const auto& f : pressedKeys) f.second->setVisible(false);
    pressedKeys.clear();
}

// Each finger is followed by its touch id: a move batch names only the fingers that moved, and a
// finger resting on a key must neither go dark nor sound again when another finger lifts or slides.
void PianoScene::onTouchesBegan(const std::vector<Touch>& touches) {
    // Shut while a performance is replayed and after the end pose; both would otherwise add
    // presses to a finished recording.
    if (piano::replay || keysLocked) return;
    for (const Touch& t : touches) {
        releaseFinger(t.id);  // a reused id starts afresh
        Node* key = keyAt(t.location);
        if (!key) continue;
        pressedKeys[t.id] = RefPtr<Node>(key);
        pressKey(key);  // also when another finger holds it: it sounds and is recorded again
    }
}

void PianoScene::onTouchesMoved(const std::vector<Touch>& touches) {
    if (piano::replay || keysLocked) return;
    for (const Touch& t : touches) {
        Node* key = keyAt(t.location);
        auto it = pressedKeys.find(t.id);
        if (it != pressedKeys.end() && it->second.get() == key) continue;  // still on its key
        releaseFinger(t.id);
        if (!key) continue;
        // Sliding onto a key that another finger holds neither sounds nor records it, but this
        // finger now helps to keep it lit.
        const bool sounding = heldByOtherFinger(key, t.id);
        pressedKeys[t.id] = RefPtr<Node>(key);
        if (!sounding) pressKey(key);
    }
}

void PianoScene::onTouchesEnded(const std::vector<Touch>& touches) {
    // Releases are taken even while keys are locked: a key must not stay lit under a lifted finger.
    for (const Touch& t : touches) releaseFinger(t.id);
}

void PianoScene::showMusicState() {
    for (Node* n : {note1, note2, note3})
        if (n) n->setVisible(musicPlaying);
    if (pauseIcon) pauseIcon->setVisible(!musicPlaying);
}

// The toggle mutes rather than pauses: a paused song would fall behind the stars, which keep their
// own clock, and the app's foreground call would resume a song the child had turned off.
void PianoScene::playPauseBgMusic() {
    sound().playEffect("Effect/bt.ogg", false, 1.0f, 0.0f, 1.0f);
    // The volume is set from the state before the flip: playing gives 0, silent gives 1. musicOff
    // then keeps the choice for touchMenu() and readyPlayStars().
    sound().setMusicVolume(musicPlaying ? 0.0f : 1.0f);
    musicPlaying = !musicPlaying;
    musicOff = !musicPlaying;
    showMusicState();
}

void PianoScene::onTouchButtons(Node* sender, ButtonEvent eventType) {
    // Acts on release, and not at all once a way out has been taken.
    if (eventType != ButtonEvent::Ended || !sender || leaving) return;
    const int tag = sender->getTag();
    const bool songButton =
        tag == kTagSong1Button || tag == kTagSong2Button || tag == kTagSong0Button;
    // One song per scene: a second button, or the same one tapped again, would raise the keyboard
    // twice. In the play-again and watch entries the song starts by itself after the swing, and a
    // tap there would stop the swing before the cover fades.
    if (songButton && (songStarted || autoStart)) return;
    switch (tag) {
        case kTagBackButton:
            backMenu();
            break;
        case kTagSong1Button:
            // playMusic is set as well as passed, because scoring, replayStars() and a play-again
            // scene read the shared value later.
            piano::playMusic = 1;
            touchMenu(1);
            break;
        case kTagSong2Button:
            piano::playMusic = 2;
            touchMenu(2);
            break;
        case kTagSong0Button:
            piano::playMusic = 0;
            touchMenu(0);
            break;
        case kTagBackBoy:
            elapsed = 0;
            playedTimes.clear();
            piano::allPlayedKeys.clear();
            backPianoScene();
            break;
        default:
            break;
    }
}

// --- song start, stars and the clock -------------------------------------------------------------

void PianoScene::selectChart(int song) {
    // chart is the song's first float in chartData. chartIndex counts floats from there and moves
    // by 2, so it rests on a key number with its time one place further on.
    const piano::SongChart& c = piano::songChart(song);
    chart = c.start;
    chartLength = c.length;
    chartIndex = 0;
}

void PianoScene::touchMenu(int song) {
    if (songStarted) return;
    // Reset before songStarted lets the tick count, so press times are measured from the start of
    // the song.
    elapsed = 0;
    songStarted = true;
    piano::whichMusic = song;
    // Also drops the rest of the entry swing when a song is picked while the board still moves.
    if (board) board->stopAllActions();
    if (!piano::replay) sound().playEffect("Effect/placas.ogg", false, 1.0f, 0.0f, 1.0f);
    // Absolute targets: the board may be caught mid-swing, and nothing may be left moving.
    const float ph = heightOf(piano);
    if (piano) {
        piano->stopAllActions();
        // 0.9 s of waiting and 0.7 s of rising end at 1.6 s, the moment readyPlayStars() starts
        // the music. The board's turn also takes 1.6 s.
        piano->runAction(
            sequence({delayTime(0.9f), moveTo(0.7f, {piano->getPositionX(), keyboardPlayY()})}));
    }
    if (board)
        board->runAction(
            spawn({createJogoAction(),
                   sequence({delayTime(0.9f),
                             moveTo(0.7f, {board->getPositionX(), boardRestY + ph * 0.7f})})}));
    if (boardTimeline) boardTimeline->gotoFrameAndPlay(0, 120, true);
    if (backBoy) {
        // All three marks are hidden first, then the one for the song is shown: song 1 has tag 82.
        for (int tag = kTagSongMark0; tag <= kTagSongMark0 + 2; ++tag)
            if (Node* mark = backBoy->getChildByTag(tag)) mark->setVisible(false);
        if (Node* mark = backBoy->getChildByTag(kTagSongMark0 + song)) mark->setVisible(true);
        backBoy->setVisible(true);
    }
    musicPlaying = !musicOff;  // a child who turned the music off before the song keeps it off
    if (pauseIcon) pauseIcon->setVisible(musicOff);
    startBGMusicAction();
    selectChart(song);
    const float offset = piano::songChart(song).offset;
    currentSong = song;
    // The first star waits for the 1.6 s of set-up, the song's offset and its first chart time.
    // Song 0 gives 0 + 1.6 + 2.0 = 3.6 s, song 1 gives 0.5 + 1.6 + 0 = 2.1 s. selectChart() must
    // have run, since chart is used here.
    const float firstStar = offset + 1.6f + charts.chartData[chart + 1];
    starDueAt = director().time() + firstStar;
    schedule("startPlayStars", firstStar, [this](float dt) { startPlayStars(dt); });
    scheduleOnce("readyPlayStars", 1.6f, [this](float dt) { readyPlayStars(dt); });
}

ActionPtr PianoScene::createJogoAction() {
    // The first turn starts from wherever the board is (a song may be picked mid-swing) and
    // reaches -210 degrees, so the whole action always ends at -180: the far side level.
    const float from = board ? board->getRotation() : 0.0f;
    // From level the angle goes to -210, -160, -190, -175, -182.5 and -180. Caught at -30, the
    // first turn is -180 and reaches the same -210.
    return sequence({easeIn(rotateBy(0.5f, -210 - from), 2), easeIn(rotateBy(0.4f, 50), 2),
                     rotateBy(0.3f, -30), rotateBy(0.2f, 15), rotateBy(0.1f, -7.5f),
                     rotateBy(0.1f, 2.5f)});
}

namespace {
// moveBy() is relative, so without place() the note would drift further away on each round. A
// round lasts 1.2 s, and the three notes start 0.4 s apart, a third of it.
ActionPtr floatingLoop(Vec2 start, Vec2 offset) {
    return repeatForever(sequence(
        {place(start), fadeIn(0.1f), moveBy(0.7f, offset), fadeOut(0.2f), delayTime(0.2f)}));
}
}  // namespace

ActionPtr PianoScene::createBgMusicAction1() {
    return floatingLoop(noteOrigin, {5, 3 * margin});
}
ActionPtr PianoScene::createBgMusicAction2() {
    return floatingLoop(noteOrigin, {-margin, 3 * margin});
}
ActionPtr PianoScene::createBgMusicAction3() {
    return floatingLoop({noteOrigin.x, noteOrigin.y - 2 * margin}, {-0.5f * margin, 3 * margin});
}

void PianoScene::startBGMusicAction() {
    if (note1) {
        note1->setVisible(musicPlaying);
        note1->stopAllActions();
        note1->runAction(createBgMusicAction1());
    }
    // The later starts read musicPlaying when they fire, so music turned off in the meantime keeps
    // their notes hidden.
    scheduleOnce("startBGMusicAction2", 0.4f, [this](float dt) { startBGMusicAction2(dt); });
    scheduleOnce("startBGMusicAction3", 0.8f, [this](float dt) { startBGMusicAction3(dt); });
}

void PianoScene::startBGMusicAction2(float) {
    if (!note2) return;
    note2->setVisible(musicPlaying);
    note2->stopAllActions();
    note2->runAction(createBgMusicAction2());
}

void PianoScene::startBGMusicAction3(float) {
    if (!note3) return;
    note3->setVisible(musicPlaying);
    note3->stopAllActions();
    note3->runAction(createBgMusicAction3());
}

void PianoScene::readyPlayStars(float) {
    sound().stopAllEffects();
    // Set before the music starts, so a song that was turned off beforehand runs silently and can
    // be turned up later in its right place.
    sound().setMusicVolume(musicOff ? 0.0f : 1.0f);
    sound().playMusic(piano::songChart(currentSong).music, false);
}

// The layout is loaded for each flash because the node is taken out of it. As a child of the
// keyboard the flash moves along with it. A negative delay adds the node without lighting it.
void PianoScene::addFlash(const std::string& keyName, float delay) {
    RefPtr<Node> flashes = layout::load(kFlashFile);
    if (!flashes || !piano) return;
    Node* flash = flashes->getChildByName(keyName + "_over");
    if (!flash) {
        log().write("piano: %s has no flash for key %s", kFlashFile, keyName.c_str());
        return;
    }
    RefPtr<Node> keep = detach(flash);
    keep->setOpacity(0);
    piano->addChild(keep.get());
    if (delay >= 0) keep->runAction(sequence({delayTime(delay), fadeIn(0.03f), fadeOut(0.15f)}));
}

void PianoScene::startPlayStars(float) {
    // Gaps between notes differ, so the timer is removed on each run and set again below with the
    // next interval.
    unschedule("startPlayStars");
    const float* data = charts.chartData + chart;
    // A short performance can be replayed to its end before the first star is due; the scene
    // still shows no stars then.
    const bool noStars = piano::btSeeReplayTapped || watching;
    if (!noStars && piano) {
        // Numbers above 10 are black keys: 13 is blackKeys[2], while 8 is whiteKeys[7]. A number
        // without a key is logged, and the chain goes on to the next note.
        const int n = static_cast<int>(data[chartIndex]);
        Node* key = nullptr;
        int starTag = kTagWhiteStar;
        if (n > 10) {
            starTag = kTagBlackStar;
            if (n - 11 < int(blackKeys.size())) key = blackKeys[n - 11].get();
        } else if (n >= 1 && n - 1 < int(whiteKeys.size())) {
            key = whiteKeys[n - 1].get();
        }
        if (key) {
            // The key's position is relative to the keyboard, but the star becomes a child of this
            // layer, so it is converted.
            const Vec2 p = piano->convertToWorldSpace(key->getPosition());
            if (RefPtr<Node> stars = layout::load(kStarFile)) {
                if (Node* found = stars->getChildByTag(starTag)) {
                    RefPtr<Node> star = detach(found);
                    star->setPosition(p.x, winSize.height);
                    addChild(star.get(), 4);
                    star->runAction(
                        sequence({moveTo(2.01f, {p.x, heightOf(piano) * 0.9f}), fadeOut(0.16f)}));
                } else {
                    log().write("piano: %s has no star with tag %d", kStarFile, starTag);
                }
            }
            // The delay equals the star's fall of 2.01 s, so the key lights up as the star lands.
            addFlash(key->getName(), 2.01f);
        } else {
            log().write("piano: no key for number %d", n);
        }
    }
    chartIndex += 2;
    if (chartIndex < chartLength) {
        // In a watch scene the chain stops here after its first run; startCounter() alone drives
        // that replay and its end.
        if (noStars) return;
        // Each star is due at its chart time; the lateness of this run (timers fire on frames)
        // is taken off the next interval so that the stars keep pace with the music.
        const float gap = data[chartIndex + 1] - data[chartIndex - 1];
        const double late = director().time() - starDueAt;
        starDueAt += gap;
        // A run 0.03 s late turns a gap of 1.00 s into a wait of 0.97 s. starDueAt moves by the
        // full gap, so lateness does not add up, and a run later than the whole gap waits 0 s.
        const float interval = std::max(0.0f, gap - static_cast<float>(late));
        schedule("startPlayStars", interval, [this](float dt) { startPlayStars(dt); });
    } else {
        scheduleOnce("replayStars", 3.0f, [this](float dt) { replayStars(dt); });
        // The last star needs 2.01 s to land, so at 2.3 s there has still been a moment to press
        // its key before touches are shut out.
        if (!noStars) scheduleOnce("playReplay", 2.3f, [this](float dt) { playReplay(dt); });
    }
}

// Drops no stars itself: it sets the chart back to the song's start and has the music begin again
// after 1.6 s.
void PianoScene::replayStars(float) {
    selectChart(piano::playMusic);
    chartIndex = 0;
    currentSong = piano::playMusic;
    scheduleOnce("readyPlayStars", 1.6f, [this](float dt) { readyPlayStars(dt); });
}

// Ends the playing part. finishedGame tells the next tick with recorded presses to fire the end;
// with none recorded, the tick's empty case does so.
void PianoScene::playReplay(float) {
    elapsed = 0;
    piano::replay = true;
    piano::finishedGame = true;
    releaseAllKeys();  // key touches end here; nothing stays lit under a finger still down
}

// The score is worked out after 1 s, and its plate waits 2 s more, so it begins to drop as the end
// pose is struck at 3 s. Scale 0 takes the back button away and leaves the plates' buttons.
void PianoScene::fireEndTrigger() {
    scheduleOnce("showOkayBoy", 3.0f, [this](float dt) { showOkayBoy(dt); });
    scheduleOnce("animateVictory", 1.0f, [this](float dt) { animateVictory(dt); });
    if (backButton) backButton->setScale(0);
    piano::x = !piano::x;
}

void PianoScene::startCounter(float) {
    if (!songStarted) return;
    // First tick of a watch scene. Filling playedTimes lets the performance be watched once more
    // from here and keeps a list of the same length in use when btSeeReplayTapped is cleared.
    if (piano::clearOneTime) {
        elapsed = 0;
        piano::clearOneTime = false;
        playedTimes = piano::tappedTime;
    }
    elapsed += 0.1f;
    if (!piano::replay) return;
    const std::vector<float>& times = piano::btSeeReplayTapped ? piano::tappedTime : playedTimes;
    const int count = int(times.size());
    // Nothing was played, so there is nothing to wait for. The flag keeps the end from being fired
    // again on later ticks.
    if (count == 0) {
        if (piano::x) fireEndTrigger();
        return;
    }
    if (piano::finishedGame) {
        fireEndTrigger();
        piano::finishedGame = false;
    }
    const int i = replayIndex;
    // The range test comes first, so the time past the last entry is not read. A press is due once
    // the clock has passed its time, not when it equals it.
    piano::verifybiggerThan = i < count ? elapsed > times[i] : false;
    if (!piano::verifybiggerThan) passedLogged = false;
    if (piano::verifybiggerThan) {
        if (piano::btSeeReplayTapped) {
            // A performance handed over with fewer keys than times replays only the keys it has.
            if (i < int(piano::allPlayedKeys.size())) animateKey(piano::allPlayedKeys[i].get());
            // A tick replays one press at most: two recorded with the same time sound on
            // successive ticks. After ordinary play the index stays where it is and the message is
            // logged once.
            ++replayIndex;
        } else if (!passedLogged) {
            passedLogged = true;
            log().write("btSeeReplayTapped = false");
        }
        return;
    }
    // The last press of a watched performance has sounded. The flag lets this happen once,
    // although the condition stays true on the ticks that follow.
    if (i >= count && piano::x) {
        piano::btSeeReplayTapped = false;
        fireEndTrigger();
    }
}

// --- scoring and the end pose --------------------------------------------------------------------

void PianoScene::animateVictory(float) {
    int n = 0;
    const std::string* names = piano::keySequence(piano::playMusic, &n);
    // The shorter length bounds the loop: missing presses count as wrong, and presses beyond the
    // song's last note are ignored. Names are compared place by place, so one extra press early on
    // shifts those after it.
    const int compared = std::min(n, int(piano::allPlayedKeys.size()));
    int k = 0;
    for (int i = 0; i < compared; ++i)
        if (piano::allPlayedKeys[i] && piano::allPlayedKeys[i]->getName() == names[i]) ++k;
    const int half = piano::songChart(piano::playMusic).halfMark;
    // For song 0, 39 matches give three stars, 20 to 38 give two, and fewer give one.
    const int stars = k == n ? 3 : (k >= half ? 2 : 1);
    piano::numeroDeEstrelasPontosGame1 = stars;

    const float w = winSize.width, h = winSize.height;
    const float ox = visibleOrigin.x, oy = visibleOrigin.y;
    const float hw = heightOf(woodenPlate);
    const float d = frameSize.width >= 1024 ? 10.0f : 7.0f;
    // The plate stops with its top edge a little above the screen's top: with a height of 500 that
    // is 50 on a frame at least 1024 wide, else about 71.
    ActionPtr plateDrop = easeBounceOut(moveTo(1.7f, {ox + w * 0.7f / 3, oy + h + hw / d}));
    ActionPtr buttonDrop = easeBounceOut(moveTo(1.7f, {ox + w * 2.3f / 3, oy + h + hw / d}));

    sound().stopMusic();
    Sprite* plate = stars == 3 ? woodenPlate : (stars == 2 ? muitoBomPlate : continuePlate);
    const char* praise = stars == 3   ? "SimonGame/Sound/AudioParabens.mp3"
                         : stars == 2 ? "SimonGame/Sound/AudioMuitoBom.mp3"
                                      : "SimonGame/Sound/AudioContinuePraticando.mp3";
    // The applause and praise come after 2 s, then the plate drops for 1.7 s, and the stars start
    // to fade in once it has landed. praise points at a string literal, so the callback may use it
    // later.
    plate->runAction(sequence(
        {delayTime(2.0f), callFunc([praise] {
             sound().playEffect("SimonGame/Sound/Applause.mp3", false, 1.0f, 0.0f, 1.0f);
             sound().playEffect(praise, false, 1.0f, 0.0f, 1.0f);
         }),
         plateDrop, callFunc([this] { animationStars(piano::numeroDeEstrelasPontosGame1); })}));

    // With no press recorded there is nothing to watch, so the gameplay button stays above the
    // screen. In a watch scene verifyFirstGameNotes is false and the button drops.
    if (piano::verifyFirstGameNotes && playedTimes.empty()) return;
    gameplayButton->runAction(sequence({delayTime(3.0f), buttonDrop}));
}

// Treats the three plates alike, which is harmless because two of them remain out of sight. The
// first star starts at 0.1 s, the second at 0.2 s and the third at 0.3 s.
void PianoScene::animationStars(int count) {
    for (int p = 0; p < 3; ++p) {
        if (count <= 3) plateStars[p * 3]->runAction(sequence({delayTime(0.1f), fadeIn(1.2f)}));
        if (count == 2 || count == 3)
            plateStars[p * 3 + 1]->runAction(sequence({delayTime(0.2f), fadeIn(1.2f)}));
        if (count == 3) plateStars[p * 3 + 2]->runAction(sequence({delayTime(0.3f), fadeIn(1.2f)}));
    }
}

void PianoScene::showOkayBoy(float) {
    if (backBoy) backBoy->setVisible(false);
    for (Node* n : {note1, note2, note3}) {
        if (!n) continue;
        // The floating loops run forever, so they have to be stopped as well as hidden.
        n->stopAllActions();
        n->setVisible(false);
    }
    if (pauseIcon) pauseIcon->setVisible(false);
    if (board)
        if (Node* figure = board->getChildByTag(kTagBoyFigure)) figure->setVisible(false);
    if (okayBoy) {
        okayBoy->setVisible(true);
        if (okayBoyTimeline) okayBoyTimeline->gotoFrameAndPlay(0, 120, false);
    }
    // animateVictory() has stopped the music, but after ordinary play replayStars() may have
    // started it again since.
    sound().stopMusic();
    musicPlaying = false;
    const float ph = heightOf(piano);
    if (board) {
        board->stopAllActions();
        // The target is counted from the rest height, so it is the same even if the board was
        // still moving when its actions were stopped.
        board->runAction(moveTo(0.1f, {board->getPositionX(), boardRestY + ph * 0.2f}));
    }
    if (piano) {
        piano->stopAllActions();
        piano->runAction(moveTo(0.1f, {piano->getPositionX(), pianoRestY}));
    }
    // From here on new touches and slides are ignored; lifted fingers are still handled.
    keysLocked = true;
    releaseAllKeys();
}

// --- replay and the ways out ---------------------------------------------------------------------

void PianoScene::animateKey(Node* key) {
    if (!key) return;
    const std::string& name = key->getName();
    // Played before the flash is looked up, so a key without a flash is still heard. The key may
    // belong to an earlier scene, which is why its name is used and not its position.
    sound().playEffect(name + ".ogg", false, 1.0f, 0.0f, 1.0f);
    RefPtr<Node> flashes = layout::load(kFlashFile);
    if (!flashes || !piano) return;
    Node* flash = flashes->getChildByName(name + "_over");
    if (!flash) return;
    RefPtr<Node> keep = detach(flash);
    keep->setOpacity(0);
    piano->addChild(keep.get());
    if (flashesOnReplay(name)) keep->runAction(sequence({fadeIn(0.03f), fadeOut(0.15f)}));
}

float PianoScene::keyboardPlayY() const {
    // The rest height is minus half the keyboard's height, so this is 0.4 of it: with a height of
    // 300, from -150 up to 120.
    return pianoRestY + heightOf(piano) * 0.9f;
}

int PianoScene::fallingStarCount() const {
    int n = 0;
    for (const auto& c : getChildren())
        if ((c->getTag() == kTagBlackStar || c->getTag() == kTagWhiteStar) &&
            c->getNumberOfRunningActions() > 0)
            ++n;
    return n;
}

// The first way out taken wins: a second one (two plate buttons lifted together) would build its
// scene, and set the state that scene reads, under the scene already chosen.
bool PianoScene::startLeaving() {
    // A way out must get true from here before it builds a scene or changes shared state.
    if (leaving) return false;
    leaving = true;
    return true;
}

void PianoScene::startVideo(Node*) {
    if (!startLeaving()) return;
    sound().stopAllEffects();
    // In an ordinary game playedTimes holds this scene's presses; when it is empty the last stored
    // times are used. Both lists are copied, so the factory can overwrite the shared ones.
    std::vector<float> times = playedTimes.empty() ? piano::tappedTime : playedTimes;
    std::vector<RefPtr<Node>> keys = piano::allPlayedKeys;
    director().replaceScene(PianoScene::scene(true, true, piano::whichMusic, times, keys));
}

void PianoScene::loadThisScene(Node*) {
    if (!startLeaving()) return;
    // With nothing played the child goes to the song choice instead of the same song. This is
    // tested before scene() is called, because that empties the list.
    if (piano::allPlayedKeys.empty()) {
        leaveToSongs();
        return;
    }
    if (board) board->stopAllActions();
    director().replaceScene(PianoScene::scene(true, piano::whichMusic));
}

void PianoScene::backMusicScene(Node*) {
    if (startLeaving()) leaveToSongs();
}

void PianoScene::leaveToSongs() {
    // Callers must hold the go-ahead of startLeaving(): building the new scene resets the shared
    // flags while this layer still exists and its timers may still read them.
    RefPtr<Scene> fresh = PianoScene::scene();
    sound().stopAllEffects();
    sound().stopMusic();
    director().replaceScene(fresh, Transition::fade(0.5f));
}

void PianoScene::backPianoScene() {
    backMusicScene(nullptr);
}

void PianoScene::loadMenuScene(Node*) {
    if (!startLeaving()) return;
    director().replaceScene(MenuScene::scene());
}

void PianoScene::backMenu() {
    if (!startLeaving()) return;
    sound().playEffect("Effect/voltar.ogg", false, 1.0f, 0.0f, 1.0f);
    // This button can be tapped in the middle of a song, so the music is stopped before the menu
    // comes up.
    sound().stopMusic();
    director().replaceScene(MenuScene::scene());
}
