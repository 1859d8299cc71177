#pragma once
// Process-wide state of the song chooser: what crosses from the song memory game back into the next
// chooser, and the state of the instrument choice. Everything starts at zero when the process
// starts.

namespace mt {
class Sprite;
}

// The plate sprites of songs 1 to 6 of the current chooser (null when there is none).
extern mt::Sprite* musicONE;
extern mt::Sprite* musicTWO;
extern mt::Sprite* musicTHREE;
extern mt::Sprite* musicFOUR;
extern mt::Sprite* musicFIVE;
extern mt::Sprite* musicSIX;
// Vertical scale of the plates, buttons and glows on a narrow screen (0.45 there).
extern float adjustYScale;
// 1.0 when the chooser was made by SequenceMemory::createCustomScene, else 0.0.
extern float backFromGame;
// The song whose plate is brought into view when backFromGame is set.
extern int musicNumber2;
// Request to reopen the instrument choice at once (0 or 1), and for which song.
extern int auxBool;
extern int mNumber;
// Result of the song of the open instrument choice, and whether a glow has been started.
extern int currentScore;
extern bool teste;

namespace chooser {

// Everything back to process start, for tests.
void resetChooserState();

}  // namespace chooser
