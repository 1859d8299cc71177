#pragma once
// Process-wide state of the song memory game, shared by the game layer, its callbacks and the song
// chooser. Everything starts at zero when the process starts.
#include <vector>

#include "engine/core/Geometry.h"

// Song and instrument asked for by the last SimonGame::createScene (songs 1..6; 1 strings, 2 wind).
extern int armazenamentoTemporarioMusica;
extern int armazenamentoTemporarioInstrumentos;
// Song and instrument of the running game, copied from the two above at set-up.
extern int musicNumber;
extern int instrumentNumber;
// Phrase lengths and key names (1 Do .. 7 Si) of the running song.
extern std::vector<int> intervalosMusica;
extern std::vector<int> sequenciaMusicaAtual;

// The fixed phrase-length and key-name lists of the six songs, refilled by every game layer.
extern std::vector<int> intervalosMusica02QDTM, sequenciaNotas02QDTM;      // song 1
extern std::vector<int> intervalosMusicaLNPDV, sequenciaNotasLNPDV;        // song 2
extern std::vector<int> intervalosMusica01Cordas, sequenciaNotas01Cordas;  // song 3
extern std::vector<int> intervalosMusicaAtche, sequenciaNotasAtche;        // song 4
extern std::vector<int> intervalosMusicaNRua, sequenciaNotasNestaRua;      // song 5
extern std::vector<int> intervalosMusicaCondessa, sequenciaNotasCondessa;  // song 6

// Duration in seconds of the last note of the phrase the child completed last.
extern float tempoUltimaNota;
// Wrong touches in the running game.
extern int numeroDeErros;
// Stars earned (1..3) once the song is over.
extern int numeroDeEstrelasPontos;
// Completed phrases + 1, and the length in points of one phrase's step of the progress fill.
extern int scaleAux;
extern float sizeProgress;
// The end-of-song opening has run in this game.
extern bool falouLegal;
// The device screen in pixels, read at game set-up.
extern mt::Size frameSize;

namespace memory {

// Fills the twelve fixed lists and resets the per-game values (what every game layer does when it
// is constructed).
void resetForNewGame();
// Everything back to process start (zero, false, empty), for tests.
void resetMemoryState();
// The fixed lists of a song (1..6) as the last game layer filled them; empty for any other number.
const std::vector<int>& phraseLengths(int song);
const std::vector<int>& keyNames(int song);

}  // namespace memory
