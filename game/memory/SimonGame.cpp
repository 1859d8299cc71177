/*
 * Plays a song phrase by phrase, lets the child repeat each phrase on star buttons, then replays
 * the whole song and lowers a result plate. The flow is a chain of action sequences on the stage
 * sprite: manageSound plays a phrase and sets childTurn, touchStar judges touches,
 * animationPopText leads back to manageSound, and after the last phrase manageSoundFinal leads to
 * animateVictory. playIndex, expectedIndex and finalIndex are positions in songNotes for playback,
 * child and replay. During the phrases flowBusy marks a running chain, so that closing the pause
 * bar does not start a second.
 */
#include "game/memory/SimonGame.h"

#include <string>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/scene/Director.h"
#include "game/chooser/SequenceMemory.h"
#include "game/memory/MemoryState.h"
#include "game/menu/MenuScene.h"

using namespace mt;

namespace {

const char* const kStarIdle = "SimonGame/estrela_prata.png";
const char* const kStarLit = "SimonGame/estrela_dourada.png";
const char* const kRightSound = "Instruments/RightSequence.mp3";
const char* const kWrongSound = "Instruments/WrongSequence.mp3";
// Slot 0 is empty so that key numbers 1 to 7 index the table directly.
const char* const kKeyPictures[8] = {"",
                                     "SimonGame/keyImages/Do.png",
                                     "SimonGame/keyImages/Re.png",
                                     "SimonGame/keyImages/Mi.png",
                                     "SimonGame/keyImages/Fa.png",
                                     "SimonGame/keyImages/Sol.png",
                                     "SimonGame/keyImages/La.png",
                                     "SimonGame/keyImages/Si.png"};

// Own width of a node's picture; 1 for a missing picture so that fitted scales stay finite.
float ownWidth(const Node* n) {
    float w = n ? n->getContentSize().width : 0;
    return w > 0 ? w : 1;
}
float ownHeight(const Node* n) {
    return n ? n->getContentSize().height : 0;
}

// A picture button alone in a button group at (0, 0) on `parent`.
PictureButton* addButton(Node* parent, int z, const std::string& normal,
                         const std::string& selected, const std::string& disabled,
                         PictureButton::Callback cb) {
    // The returned pointer is borrowed: the parent holds the group and the group holds the button.
    // Because the group sits at (0, 0), positions set on the button read as coordinates of the
    // parent.
    RefPtr<PictureButton> b =
        disabled.empty() ? PictureButton::create(normal, selected, std::move(cb))
                         : PictureButton::create(normal, selected, disabled, std::move(cb));
    RefPtr<ButtonGroup> group = ButtonGroup::create({b.get()});
    group->setPosition(0, 0);
    parent->addChild(group.get(), z);
    return b.get();
}

Sprite* addSprite(Node* parent, int z, const std::string& picture, const std::string& name) {
    RefPtr<Sprite> s = Sprite::create(picture);
    s->setName(name);
    parent->addChild(s.get(), z);
    return s.get();
}

}  // namespace

// The request is stored before the layer is built, because init reads it from these two globals.
RefPtr<Scene> SimonGame::createScene(int song, int instrument) {
    armazenamentoTemporarioMusica = song;
    armazenamentoTemporarioInstrumentos = instrument;
    return sceneWith<SimonGame>();
}

SimonGame::SimonGame() {
    memory::resetForNewGame();
}

// True for screens squarer than 3:2, where several sprites get a fixed vertical scale: 1024 x 768
// gives 1.33 and is narrow, 1136 x 640 gives 1.78 and is not. init must read frameSize first; a
// zero height counts as not narrow and avoids the division.
bool SimonGame::isNarrow() const {
    return frameSize.height > 0 && frameSize.width / frameSize.height < 1.5f;
}

// Phrases count from 1. A number outside the list gives 0, which manageSound takes as the end of
// the song.
int SimonGame::phraseLength(int phrase) const {
    if (phrase < 1 || phrase > static_cast<int>(intervalosMusica.size())) return 0;
    return intervalosMusica[phrase - 1];
}

PictureButton* SimonGame::starOf(const SoundNoteaa& n) const {
    return n.star >= 1 && n.star <= 7 ? starButtons[n.star] : nullptr;
}

bool SimonGame::init() {
    if (!Layer::init()) return false;
    musicNumber = armazenamentoTemporarioMusica;
    instrumentNumber = armazenamentoTemporarioInstrumentos;
    sound().stopMusic(false);

    Director& d = director();
    W = d.getVisibleSize().width;
    H = d.getVisibleSize().height;
    X0 = d.getVisibleOrigin().x;
    Y0 = d.getVisibleOrigin().y;
    WW = d.getWinSize().width;
    WH = d.getWinSize().height;

    musicList.init();
    frameSize = d.getFrameSize();
    const bool narrow = isNarrow();

    playIndex = playedInPhrase = finalIndex = 0;
    phraseNumber = 1;

    // Star buttons, each in a group of its own; stars 1 to 3 in front of 4 to 7.
    for (int k = 1; k <= 7; ++k) {
        // The lit star is both the selected and the disabled picture, so setEnabled(false) is what
        // shows a star lit while its note sounds.
        PictureButton* b = addButton(this, k <= 3 ? 2 : 1, kStarIdle, kStarLit, kStarLit,
                                     [this, k](Node*) { touchStar(k); });
        b->setAnchorPoint({0.5f, 1.0f});
        b->setScale(WW * 0.0004f);
        // Has to follow setScale, which sets both axes; the fixed 0.45 does not grow with the
        // window width.
        if (narrow) b->setScaleY(0.45f);
        b->setTag(k);
        b->setName("starButtons" + std::to_string(k));
        starButtons[k] = b;
    }
    for (int k = 1; k <= 7; ++k) {
        Sprite* s = addSprite(this, 5, kKeyPictures[k], "keyImages" + std::to_string(k));
        s->setAnchorPoint({0.5f, 0.5f});
        s->setPosition(WW * 0.5f, WH * 0.2f);
        s->setScale(WW * 0.00035f);
        s->setOpacity(0);
        keyImages[k] = s;
    }
    const Size starSize = starButtons[1]->getContentSize();
    for (int k = 1; k <= 7; ++k) {
        // The halo is a child of its star, so it follows the star's place, scale and sway. Its
        // position is given in the star's own unscaled size.
        Sprite* s =
            addSprite(starButtons[k], -1, "SimonGame/stars_halo.png", "halos" + std::to_string(k));
        s->setAnchorPoint({0.5f, 0.5f});
        s->setPosition(starSize.width * 0.5f, starSize.height * 0.2f);
        s->setScale(WW * 0.0008f);
        s->setOpacity(0);
        halos[k] = s;
    }

    legalBadge = addSprite(this, 5, "SimonGame/legal.png", "legalBadge");
    legalBadge->setAnchorPoint({0.5f, 0.5f});
    legalBadge->setPosition(X0 + W * 0.5f, Y0 + WH * 0.5f);
    legalBadge->setScale(0);

    curtainLeft = addSprite(this, 2, "SimonGame/cortina.png", "curtainLeft");
    curtainLeft->setAnchorPoint({0.5f, 1.0f});
    curtainLeft->setPosition(X0 + W * 0.5f, Y0 + H);
    curtainLeft->setScale(WW / ownWidth(curtainLeft));

    // The right curtain is the left one mirrored at its own width.
    curtainRight = addSprite(this, 2, "SimonGame/cortina.png", "curtainRight");
    curtainRight->setAnchorPoint({0.5f, 1.0f});
    curtainRight->setPosition(X0 + W * 0.5f, Y0 + H);
    curtainRight->setScale(WW / ownWidth(curtainRight));
    curtainRight->setScaleX(-1);

    stage = addSprite(this, 0, "SimonGame/bg_palco.jpg", "stage");
    stage->setAnchorPoint({0.5f, 0.5f});
    stage->setPosition(X0 + W * 0.5f, Y0 + H * 0.5f);
    stage->setScale(WW / ownWidth(stage));

    valance = addSprite(this, 3, "SubMenuSong/cortina.png", "valance");
    valance->setAnchorPoint({0.5f, 1.0f});
    valance->setPosition(X0 + W * 0.5f, Y0 + H);
    valance->setScale(WW / ownWidth(valance));

    dimmer = addSprite(this, 4, "SimonGame/preto.png", "dimmer");
    dimmer->setAnchorPoint({0.5f, 1.0f});
    dimmer->setPosition(X0 + W * 0.5f, Y0 + H);
    dimmer->setScale(WW / ownWidth(dimmer));
    dimmer->setScaleY(1.2f);
    dimmer->setOpacity(0);

    progressBar = addSprite(this, 3, "SimonGame/progre.png", "progressBar");
    progressBar->setAnchorPoint({0.5f, 0.5f});
    progressBar->setPosition(X0 + W * 0.5f, Y0 + H / 11);
    progressBar->setScale(WW * 0.00045f);
    if (narrow) progressBar->setScaleY(0.45f);
    const float bw = progressBar->getContentSize().width;

    // The pause bar along the top-left corner.
    pauseButton = addButton(this, 6, "SimonGame/pause.png", "SimonGame/pause.png", {},
                            [this](Node* s) { pauseGame(s); });
    pauseButton->setName("pauseButton");
    const float pw = pauseButton->getContentSize().width;
    const float ph = pauseButton->getContentSize().height;
    const float yb = Y0 + H - WH * 0.013f - ph / 2.25f;
    pauseButton->setAnchorPoint({0.5f, 0.5f});
    pauseButton->setPosition(WW * 0.0005f + pw / 2.4f, yb);
    pauseButton->setScale(WW * 0.00045f);

    playButton = addButton(this, 5, "SimonGame/play.png", "SimonGame/play.png", {},
                           [this](Node* s) { resumeGame(s); });
    playButton->setName("playButton");
    playButton->setAnchorPoint({0.5f, 0.5f});
    // Same x as the pause button, at scale 0: pauseGame shrinks the one and grows the other in its
    // place, and resumeGame turns that round.
    playButton->setPosition(WW * 0.0005f + pw / 2.4f,
                            Y0 + H - WH * 0.013f - ownHeight(playButton) / 2.25f);
    playButton->setScale(0);

    struct BarButton {
        PictureButton** field;
        const char* name;
        const char* picture;
        float x;
        void (SimonGame::*fn)(Node*);
    };
    const BarButton bar[] = {
        {&replayButton, "replayButton", "SimonGame/botaoReplay.png", 0.1f,
         &SimonGame::loadThisScene},
        {&instrumentButton, "instrumentButton", "SimonGame/sInstrumentos.png", 0.2f,
         &SimonGame::changeInstrument},
        {&songListButton, "songListButton", "SimonGame/botaoTelamusicas.png", 0.3f,
         &SimonGame::backMusicScene},
        {&menuButton, "menuButton", "SubMenuSong/botaomenu.png", 0.4f, &SimonGame::loadMenuScene},
    };
    for (const BarButton& e : bar) {
        // Copied out of the table so that the callback holds the member pointer by value; the
        // table is gone once init returns, long before a press.
        auto fn = e.fn;
        PictureButton* b =
            addButton(this, 5, e.picture, e.picture, {}, [this, fn](Node* s) { (this->*fn)(s); });
        b->setName(e.name);
        b->setAnchorPoint({0.5f, 0.5f});
        b->setPosition(WW * e.x + pw * 0.5f, yb);
        b->setScale(0);
        *e.field = b;
    }

    // Result plates, hidden above the top edge.
    Sprite** plates[3] = {&plateThreeStars, &plateOneStar, &plateTwoStars};
    const char* platePictures[3] = {"SimonGame/WoodenPlate.png", "SimonGame/ContinuePraticando.png",
                                    "SimonGame/muitoBom.png"};
    const char* plateNames[3] = {"plateThreeStars", "plateOneStar", "plateTwoStars"};
    for (int p = 0; p < 3; ++p) {
        Sprite* s = addSprite(this, 4, platePictures[p], plateNames[p]);
        s->setAnchorPoint({0.5f, 1.0f});
        // The anchor is the plate's top middle, so the plate hangs down from this point. With WH
        // 640, Y0 0, a height of 700 and scale 0.45 it reaches from 1340 down to 1025, above the
        // window.
        s->setPosition(X0 + WW * 0.5f, Y0 + WH + ownHeight(s));
        s->setScale(WW * 0.00045f);
        if (narrow) s->setScaleY(0.45f);
        *plates[p] = s;
    }
    for (int p = 0; p < 3; ++p) {
        Sprite* plate = *plates[p];
        const float w = plate->getContentSize().width, h = plate->getContentSize().height;
        struct PlateButton {
            const char* name;
            const char* picture;
            float x;
            void (SimonGame::*fn)(Node*);
        };
        const PlateButton buttons[] = {
            {"plateReplay", "SimonGame/botaoReplay.png", w * 0.5f, &SimonGame::loadThisScene},
            {"plateMenu", "SubMenuSong/botaomenu.png", w * 0.15f, &SimonGame::loadMenuScene},
            {"plateSongList", "SimonGame/botaoTelamusicas.png", w - w * 0.15f,
             &SimonGame::backMusicScene},
        };
        for (const PlateButton& e : buttons) {
            auto fn = e.fn;
            PictureButton* b = addButton(plate, 2, e.picture, e.picture, {},
                                         [this, fn](Node* s) { (this->*fn)(s); });
            b->setName(e.name);
            b->setAnchorPoint({0.5f, 0.5f});
            b->setPosition(e.x, h * 0.05f);
            b->setScale(WW * 0.00075f);
        }
    }
    for (int p = 0; p < 3; ++p) {
        Sprite* plate = *plates[p];
        const float w = plate->getContentSize().width, h = plate->getContentSize().height;
        const Vec2 at[3] = {
            {w * 0.277f, h * 0.22f}, {w / 1.935f, h * 0.265f}, {w - w * 0.2284f, h * 0.22f}};
        const float scale[3] = {WW * 0.00075f, WW * 0.00085f, WW * 0.00075f};
        for (int j = 0; j < 3; ++j) {
            Sprite* s = addSprite(plate, 2, "SimonGame/congratsGoldStar.png",
                                  "plateStars" + std::to_string(j + 1));
            s->setAnchorPoint({0.5f, 0.5f});
            s->setPosition(at[j]);
            s->setScale(scale[j]);
            s->setOpacity(0);
            plateStars[p][j] = s;
        }
    }

    blurBand = addSprite(this, 3, "SimonGame/blurFade.png", "blurBand");
    blurBand->setAnchorPoint({0.5f, 0.5f});
    blurBand->setPosition(WW * 0.5f, ownHeight(blurBand) * 0.25f);
    blurBand->setScale(WW / ownWidth(blurBand),
                       ownHeight(blurBand) > 0 ? (WH * 1.2f / 3) / ownHeight(blurBand) : 1.0f);
    blurBand->setOpacity(0);

    progressFill = addSprite(this, 3, "SimonGame/pro.png", "progressFill");
    // The left anchor makes the fill grow to the right when scaleProgress stretches it. Its start
    // must match the track length there, which uses the same 3.63: with bw 363 the track runs from
    // 100 left to 100 right of the centre.
    progressFill->setAnchorPoint({0.0f, 0.5f});
    progressFill->setPosition(X0 + W * 0.5f - bw / 3.63f, Y0 + H / 11);
    progressFill->setScale(1.0f, WW * 0.0007f);

    progressGlow = addSprite(this, 3, "SimonGame/brilhobola.png", "progressGlow");
    progressGlow->setAnchorPoint({0.5f, 0.5f});
    progressGlow->setPosition(X0 + W * 0.5f + bw / 3.67f, Y0 + H / 11);
    progressGlow->setScale(0);
    progressGlow->setOpacity(0);

    progressEndBall = addSprite(this, 3, "SimonGame/bola.png", "progressEndBall");
    progressEndBall->setAnchorPoint({0.5f, 0.5f});
    progressEndBall->setPosition(X0 + W * 0.5f + bw / 3.695f, Y0 + H / 11);
    progressEndBall->setScale(WW * 0.00045f);
    if (narrow) progressEndBall->setScaleY(0.45f);
    progressEndBall->setOpacity(0);

    progressStartBall = addSprite(this, 3, "SimonGame/bola.png", "progressStartBall");
    progressStartBall->setAnchorPoint({0.5f, 0.5f});
    progressStartBall->setPosition(X0 + W * 0.5f - bw / 3.54f, Y0 + H / 11);
    progressStartBall->setScale(WW * 0.00045f);
    if (narrow) progressStartBall->setScaleY(0.45f);

    const float flashScale = WW / ownWidth(dimmer);
    redFlash = addSprite(this, 7, "SimonGame/vermelho.png", "redFlash");
    redFlash->setAnchorPoint({0.5f, 0.5f});
    redFlash->setPosition(X0 + W * 0.5f, Y0 + H * 0.5f);
    redFlash->setScale(flashScale);
    redFlash->setOpacity(0);
    goldFlash = addSprite(this, 7, "SimonGame/dourado.png", "goldFlash");
    goldFlash->setAnchorPoint({0.5f, 0.5f});
    goldFlash->setPosition(X0 + W * 0.5f, Y0 + H * 0.5f);
    goldFlash->setScale(flashScale);
    goldFlash->setOpacity(0);

    // The song and the stars' start places just above the top edge.
    songNotes = musicList.getMusica(musicNumber, instrumentNumber);
    intervalosMusica = memory::phraseLengths(musicNumber);
    sequenciaMusicaAtual = memory::keyNames(musicNumber);
    if (songNotes.empty())
        log().write("SimonGame: no song %d with instrument %d; nothing will play", musicNumber,
                    instrumentNumber);
    const float sh = starSize.height;
    for (int k = 1; k <= 7; ++k) {
        float step = musicNumber == 4 ? WW / 7 : WW / 6;
        starStart[k] = {X0 + k * step, Y0 + H + sh};
        starButtons[k]->setPosition(starStart[k]);
    }

    sound().preloadEffect(kRightSound);
    sound().preloadEffect(kWrongSound);

    scheduleOnce("Animate", 0.0f, [this](float dt) { Animate(dt); });
    // The first phrase starts here unless the pause bar's play button has started it already.
    scheduleOnce("manageSound", 2.0f, [this](float dt) {
        if (!flowBusy && !childTurn) manageSound(dt);
    });
    scheduleOnce("animateStarShake", 0.0f, [this](float dt) { animateStarShake(dt); });
    // The back key: the song list from a result plate or the pause bar; while playing it pauses.
    std::vector<Node*> back;
    for (Sprite* plate : {plateThreeStars, plateOneStar, plateTwoStars})
        if (Node* b = plate ? plate->findByName("plateSongList") : nullptr) back.push_back(b);
    back.insert(back.end(), {songListButton, pauseButton});
    setBackAction(pressFirstOf(back));
    return true;
}

// --- opening and sway ----------------------------------------------------------------------------

void SimonGame::Animate(float) {
    // Opens the curtains and brings stars 1 to 5 down; 6 and 7 stay above the edge. At WW 960 and
    // X0 0 the five stand at x 160, 320, 480, 640 and 800, the odd ones a sixth of a star's height
    // higher. An unknown song leaves the stars up.
    const float cw = curtainLeft->getContentSize().width;
    const float sh = starButtons[1]->getContentSize().height;
    curtainRight->runAction(easeCircleOut(moveTo(4.0f, {cw, Y0 + H})));
    curtainLeft->runAction(easeCircleOut(moveTo(6.0f, {-cw, Y0 + H})));
    if (musicNumber < 1 || musicNumber > memory::kSongs) return;
    for (int k = 1; k <= 5; ++k) {
        float y = (k % 2 == 1) ? Y0 + H + sh / 6 : Y0 + H;
        starButtons[k]->runAction(easeCircleOut(moveTo(2.0f, {X0 + k * WW / 6, y})));
    }
}

// Sways the stars by 1.6 degrees to each side in a round of 4 * 5 = 20 seconds. Star 2 alone
// carries the call that starts the next round for all seven; with the call on each star, one round
// would start seven.
void SimonGame::animateStarShake(float) {
    if (paused) return;
    for (int k = 1; k <= 7; ++k) {
        std::vector<ActionPtr> steps = {rotateTo(5.0f, 1.6f), rotateTo(5.0f, 0.0f),
                                        rotateTo(5.0f, -1.6f), rotateTo(5.0f, 0.0f)};
        if (k == 2) steps.push_back(callFunc([this] { animateStarShake(0); }));
        starButtons[k]->runAction(sequence(std::move(steps)));
    }
}

// --- phrase playback and the child's turn -------------------------------------------------------

void SimonGame::manageSound(float) {
    // Plays the note at playIndex and chains itself until the phrase is complete, then gives the
    // child the turn. flowBusy is cleared first so that a chain arriving here during a pause
    // counts as ended; continueAfterPause starts again from playIndex. With phrases of 3 and 4
    // notes, playIndex runs from 0 to 3, and after the child's success from 3 to 7.
    flowBusy = false;
    if (paused) return;
    const int n = static_cast<int>(songNotes.size());
    // Nothing is left to play once the song's last note has been reached.
    if (playIndex < 0 || playIndex >= n || phraseLength(phraseNumber) == 0) return;
    const int i = playIndex;
    flowBusy = true;
    stage->runAction(sequence({
        callFunc([this, i] {
            playSound(i);
            const int k = songNotes[i].star;
            if (k >= 1 && k <= 7) animateBright(halos[k], starButtons[k]);
        }),
        delayTime(songNotes[i].time),
        callFunc([this, n] {
            if (playIndex < n) {
                // Darkens the star as its note ends. The halo sequence enables it too, but can do
                // so later: for a length of 1 second the usual steps take 1 / 2.6 + 1 / 2.2 + 1 /
                // 2, about 1.34 seconds.
                if (PictureButton* b = starOf(songNotes[playIndex])) b->setEnabled(true);
                ++playIndex;
                ++playedInPhrase;
            }
        }),
        callFunc([this] {
            if (playedInPhrase < phraseLength(phraseNumber)) {
                manageSound(0);
            } else {
                flowBusy = false;
                childTurn = true;
            }
        }),
    }));
}

void SimonGame::playSound(int i) {
    if (paused || i < 0 || i >= static_cast<int>(songNotes.size())) return;
    std::string file = memory::noteFile(musicNumber, instrumentNumber, songNotes[i].sound);
    if (!file.empty()) sound().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// MusicList::init numbers a sound as its index + 1, so soundNumber - 1 is the index again.
// touchStar counts on expectedIndex having moved on after this call.
void SimonGame::verifySound(int soundNumber) {
    if (paused) return;
    playSound(soundNumber - 1);
    ++expectedIndex;
}

// Lights a star and fades its halo in fractions of a note's length. In the child's turn
// verifySound has already moved expectedIndex, so the next note's length counts; in the replay it
// is the sounding note's. In playback expectedIndex rests on the phrase's first note, which times
// every halo of that phrase.
void SimonGame::animateBright(Sprite* halo, PictureButton* button) {
    if (!halo || !button) return;
    const int n = static_cast<int>(songNotes.size());
    auto duration = [this, n](int i) { return i >= 0 && i < n ? songNotes[i].time : 0.0f; };
    ActionPtr off = callFunc([button] { button->setEnabled(false); });
    ActionPtr on = callFunc([button] { button->setEnabled(true); });
    ActionPtr seq;
    if (childTurn) {
        float t = songFinished ? duration(finalIndex) : duration(expectedIndex);
        // After the song's last note there is no next note: the touched note's own length.
        if (!songFinished && expectedIndex >= n) t = duration(n - 1);
        seq = sequence({off, fadeIn(t / 7), fadeOut(t / 9), on});
    } else if (songFinished) {
        float t = duration(finalIndex);
        seq = sequence({off, fadeIn(t / 2), fadeOut(t / 2), delayTime(t / 2), on});
    } else {
        const float t = duration(expectedIndex);
        if (armazenamentoTemporarioMusica == 6) {
            // A length of 2 seconds holds the halo lit: 0.77 in, 1.25 held, 0.67 out. Outside this
            // range the wait comes after the fade out instead.
            if (t >= 1.4f && t < 3.0f)
                seq = sequence({off, fadeIn(t / 2.6f), delayTime(t / 1.6f), fadeOut(t / 3),
                                delayTime(0.1f), on});
            else
                seq = sequence({off, fadeIn(t / 2.6f), fadeOut(t / 2.3f), delayTime(t / 1.6f), on});
        } else if (armazenamentoTemporarioMusica == 5) {
            // playIndex moves on only when the note's time is over, so here it is the index of the
            // sounding note: 22 is the 23rd note. The three notes singled out hold their halo for
            // 2 t or t / 0.3, about 3.3 t.
            if (playIndex == 22)
                seq = sequence({off, fadeIn(t / 2.6f), delayTime(2 * t), fadeOut(t / 2.3f),
                                delayTime(0.1f), on});
            else if (playIndex == 44 || playIndex == 66)
                seq = sequence({off, fadeIn(t / 2.6f), delayTime(t / 0.3f), fadeOut(t / 2.3f),
                                delayTime(0.1f), on});
            else
                seq = sequence({off, fadeIn(t / 2.6f), fadeOut(t / 2.3f), delayTime(t), on});
        } else {
            seq = sequence({off, fadeIn(t / 2.6f), fadeOut(t / 2.2f), delayTime(t / 2), on});
        }
    }
    halo->runAction(seq);
}

void SimonGame::playSoundStar1(Node*) {
    touchStar(1);
}
void SimonGame::playSoundStar2(Node*) {
    touchStar(2);
}
void SimonGame::playSoundStar3(Node*) {
    touchStar(3);
}
void SimonGame::playSoundStar4(Node*) {
    touchStar(4);
}
void SimonGame::playSoundStar5(Node*) {
    touchStar(5);
}
void SimonGame::playSoundStar6(Node*) {
    touchStar(6);
}
void SimonGame::playSoundStar7(Node*) {
    touchStar(7);
}

// Judges a touch against the note at expectedIndex. A right one plays the note and counts up; a
// full count starts the next phrase or the final replay. A wrong one puts both indices back to the
// start of the phrase, which is then played again. Touches outside the child's turn are ignored.
void SimonGame::touchStar(int k) {
    if (songFinished || paused || !childTurn) return;
    const int n = static_cast<int>(songNotes.size());
    if (expectedIndex < 0 || expectedIndex >= n) return;
    if (songNotes[expectedIndex].star == k) {
        verifySound(songNotes[expectedIndex].sound);
        animateBright(halos[k], starButtons[k]);
        ++correctInPhrase;
        if (correctInPhrase != phraseLength(phraseNumber)) return;
        // Minus one because verifySound has moved expectedIndex past the note just touched.
        // animationPopText takes its delay from this length.
        tempoUltimaNota = songNotes[expectedIndex - 1].time;
        correctInPhrase = 0;
        childTurn = false;
        playedInPhrase = 0;
        const int q = phraseNumber++;
        expectedIndex = playIndex;
        if (q < static_cast<int>(intervalosMusica.size())) {
            scaleProgress();
            // Claims the flow during the 0.4 second wait; otherwise a pause bar that finishes
            // closing in that time would start a playback, and the waiting call another.
            flowBusy = true;
            stage->runAction(
                sequence({delayTime(0.4f), callFunc([this] { animationPopText(true); })}));
        } else {
            // Set before the two calls below: it makes animateBright use the replay timing and
            // scaleProgress show the end ball and glow.
            songFinished = true;
            animateBright(halos[k], starButtons[k]);
            scaleProgress();
            stage->runAction(
                sequence({delayTime(2.0f), callFunc([this] { manageSoundFinal(0); })}));
        }
        return;
    }
    animationPopText(false);
    childTurn = false;
    // If phrase 2 has 4 notes and follows 3, a mistake after 2 right notes takes expectedIndex
    // from 5 to 3 and playIndex from 7 to 3, the phrase's first note.
    expectedIndex -= correctInPhrase;
    correctInPhrase = 0;
    playedInPhrase = 0;
    if (phraseNumber == 1)
        playIndex = 0;
    else
        playIndex -= phraseLength(phraseNumber);
}

void SimonGame::animationPopText(bool right) {
    if (paused) {
        // The next phrase is started by the play button instead.
        flowBusy = false;
        return;
    }
    Sprite* flash = right ? goldFlash : redFlash;
    flash->runAction(sequence({fadeIn(0.1f), delayTime(0.15f), fadeOut(0.1f)}));
    flowBusy = true;
    if (right) {
        // The next phrase waits two thirds of the last note's length, or half a second when that
        // note is shorter than 0.5: 0.9 gives 0.6, 0.4 gives 0.5.
        const float d = tempoUltimaNota < 0.5f ? 0.5f : tempoUltimaNota / 1.5f;
        stage->runAction(sequence({
            callFunc([] { sound().playEffect(kRightSound, false, 1.0f, 0.0f, 1.0f); }),
            delayTime(d),
            callFunc([this] { manageSound(0); }),
        }));
    } else {
        stage->runAction(sequence({
            callFunc([] {
                sound().playEffect(kWrongSound, false, 1.0f, 0.0f, 1.0f);
                ++numeroDeErros;
            }),
            delayTime(0.5f),
            callFunc([this] { manageSound(0); }),
        }));
    }
}

// Stretches the fill to the share of phrases done. A bar 363 wide has a track of 200 points; with
// 8 phrases a step is 25, so the third success, with scaleAux 3, gives 75 points, divided by the
// fill picture's own width to get a scale.
void SimonGame::scaleProgress() {
    const float w = progressBar->getContentSize().width;
    const float track = 2 * (w / 3.63f);
    const size_t phrases = intervalosMusica.size();
    sizeProgress = phrases ? track / static_cast<float>(phrases) : 0;
    progressFill->setScaleX(sizeProgress * static_cast<float>(scaleAux) / ownWidth(progressFill));
    ++scaleAux;
    if (songFinished) {
        progressEndBall->runAction(fadeIn(0.07f));
        progressGlow->runAction(
            sequence({fadeIn(0.07f), easeElasticOut(scaleTo(0.1f, WW * 0.00045f), 0.3f)}));
    }
}

// --- end of song --------------------------------------------------------------------------------

void SimonGame::manageSoundFinal(float) {
    // Replays the song from finalIndex, one sequence per note, each calling this method again.
    // After the last note the stars are counted before animateVictory, which picks its plate by
    // them. A pause ends the chain here while finalIndex keeps the place.
    if (paused) {
        // Taken up again by the play button.
        pendingAfterPause = Pending::ReplayStep;
        return;
    }
    const int n = static_cast<int>(songNotes.size());
    if (finalIndex < 0 || finalIndex >= n) return;
    const int i = finalIndex;
    ActionPtr step = sequence({
        callFunc([this, i] {
            playSound(i);
            const int k = songNotes[i].star;
            if (k >= 1 && k <= 7) animateBright(halos[k], starButtons[k]);
            animateKeys();
        }),
        delayTime(songNotes[i].time),
        callFunc([this, n] {
            if (finalIndex < n) {
                if (PictureButton* b = starOf(songNotes[finalIndex])) b->setEnabled(true);
                ++finalIndex;
            }
        }),
        callFunc([this, n] {
            if (finalIndex < n) {
                manageSoundFinal(0);
                return;
            }
            countAndStoreStars();
            animateVictory(0);
        }),
    });
    // The first step alone waits behind the opening: the badge takes 0.5 + 2 + 0.5 = 3 seconds, so
    // 3.2 lets it finish before the first note. falouLegal keeps a resumed replay from opening
    // again.
    if (!falouLegal) {
        falouLegal = true;
        step = sequence({callFunc([this] { openReplay(); }), delayTime(3.2f), step});
    }
    stage->runAction(step);
}

void SimonGame::openReplay() {
    legalBadge->runAction(sequence({easeElasticOut(scaleTo(0.5f, WW * 0.0004f), 0.3f),
                                    delayTime(2.0f), easeElasticOut(scaleTo(0.5f, 0.0f), 0.3f)}));
    blurBand->runAction(fadeIn(0.4f));
    for (Sprite* s :
         {progressBar, progressFill, progressEndBall, progressGlow, progressStartBall}) {
        s->runAction(easeBackIn(moveTo(0.7f, {s->getPositionX(), Y0 - ownHeight(s)})));
    }
    // No pause from here on: a pause taken while the button shrinks would silence the replay.
    pauseButton->setEnabled(false);
    pauseButton->runAction(easeBackIn(scaleTo(0.5f, 0.0f)));
}

void SimonGame::countAndStoreStars() {
    // The half is rounded down: with 7 phrases, no mistake earns 3 stars, 1 to 3 mistakes earn 2,
    // and 4 or more earn 1.
    const int e = numeroDeErros;
    const int p = static_cast<int>(intervalosMusica.size());
    numeroDeEstrelasPontos = e == 0 ? 3 : (e > p / 2 ? 1 : 2);
    const std::string key = "HIGHSCOREM" + std::to_string(musicNumber);
    // A song without a saved result reads as 0, so its first result is stored; an equal or lower
    // one leaves the store untouched.
    if (store().getInt(key, 0) < numeroDeEstrelasPontos) {
        // Another game process may have saved a better result meanwhile: the file keeps the best.
        store().raiseInt(key, numeroDeEstrelasPontos);
        if (!store().flush())
            log().write("SimonGame: could not save %s=%d to the store file", key.c_str(),
                        numeroDeEstrelasPontos);
    }
}

void SimonGame::animateKeys() {
    const int n = static_cast<int>(songNotes.size());
    if (finalIndex < 0 || finalIndex >= n ||
        finalIndex >= static_cast<int>(sequenciaMusicaAtual.size()))
        return;
    // Fading in, holding and fading out take t / 7 + t / 2 + t / 9, about 0.75 of the note, so one
    // picture is gone before the next appears on the same spot.
    const float t = songNotes[finalIndex].time;
    const int key = sequenciaMusicaAtual[finalIndex];
    if (key < 1 || key > 7) return;
    keyImages[key]->runAction(sequence({fadeIn(t / 7), delayTime(t / 2), fadeOut(t / 9)}));
}

void SimonGame::animateVictory(float) {
    if (paused) {
        pendingAfterPause = Pending::Victory;
        return;
    }
    // The curtains close while the plate's own sequence waits 2 seconds. The plate's stars come as
    // that sequence's last step, so they appear once it has landed.
    curtainLeft->runAction(moveTo(1.9f, {X0 + W / 2, Y0 + H}));
    curtainRight->runAction(moveTo(1.9f, {X0 + W / 2, Y0 + H}));

    Sprite* plate = plateThreeStars;
    const char* voice = "SimonGame/Sound/AudioParabens.mp3";
    if (numeroDeEstrelasPontos == 2) {
        plate = plateTwoStars;
        voice = "SimonGame/Sound/AudioMuitoBom.mp3";
    } else if (numeroDeEstrelasPontos <= 1) {
        plate = plateOneStar;
        voice = "SimonGame/Sound/AudioContinuePraticando.mp3";
    }
    const float h = ownHeight(plateThreeStars);
    // How far the plate's top ends above the window: for a height of 700, 100 points on screens
    // under 1024 pixels wide and 70 on others.
    const float drop = frameSize.width < 1024 ? h / 7 : h / 10;
    plate->runAction(sequence({
        callFunc([] {
            sound().playEffect("SimonGame/Sound/Applause.mp3", false, 1.0f, 0.0f, 1.0f);
            sound().playMusic("audio_fundo.mp3", true);
        }),
        delayTime(2.0f),
        callFunc([voice] { sound().playEffect(voice, false, 1.0f, 0.0f, 1.0f); }),
        easeBounceOut(moveTo(1.7f, {X0 + WW / 2, Y0 + WH + drop})),
        callFunc([this] { animationStars(numeroDeEstrelasPontos); }),
    }));
    blurBand->runAction(fadeOut(0.4f));
    for (PictureButton* b : {pauseButton, replayButton}) {
        b->runAction(sequence({scaleTo(0.1f, 0.0f), callFunc([b] { b->setEnabled(false); })}));
    }
}

// Fades in the first stars up to count, each starting 0.1 seconds after the one before. All three
// plates get them, so no plate has to be chosen here; the two not lowered stay out of view.
void SimonGame::animationStars(int count) {
    for (auto& stars : plateStars) {
        for (int j = 0; j < 3 && j < count; ++j) {
            stars[j]->runAction(sequence({delayTime(0.1f * (j + 1)), fadeIn(1.2f)}));
        }
    }
}

// --- pause bar and ways out ---------------------------------------------------------------------

void SimonGame::stopPauseBarShows() {
    // Opening and closing the bar restart the same nodes: a closing still running (its delayed
    // grow of the pause button, its call that resumes the flow) must not play over the opening.
    for (Node* n : std::initializer_list<Node*>{dimmer, pauseButton, playButton, replayButton,
                                                instrumentButton, songListButton, menuButton})
        n->stopAllActions();
}

// Opens the pause bar, its buttons growing in turn from play at 0.3 seconds to menu at 0.9. The
// chains on the stage are not stopped here: they meet the paused flag at a later step and end
// there.
void SimonGame::pauseGame(Node*) {
    if (paused) return;
    paused = true;
    stopPauseBarShows();
    dimmer->runAction(fadeIn(0.5f));
    pauseButton->runAction(easeElasticOut(scaleTo(0.1f, 0.0f), 0.3f));
    struct Grow {
        PictureButton* button;
        float wait, scale;
    };
    const Grow grow[] = {{playButton, 0.3f, WW * 0.00045f},
                         {replayButton, 0.45f, WW * 0.0004f},
                         {instrumentButton, 0.6f, WW * 0.0004f},
                         {songListButton, 0.75f, WW * 0.0004f},
                         {menuButton, 0.9f, WW * 0.0004f}};
    for (const Grow& g : grow) {
        g.button->runAction(
            sequence({delayTime(g.wait), easeElasticOut(scaleTo(0.5f, g.scale), 0.3f)}));
    }
}

// paused is cleared at once, so a chain still under way goes on while the bar closes. One that
// ended in the pause is restarted by continueAfterPause, tied to the menu button because it closes
// last, at 0.8 + 0.5 = 1.3 seconds.
void SimonGame::resumeGame(Node*) {
    if (!paused) return;
    paused = false;
    stopPauseBarShows();
    dimmer->runAction(fadeOut(0.5f));
    pauseButton->runAction(sequence(
        {delayTime(0.1f), easeElasticOut(scaleTo(0.5f, WW * 0.00045f), 0.3f), delayTime(0.005f)}));
    struct Shrink {
        PictureButton* button;
        float wait;
    };
    const Shrink shrink[] = {
        {replayButton, 0.35f}, {instrumentButton, 0.5f}, {songListButton, 0.65f}};
    for (const Shrink& s : shrink) {
        s.button->runAction(
            sequence({delayTime(s.wait), easeElasticOut(scaleTo(0.5f, 0.0f), 0.3f)}));
    }
    menuButton->runAction(sequence({delayTime(0.8f), easeElasticOut(scaleTo(0.5f, 0.0f), 0.3f),
                                    callFunc([this] { continueAfterPause(); })}));
    playButton->runAction(sequence({delayTime(0.2f), easeElasticOut(scaleTo(0.1f, 0.0f), 0.3f)}));
}

void SimonGame::continueAfterPause() {
    if (paused) return;
    if (songFinished) {
        // After the last phrase only the replay and the closing show are left to go on with.
        Pending p = pendingAfterPause;
        // Cleared so that a later pause does not run the same step a second time.
        pendingAfterPause = Pending::None;
        if (p == Pending::ReplayStep) manageSoundFinal(0);
        if (p == Pending::Victory) animateVictory(0);
        return;
    }
    // A playback chain that is still running goes on by itself; a second one would double it.
    if (!childTurn && !flowBusy) manageSound(0);
}

void SimonGame::loadThisScene(Node*) {
    director().replaceScene(
        createScene(armazenamentoTemporarioMusica, armazenamentoTemporarioInstrumentos));
}

void SimonGame::changeInstrument(Node*) {
    // Whatever is not instrument 1 is passed on as 2.
    const int i = armazenamentoTemporarioInstrumentos == 1 ? 1 : 2;
    director().replaceScene(SequenceMemory::createScene(armazenamentoTemporarioMusica, i, true));
}

void SimonGame::backMusicScene(Node*) {
    director().replaceScene(
        SequenceMemory::createCustomScene(armazenamentoTemporarioMusica, {W, H}));
}

void SimonGame::loadMenuScene(Node*) {
    director().replaceScene(MenuScene::scene());
}

// Playback, answers to touches and the replay all run their sequences on the stage sprite, so
// counting its actions counts the chains of the game flow. Before init has built the stage the
// count is 0.
size_t SimonGame::runningChains() const {
    return stage ? engine().actions().count(stage) : 0;
}
