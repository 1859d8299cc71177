#include "game/menu/MenuScene.h"

mt::RefPtr<mt::Scene> MenuScene::scene() { return mt::sceneWith<MenuScene>(); }
bool MenuScene::init() { return mt::Layer::init(); }
