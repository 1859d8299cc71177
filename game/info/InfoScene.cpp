#include "game/info/InfoScene.h"

mt::RefPtr<mt::Scene> InfoScene::scene() { return mt::sceneWith<InfoScene>(); }
bool InfoScene::init() { return mt::Layer::init(); }
