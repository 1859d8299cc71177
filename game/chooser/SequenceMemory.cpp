#include "game/chooser/SequenceMemory.h"

mt::RefPtr<mt::Scene> SequenceMemory::createScene() {
    return mt::sceneWith<SequenceMemory>();
}
mt::RefPtr<mt::Scene> SequenceMemory::createCustomScene(int, mt::Size) {
    return createScene();
}
mt::RefPtr<mt::Scene> SequenceMemory::createScene(int, int, bool) {
    return createScene();
}
bool SequenceMemory::init() {
    return mt::Layer::init();
}
