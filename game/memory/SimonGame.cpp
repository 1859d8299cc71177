#include "game/memory/SimonGame.h"

mt::RefPtr<mt::Scene> SimonGame::createScene(int, int) { return mt::sceneWith<SimonGame>(); }
bool SimonGame::init() { return mt::Layer::init(); }
