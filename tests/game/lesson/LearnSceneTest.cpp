/*
 * Checks the note lesson by tapping notes in a headless runtime and comparing the sounds, signs,
 * labels and mascot timeline with what each touch should cause. start() builds a fresh lesson, and
 * the helpers then reach into it by list index, child name or tag. A touch sets several
 * independent clocks going: the fades, the mascot's frames and a 1.5 s timer that hides the signs.
 * The tests therefore advance time in small, deliberate amounts and look at each clock between
 * them. The last test swaps in a nearly empty asset folder to show that the lesson survives
 * without its layouts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Director.h"
#include "game/lesson/LearnScene.h"

namespace {

// In the order of the lesson's note list. The same strings serve as node names, as sign names for
// the first seven, and as sound file names.
const char* const kNames[8] = {"do", "re", "mi", "fa", "sol", "la", "si", "do_2"};

class LessonTest : public ::testing::Test {
  protected:
    // Replaces any earlier runtime, so a loop can call it per note and begin with an empty trace.
    // Another asset folder can be given to test missing layouts.
    void start(const std::string& assets = MT_ASSET_DIR) {
        mt::HeadlessOptions o;
        o.assets = assets;
        rt.reset();
        rt = std::make_unique<mt::HeadlessRuntime>(o);
        rt->engine().director().runWithScene(LearnScene::scene());
        rt->runFrames(1);
    }
    LearnScene* lesson() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<LearnScene*>(s->getChildren().front().get());
    }
    mt::Node* note(size_t i) { return lesson()->getNotes().at(i).get(); }
    mt::Node* over(size_t i) { return note(i)->getChildByName("over"); }
    // The search starts at the mascot because tags are not unique in the lesson: 149, 151, 153 and
    // 155 also belong to notes on the staff.
    mt::Node* sign(int tag) { return lesson()->getMascot()->getChildByTag(tag); }
    // A point inside note i, in window points.
    mt::Vec2 inside(size_t i) {
        // Taken from the world box at the time of the call, so a note that has been moved is hit
        // at its new place.
        mt::Rect b = note(i)->getWorldBox();
        return {b.origin.x + b.size.width * 0.5f, b.origin.y + b.size.height * 0.5f};
    }
    std::vector<std::string> effectPaths() {
        std::vector<std::string> out;
        for (auto& e : rt->events("effect"))
            if (e["op"] == "play") out.push_back(e["path"].get<std::string>());
        return out;
    }
    std::vector<int> visibleSigns() {
        // Results come in ascending tag order, not in the order the notes were touched.
        std::vector<int> out;
        for (int tag = LearnScene::kSignTagFirst; tag <= LearnScene::kSignTagLast; ++tag)
            if (sign(tag)->isVisible()) out.push_back(tag);
        return out;
    }
    std::vector<std::string> logLines() {
        std::vector<std::string> out;
        for (auto& e : rt->events("log")) out.push_back(e["text"].get<std::string>());
        return out;
    }

    std::unique_ptr<mt::HeadlessRuntime> rt;
};

TEST_F(LessonTest, BuildsTheStaffLabelsAndMascot) {
    start();
    LearnScene* l = lesson();
    ASSERT_NE(l, nullptr);

    mt::Node* staff = l->getStaff();
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->getTag(), 140);
    EXPECT_EQ(staff->getParent(), l);
    EXPECT_FLOAT_EQ(staff->getWorldBox().midX(), 675);
    EXPECT_FLOAT_EQ(staff->getWorldBox().midY(), 384);

    // The note tags are unevenly spaced, so they are listed here and not computed from the index
    // as the sign and label tags are.
    const int tags[8] = {141, 144, 147, 149, 151, 153, 155, 157};
    ASSERT_EQ(l->getNotes().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(note(i)->getTag(), tags[i]);
        EXPECT_EQ(note(i)->getName(), kNames[i]);
        EXPECT_EQ(note(i)->getParent(), staff);
        ASSERT_NE(over(i), nullptr);
        EXPECT_FALSE(over(i)->isVisible());
    }

    ASSERT_EQ(l->getNoteLabels().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        mt::Node* label = l->getNoteLabels()[i].get();
        EXPECT_EQ(label->getTag(), 164 + int(i));
        EXPECT_EQ(label->getLocalZOrder(), 2);
        EXPECT_FALSE(label->isVisible());
        // All eight labels share the same top left corner, as only the last touched one is meant
        // to be read. 748 leaves 20 points to the top edge at 768.
        EXPECT_NEAR(label->getWorldBox().minX(), 400, 0.01);
        EXPECT_NEAR(label->getWorldBox().maxY(), 748, 0.01);
    }
    ASSERT_NE(l->getLabelFlash(), nullptr);
    EXPECT_FALSE(l->getLabelFlash()->isVisible());
    // The flash is compared with the first label, which stands in for the rest at that corner.
    EXPECT_EQ(l->getLabelFlash()->getPosition().x, l->getNoteLabels()[0]->getPosition().x);
    EXPECT_EQ(l->getLabelFlash()->getPosition().y, l->getNoteLabels()[0]->getPosition().y);

    mt::Node* back = rt->find("#159");
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->getWorldBox().minX(), 20, 0.01);
    EXPECT_NEAR(back->getWorldBox().maxY(), 748, 0.01);

    mt::Node* mascot = l->getMascot();
    ASSERT_NE(mascot, nullptr);
    mt::Size ms = mascot->getContentSize();
    EXPECT_FLOAT_EQ(mascot->getPositionX(), 1350 - ms.width);
    EXPECT_FLOAT_EQ(mascot->getPositionY(), ms.height * 0.5f);
    EXPECT_EQ(mascot->getLocalZOrder(), 3);
    EXPECT_TRUE(visibleSigns().empty());
    // Every sign but the first is named after its note; the high do borrows the first.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(sign(149 + i)->getName(), kNames[i]);

    ASSERT_NE(l->getMascotTimeline(), nullptr);
    // Frames 0 to 120 are the idle stretch; a touch switches the timeline to 120 to 180.
    EXPECT_TRUE(l->getMascotTimeline()->isPlaying());
    EXPECT_EQ(l->getMascotTimeline()->startFrame(), 0);
    EXPECT_EQ(l->getMascotTimeline()->endFrame(), 120);

    auto music = rt->events("music");
    // Opening the lesson stops the music that was playing and starts none of its own, hence a
    // single event.
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["op"], "stop");
    EXPECT_TRUE(effectPaths().empty());
    for (const auto& line : logLines()) ADD_FAILURE() << "unexpected log: " << line;
}

TEST_F(LessonTest, EachNotePlaysItsTwoSoundsAndShowsItsSign) {
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(kNames[i]);
        // A new lesson per note keeps the counts exact; otherwise signs and sounds from the
        // previous note would still be present.
        start();
        rt->tap(inside(i));
        rt->runFrames(1);

        auto effects = rt->events("effect");
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects[0]["path"], std::string("Mipo/") + kNames[i] + ".ogg");
        EXPECT_EQ(effects[1]["path"], std::string(kNames[i]) + ".ogg");
        for (auto& e : effects) {
            EXPECT_EQ(e["loop"], false);
            EXPECT_EQ(e["pitch"], 1.0);
            EXPECT_EQ(e["pan"], 0.0);
            EXPECT_EQ(e["gain"], 1.0);
            // Both sounds carry the same time stamp: they start together, not one after the other.
            EXPECT_EQ(e["t"], effects[0]["t"]);
        }
        // Sol, at index 4, shows sign 153. The high do, at index 7, would give 156, but it shares
        // sign 149 with the low one.
        int expectedSign = i == 7 ? 149 : 149 + int(i);
        EXPECT_EQ(visibleSigns(), std::vector<int>{expectedSign});

        EXPECT_TRUE(over(i)->isVisible());
        EXPECT_TRUE(lesson()->getNoteLabels()[i]->isVisible());
        EXPECT_TRUE(lesson()->getLabelFlash()->isVisible());
        mt::Timeline* tl = lesson()->getMascotTimeline();
        EXPECT_EQ(tl->startFrame(), 120);
        EXPECT_EQ(tl->endFrame(), 180);
        for (auto& e : rt->events("missing")) ADD_FAILURE() << "missing asset " << e.dump();
    }
}

TEST_F(LessonTest, HighlightLabelAndFlashFadeOnTheirOwnClocks) {
    start();
    rt->tap(inside(2));  // the up is delivered; actions take their first step next frame
    LearnScene* l = lesson();
    mt::Node* label = l->getNoteLabels()[2].get();
    mt::Node* flash = l->getLabelFlash();
    // The label starts at full opacity, so the first touch shows it at once.
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_EQ(over(2)->getOpacity(), 255);

    rt->advance(0.5);
    // The label spends its first half second fading in. It was already at 255, so nothing is seen
    // to change until the fade out begins.
    EXPECT_EQ(label->getOpacity(), 255);
    // The highlight fades over one second, so halfway it is near 255 / 2 = 127.5. The tolerance
    // absorbs a frame of timing difference.
    EXPECT_NEAR(over(2)->getOpacity(), 128, 6);
    // The flash grows from 1 to 1.2 in one second, which puts it at 1.1 here.
    EXPECT_NEAR(flash->getScale(), 1.1f, 0.01f);

    rt->advance(0.5);
    EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_EQ(over(2)->getOpacity(), 0);
    EXPECT_EQ(flash->getOpacity(), 0);
    EXPECT_NEAR(flash->getScale(), 1.2f, 0.001f);
    // The end of the display hides only the signs; these stay at zero opacity.
    rt->advance(1.0);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(over(2)->isVisible());

    // A later touch fades the label in from zero.
    rt->tap(inside(2));
    rt->advance(0.25);
    // Half of the 0.5 s fade in has passed, giving about 127.5. The earlier fade out left the
    // label at zero, so this time the fade in can be seen.
    EXPECT_NEAR(label->getOpacity(), 128, 10);
    // A quarter of the growth by 0.2 is 0.05. The flash therefore started again from scale 1 and
    // not from the 1.2 it had reached.
    EXPECT_NEAR(flash->getScale(), 1.05f, 0.01f);
}

TEST_F(LessonTest, EachTouchRestartsTheSignTimer) {
    start();
    mt::Timeline* tl = lesson()->getMascotTimeline();
    rt->tap(inside(0));  // do
    rt->runFrames(1);
    rt->advance(1.0);
    // The touched stretch does not loop, so the timeline rests on its last frame until another
    // touch or the timer moves it.
    EXPECT_FALSE(tl->isPlaying());  // frames 120-180 played once
    EXPECT_EQ(tl->currentFrame(), 180);

    rt->tap(inside(4));  // sol, 1 s later
    rt->runFrames(1);
    EXPECT_EQ(tl->startFrame(), 120);
    EXPECT_TRUE(tl->isPlaying());

    // Had the second touch not restarted the timer, it would have run out 1.5 s after the first
    // and both signs would be gone by now.
    rt->advance(1.0);  // 2 s after the first touch: still showing both signs
    EXPECT_EQ(visibleSigns(), (std::vector<int>{149, 153}));
    // About 1.45 s after the second touch, just short of the limit; the next 0.1 s crosses it.
    rt->advance(0.45);
    EXPECT_EQ(visibleSigns(), (std::vector<int>{149, 153}));
    rt->advance(0.1);  // 1.5 s after the last touch: all hidden at once, idle again
    EXPECT_TRUE(visibleSigns().empty());
    EXPECT_TRUE(tl->isPlaying());
    EXPECT_EQ(tl->startFrame(), 0);
    EXPECT_EQ(tl->endFrame(), 120);
    EXPECT_FALSE(lesson()->isScheduled("afterPlay"));

    // Runs once: nothing more happens later.
    size_t before = rt->lines().size();
    rt->advance(3.0);
    EXPECT_EQ(rt->lines().size(), before);
}

TEST_F(LessonTest, OnlyTheEndOfATouchChoosesTheNote) {
    start();
    // A point outside all the notes, used both as the end of a touch and as the start of one.
    mt::Vec2 off{1300, 700};
    // Begins on a note, ends off every note.
    rt->down(0, inside(1));
    rt->runFrames(1);
    rt->move(0, off);
    rt->up(0, off);
    rt->runFrames(2);
    EXPECT_TRUE(effectPaths().empty());
    EXPECT_TRUE(visibleSigns().empty());

    // Begins elsewhere, ends on a note.
    rt->down(1, off);
    rt->runFrames(1);
    rt->move(1, inside(5));
    rt->up(1, inside(5));
    rt->runFrames(2);
    EXPECT_EQ(effectPaths(), (std::vector<std::string>{"Mipo/la.ogg", "la.ogg"}));
}

TEST_F(LessonTest, WhereNotesOverlapTheEarlierOneWins) {
    start();
    // Put "re" (second in the list, drawn over "do") right on top of "do".
    note(1)->setPosition(note(0)->getPosition());
    // The point is read after the move and lies inside both notes. The choice follows list order,
    // not drawing order, so "do" sounds although "re" covers it.
    rt->tap(inside(1));
    rt->runFrames(1);
    EXPECT_EQ(effectPaths(), (std::vector<std::string>{"Mipo/do.ogg", "do.ogg"}));
}

TEST_F(LessonTest, BackButtonReturnsToTheMenuOnRelease) {
    start();
    mt::Node* back = rt->find("#159");
    mt::Rect b = back->getWorldBox();
    mt::Vec2 centre{b.midX(), b.midY()};

    // Pressed and released outside: the lesson stays and plays nothing.
    rt->down(0, centre);
    rt->runFrames(1);
    // The release point is far from the button in the top left corner, so the press is abandoned
    // and the lesson must stay.
    rt->move(0, {675, 100});
    rt->up(0, {675, 100});
    rt->runFrames(2);
    EXPECT_TRUE(effectPaths().empty());
    EXPECT_TRUE(rt->events("scene").size() == 1);  // only the run
    EXPECT_NE(lesson(), nullptr);

    rt->tap(centre);
    rt->runFrames(2);
    EXPECT_EQ(effectPaths(), std::vector<std::string>{"Effect/voltar.ogg"});
    auto scenes = rt->events("scene");
    ASSERT_EQ(scenes.size(), 2u);
    // The lesson is replaced, not popped, so it needs no menu beneath it; here it was started
    // directly and there is none.
    EXPECT_EQ(scenes[1]["op"], "replace");
    EXPECT_EQ(scenes[1]["scene"], "MenuScene");
    EXPECT_EQ(scenes[1]["transition"], "none");
}

TEST_F(LessonTest, MissingLayoutsAreLoggedAndTheLessonStillRuns) {
    auto dir = std::filesystem::temp_directory_path() / "mt-lesson-empty-pack";
    // The folder may already exist from an earlier run; that is not an error, and opening the file
    // for writing below replaces its old content.
    std::filesystem::create_directories(dir / "Penta");
    {
        // A mascot file without the mascot, and no staff file at all.
        FILE* f = std::fopen((dir / "Penta" / "Mipo.csb").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(R"({"version": 1, "root": {"kind": "node"}})", f);
        // Closing writes out the buffered text. It has to happen before start(), or the lesson
        // might read an empty file.
        std::fclose(f);
    }
    start(dir.string());
    ASSERT_NE(lesson(), nullptr);
    EXPECT_EQ(lesson()->getStaff(), nullptr);
    EXPECT_EQ(lesson()->getMascot(), nullptr);
    bool namesStaff = false, namesMascot = false;
    for (const auto& line : logLines()) {
        // The flags gather over all log lines, so the order of the messages does not matter. For
        // the mascot, path and number must stand in the same line.
        namesStaff |= line.find("Penta/Penta.csb") != std::string::npos;
        namesMascot |= line.find("Penta/Mipo.csb") != std::string::npos &&
                       line.find("114") != std::string::npos;
    }
    EXPECT_TRUE(namesStaff);
    EXPECT_TRUE(namesMascot);
    // A touch in the middle of the screen, where the staff would be, must pass without notes to
    // search or a mascot to animate.
    rt->tap({675, 384});
    rt->runFrames(120);
    EXPECT_TRUE(effectPaths().empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
