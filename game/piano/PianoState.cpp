/*
 * Defines the variables that outlive a single piano scene, with their values at program start.
 * resetState assigns those same values by hand, so a variable added here needs a matching line
 * there.
 */
#include "game/piano/PianoState.h"

namespace piano {

bool replay = false;
bool btReplayTapped = false;
bool startBlack = false;
bool btSeeReplayTapped = false;
int playMusic = 0;
int whichMusic = 0;
std::vector<mt::RefPtr<mt::Node>> allPlayedKeys;
std::vector<float> tappedTime;
bool finishedGame = false;
bool clearOneTime = false;
bool verifybiggerThan = false;
bool verifyFirstGameNotes = false;
bool x = false;
int numeroDeEstrelasPontosGame1 = 0;

void resetState() {
    replay = false;
    btReplayTapped = false;
    startBlack = false;
    btSeeReplayTapped = false;
    playMusic = 0;
    whichMusic = 0;
    // Emptying the vector also drops its references to the key nodes.
    allPlayedKeys.clear();
    tappedTime.clear();
    finishedGame = false;
    clearOneTime = false;
    verifybiggerThan = false;
    verifyFirstGameNotes = false;
    x = false;
    numeroDeEstrelasPontosGame1 = 0;
}

}  // namespace piano
