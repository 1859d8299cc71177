/*
 * Builds the band stage from layout files, then runs it from timers, buttons and touches. init
 * takes the nodes out, places them and starts a chain of one-shot timers that leads to the backing
 * loop. The record button starts a second chain, which swaps the set behind closed curtains,
 * counts down, records through the host and swaps back. Instrument touches go through the fingers
 * map, keyed by touch id, which decides what is lit and what sounds; activeNodes is a flat copy
 * rebuilt by syncActive. releaseAll must run before the instrument changes, because releaseFinger
 * acts by the current one.
 */
#include "game/band/RecordScene.h"

#include <algorithm>
#include <limits>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/services/Log.h"
#include "engine/services/SoundPlayer.h"
#include "game/menu/MenuScene.h"
#include "game/platform/HostCalls.h"

namespace {

// Passed to heldByOtherFinger in place of a touch id, so that its test for the finger's own entry
// skips nobody.
constexpr int kNoFinger = std::numeric_limits<int>::min();
const char* const kStageFile = "Jogo02/Jogo02.csb";
const char* const kRecordFile = "Jogo02/Record.csb";
const char* const kBoyFile = "Jogo02/Boy.csb";
const char* const kRecordBoyFile = "Jogo02/RecordBoy.csb";

// One loaded layout file that nodes are taken out of. When the file did not load (the loader has
// logged why), every node asked for is an empty stand-in, so the stage still builds.
struct Source {
    // The pointer is kept, not the text, so it must outlive the Source; the callers pass string
    // constants.
    const char* file;
    mt::RefPtr<mt::Node> root;

    explicit Source(const char* f) : file(f), root(mt::layout::load(f)) {}

    // Finds a node by tag under the given parent and logs a miss. With no root it stays quiet, so
    // a file that failed to load does not add one more line for each node asked of it.
    mt::Node* child(mt::Node* parent, int tag) const {
        mt::Node* n = parent ? parent->getChildByTag(tag) : nullptr;
        if (!n && root) mt::log().write("band: %s has no node with tag %d", file, tag);
        return n;
    }

    // Detaches a node of the root; a missing one is replaced by an empty node of the kind asked.
    template <class T>
    mt::RefPtr<T> take(int tag, const char* field) const {
        mt::RefPtr<T> out;
        if (mt::Node* n = child(root.get(), tag)) {
            if (auto* typed = dynamic_cast<T*>(n)) {
                // The reference is taken before the node leaves its parent, which may hold the
                // last other one; in the reverse order the node could be destroyed here.
                out = mt::RefPtr<T>(typed);
                n->removeFromParent(false);
            } else {
                mt::log().write("band: %s node %d is not of the expected kind", file, tag);
            }
        }
        // Reached both for a missing node and for one of the wrong kind, so the result is not null
        // and callers use it unchecked. The field name is given just to nodes that have none,
        // which keeps a name set in the layout.
        if (!out) out = mt::make<T>();
        if (out->getName().empty()) out->setName(field);
        return out;
    }
};

// The point must be in the coordinates of the node's parent, as the bounding box is. A null node
// holds nothing, so callers can pass the result of a lookup directly.
bool holds(const mt::Node* n, mt::Vec2 p) {
    return n && n->getBoundingBox().containsPoint(p);
}

void playEffect(const std::string& path) {
    mt::sound().playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

mt::RefPtr<mt::Scene> RecordScene::scene() {
    return mt::sceneWith<RecordScene>();
}

RecordScene::RecordScene() : margin(20) {}

// The z orders form the set from back to front: 0 background and backdrop, 1 stage pieces, 2
// buttons, clock and icons, 3 the boys, 4 the instruments, 5 the curtains. Members are plain
// pointers: addChild makes the scene an owner of each node, which is what keeps it alive once the
// local references and the Source objects are gone at the end.
bool RecordScene::init() {
    if (!mt::Layer::init()) return false;

    // 1. Listeners: the music corner and the recording clock first, then the instruments.
    mt::OneByOneListener single;
    // A touch for which onSingleBegan returns true is swallowed, so a tap on the music corner or
    // the clock does not also play an instrument beneath it.
    single.swallow = true;
    single.onBegan = [this](const mt::Touch& t) { return onSingleBegan(t); };
    single.onEnded = [this](const mt::Touch& t) { onSingleEnded(t); };
    mt::engine().touches().add(this, single);
    mt::MultiTouchListener multi;
    multi.onBegan = [this](const std::vector<mt::Touch>& t) { touchesBegan(t); };
    multi.onMoved = [this](const std::vector<mt::Touch>& t) { touchesMoved(t); };
    multi.onEnded = [this](const std::vector<mt::Touch>& t) { touchesEnded(t); };
    // A cancelled touch is handled like a lifted one; otherwise its finger would stay in the map
    // and keep its key lit.
    multi.onCancelled = [this](const std::vector<mt::Touch>& t) { touchesEnded(t); };
    mt::engine().touches().add(this, multi);
    mt::Size win = mt::director().getWinSize();
    w = win.width;
    h = win.height;

    // 2. Background and the recording backdrop.
    Source stage(kStageFile);
    auto background = stage.take<mt::Node>(153, "background");
    background->setPosition(w * 0.5f, h * 0.5f);
    mt::Size bg = background->getContentSize();
    if (bg.width > 0 && bg.height > 0) background->setScale(w / bg.width, h / bg.height);
    addChild(background.get(), 0);
    auto backdrop = stage.take<mt::Node>(127, "recordBackdrop");
    recordBackdrop = backdrop.get();
    addChild(recordBackdrop, 0);
    recordBackdrop->setVisible(false);

    // 3. Stage pieces.
    auto leftStage = stage.take<mt::Node>(165, "leftStage");
    auto rightStage = stage.take<mt::Node>(164, "rightStage");
    leftStage->setPosition(w * 0.5f - leftStage->getContentSize().width * 0.1f, h * 0.5f);
    rightStage->setPosition(w * 0.5f + rightStage->getContentSize().width * 0.1f, h * 0.5f);
    leftStage->setScale(1.5f);
    rightStage->setScale(1.5f);
    addChild(leftStage.get(), 1);
    addChild(rightStage.get(), 1);

    auto onButton = [this](mt::Node* sender, mt::ButtonEvent e) { onTouchButtons(sender, e); };

    // 4. Back button; t is the height of the top row.
    auto back = stage.take<mt::WidgetButton>(154, "backButton");
    backButton = back.get();
    mt::Size backSize = backButton->getContentSize();
    // The y of the centre of the top row: a window 768 high and a button 100 high give 768 - 50 -
    // 20 = 698.
    float t = h - backSize.height * 0.5f - margin;
    backButton->setPosition(margin + backSize.width * 0.5f, t);
    backButton->addTouchEventListener(onButton);
    addChild(backButton, 2);

    // 5. Recording back button.
    Source record(kRecordFile);
    auto recordBack = record.take<mt::WidgetButton>(218, "recordBackButton");
    recordBackButton = recordBack.get();
    // Both back buttons share one spot, and the recording flow shows one while it hides the other.
    recordBackButton->setPosition(backButton->getPosition());
    recordBackButton->addTouchEventListener(onButton);
    recordBackButton->setVisible(false);
    addChild(recordBackButton, 2);

    // 6. Record button, at scale 0 until the backing loop starts.
    auto rec = stage.take<mt::WidgetButton>(155, "recordButton");
    recordButton = rec.get();
    recordButton->setPosition(backSize.width + margin * 8, t);
    recordButton->setScale(0);
    recordButton->addTouchEventListener(onButton);
    addChild(recordButton, 2);

    // 7. Recording clock and the countdown numbers.
    auto clock = record.take<mt::Node>(192, "recordClock");
    recordClock = clock.get();
    recordClock->setPosition(recordButton->getPosition());
    recordClock->setVisible(false);
    addChild(recordClock, 2);
    for (int i = 0; i < 3; ++i) {
        std::string field = "countdownNumbers" + std::to_string(i);
        auto number = record.take<mt::Node>(201 + i, field.c_str());
        countdownNumbers[i] = number.get();
        countdownNumbers[i]->setPosition(recordButton->getPosition());
        countdownNumbers[i]->setOpacity(0);
        addChild(countdownNumbers[i], 2);
    }

    // 8, 9. Instrument holder, stage floor and the backdrop on it.
    auto holder = stage.take<mt::Node>(168, "instrumentHolder");
    instrumentHolder = holder.get();
    mt::Size holderSize = instrumentHolder->getContentSize();
    // A quarter of the holder hangs below the window. With its anchor at the bottom, a holder 400
    // high sits at y = -100 and its top edge at 300, which is the stageY computed below; the boys,
    // curtains and backdrop stand on that line.
    instrumentHolder->setPosition(w * 0.5f, -0.25f * holderSize.height);
    addChild(instrumentHolder, 4);
    stageY = 0.75f * holderSize.height;
    recordBackdrop->setPosition(w * 0.5f, stageY);
    float backdropHeight = recordBackdrop->getContentSize().height;
    // Scales the backdrop to reach from the stage floor to the top of the window: (768 - 300) /
    // 234 = 2. Both axes get the same factor.
    if (backdropHeight > 0) recordBackdrop->setScale((h - stageY) / backdropHeight);

    // 10. Keys and pads, hidden while idle.
    keyboard = stage.child(instrumentHolder, 1000);
    drum = stage.child(instrumentHolder, 1001);
    guitar = stage.child(instrumentHolder, 1002);
    // Gathers the nodes of a tag range and hides them. A missing tag is skipped, so a list can be
    // shorter than its range and a position in it does not stand for a fixed tag.
    auto collect = [&](mt::Node* parent, int first, int last,
                       std::vector<mt::RefPtr<mt::Node>>& list) {
        if (!parent) return;
        for (int tag = first; tag <= last; ++tag)
            if (mt::Node* n = stage.child(parent, tag)) {
                n->setVisible(false);
                list.emplace_back(n);
            }
    };
    collect(keyboard, 172, 181, whiteKeys);
    collect(keyboard, 182, 188, blackKeys);
    collect(drum, 197, 201, drumPads);

    // 11. Strings: hit rectangles taken at full size, then flattened away.
    if (guitar)
        for (int tag = 10021; tag <= 10026; ++tag)
            if (mt::Node* s = stage.child(guitar, tag)) {
                // The rectangle is a snapshot: it must be stored before the scale drops to 0 on
                // the next line, since a flattened string has a box without height that could not
                // be hit properly.
                strings.push_back({s, s->getBoundingBox()});
                s->setScale(0.8f, 0.0f);
            }

    // 12. The boys.
    Source boyFile(kBoyFile);
    auto boyNode = boyFile.take<mt::Node>(40, "boy");
    boy = boyNode.get();
    boy->setPosition(w * 0.5f, stageY);
    addChild(boy, 3);
    Source recordBoyFile(kRecordBoyFile);
    auto recBoy = recordBoyFile.take<mt::Node>(215, "recordBoy");
    recordBoy = recBoy.get();
    recordBoy->setPosition(w * 0.5f, stageY);
    recordBoy->setVisible(false);
    addChild(recordBoy, 3);
    // One timeline serves the whole recording flow and stays attached to its node. The steps just
    // seek in it: 0 to 180 for the countdown, 240 to 390 before the recording, 180 to 240 looped
    // while it runs. It may be null, so each use tests it.
    recordBoyTimeline = mt::layout::loadTimeline(kRecordBoyFile);
    if (recordBoyTimeline) recordBoy->runAction(recordBoyTimeline);

    // 13. Music icons.
    auto on = stage.take<mt::Node>(160, "musicOn");
    auto off = stage.take<mt::Node>(162, "musicOff");
    musicOn = on.get();
    musicOff = off.get();
    float onWidth = musicOn->getContentSize().width;
    musicOn->setPosition(w - onWidth * 0.5f - margin, t + margin);
    musicOff->setPosition(w - onWidth * 0.5f - margin, t);
    musicOff->setVisible(false);
    addChild(musicOn, 2);
    addChild(musicOff, 2);

    // 14. Instrument button.
    auto instr = stage.take<mt::WidgetButton>(156, "instrumentButton");
    instrumentButton = instr.get();
    instrumentButton->setPosition(w - margin * 10 - musicOff->getContentSize().width, t);
    instrumentButton->addTouchEventListener(onButton);
    addChild(instrumentButton, 2);

    // 15. Curtains, closed over the stage.
    auto left = stage.take<mt::Node>(163, "leftCurtain");
    auto right = stage.take<mt::Node>(166, "rightCurtain");
    leftCurtain = left.get();
    rightCurtain = right.get();
    for (mt::Node* c : {leftCurtain, rightCurtain}) {
        c->setPosition(w * 0.5f, stageY);
        c->setScale(1.5f);
        addChild(c, 5);
    }

    // 16. The top-right corner toggles the backing loop.
    musicToggleArea = mt::Rect(w - 100, h - 100, 250, 250);

    // 17. Open the show.
    openCart();
    // The curtains take 0.5 s of delay and 1 s of movement, so the show starts at 1.5 s, when they
    // are fully open.
    scheduleOnce("readyStart", 1.5f, [this](float dt) { readyStart(dt); });
    selectInstrument();
    setBackAction(mt::pressFirstOf({recordBackButton, backButton}));
    return true;
}

// --- curtains --------------------------------------------------------------------------------

void RecordScene::openCart() {
    playEffect("Effect/cortina.ogg");
    // Moves add up, so a move still running from the other direction is dropped first.
    leftCurtain->stopAllActions();
    rightCurtain->stopAllActions();
    leftCurtain->runAction(
        mt::sequence({mt::delayTime(0.5f), mt::moveTo(1.0f, {-margin, stageY})}));
    rightCurtain->runAction(
        mt::sequence({mt::delayTime(0.5f), mt::moveTo(1.0f, {w + margin, stageY})}));
}

// Closing takes 1.5 s. readyRecord and stopRecord wait 2 s before they change the set, so the swap
// happens out of sight; a longer movement here needs longer waits there.
void RecordScene::closeCart() {
    playEffect("Effect/cortina.ogg");
    leftCurtain->stopAllActions();
    rightCurtain->stopAllActions();
    for (mt::Node* c : {leftCurtain, rightCurtain})
        c->runAction(mt::sequence({mt::delayTime(0.5f), mt::moveTo(1.0f, {w * 0.5f, stageY})}));
}

// --- start of the show -----------------------------------------------------------------------

void RecordScene::readyStart(float) {
    if (auto tl = mt::layout::loadTimeline(kBoyFile)) {
        boy->runAction(tl);
        tl->gotoFrameAndPlay(120, 240, false);
    }
    if (auto tl = mt::layout::loadTimeline(kStageFile)) {
        musicOn->runAction(tl);
        tl->gotoFrameAndPlay(0, 15, false);
    }
    playEffect("Sons/E_hora_do_show.ogg");
    // 1.5 s from init plus 2.5 s here puts the start of the loop, and the record button's
    // appearance, about 4 s after the scene is built.
    scheduleOnce("playStart", 2.5f, [this](float dt) { playStart(dt); });
}

void RecordScene::playStart(float) {
    if (auto tl = mt::layout::loadTimeline(kBoyFile)) {
        boy->runAction(tl);
        tl->gotoFrameAndPlay(0, 120, true);
    }
    // Turned off before the loop started, it starts muted and stays off.
    mt::sound().setMusicVolume(musicOff_ ? 0.0f : 1.0f);
    mt::sound().playMusic("Jogo02/loop_jogo_2.mp3", true);
    musicPlaying = !musicOff_;
    // The record button pops in now, so the recording flow can be started.
    recordButton->stopAllActions();
    recordButton->runAction(mt::easeElasticOut(mt::scaleTo(1.0f, 1.0f), 0.4f));
}

// Shows the icon and the instrument whose index equals the current number and hides the other two:
// for the drum, 1, these are tags 158 and 1001. It changes nothing about held fingers, so a switch
// has to release them first.
void RecordScene::selectInstrument() {
    for (int i = 0; i < 3; ++i) {
        if (mt::Node* icon = instrumentButton->getChildByTag(157 + i))
            icon->setVisible(i == instrument);
        if (mt::Node* child = instrumentHolder->getChildByTag(1000 + i))
            child->setVisible(i == instrument);
    }
}

// --- buttons ---------------------------------------------------------------------------------

void RecordScene::onTouchButtons(mt::Node* sender, mt::ButtonEvent event) {
    // Acts on the lift of the finger, not on the press. Once a scene change has been asked, all
    // the buttons here are ignored.
    if (event != mt::ButtonEvent::Ended || !sender || leaving) return;
    switch (sender->getTag()) {
        case 154:
        case 218:
            backMenu();
            break;
        case 155:
            readyRecord();
            break;
        case 156:
            // What the old instrument holds goes dark and silent: a key lifted later must not
            // be played as a pad of the new one.
            releaseAll();
            // Goes from keyboard 0 to drum 1 to guitar 2 and round again: (2 + 1) % 3 = 0.
            instrument = (instrument + 1) % 3;
            selectInstrument();
            break;
        default:
            break;
    }
}

void RecordScene::backMenu() {
    if (leaving) return;  // both back buttons lifted together leave once
    leaving = true;
    playEffect("Effect/voltar.ogg");
    // A running recording is finished before leaving, so the video is never left open.
    if (recording) {
        // The time limit is dropped first so that it cannot fire for a recording ended here.
        // stopRecord is not usable at this point: it would close the curtains and schedule the
        // sharing step on a scene that is being left.
        unschedule("timeoutRecord");
        mt::log().write("stop record!");
        if (platform::stopRecording()) recording = false;
    }
    mt::director().replaceScene(MenuScene::scene());
}

// --- single-touch: music corner and recording clock ------------------------------------------

bool RecordScene::onSingleBegan(const mt::Touch& t) {
    // Returning true claims the touch, and onSingleEnded then gets its lift; false leaves it to
    // the instruments. The lift is tested again by position, so a finger that lands on the clock
    // and slides off it before lifting does not stop the recording.
    if (musicToggleArea.containsPoint(t.location)) return true;
    return recordClock->isVisible() && holds(recordClock, t.location);
}

void RecordScene::onSingleEnded(const mt::Touch& t) {
    if (musicToggleArea.containsPoint(t.location)) {
        toggleMusic();
    } else if (recordClock->isVisible() && holds(recordClock, t.location)) {
        stopRecord();
    }
}

// The toggle mutes rather than pauses, so the app's foreground call cannot bring back a loop the
// child turned off.
void RecordScene::toggleMusic() {
    // Each step reads musicPlaying as it was before the tap, so the flip has to stay last. With
    // the loop audible: volume 0, off icon shown, musicOff_ true, and then musicPlaying false.
    playEffect("Effect/bt.ogg");
    mt::sound().setMusicVolume(musicPlaying ? 0.0f : 1.0f);
    musicOn->setVisible(!musicPlaying);
    musicOff->setVisible(musicPlaying);
    musicOff_ = musicPlaying;
    musicPlaying = !musicPlaying;
}

// --- recording flow --------------------------------------------------------------------------

void RecordScene::readyRecord() {
    // The record button stays visible for the first two seconds of the show; a second press
    // would restart the curtains and the steps.
    if (recordFlow) return;
    recordFlow = true;
    mt::log().write("ready record 1");
    closeCart();
    // The steps of the flow are chained by one-shot timers of 2, 2, 3 and 3 seconds, so the
    // recording is asked for 10 s after the press.
    scheduleOnce("readyRecord2", 2.0f, [this](float dt) { readyRecord2(dt); });
}

void RecordScene::readyRecord2(float) {
    mt::log().write("ready record 2");
    backButton->setVisible(false);
    recordButton->setVisible(false);
    boy->setVisible(false);
    recordBackdrop->setVisible(true);
    recordBackButton->setVisible(true);
    recordClock->setVisible(true);
    // An earlier recording leaves the marks it reached visible, so they are cleared before the
    // clock is seen again.
    for (int tag = 196; tag <= 199; ++tag)
        if (mt::Node* mark = recordClock->getChildByTag(tag)) mark->setOpacity(0);
    recordBoy->setVisible(true);
    openCart();
    scheduleOnce("readyRecord3", 2.0f, [this](float dt) { readyRecord3(dt); });
}

void RecordScene::readyRecord3(float) {
    mt::log().write("ready record 3");
    playEffect("Effect/countdown.ogg");
    if (recordBoyTimeline) recordBoyTimeline->gotoFrameAndPlay(0, 180, false);
    runCountdown();
    scheduleOnce("readyRecord4", 3.0f, [this](float dt) { readyRecord4(dt); });
}

// Plays the three numbers one after another. Number i waits i seconds, appears on the clock,
// drifts for 1 s and fades in the second half of it, so they fill 0 to 1, 1 to 2 and 2 to 3 s, and
// readyRecord4 follows at 3 s.
void RecordScene::runCountdown() {
    const mt::Vec2 p = recordClock->getPosition();
    const float wait[3] = {0, 1, 2};
    const mt::Vec2 offset[3] = {
        {margin * 4, -margin * 8}, {-margin * 4, -margin * 8}, {0, -margin * 8}};
    for (int i = 0; i < 3; ++i) {
        mt::Node* number = countdownNumbers[i];
        std::vector<mt::ActionPtr> steps;
        if (wait[i] > 0) steps.push_back(mt::delayTime(wait[i]));
        steps.push_back(mt::callFunc([number] { number->setOpacity(255); }));
        // The last run left the number displaced by its offset, because moveBy is relative;
        // without this it would start further away at each recording.
        steps.push_back(mt::place(p));
        steps.push_back(mt::spawn(
            {mt::moveBy(1.0f, offset[i]), mt::sequence({mt::delayTime(0.5f), mt::fadeOut(0.5f)})}));
        number->runAction(mt::sequence(std::move(steps)));
    }
}

void RecordScene::readyRecord4(float) {
    mt::log().write("ready record 4");
    playEffect("Sons/Gravando.ogg");
    if (recordBoyTimeline) recordBoyTimeline->gotoFrameAndPlay(240, 390, false);
    scheduleOnce("startRecord", 3.0f, [this](float dt) { startRecord(dt); });
}

void RecordScene::startRecord(float) {
    mt::log().write("start record!");
    if (!platform::startRecording()) return;
    // Set after the host has begun recording, because stopRecord and backMenu read it to decide
    // whether there is anything to stop.
    recording = true;
    if (recordBoyTimeline) recordBoyTimeline->gotoFrameAndPlay(180, 240, true);
    // The clock face matches this limit: the hand turns 360 degrees in the same 60 s, 6 degrees a
    // second, and the marks 196 to 199 appear at (196 - 195) * 15 = 15, then 30, 45 and 60 s.
    // Changing the limit means changing all three.
    scheduleOnce("timeoutRecord", 60.0f, [this](float dt) { timeoutRecord(dt); });
    if (mt::Node* hand = recordClock->getChildByTag(200)) hand->runAction(mt::rotateBy(60, 360));
    for (int tag = 196; tag <= 199; ++tag)
        if (mt::Node* mark = recordClock->getChildByTag(tag))
            mark->runAction(mt::sequence({mt::delayTime((tag - 195) * 15.0f), mt::fadeIn(0.3f)}));
}

void RecordScene::timeoutRecord(float) {
    mt::log().write("record timeout!");
    stopRecord();
}

void RecordScene::stopRecord() {
    // The clock is shown from the countdown on; a tap before the recording runs, or a second one
    // after it stopped, has nothing to stop.
    if (!recording) return;
    mt::log().write("stop record!");
    // A tap on the clock can end the recording early; a timer left running could then cut short a
    // later recording.
    unschedule("timeoutRecord");
    if (!platform::stopRecording()) return;
    recording = false;
    closeCart();
    scheduleOnce("stopRecordAfter", 2.0f, [this](float dt) { stopRecordAfter(dt); });
}

void RecordScene::stopRecordAfter(float) {
    if (!platform::showEveryplaySharing()) return;
    // From here the swap made in readyRecord2 is undone while the curtains are still closed.
    recordBackdrop->setVisible(false);
    recordBackButton->setVisible(false);
    recordClock->setVisible(false);
    recordBoy->setVisible(false);
    backButton->setVisible(true);
    recordButton->setVisible(true);
    boy->setVisible(true);
    if (recordBoyTimeline) recordBoyTimeline->gotoFrameAndPause(0);
    for (mt::Node* number : countdownNumbers) number->stopAllActions();
    recordClock->stopAllActions();
    // Tag 200, the hand, is included. After a stop at 20 s the hand is still turning and three
    // marks are waiting to fade in; the hand must be stopped before its angle is reset, or the
    // running turn would overwrite the 0.
    for (int tag = 196; tag <= 200; ++tag)
        if (mt::Node* n = recordClock->getChildByTag(tag)) n->stopAllActions();
    if (mt::Node* hand = recordClock->getChildByTag(200)) hand->setRotation(0);
    openCart();
    // Cleared as the last step, so the record button can start a new flow from here on.
    recordFlow = false;
}

// --- instruments -----------------------------------------------------------------------------

bool RecordScene::heldByOtherFinger(const mt::Node* n, int finger) const {
    // Used before a key or pad is darkened, so that two fingers on one key keep it lit until the
    // second leaves.
    for (const auto& [id, f] : fingers) {
        if (id == finger) continue;
        for (const auto& held : f.nodes)
            if (held.get() == n) return true;
    }
    return false;
}

// A finger that holds nothing still gets an entry, with an empty list. The pointers are a snapshot
// and do not keep the nodes alive.
std::map<int, std::vector<mt::Node*>> RecordScene::heldByFinger() const {
    std::map<int, std::vector<mt::Node*>> out;
    for (const auto& [id, f] : fingers) {
        auto& list = out[id];
        for (const auto& n : f.nodes) list.push_back(n.get());
    }
    return out;
}

// Rebuilds the list from scratch and must follow each change to the fingers. A node held by two
// fingers appears twice.
void RecordScene::syncActive() {
    activeNodes.clear();
    for (const auto& [id, f] : fingers)
        activeNodes.insert(activeNodes.end(), f.nodes.begin(), f.nodes.end());
}

mt::Node* RecordScene::keyAt(mt::Vec2 world) const {
    if (!keyboard) return nullptr;
    mt::Vec2 p = keyboard->convertToNodeSpace(world);
    // Black keys are tried first because they lie over the white ones: a touch inside both
    // rectangles must sound the black key.
    for (const auto* list : {&blackKeys, &whiteKeys})
        for (const auto& k : *list)
            if (holds(k.get(), p)) return k.get();
    return nullptr;
}

mt::Node* RecordScene::padAt(mt::Vec2 world) const {
    if (!drum) return nullptr;
    mt::Vec2 p = drum->convertToNodeSpace(world);
    for (const auto& pad : drumPads)
        if (holds(pad.get(), p)) return pad.get();
    return nullptr;
}

namespace {
// One timer name for each finger, such as playDramLongSound3, so that lifting one finger does not
// cancel the stroke of another.
std::string longStrokeTimer(int finger) {
    return "playDramLongSound" + std::to_string(finger);
}
}  // namespace

// A lifted finger: its key or pad goes dark unless another finger is on it too; a pad not yet
// held long enough sounds its short stroke. Sounded strings shrink away by themselves.
void RecordScene::releaseFinger(int finger) {
    auto it = fingers.find(finger);
    if (it == fingers.end()) return;
    // The entry is moved out and erased first, while the local copy keeps its nodes alive for the
    // loop below. An unknown id has returned above, which lets touchesBegan call this for a finger
    // that is new.
    Finger f = std::move(it->second);
    fingers.erase(it);
    // Without this, a pad released after 0.2 s would leave its long stroke timer pending, and that
    // could fire for a new touch with the same id.
    if (instrument == kDrum) unschedule(longStrokeTimer(finger));
    if (instrument != kGuitar)
        for (const auto& n : f.nodes) {
            if (!heldByOtherFinger(n.get(), finger)) n->setVisible(false);
            if (instrument == kDrum && !f.longSoundPlayed)
                playEffect(mt::formatString("dram/%s.ogg", n->getName().c_str()));
        }
    syncActive();
}

// Drops all held nodes without a sound, unlike releaseFinger, which plays the short drum stroke.
// The ids go to staleFingers; otherwise the next move of a finger still down would make a new
// entry and play the new instrument.
void RecordScene::releaseAll() {
    for (const auto& [id, f] : fingers) {
        unschedule(longStrokeTimer(id));
        staleFingers.insert(id);
    }
    fingers.clear();
    activeNodes.clear();
    for (const auto* list : {&whiteKeys, &blackKeys, &drumPads})
        for (const auto& n : *list) n->setVisible(false);
    for (const GuitarString& s : strings) {
        if (!s.node) continue;
        // The shrinking action is stopped first, since it would go on setting the scale after the
        // string is flattened.
        s.node->stopAllActions();
        s.node->setScale(0.8f, 0.0f);
    }
}

void RecordScene::touchesBegan(const std::vector<mt::Touch>& touches) {
    for (const mt::Touch& t : touches) {
        staleFingers.erase(t.id);
        releaseFinger(t.id);  // a reused id starts afresh
        // The entry is made even when the touch hits nothing, so a finger that lands beside the
        // keys can slide onto one.
        Finger& f = fingers[t.id];
        switch (instrument) {
            case kKeyboard:
                if (mt::Node* key = keyAt(t.location)) {
                    f.nodes.emplace_back(key);
                    key->setVisible(true);
                    // A landing finger sounds its key even if another finger already holds it; a
                    // finger sliding onto a held key does not.
                    playEffect(mt::formatString("%s.ogg", key->getName().c_str()));
                }
                break;
            case kDrum:
                if (mt::Node* pad = padAt(t.location)) {
                    f.nodes.emplace_back(pad);
                    pad->setVisible(true);
                    // The id is copied because the timer fires long after the touch object is
                    // gone.
                    const int id = t.id;
                    scheduleOnce(longStrokeTimer(id), 0.5f,
                                 [this, id](float) { playDramLongSound(id); });
                }
                break;
            case kGuitar:
                pluck(t.id, t.location, false);
                break;
            default:
                break;
        }
    }
    syncActive();
}

void RecordScene::touchesMoved(const std::vector<mt::Touch>& touches) {
    for (const mt::Touch& t : touches) {
        if (staleFingers.count(t.id)) continue;
        Finger& f = fingers[t.id];
        // A finger holds at most one key. On a slide the old key goes dark unless shared, and the
        // new one sounds unless another finger is on it; off the keys the finger just holds
        // nothing. Drum fingers have no branch here: a pad stays held wherever its finger moves.
        if (instrument == kKeyboard) {
            mt::Node* key = keyAt(t.location);
            mt::Node* held = f.nodes.empty() ? nullptr : f.nodes.front().get();
            if (key == held) continue;  // a finger trembling on its key plays nothing more
            if (held && !heldByOtherFinger(held, t.id)) held->setVisible(false);
            f.nodes.clear();
            if (!key) continue;
            const bool sounding = heldByOtherFinger(key, t.id);
            f.nodes.emplace_back(key);
            if (!sounding) {
                key->setVisible(true);
                playEffect(mt::formatString("%s.ogg", key->getName().c_str()));
            }
        } else if (instrument == kGuitar) {
            pluck(t.id, t.location, true);
        }
    }
    syncActive();
}

void RecordScene::touchesEnded(const std::vector<mt::Touch>& touches) {
    for (const mt::Touch& t : touches) {
        // erase returns 1 for a finger that was down during an instrument switch; its lift just
        // ends the ignoring and plays nothing.
        if (staleFingers.erase(t.id)) continue;
        releaseFinger(t.id);
    }
}

void RecordScene::playDramLongSound(int finger) {
    auto it = fingers.find(finger);
    if (it == fingers.end()) return;
    Finger& f = it->second;
    f.longSoundPlayed = true;
    std::vector<mt::RefPtr<mt::Node>> pads;
    // The pads are taken from the finger before the test below, so after the long stroke the pad
    // is no longer held, goes dark, and the later lift finds nothing to play as a short stroke.
    pads.swap(f.nodes);
    for (auto& pad : pads) {
        if (!heldByOtherFinger(pad.get(), finger)) pad->setVisible(false);
        std::string path = mt::formatString("dram/%s_.ogg", pad->getName().c_str());
        mt::log().write("play key sound! filename is %s", path.c_str());
        playEffect(path);
    }
    syncActive();
}

void RecordScene::playGuitar(const std::vector<mt::Touch>& touches, bool moving) {
    for (const mt::Touch& t : touches) pluck(t.id, t.location, moving);
    // pluck changes the fingers without updating activeNodes, so its callers do it once after the
    // whole batch.
    syncActive();
}

void RecordScene::pluck(int finger, mt::Vec2 world, bool moving) {
    if (!guitar) return;
    mt::Vec2 p = guitar->convertToNodeSpace(world);
    // Tested against the stored rectangles, not the nodes, whose height is 0 at rest and changes
    // while they shrink. If two overlap, the first in tag order wins.
    auto it = std::find_if(strings.begin(), strings.end(),
                           [&](const GuitarString& s) { return s.hit.containsPoint(p); });
    if (it == strings.end() || !it->node) return;
    mt::Node* string = it->node;
    // A slide sounds each string once, and never one another finger is on.
    if (moving && heldByOtherFinger(string, kNoFinger)) return;
    // The fret comes from the first area, named after the string with _0 to _6, that contains the
    // point. Area 3 plays the file ending in _3; area 6 and a point outside all areas both play
    // fret 0.
    int fret = 0;
    for (int i = 0; i <= 6; ++i) {
        mt::Node* area =
            guitar->getChildByName(mt::formatString("%s_%d", string->getName().c_str(), i));
        if (holds(area, p)) {
            fret = i == 6 ? 0 : i;
            break;
        }
    }
    fingers[finger].nodes.emplace_back(string);
    string->setVisible(true);
    // A string struck again may still be shrinking; the old action has to go before the full
    // height is set, or it would keep flattening the string alongside the new 2 s one.
    string->stopAllActions();
    string->setScale(0.8f, 1.0f);
    string->runAction(mt::scaleTo(2.0f, 0.8f, 0.0f));
    playEffect(mt::formatString("guitar/%s_%d.mp3", string->getName().c_str(), fret));
}
