/*
 * Turns a scene name into a factory without building the scene. Fixed names come from a table; the
 * memory game's name carries two numbers that are parsed and checked against their ranges. A
 * refused name gives an empty function and a reason in `error`, which is left untouched on
 * success.
 */
#include "game/app/StartScene.h"

#include <cstdio>
#include <map>

#include "game/band/RecordScene.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoScene.h"

namespace app {

std::function<mt::RefPtr<mt::Scene>()> startScene(const std::string& name, std::string& error) {
    static const std::map<std::string, std::function<mt::RefPtr<mt::Scene>()>> simple = {
        {"menu", [] { return MenuScene::scene(); }},
        {"piano", [] { return PianoScene::scene(); }},
        {"band", [] { return RecordScene::scene(); }},
        {"chooser", [] { return SequenceMemory::createScene(); }},
        {"lesson", [] { return LearnScene::scene(); }},
        {"info", [] { return InfoScene::scene(); }},
    };
    auto it = simple.find(name);
    if (it != simple.end()) return it->second;
    int song = 0, instrument = 0;
    char extra = 0;
    // The final %c detects trailing text: "memory:3:2" converts two values and is accepted, while
    // "memory:3:2x" converts three and ends as an unknown scene.
    if (std::sscanf(name.c_str(), "memory:%d:%d%c", &song, &instrument, &extra) == 2) {
        if (song < 1 || song > 6 || instrument < 1 || instrument > 2) {
            error = "--start memory:SONG:INSTRUMENT needs a song 1-6 and an instrument 1-2";
            return nullptr;
        }
        return [song, instrument] { return SimonGame::createScene(song, instrument); };
    }
    error = "unknown scene for --start: \"" + name + "\"";
    return nullptr;
}

}  // namespace app
