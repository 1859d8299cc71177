#include "game/memory/SimonGame.h"

#include "game/memory/MemoryState.h"

mt::RefPtr<mt::Scene> SimonGame::createScene(int song, int instrument) {
    armazenamentoTemporarioMusica = song;
    armazenamentoTemporarioInstrumentos = instrument;
    return mt::sceneWith<SimonGame>();
}

SimonGame::SimonGame() {
    memory::resetForNewGame();
}

bool SimonGame::init() {
    return mt::Layer::init();
}
