#include "game/lesson/LearnScene.h"

mt::RefPtr<mt::Scene> LearnScene::scene() { return mt::sceneWith<LearnScene>(); }
bool LearnScene::init() { return mt::Layer::init(); }
