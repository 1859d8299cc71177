#include "game/band/RecordScene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/services/Log.h"
#include "engine/services/SoundPlayer.h"
#include "game/menu/MenuScene.h"
#include "game/platform/HostCalls.h"

namespace {

const char* const kStageFile = "Jogo02/Jogo02.csb";
const char* const kRecordFile = "Jogo02/Record.csb";
const char* const kBoyFile = "Jogo02/Boy.csb";
const char* const kRecordBoyFile = "Jogo02/RecordBoy.csb";

// One loaded layout file that nodes are taken out of. When the file did not load (the loader has
// logged why), every node asked for is an empty stand-in, so the stage still builds.
struct Source {
    const char* file;
    mt::RefPtr<mt::Node> root;

    explicit Source(const char* f) : file(f), root(mt::layout::load(f)) {}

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
                out = mt::RefPtr<T>(typed);
                n->removeFromParent(false);
            } else {
                mt::log().write("band: %s node %d is not of the expected kind", file, tag);
            }
        }
        if (!out) out = mt::make<T>();
        if (out->getName().empty()) out->setName(field);
        return out;
    }
};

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

bool RecordScene::init() {
    if (!mt::Layer::init()) return false;

    // 1. Listeners: the music corner and the recording clock first, then the instruments.
    mt::OneByOneListener single;
    single.swallow = true;
    single.onBegan = [this](const mt::Touch& t) { return onSingleBegan(t); };
    single.onEnded = [this](const mt::Touch& t) { onSingleEnded(t); };
    mt::engine().touches().add(this, single);
    mt::MultiTouchListener multi;
    multi.onBegan = [this](const std::vector<mt::Touch>& t) { touchesBegan(t); };
    multi.onMoved = [this](const std::vector<mt::Touch>& t) { touchesMoved(t); };
    multi.onEnded = [this](const std::vector<mt::Touch>& t) { touchesEnded(t); };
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
    float t = h - backSize.height * 0.5f - margin;
    backButton->setPosition(margin + backSize.width * 0.5f, t);
    backButton->addTouchEventListener(onButton);
    addChild(backButton, 2);

    // 5. Recording back button.
    Source record(kRecordFile);
    auto recordBack = record.take<mt::WidgetButton>(218, "recordBackButton");
    recordBackButton = recordBack.get();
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
    instrumentHolder->setPosition(w * 0.5f, -0.25f * holderSize.height);
    addChild(instrumentHolder, 4);
    stageY = 0.75f * holderSize.height;
    recordBackdrop->setPosition(w * 0.5f, stageY);
    float backdropHeight = recordBackdrop->getContentSize().height;
    if (backdropHeight > 0) recordBackdrop->setScale((h - stageY) / backdropHeight);

    // 10. Keys and pads, hidden while idle.
    keyboard = stage.child(instrumentHolder, 1000);
    drum = stage.child(instrumentHolder, 1001);
    guitar = stage.child(instrumentHolder, 1002);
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
    scheduleOnce("readyStart", 1.5f, [this](float dt) { readyStart(dt); });
    selectInstrument();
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
    scheduleOnce("playStart", 2.5f, [this](float dt) { playStart(dt); });
}

void RecordScene::playStart(float) {
    if (auto tl = mt::layout::loadTimeline(kBoyFile)) {
        boy->runAction(tl);
        tl->gotoFrameAndPlay(0, 120, true);
    }
    mt::sound().playMusic("Jogo02/loop_jogo_2.mp3", true);
    musicPlaying = true;
    // The record button pops in now, so the recording flow can be started.
    recordButton->runAction(mt::easeElasticOut(mt::scaleTo(1.0f, 1.0f), 0.4f));
}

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
    if (event != mt::ButtonEvent::Ended || !sender) return;
    switch (sender->getTag()) {
        case 154:
        case 218:
            backMenu();
            break;
        case 155:
            readyRecord();
            break;
        case 156:
            instrument = (instrument + 1) % 3;
            selectInstrument();
            break;
        default:
            break;
    }
}

void RecordScene::backMenu() {
    playEffect("Effect/voltar.ogg");
    // A running recording is finished before leaving, so the video is never left open.
    if (recording) {
        unschedule("timeoutRecord");
        mt::log().write("stop record!");
        if (platform::stopRecording()) recording = false;
    }
    mt::director().replaceScene(MenuScene::scene());
}

// --- single-touch: music corner and recording clock ------------------------------------------

bool RecordScene::onSingleBegan(const mt::Touch& t) {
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

void RecordScene::toggleMusic() {
    playEffect("Effect/bt.ogg");
    if (musicPlaying)
        mt::sound().pauseMusic();
    else
        mt::sound().resumeMusic();
    musicOn->setVisible(!musicPlaying);
    musicOff->setVisible(musicPlaying);
    musicPlaying = !musicPlaying;
}

// --- recording flow --------------------------------------------------------------------------

void RecordScene::readyRecord() {
    mt::log().write("ready record 1");
    closeCart();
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
    recording = true;
    if (recordBoyTimeline) recordBoyTimeline->gotoFrameAndPlay(180, 240, true);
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
    unschedule("timeoutRecord");
    if (!platform::stopRecording()) return;
    recording = false;
    closeCart();
    scheduleOnce("stopRecordAfter", 2.0f, [this](float dt) { stopRecordAfter(dt); });
}

void RecordScene::stopRecordAfter(float) {
    if (!platform::showEveryplaySharing()) return;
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
    for (int tag = 196; tag <= 200; ++tag)
        if (mt::Node* n = recordClock->getChildByTag(tag)) n->stopAllActions();
    if (mt::Node* hand = recordClock->getChildByTag(200)) hand->setRotation(0);
    openCart();
}

// --- instruments -----------------------------------------------------------------------------

bool RecordScene::isActive(const mt::Node* n) const {
    return std::any_of(activeNodes.begin(), activeNodes.end(),
                       [n](const mt::RefPtr<mt::Node>& a) { return a.get() == n; });
}

void RecordScene::activate(mt::Node* n) {
    activeNodes.emplace_back(n);
    n->setVisible(true);
}

mt::Node* RecordScene::keyAt(mt::Vec2 world) const {
    if (!keyboard) return nullptr;
    mt::Vec2 p = keyboard->convertToNodeSpace(world);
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

void RecordScene::touchesBegan(const std::vector<mt::Touch>& touches) {
    for (const mt::Touch& t : touches) fingers[t.id] = t.location;
    switch (instrument) {
        case kKeyboard:
            for (const mt::Touch& t : touches)
                if (mt::Node* key = keyAt(t.location)) {
                    activate(key);
                    playEffect(mt::formatString("%s.ogg", key->getName().c_str()));
                }
            break;
        case kDrum:
            longSoundPlayed = false;
            for (const mt::Touch& t : touches)
                if (mt::Node* pad = padAt(t.location)) activate(pad);
            scheduleOnce("playDramLongSound", 0.5f, [this](float dt) { playDramLongSound(dt); });
            break;
        case kGuitar:
            playGuitar(touches, false);
            break;
        default:
            break;
    }
}

void RecordScene::touchesMoved(const std::vector<mt::Touch>& touches) {
    for (const mt::Touch& t : touches) fingers[t.id] = t.location;
    switch (instrument) {
        case kKeyboard: {
            for (const mt::Touch& t : touches) {
                mt::Node* key = keyAt(t.location);
                if (key && !isActive(key)) {
                    activate(key);
                    playEffect(mt::formatString("%s.ogg", key->getName().c_str()));
                }
            }
            // A key stays lit while any finger is on it.
            std::vector<mt::RefPtr<mt::Node>> kept;
            for (auto& key : activeNodes) {
                bool held = std::any_of(fingers.begin(), fingers.end(), [&](const auto& f) {
                    return keyAt(f.second) == key.get();
                });
                if (held)
                    kept.push_back(key);
                else
                    key->setVisible(false);
            }
            activeNodes.swap(kept);
            break;
        }
        case kGuitar:
            playGuitar(touches, true);
            break;
        default:
            break;
    }
}

void RecordScene::touchesEnded(const std::vector<mt::Touch>& touches) {
    for (const mt::Touch& t : touches) fingers.erase(t.id);
    switch (instrument) {
        case kKeyboard:
            for (auto& n : activeNodes) n->setVisible(false);
            activeNodes.clear();
            break;
        case kDrum:
            unschedule("playDramLongSound");
            if (longSoundPlayed) return;
            for (auto& pad : activeNodes) {
                pad->setVisible(false);
                playEffect(mt::formatString("dram/%s.ogg", pad->getName().c_str()));
            }
            activeNodes.clear();
            break;
        case kGuitar:
            activeNodes.clear();
            break;
        default:
            break;
    }
}

void RecordScene::playDramLongSound(float) {
    longSoundPlayed = true;
    for (auto& pad : activeNodes) {
        pad->setVisible(false);
        std::string path = mt::formatString("dram/%s_.ogg", pad->getName().c_str());
        mt::log().write("play key sound! filename is %s", path.c_str());
        playEffect(path);
    }
    activeNodes.clear();
}

void RecordScene::playGuitar(const std::vector<mt::Touch>& touches, bool moving) {
    if (!guitar) return;
    for (const mt::Touch& t : touches) {
        mt::Vec2 p = guitar->convertToNodeSpace(t.location);
        auto it = std::find_if(strings.begin(), strings.end(),
                               [&](const GuitarString& s) { return s.hit.containsPoint(p); });
        if (it == strings.end() || !it->node) continue;
        mt::Node* string = it->node;
        if (moving && isActive(string)) continue;
        int fret = 0;
        for (int i = 0; i <= 6; ++i) {
            mt::Node* area =
                guitar->getChildByName(mt::formatString("%s_%d", string->getName().c_str(), i));
            if (holds(area, p)) {
                fret = i == 6 ? 0 : i;
                break;
            }
        }
        activate(string);
        string->stopAllActions();
        string->setScale(0.8f, 1.0f);
        string->runAction(mt::scaleTo(2.0f, 0.8f, 0.0f));
        playEffect(mt::formatString("guitar/%s_%d.mp3", string->getName().c_str(), fret));
    }
}
