/*
 * Builds the staff lesson from two layout files and answers touches on its notes. init moves the
 * wanted nodes out of the loaded trees into this layer and keeps pointers to them, which stay null
 * where a file lacks the node. A touch ending on a note leads to playNote, which starts the fades,
 * the mascot's show and two sounds, then schedules afterPlay to hide the signs and bring back the
 * idle loop. Notes and labels are paired by their index in two vectors.
 */
#include "game/lesson/LearnScene.h"

#include <string>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/input/SingleTouch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "game/menu/MenuScene.h"

namespace {

const char* const kStaffLayout = "Penta/Penta.csb";
const char* const kMascotLayout = "Penta/Mipo.csb";
const char* const kBackSound = "Effect/voltar.ogg";

constexpr int kStaffTag = 140;
constexpr int kNoteTags[8] = {141, 144, 147, 149, 151, 153, 155, 157};
constexpr int kBackTag = 159;
constexpr int kLabelTagFirst = 164;
constexpr int kLabelTagLast = 171;
constexpr int kLabelFlashTag = 172;
constexpr int kMascotTag = 114;

// Mascot timeline ranges.
constexpr int kIdleStart = 0, kIdleEnd = 120, kShowStart = 120, kShowEnd = 180;

// Longer than the 1 second fades that playNote starts, so they are over before the mascot returns
// to idle.
constexpr float kAfterPlayDelay = 1.5f;

// Takes a node out of a loaded tree (keeping it alive) or logs what the file lacks.
mt::RefPtr<mt::Node> take(mt::Node* root, int tag, const char* file) {
    mt::Node* n = root ? root->findByTag(tag) : nullptr;
    if (!n) {
        // A null root writes nothing, so a layout that failed to load does not add a line for each
        // tag looked up.
        if (root) mt::log().write("lesson: %s has no node with tag %d", file, tag);
        return nullptr;
    }
    // This reference is taken before the node leaves its parent, whose reference may be the last
    // one; without it the node could be destroyed on removal.
    mt::RefPtr<mt::Node> keep(n);
    n->removeFromParent(false);
    return keep;
}

void playOnce(const std::string& path) {
    mt::sound().playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

mt::RefPtr<mt::Scene> LearnScene::scene() {
    return mt::sceneWith<LearnScene>();
}

LearnScene::LearnScene() : margin(20.0f), staff(nullptr), labelFlash(nullptr), mascot(nullptr) {}

bool LearnScene::init() {
    if (!mt::Layer::init()) return false;

    mt::addSingleTouchListener(this, &LearnScene::onTouchBegan, &LearnScene::onTouchMoved,
                               &LearnScene::onTouchEnded);

    winSize = mt::director().getWinSize();
    const float w = winSize.width, h = winSize.height, m = margin;

    mt::RefPtr<mt::Node> tree = mt::layout::load(kStaffLayout);
    if (auto s = take(tree.get(), kStaffTag, kStaffLayout)) {
        s->setPosition(w * 0.5f, h * 0.5f);
        addChild(s.get(), 0);
        staff = s.get();
    }
    if (auto b = take(tree.get(), kBackTag, kStaffLayout)) {
        mt::Size bs = b->getContentSize();
        // Places the button's centre one margin in from the top-left corner: a 100 x 60 button
        // with margin 20 in a window 640 high lands at (70, 590).
        b->setPosition(m + bs.width * 0.5f, h - bs.height * 0.5f - m);
        if (auto* button = dynamic_cast<mt::WidgetButton*>(b.get()))
            button->addTouchEventListener(
                [this](mt::Node* sender, mt::ButtonEvent e) { onButtonTouch(sender, e); });
        else
            mt::log().write("lesson: %s: node with tag %d is not a button", kStaffLayout, kBackTag);
        addChild(b.get(), 1);
        setBackAction(mt::pressFirstOf({b.get()}));
    }

    if (staff) {
        for (int tag : kNoteTags) {
            mt::Node* note = staff->getChildByTag(tag);
            if (!note) {
                mt::log().write("lesson: %s has no note with tag %d", kStaffLayout, tag);
                continue;
            }
            if (mt::Node* over = note->getChildByName("over"))
                over->setVisible(false);
            else
                mt::log().write("lesson: %s: note %d has no \"over\" child", kStaffLayout, tag);
            notes.emplace_back(note);
        }
    }

    for (int tag = kLabelTagFirst; tag <= kLabelTagLast; ++tag) {
        auto label = take(tree.get(), tag, kStaffLayout);
        if (!label) continue;
        mt::Size ls = label->getContentSize();
        label->setPosition(m * 20.0f + ls.width * 0.5f, h - ls.height * 0.5f - m);
        addChild(label.get(), 2);
        label->setVisible(false);
        // Labels are pushed in tag order because playNote shows label i for note i.
        noteLabels.push_back(label);
    }

    if (auto flash = take(tree.get(), kLabelFlashTag, kStaffLayout)) {
        // Needs the loop above to have run, as the flash takes the place of the first label found.
        if (!noteLabels.empty()) flash->setPosition(noteLabels.front()->getPosition());
        flash->setVisible(false);
        addChild(flash.get(), 3);
        labelFlash = flash.get();
    }
    tree = nullptr;

    mt::RefPtr<mt::Node> mascotTree = mt::layout::load(kMascotLayout);
    if (auto mas = take(mascotTree.get(), kMascotTag, kMascotLayout)) {
        mt::Size ms = mas->getContentSize();
        mas->setPosition(w - ms.width, ms.height * 0.5f);
        mascotTimeline = mt::layout::loadTimeline(kMascotLayout);
        if (mascotTimeline) {
            // The timeline is run on the mascot once; later shows only send it to another frame
            // range.
            mas->runAction(mascotTimeline);
            mascotTimeline->gotoFrameAndPlay(kIdleStart, kIdleEnd, true);
        }
        addChild(mas.get(), 3);
        mascot = mas.get();
        // Has to come after mascot is set, since hideSigns returns at once while it is null.
        hideSigns();
    }

    mt::sound().stopMusic(false);
    return true;
}

// Some of these tags also mark notes on the staff, so the search stays among the mascot's own
// children. A tag without a node is passed over.
void LearnScene::hideSigns() {
    if (!mascot) return;
    for (int tag = kSignTagFirst; tag <= kSignTagLast; ++tag)
        if (mt::Node* sign = mascot->getChildByTag(tag)) sign->setVisible(false);
}

void LearnScene::onButtonTouch(mt::Node*, mt::ButtonEvent event) {
    if (event != mt::ButtonEvent::Ended) return;
    playOnce(kBackSound);
    mt::director().replaceScene(MenuScene::scene());
}

bool LearnScene::onTouchBegan(const mt::Touch&) {
    return true;
}

void LearnScene::onTouchMoved(const mt::Touch&) {}

void LearnScene::onTouchEnded(const mt::Touch& touch) {
    if (!staff) return;
    // A note's bounding box is in the coordinates of its parent, the staff, so the touch is
    // converted to that space first. Where boxes overlap, the earlier note in the list wins.
    const mt::Vec2 p = staff->convertToNodeSpace(touch.getLocation());
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i]->getBoundingBox().containsPoint(p)) {
            playNote(i);
            return;
        }
    }
}

void LearnScene::playNote(size_t i) {
    if (i >= notes.size()) return;
    mt::Node* note = notes[i].get();

    // A note touched again while its show runs restarts it: the old fades would fight the new.
    if (mt::Node* over = note->getChildByName("over")) {
        over->stopAllActions();
        over->setVisible(true);
        over->setOpacity(255);
        over->runAction(mt::fadeOut(1.0f));
    }
    if (i < noteLabels.size()) {
        mt::Node* label = noteLabels[i].get();
        label->stopAllActions();
        label->setVisible(true);
        label->runAction(mt::sequence({mt::fadeIn(0.5f), mt::fadeOut(0.5f)}));
    }
    if (labelFlash) {
        labelFlash->stopAllActions();
        labelFlash->setVisible(true);
        labelFlash->setOpacity(255);
        // The previous show left the scale at up to 1.2; without this reset the next scaleTo would
        // have nothing left to grow.
        labelFlash->setScale(1.0f);
        labelFlash->runAction(mt::spawn({mt::scaleTo(1.0f, 1.2f), mt::fadeOut(1.0f)}));
    }

    // Paths are built to any length: a note name comes from the layout file.
    const std::string& name = note->getName();
    const std::string mascotSound = "Mipo/" + name + ".ogg";
    const std::string noteSound = name + ".ogg";

    if (mascot) {
        // A name containing "do_2" takes its sign by tag; other names must match the name of a
        // child of the mascot.
        mt::Node* sign = name.find("do_2") != std::string::npos
                             ? mascot->getChildByTag(kSignTagFirst)
                             : mascot->getChildByName(name);
        if (sign) sign->setVisible(true);
    }
    if (mascotTimeline) mascotTimeline->gotoFrameAndPlay(kShowStart, kShowEnd, false);

    playOnce(mascotSound);
    playOnce(noteSound);

    // Restarts the wait: a second note touched 1 second after the first moves the return to idle
    // to 2.5 seconds after the first.
    unschedule("afterPlay");
    schedule("afterPlay", kAfterPlayDelay, [this](float dt) { afterPlay(dt); });
}

void LearnScene::afterPlay(float) {
    // Takes its own timer off, so the return to idle runs once per show.
    unschedule("afterPlay");
    hideSigns();
    if (mascotTimeline) mascotTimeline->gotoFrameAndPlay(kIdleStart, kIdleEnd, true);
}
