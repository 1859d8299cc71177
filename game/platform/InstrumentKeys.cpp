/*
 * Fills the engine's key table from two constant lists: a computer key and a MIDI note share one
 * target, a named node and a point on it, while the pads get computer keys only.
 */
#include "game/platform/InstrumentKeys.h"

#include <string>

#include "engine/Engine.h"
#include "engine/input/KeyTouches.h"

namespace platform {

namespace {
// Low on a white key: its upper part lies under the black keys.
constexpr mt::Vec2 kWhitePoint{0.5f, 0.25f};
constexpr mt::Vec2 kBlackPoint{0.5f, 0.5f};

struct Key {
    const char* key;
    const char* node;
    int note;
};
const Key kKeys[] = {
    {"a", "do", 60},    {"w", "do_s", 61}, {"s", "re", 62},   {"e", "re_s", 63},  {"d", "mi", 64},
    {"f", "fa", 65},    {"t", "fa_s", 66}, {"g", "sol", 67},  {"y", "sol_s", 68}, {"h", "la", 69},
    {"u", "la_s", 70},  {"j", "si", 71},   {"k", "do_2", 72}, {"o", "do_2s", 73}, {"l", "re_2", 74},
    {"p", "re_2s", 75}, {";", "mi_2", 76},
};
const char* const kPads[] = {"chimbal", "caixa", "bumbo", "tom", "prato"};
}  // namespace

void bindInstrumentKeys() {
    mt::KeyTouches& k = mt::engine().keys();
    k.clearBindings();
    for (const Key& key : kKeys) {
        std::string node = key.node;
        // "do_s" ends in 's' and takes the black point; "do_2" and "si" don't.
        bool black = node.back() == 's';
        std::vector<mt::KeyTarget> t{{node, black ? kBlackPoint : kWhitePoint}};
        k.bindKey(key.key, t);
        k.bindNote(key.note, t);
    }
    // Key "1" plays kPads[0] and key "5" kPads[4]; the 5 must follow the length of kPads.
    for (int i = 0; i < 5; ++i) k.bindKey(std::to_string(i + 1), {{kPads[i], {0.5f, 0.5f}}});
}

}  // namespace platform
