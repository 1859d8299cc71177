/*
 * Holds the memory game's global values and refills the per-song lists from the compiled song
 * table. phraseList and keyList map a song number to its global vector, and the filling, clearing
 * and reading functions all go through them. A new game resets progress, while resetMemoryState
 * also clears the request and the lists.
 */
#include "game/memory/MemoryState.h"

#include "songs/MemorySongs.h"

int armazenamentoTemporarioMusica = 0;
int armazenamentoTemporarioInstrumentos = 0;
int musicNumber = 0;
int instrumentNumber = 0;
std::vector<int> intervalosMusica;
std::vector<int> sequenciaMusicaAtual;

std::vector<int> intervalosMusica02QDTM, sequenciaNotas02QDTM;
std::vector<int> intervalosMusicaLNPDV, sequenciaNotasLNPDV;
std::vector<int> intervalosMusica01Cordas, sequenciaNotas01Cordas;
std::vector<int> intervalosMusicaAtche, sequenciaNotasAtche;
std::vector<int> intervalosMusicaNRua, sequenciaNotasNestaRua;
std::vector<int> intervalosMusicaCondessa, sequenciaNotasCondessa;

float tempoUltimaNota = 0;
int numeroDeErros = 0;
int numeroDeEstrelasPontos = 0;
int scaleAux = 0;
float sizeProgress = 0;
bool falouLegal = false;
mt::Size frameSize;

namespace memory {
namespace {

// Gives one number per character, so "135" becomes 1, 3, 5. The string must not be null and must
// hold digits only.
std::vector<int> digits(const char* s) {
    std::vector<int> out;
    for (; *s; ++s) out.push_back(*s - '0');
    return out;
}

std::vector<int>* phraseList(int song) {
    switch (song) {
        case 1:
            return &intervalosMusica02QDTM;
        case 2:
            return &intervalosMusicaLNPDV;
        case 3:
            return &intervalosMusica01Cordas;
        case 4:
            return &intervalosMusicaAtche;
        case 5:
            return &intervalosMusicaNRua;
        case 6:
            return &intervalosMusicaCondessa;
        default:
            return nullptr;
    }
}

std::vector<int>* keyList(int song) {
    switch (song) {
        case 1:
            return &sequenciaNotas02QDTM;
        case 2:
            return &sequenciaNotasLNPDV;
        case 3:
            return &sequenciaNotas01Cordas;
        case 4:
            return &sequenciaNotasAtche;
        case 5:
            return &sequenciaNotasNestaRua;
        case 6:
            return &sequenciaNotasCondessa;
        default:
            return nullptr;
    }
}

// The results of phraseList and keyList are used without a null check, so each song up to
// kMemorySongs needs a case in both.
void fillFixedLists() {
    for (int song = 1; song <= songs::kMemorySongs; ++song) {
        const songs::MemorySong& t = songs::memorySongs()[song - 1];
        *phraseList(song) = t.phrases;
        *keyList(song) = digits(t.keys);
    }
}

}  // namespace

// Leaves the requested song and instrument alone: SimonGame::createScene stores them before the
// layer's constructor calls this.
void resetForNewGame() {
    fillFixedLists();
    tempoUltimaNota = 0;
    numeroDeErros = 0;
    numeroDeEstrelasPontos = 0;
    sizeProgress = 0;
    falouLegal = false;
    // Starts at 1 because scaleProgress multiplies by it before counting it up.
    scaleAux = 1;
}

void resetMemoryState() {
    armazenamentoTemporarioMusica = armazenamentoTemporarioInstrumentos = 0;
    musicNumber = instrumentNumber = 0;
    intervalosMusica.clear();
    sequenciaMusicaAtual.clear();
    for (int song = 1; song <= 6; ++song) {
        phraseList(song)->clear();
        keyList(song)->clear();
    }
    tempoUltimaNota = 0;
    numeroDeErros = numeroDeEstrelasPontos = scaleAux = 0;
    sizeProgress = 0;
    falouLegal = false;
    frameSize = {};
}

// The reference is to the global list itself, so its contents change at the next refill or reset.
// The static empty vector keeps the reference valid for unknown songs.
const std::vector<int>& phraseLengths(int song) {
    static const std::vector<int> none;
    std::vector<int>* l = phraseList(song);
    return l ? *l : none;
}

const std::vector<int>& keyNames(int song) {
    static const std::vector<int> none;
    std::vector<int>* l = keyList(song);
    return l ? *l : none;
}

}  // namespace memory
