#include "game/piano/PianoScene.h"

mt::RefPtr<mt::Scene> PianoScene::scene() { return mt::sceneWith<PianoScene>(); }
bool PianoScene::init() { return mt::Layer::init(); }
