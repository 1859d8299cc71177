/*
 * Checks how touches on the piano turn into sounds, visible keys and recorded entries, and when
 * the music toggle reacts. The touch tests choose a song, let a second pass, clear the trace, then
 * touch keys and compare the effects in the trace with the keys' visibility and with
 * piano::allPlayedKeys. That list is a global which outlives a scene, so the fixture resets the
 * piano state before and after each test, and the last test checks which kind of scene entry
 * empties it.
 */
#include "tests/game/piano/PianoFixture.h"

namespace {

using Keyboard = PianoFixture;

TEST_F(Keyboard, FreshSceneBuildsSeventeenHiddenKeysWithTheirNames) {
    PianoScene* l = layer();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->getWhiteKeys().size(), 10u);
    ASSERT_EQ(l->getBlackKeys().size(), 7u);
    const char* white[] = {"do", "re", "mi", "fa", "sol", "la", "si", "do_2", "re_2", "mi_2"};
    const char* black[] = {"do_s", "re_s", "fa_s", "sol_s", "la_s", "do_2s", "re_2s"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(l->getWhiteKeys()[i]->getName(), white[i]);
        // White keys carry tags 134 to 143 and black keys 145 to 151. The fixture's keyPoint takes
        // a tag below 145 to mean a white key, so renumbering the tags would also move the points
        // that the tests touch.
        EXPECT_EQ(l->getWhiteKeys()[i]->getTag(), 134 + i);
        EXPECT_FALSE(l->getWhiteKeys()[i]->isVisible());
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(l->getBlackKeys()[i]->getName(), black[i]);
        EXPECT_EQ(l->getBlackKeys()[i]->getTag(), 145 + i);
    }
    EXPECT_FALSE(l->isSongStarted());
    EXPECT_FALSE(l->isMusicPlaying());
}

TEST_F(Keyboard, FlashPicturesLieExactlyOverTheirKeys) {
    mt::RefPtr<mt::Node> flashes = mt::layout::load("Jogo01/PianoOver.csb");
    ASSERT_TRUE(flashes);
    PianoScene* l = layer();
    for (auto* list : {&l->getWhiteKeys(), &l->getBlackKeys()})
        for (const auto& k : *list) {
            SCOPED_TRACE(k->getName());
            mt::Node* f = flashes->getChildByName(k->getName() + "_over");
            ASSERT_NE(f, nullptr);
            // Names pair a flash with its key: "do_over" lies over "do". The boxes must be equal,
            // since a flash is a separate picture that lights up in the key's place.
            EXPECT_EQ(f->getBoundingBox(), k->getBoundingBox());
        }
}

TEST_F(Keyboard, BlackKeyWinsWhereItOverlapsAWhiteKeyAndEmptySpacePlaysNothing) {
    chooseSong(2);
    // chooseSong returns right after the tap on the board, and keyPoint reads a key's position at
    // the moment it is called. This second lets the piano come to rest before a point is taken.
    rt.advance(1.0);
    rt.clearTrace();
    PianoScene* l = layer();
    mt::Node* reS = key("re_s");
    mt::Vec2 p = keyPoint("re_s");
    // The point lies in the white keys' boxes too.
    mt::Vec2 local = l->getPiano()->convertToNodeSpace(p);
    // This is the test's precondition: if no white key lay under the point, the single "re_s"
    // sound below would say nothing about which key wins.
    EXPECT_TRUE(key("re")->getBoundingBox().containsPoint(local) ||
                key("mi")->getBoundingBox().containsPoint(local));
    rt.down(1, p);
    rt.runFrames(1);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].value("path", ""), "re_s.ogg");
    EXPECT_TRUE(reS->isVisible());
    EXPECT_EQ(piano::allPlayedKeys.size(), 1u);
    rt.up(1, p);
    rt.runFrames(1);
    EXPECT_FALSE(reS->isVisible());

    rt.clearTrace();
    rt.tap({675, 500});  // sky
    EXPECT_TRUE(plays().empty());
    // Still the one entry from the press above, so the tap on the sky was not recorded either.
    EXPECT_EQ(piano::allPlayedKeys.size(), 1u);
}

TEST_F(Keyboard, TwoFingersPlayTwoKeysAndAFingerOnAHeldKeyPlaysItAgain) {
    chooseSong(2);
    rt.advance(1.0);
    rt.clearTrace();
    rt.down(1, keyPoint("do"));
    rt.down(2, keyPoint("sol"));
    rt.runFrames(1);
    EXPECT_TRUE(key("do")->isVisible());
    EXPECT_TRUE(key("sol")->isVisible());
    // Finger 3 lands while finger 2 still holds "sol", which has to give a third sound and a third
    // entry in both recorded lists.
    rt.down(3, keyPoint("sol"));
    rt.runFrames(1);
    auto p = plays();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].value("path", ""), "do.ogg");
    EXPECT_EQ(p[1].value("path", ""), "sol.ogg");
    EXPECT_EQ(p[2].value("path", ""), "sol.ogg");
    EXPECT_EQ(p[2].value("gain", 0.0), 1.0);
    EXPECT_EQ(piano::allPlayedKeys.size(), 3u);
    EXPECT_EQ(layer()->getPlayedTimes().size(), 3u);
    // Pressed keys are counted per finger, not per distinct key: "do" once and "sol" twice make 3.
    // That is why "sol" can stay visible when one of its two fingers lifts.
    EXPECT_EQ(layer()->getPressedKeys().size(), 3u);

    // Lifting one finger releases only its own key; "sol" is still under finger 3.
    rt.up(2, keyPoint("sol"));
    rt.runFrames(1);
    EXPECT_TRUE(key("do")->isVisible());
    EXPECT_TRUE(key("sol")->isVisible());
    EXPECT_EQ(layer()->getPressedKeys().size(), 2u);
    rt.up(3, keyPoint("sol"));
    rt.up(1, keyPoint("do"));
    rt.runFrames(1);
    EXPECT_FALSE(key("do")->isVisible());
    EXPECT_FALSE(key("sol")->isVisible());
    EXPECT_TRUE(layer()->getPressedKeys().empty());
}

TEST_F(Keyboard, SlidingPlaysTheNewKeyOnceAndReleasesTheOld) {
    chooseSong(2);
    rt.advance(1.0);
    rt.clearTrace();
    mt::Vec2 a = keyPoint("fa"), b = keyPoint("sol");
    rt.down(1, a);
    rt.runFrames(1);
    rt.move(1, {a.x + 5, a.y + 10});  // within the key
    rt.runFrames(1);
    // The small move stayed on "fa", so the count is still the one sound from the first touch.
    EXPECT_EQ(plays().size(), 1u);
    rt.move(1, b);
    rt.runFrames(1);
    rt.move(1, {b.x + 4, b.y});
    rt.runFrames(1);
    auto p = plays();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].value("path", ""), "sol.ogg");
    EXPECT_FALSE(key("fa")->isVisible());
    EXPECT_TRUE(key("sol")->isVisible());
    ASSERT_EQ(piano::allPlayedKeys.size(), 2u);
    EXPECT_EQ(piano::allPlayedKeys[1]->getName(), "sol");
    // The slide replaces the finger's pressed key instead of adding a second one, while the record
    // above grows to two.
    ASSERT_EQ(layer()->getPressedKeys().size(), 1u);
}

TEST_F(Keyboard, NoSoundOrRecordWhileReplayingOrLockedButTheToggleStillWorks) {
    chooseSong(2);
    rt.advance(1.0);
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "replay" : "keysLocked");
        if (mode == 0) piano::replay = true;
        if (mode == 1) {
            // Replay is switched off again so that the lock alone can be what silences the keys in
            // this round.
            piano::replay = false;
            layer()->showOkayBoy(0);
            EXPECT_TRUE(layer()->areKeysLocked());
            // The piano went down; touch where the key is now.
            rt.runFrames(10);
        }
        rt.clearTrace();
        tapKey("la");
        // Without a path, plays() returns effects of all kinds, so this check has to come before
        // the toggle is tapped, which plays a sound of its own.
        EXPECT_TRUE(plays().empty());
        EXPECT_TRUE(piano::allPlayedKeys.empty());
        EXPECT_TRUE(layer()->getPlayedTimes().empty());
        rt.tap({1300, 720});
        EXPECT_EQ(plays("Effect/bt.ogg").size(), 1u);
    }
}

TEST_F(Keyboard, MusicToggleOnlyInTheCornerAndOnlyWhenReleasedThere) {
    PianoScene* l = layer();
    mt::Node* pauseIcon = rt.find("pauseIcon");
    mt::Node* note1 = rt.find("note1");
    ASSERT_NE(pauseIcon, nullptr);
    ASSERT_NE(note1, nullptr);
    // Starts off: the first toggle turns the music on (full volume), the second mutes it.
    rt.tap({1300, 720});
    EXPECT_TRUE(l->isMusicPlaying());
    EXPECT_EQ(plays("Effect/bt.ogg").size(), 1u);
    ASSERT_EQ(music("volume").size(), 1u);
    // The fallback of -1.0 makes a missing volume field fail the check instead of passing for a
    // real value such as 0.0.
    EXPECT_EQ(music("volume")[0].value("volume", -1.0), 1.0);
    EXPECT_TRUE(note1->isVisible());
    EXPECT_FALSE(pauseIcon->isVisible());
    rt.tap({1300, 720});
    EXPECT_FALSE(l->isMusicPlaying());
    ASSERT_EQ(music("volume").size(), 2u);
    EXPECT_EQ(music("volume")[1].value("volume", -1.0), 0.0);
    // Switching off sets the volume to 0 and sends no pause.
    EXPECT_TRUE(music("pause").empty());
    EXPECT_FALSE(note1->isVisible());
    EXPECT_TRUE(pauseIcon->isVisible());

    // Started in the corner, ended outside: nothing.
    rt.clearTrace();
    rt.down(0, {1300, 720});
    rt.runFrames(1);
    rt.move(0, {1100, 600});
    rt.runFrames(1);
    rt.up(0, {1100, 600});
    rt.runFrames(1);
    EXPECT_TRUE(plays().empty());
    EXPECT_FALSE(l->isMusicPlaying());
    // Just outside the corner: nothing either.
    rt.tap({1240, 720});
    EXPECT_TRUE(plays().empty());
}

TEST_F(Keyboard, FreshEntryDropsThePreviousKeysAndTheWatchEntryKeepsThem) {
    chooseSong(2);
    rt.advance(1.0);
    tapKey("do");
    tapKey("re");
    ASSERT_EQ(piano::allPlayedKeys.size(), 2u);
    // A copy, because the global list itself changes with scene entries. Its counted references
    // also keep the key nodes alive once their scene has been replaced.
    auto keys = piano::allPlayedKeys;
    // The watch entry gets two times for two keys, matched by position.
    rt.engine().director().replaceScene(PianoScene::scene(true, true, 2, {0.5f, 0.9f}, keys));
    rt.runFrames(2);
    EXPECT_EQ(piano::allPlayedKeys.size(), 2u);
    EXPECT_TRUE(piano::replay);
    EXPECT_EQ(piano::tappedTime, (std::vector<float>{0.5f, 0.9f}));
    rt.engine().director().replaceScene(PianoScene::scene());
    rt.runFrames(2);
    EXPECT_TRUE(piano::allPlayedKeys.empty());
    EXPECT_FALSE(piano::replay);
}

}  // namespace
