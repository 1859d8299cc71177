#pragma once
// What the piano game carries from one piano scene to the next: the entry mode, the chosen song and
// the last recorded performance. Everything runs on the main thread.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Node.h"

namespace piano {

extern bool replay;             // replay phase: key touches ignored, recorded keys replayed
extern bool btReplayTapped;     // entered with play-again
extern bool startBlack;         // the scene starts under an opaque cover
extern bool btSeeReplayTapped;  // entered with watch-your-performance; cleared when it ends
extern int playMusic;           // song chosen on the board: 0, 1 or 2
extern int whichMusic;          // song last started
// Every key pressed in the last recorded performance, in order (only their names are read later).
extern std::vector<mt::RefPtr<mt::Node>> allPlayedKeys;
extern std::vector<float> tappedTime;  // the times handed to a watch-your-performance scene
extern bool finishedGame;
extern bool clearOneTime;
extern bool verifybiggerThan;
extern bool verifyFirstGameNotes;
extern bool x;  // set on every new piano scene; each end trigger inverts it
extern int numeroDeEstrelasPontosGame1;  // stars of the last scored performance

// Back to the start values (tests call this in their set-up).
void resetState();

}  // namespace piano
