/*
 * Keeps the chooser's shared variables as plain globals, independent of the lifetime of one
 * chooser scene; the reset nulls the plate pointers without touching the sprites, which belong to
 * the scene that made them.
 */
#include "game/chooser/ChooserState.h"

mt::Sprite* musicONE = nullptr;
mt::Sprite* musicTWO = nullptr;
mt::Sprite* musicTHREE = nullptr;
mt::Sprite* musicFOUR = nullptr;
mt::Sprite* musicFIVE = nullptr;
mt::Sprite* musicSIX = nullptr;
float adjustYScale = 0.0f;
float backFromGame = 0.0f;
int musicNumber2 = 0;
int auxBool = 0;
int mNumber = 0;
int currentScore = 0;
bool teste = false;

namespace chooser {

void resetChooserState() {
    musicONE = musicTWO = musicTHREE = musicFOUR = musicFIVE = musicSIX = nullptr;
    adjustYScale = 0.0f;
    backFromGame = 0.0f;
    musicNumber2 = 0;
    auxBool = 0;
    mNumber = 0;
    currentScore = 0;
    teste = false;
}

}  // namespace chooser
