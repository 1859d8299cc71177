#include "game/memory/MemoryState.h"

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

void fillFixedLists() {
    intervalosMusica02QDTM = {4, 4, 4, 3};
    intervalosMusicaLNPDV = {6, 4, 5, 6, 4, 5};
    intervalosMusica01Cordas = {5, 3, 5, 3, 5, 3, 5, 3};
    intervalosMusicaAtche = {4, 4, 4, 5, 4, 4, 4, 5};
    intervalosMusicaNRua = {6, 6, 6, 5, 6, 6, 6, 4, 6, 6, 6, 4};
    intervalosMusicaCondessa = {6, 6, 7, 5, 5, 6, 5, 6, 8, 5, 5, 6};
    sequenciaNotas02QDTM = digits("456676557564534");
    sequenciaNotasLNPDV = digits("345316531653423345316531653421");
    sequenciaNotas01Cordas = digits("51111577777717655666657777773211");
    sequenciaNotasAtche = digits("1137217666642176611372176666421766");
    sequenciaNotasNestaRua =
        digits("5511531576525522756532155113217657654527543215511321765765452754321");
    sequenciaNotasCondessa =
        digits("4564765355576543344671277772176556667172175777217655666712777721765544");
}

}  // namespace

void resetForNewGame() {
    fillFixedLists();
    tempoUltimaNota = 0;
    numeroDeErros = 0;
    numeroDeEstrelasPontos = 0;
    sizeProgress = 0;
    falouLegal = false;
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
