#include "game/chooser/SequenceMemory.h"

mt::RefPtr<mt::Scene> SequenceMemory::createScene() { return mt::sceneWith<SequenceMemory>(); }
bool SequenceMemory::init() { return mt::Layer::init(); }
