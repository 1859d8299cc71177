// Faults that only several fingers, buttons lifted together and impatient taps bring out: one row
// per fault, a short script and the scene changes and node state it must end with.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/chooser/ChooserState.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/info/InfoState.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/MemoryState.h"
#include "game/memory/MusicList.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"

namespace {

// Holds one headless run for one row: open puts a scene on, run drives it, and the row's check
// then reads nodes and the trace. A row gets a new Fixture, so its scenes, store and trace start
// fresh.
struct Fixture {
    std::unique_ptr<mt::HeadlessRuntime> rt;

    Fixture() {
        // These resets take no runtime and run before one exists, so the state they clear outlives
        // a Fixture. Without them a row would start from what the row before it left.
        memory::resetMemoryState();
        chooser::resetChooserState();
        info::resetInfoState();
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        rt = std::make_unique<mt::HeadlessRuntime>(o);
    }
    // Makes s the running scene and lets time pass. The settle time matters because scripts look
    // nodes up by where they stand, so buttons that slide in must have arrived first.
    void open(const mt::RefPtr<mt::Scene>& s, double settle) {
        rt->engine().director().runWithScene(s);
        rt->advance(settle);
    }
    template <class L>
    L* layer() {
        // Null means that no scene runs, that it has no children, or that its first child is not
        // an L. Rows use that last case to tell whether the expected scene is still on top.
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<L*>(s->getChildren().front().get());
    }
    // "{path}" or "{path|dx,dy}" become the centre of the node's world box (plus the offset), read
    // when the chunk of script that holds them runs, so that nodes that move are found where they
    // are.
    std::string resolve(std::string text) {
        // Each pass replaces the first brace left. The text put in holds only numbers, so the loop
        // ends when the places are used up. With a centre of (100, 50), "{#1000|6,0}" becomes
        // "106.000000 50.000000".
        size_t open;
        while ((open = text.find('{')) != std::string::npos) {
            size_t close = text.find('}', open);
            std::string place = text.substr(open + 1, close - open - 1);
            float dx = 0, dy = 0;
            if (size_t bar = place.find('|'); bar != std::string::npos) {
                // The offset has to be read before resize cuts it off the name. With no bar both
                // parts stay 0 and the whole text is the path.
                std::sscanf(place.c_str() + bar + 1, "%f,%f", &dx, &dy);
                place.resize(bar);
            }
            mt::Node* n = rt->find(place);
            // ADD_FAILURE marks the test failed but does not return, which a function with a
            // string result needs. The script then goes on with (0, 0) as the centre.
            if (!n) ADD_FAILURE() << "no node " << place;
            mt::Vec2 c = n ? n->getWorldBox().center() : mt::Vec2();
            text.replace(open, close - open + 1,
                         std::to_string(c.x + dx) + " " + std::to_string(c.y + dy));
        }
        return text;
    }
    // Runs the script a chunk at a time; a chunk ends with a line that lets time pass.
    void run(const std::string& script) {
        std::string chunk;
        size_t at = 0;
        while (at < script.size()) {
            size_t end = script.find('\n', at);
            // A last line without a newline runs to the end of the script, and at then steps past
            // size() and ends the loop.
            if (end == std::string::npos) end = script.size();
            std::string line = script.substr(at, end - at);
            at = end + 1;
            // Places are looked up as the line joins the chunk. No time has passed since the last
            // chunk ran, so in "down 1 {wagon1}, frames 2, up 1 {wagon1}" the second lookup sees
            // the wagon after those two frames.
            chunk += resolve(line) + "\n";
            // rfind at position 0 is a starts-with test. Lines with down, move and up do not end a
            // chunk, so lifts written one after the other reach the game with no frame between
            // them. The space in "tap " keeps longer command names out.
            if (line.rfind("wait", 0) == 0 || line.rfind("frames", 0) == 0 ||
                line.rfind("tap ", 0) == 0) {
                std::string err;
                // A failed ASSERT leaves only this function, not the test, so the row's scene list
                // and check are still compared afterwards.
                ASSERT_EQ(rt->run(chunk, err), 0) << err << "\n" << chunk;
                chunk.clear();
            }
        }
        std::string err;
        // Takes lines after the last one that lets time pass. Nothing is left when a script ends
        // on such a line.
        if (!chunk.empty()) {
            ASSERT_EQ(rt->run(chunk, err), 0) << err;
        }
    }
    // Gives each traced scene change as "op Scene", such as "push InfoScene", in trace order,
    // ready to compare with Row::scenes. A field that is absent becomes an empty string and so
    // shows up as a mismatch.
    std::vector<std::string> sceneOps() {
        std::vector<std::string> out;
        for (auto& e : rt->events("scene"))
            out.push_back(e.value("op", "") + " " + e.value("scene", ""));
        return out;
    }
    bool logged(const std::string& part) {
        for (auto& e : rt->events("log"))
            if (e.value("text", "").find(part) != std::string::npos) return true;
        return false;
    }
    // Plays a memory game right up to the last touch of its last phrase.
    void playToLastTouch() {
        // The game itself is asked for the right answer: the expected index picks the note, and
        // the note's star number picks the button to tap. Frames run while the game plays its
        // phrase or the star is disabled, so no tap is wasted.
        SimonGame* g = layer<SimonGame>();
        // The guard makes a game that never finishes fail the assertion below instead of hanging
        // the test. A pass runs one or two frames, or a tap and two frames.
        for (int guard = 0; guard < 20000 && !g->isSongFinished(); ++guard) {
            if (!g->isChildTurn()) {
                rt->runFrames(1);
                continue;
            }
            int k = g->notes()[g->getExpectedIndex()].getStar();
            auto* star =
                dynamic_cast<mt::PictureButton*>(rt->find("starButtons" + std::to_string(k)));
            if (!star->isEnabled()) {
                rt->runFrames(1);
                continue;
            }
            // The tap is aimed at the halo with the same number as the button, and the two frames
            // let the game take it before the turn and index are read again.
            rt->tap(rt->find("halos" + std::to_string(k))->getWorldBox().center());
            rt->runFrames(2);
        }
        ASSERT_TRUE(g->isSongFinished());
    }
};

// The set-up is kept apart from the script because the trace is cleared between them. An empty
// scenes list is a claim too: the script must cause no scene change at all.
struct Row {
    const char* name;
    std::function<void(Fixture&)> setup;
    const char* script;
    std::vector<std::string> scenes;  // scene changes after the set-up, in order
    // The state the row must end in; empty when it holds.
    std::function<std::string(Fixture&)> check;
};

void openMenu(Fixture& f) {
    f.open(MenuScene::scene(), 2.1);  // the drive-in has ended
}
void openChoiceOfSong1(Fixture& f) {
    f.rt->engine().store().setInt("HIGHSCOREM1", 2);  // both instruments offered
    f.open(SequenceMemory::createScene(), 0.5);
    // The tap opens the choice, and the wait is needed because the rows touch stringsButton and
    // windButton at the place they have when looked up.
    f.run("tap {musicONE}\nwait 2");  // the instrument buttons have come in
}
void openGame(Fixture& f) {
    f.open(SimonGame::createScene(1, 1), 1.0);
}

// Turns a condition into the form Row::check uses, where an empty string means that it holds. The
// caller builds the text in both cases, so it must be valid to build when ok is true.
std::string expect(bool ok, const std::string& what) {
    return ok ? std::string() : what;
}

// Most rows share one shape: fingers go down under their own ids, a few frames pass, and the lifts
// follow in one chunk. Offsets such as 6,0 put a second finger on the same button at another
// point.
const Row kRows[] = {
    {"menu: two fingers on the info button push one info screen",
     openMenu,
     "down 1 {#1000}\ndown 2 {#1000|6,0}\nframes 2\nup 1 {#1000}\nup 2 {#1000|6,0}\nwait 1",
     {"push InfoScene"},
     [](Fixture& f) {
         // The menu and one info screen make 2; a second push would make 3.
         return expect(f.rt->engine().director().sceneStackSize() == 2, "stack is not 2 deep");
     }},
    {"menu: info screen's back pressed by two fingers goes back once",
     openMenu,
     "tap {#1000}\nwait 1\ndown 1 {backButton}\ndown 2 {backButton|4,0}\nframes 2\n"
     "up 1 {backButton}\nup 2 {backButton|4,0}\nwait 1",
     {"push InfoScene", "pop InfoScene"},
     [](Fixture& f) {
         // A second pop would have reached the menu itself, so both the depth and the scene on top
         // are looked at.
         return expect(f.rt->engine().director().sceneStackSize() == 1 && f.layer<MenuScene>(),
                       "the menu is not alone on the stack");
     }},
    {"menu: info button and a wagon lifted together start one flow",
     openMenu,
     "down 1 {#1000}\ndown 2 {wagon1}\nframes 2\nup 1 {#1000}\nup 2 {wagon1}\nwait 1\n"
     "tap {backButton}\nwait 1",
     {"push InfoScene", "pop InfoScene"},
     [](Fixture& f) {
         return expect(f.rt->engine().director().sceneStackSize() == 1 && f.layer<MenuScene>(),
                       "the menu is not alone on the stack");
     }},
    {"menu: each finger turns the train by its own step",
     openMenu,
     "down 1 100 300\ndown 2 1200 300\nframes 1\nmove 1 103 300\nframes 1\nup 1 103 300\n"
     "up 2 1200 300\nframes 1",
     {},
     [](Fixture& f) {
         // Only finger 1 moves, by 103 - 100 = 3, and 0.15 is 0.05 for each unit of it. Measured
         // from finger 2 the step would be 103 - 1200 = -1097, far outside the tolerance.
         float r = f.rt->find("wagon1")->getRotation();
         return expect(std::fabs(r - 0.15f) < 0.01f, "wagon1 at " + std::to_string(r));
     }},
    {"chooser: strings and wind lifted together build one game",
     openChoiceOfSong1,
     "down 1 {stringsButton}\ndown 2 {windButton}\nframes 2\nup 1 {stringsButton}\n"
     "up 2 {windButton}\nwait 0.5",
     {"replace SimonGame"},
     [](Fixture& f) {
         // The scene list alone could show one replace while a second was asked for and dropped,
         // so the log is searched as well. The stored instrument must be 1, for the strings that
         // were lifted first.
         return expect(
             !f.logged("scene change dropped") && armazenamentoTemporarioInstrumentos == 1,
             "a second game was built, or the instrument is not the first lifted");
     }},
    {"chooser: back and strings lifted together close the choice, no game",
     openChoiceOfSong1,
     "down 1 {backButton}\ndown 2 {stringsButton}\nframes 2\nup 1 {backButton}\n"
     "up 2 {stringsButton}\nwait 0.5",
     {},
     [](Fixture& f) {
         // c is null if a game has replaced the chooser, so this also proves that the chooser is
         // still running.
         auto* c = f.layer<SequenceMemory>();
         return expect(c && !c->isPanelOpen() && !c->isLaunching(), "the choice is still open");
     }},
    {"chooser: strings, then back during the glow: no game",
     openChoiceOfSong1,
     "tap {stringsButton}\nframes 3\ntap {backButton}\nwait 0.5",
     {},
     [](Fixture& f) {
         // The half second after the back tap gives a launch that was still pending time to show
         // up as a scene change.
         auto* c = f.layer<SequenceMemory>();
         return expect(c && !c->isPanelOpen(), "the choice is still open");
     }},
    {"memory: the three result-plate buttons lifted together build one scene",
     [](Fixture& f) {
         openGame(f);
         // Set before animateVictory so that the plate shown is plateThreeStars, the one the
         // script names, without playing a song.
         numeroDeEstrelasPontos = 3;
         f.layer<SimonGame>()->animateVictory(0);
         f.rt->advance(4.0);  // the plate has landed
     },
     "down 1 {plateThreeStars/plateReplay}\ndown 2 {plateThreeStars/plateMenu}\n"
     "down 3 {plateThreeStars/plateSongList}\nframes 2\nup 1 {plateThreeStars/plateReplay}\n"
     "up 2 {plateThreeStars/plateMenu}\nup 3 {plateThreeStars/plateSongList}\nwait 0.5",
     {"replace SimonGame"},  // the first finger in the batch wins
     [](Fixture& f) {
         // The scene list shows just the change that won. The menu's music in the trace would give
         // away that the menu button's handler ran too.
         for (auto& e : f.rt->events("music"))
             if (e.value("path", "") == "audio_fundo.ogg") return std::string("menu music played");
         return std::string();
     }},
    {"memory: pause, play, pause within 0.4 s leaves play on top",
     openGame,
     "tap {pauseButton}\nwait 0.45\ntap {playButton}\nwait 0.25\ntap {pauseButton}\nwait 2\n"
     "tap {playButton}\nwait 0.2",
     {},
     [](Fixture& f) {
         // The second pause comes 0.25 s after play, inside the 0.4 s window, and the long wait
         // lets things settle before the last tap on play.
         return expect(!f.layer<SimonGame>()->isPaused(), "the last tap did not close the bar");
     }},
    {"memory: a pause tried as the replay opens does not silence its first note",
     [](Fixture& f) {
         openGame(f);
         f.playToLastTouch();
         f.rt->clearTrace();
     },
     "wait 2.1\ntap {pauseButton}\nwait 3.5",
     {},
     [](Fixture& f) {
         SimonGame* g = f.layer<SimonGame>();
         std::string first = memory::noteFile(1, 1, g->notes()[0].sound);
         // isPaused is read now, at the end of the row, not at the moment of the event, so a note
         // that sounded counts only if the game was not left paused.
         for (auto& e : f.rt->events("effect"))
             if (e.value("op", "") == "play" && e.value("path", "") == first && !g->isPaused())
                 return std::string();
         return std::string("the replay's first note did not sound");
     }},
    {"memory: pause and play before the first phrase start it once",
     [](Fixture& f) { f.open(SimonGame::createScene(1, 1), 0.1); },
     "tap {pauseButton}\nwait 0.45\ntap {playButton}\nwait 2.5",
     {},
     [](Fixture& f) {
         const std::string first = memory::noteFile(1, 1, 1);
         int plays = 0;
         for (auto& e : f.rt->events("effect"))
             if (e.value("op", "") == "play" && e.value("path", "") == first) ++plays;
         // No play would mean that the pause lost the phrase, and two that it was started twice.
         return expect(plays == 1, "the first note played " + std::to_string(plays) + " times");
     }},
    {"lesson: back and a note lifted together only go back",
     [](Fixture& f) { f.open(LearnScene::scene(), 0.5); },
     "down 1 {#159}\ndown 2 675 384\nframes 2\nup 1 {#159}\nup 2 675 384\nwait 0.2",
     {"replace MenuScene"},
     [](Fixture&) { return std::string(); }},
    {"info: both tabs lifted together switch once, to the first finger's page",
     [](Fixture& f) { f.open(InfoScene::scene(), 0.2); },
     "down 1 {creditsTab}\ndown 2 {aboutTab}\nframes 1\nup 1 {creditsTab}\nup 2 {aboutTab}\n"
     "frames 2",
     {},
     [](Fixture& f) {
         int plays = 0;
         for (auto& e : f.rt->events("effect"))
             plays += e.value("op", "") == "play" && e.value("path", "") == "Effect/placas.mp3";
         // The page shown at the end cannot tell one switch from several, so the sounds are
         // counted: one for each switch.
         if (plays != 1) return "the tab sound played " + std::to_string(plays) + " times";
         return expect(
             f.rt->find("creditsPage")->isVisible() && !f.rt->find("aboutPage")->isVisible(),
             "the credits page is not the one shown");
     }},
    {"info: each finger scrolls the page by its own step",
     [](Fixture& f) { f.open(InfoScene::scene(), 0.2); },
     "down 1 300 300\ndown 2 300 600\nframes 1\nmove 1 300 310\nframes 1\nup 1 300 310\n"
     "up 2 300 600\nframes 1",
     {},
     [](Fixture& f) {
         // Finger 1 moves by 310 - 300 = 10. Measured from finger 2 the step would be 310 - 600 =
         // -290, which the tolerance would not let through.
         float y = f.rt->find("aboutPage")->getPositionY();
         return expect(std::fabs(y - 394.0f) < 0.01f, "about page at y " + std::to_string(y));
     }},
};

}  // namespace

TEST(ManyFingers, EachFaultRowEndsInTheRightScenesAndState) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        row.setup(f);
        // Opening the scene is itself a scene change, so the trace is emptied here or that change
        // would head every row's list.
        f.rt->clearTrace();
        f.run(row.script);
        // These are EXPECTs so that a failing row does not keep the later ones from running;
        // SCOPED_TRACE adds the row's name to the message.
        EXPECT_EQ(f.sceneOps(), row.scenes);
        EXPECT_EQ(row.check(f), "");
    }
}
