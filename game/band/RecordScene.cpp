#include "game/band/RecordScene.h"

mt::RefPtr<mt::Scene> RecordScene::scene() { return mt::sceneWith<RecordScene>(); }
bool RecordScene::init() { return mt::Layer::init(); }
