#pragma once
// The song memory game: plays a song phrase by phrase on five hanging stars; the child repeats each
// phrase; the whole song is replayed at the end and the result stored.
#include <array>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"
#include "game/memory/MusicList.h"

class SimonGame : public mt::Layer {
  public:
    // Records song (1..6) and instrument (1 strings, 2 wind) and builds a new game scene.
    static mt::RefPtr<mt::Scene> createScene(int song, int instrument);

    SimonGame();
    bool init() override;

    // Opening animation, sway.
    void Animate(float);
    void animateStarShake(float);
    // Phrase playback and the child's turn.
    void manageSound(float);
    void playSound(int i);
    void verifySound(int soundNumber);
    void animateBright(mt::Sprite* halo, mt::PictureButton* button);
    void playSoundStar1(mt::Node* sender);
    void playSoundStar2(mt::Node* sender);
    void playSoundStar3(mt::Node* sender);
    void playSoundStar4(mt::Node* sender);
    void playSoundStar5(mt::Node* sender);
    void playSoundStar6(mt::Node* sender);
    void playSoundStar7(mt::Node* sender);
    void animationPopText(bool right);
    void scaleProgress();
    // End of song.
    void manageSoundFinal(float);
    void animateKeys();
    void animateVictory(float);
    void animationStars(int count);
    // Pause bar and ways out.
    void pauseGame(mt::Node* sender);
    void resumeGame(mt::Node* sender);
    void loadThisScene(mt::Node* sender);
    void changeInstrument(mt::Node* sender);
    void backMusicScene(mt::Node* sender);
    void loadMenuScene(mt::Node* sender);

    // State, read by tests.
    int getPlayIndex() const { return playIndex; }
    int getExpectedIndex() const { return expectedIndex; }
    int getPhraseNumber() const { return phraseNumber; }
    int getFinalIndex() const { return finalIndex; }
    bool isChildTurn() const { return childTurn; }
    bool isSongFinished() const { return songFinished; }
    bool isPaused() const { return paused; }
    // Timing sequences under way on the stage: the note chain (playback, feedback, replay).
    size_t runningChains() const;
    const std::vector<SoundNoteaa>& notes() const { return songNotes; }

  private:
    void touchStar(int k);
    void openReplay();
    void countAndStoreStars();
    void continueAfterPause();
    void stopPauseBarShows();
    // The star button of a note, null for a star outside 1..7.
    mt::PictureButton* starOf(const SoundNoteaa& n) const;
    int phraseLength(int phrase) const;
    bool isNarrow() const;

    MusicList musicList;
    std::vector<SoundNoteaa> songNotes;
    int playIndex = 0, phraseNumber = 1, playedInPhrase = 0, expectedIndex = 0, correctInPhrase = 0,
        finalIndex = 0;
    bool childTurn = false, songFinished = false, paused = false;
    // A note sequence or a feedback wait is under way and will call manageSound itself.
    bool flowBusy = false;
    // What the end of the song was about to do when the pause bar stopped it.
    enum class Pending { None, ReplayStep, Victory };
    Pending pendingAfterPause = Pending::None;

    float W = 0, H = 0, X0 = 0, Y0 = 0, WW = 0, WH = 0;
    std::array<mt::Vec2, 8> starStart{};

    std::array<mt::PictureButton*, 8> starButtons{};
    std::array<mt::Sprite*, 8> keyImages{};
    std::array<mt::Sprite*, 8> halos{};
    mt::Sprite* legalBadge = nullptr;
    mt::Sprite* curtainLeft = nullptr;
    mt::Sprite* curtainRight = nullptr;
    mt::Sprite* stage = nullptr;
    mt::Sprite* valance = nullptr;
    mt::Sprite* dimmer = nullptr;
    mt::Sprite* progressBar = nullptr;
    mt::PictureButton* pauseButton = nullptr;
    mt::PictureButton* playButton = nullptr;
    mt::PictureButton* replayButton = nullptr;
    mt::PictureButton* instrumentButton = nullptr;
    mt::PictureButton* songListButton = nullptr;
    mt::PictureButton* menuButton = nullptr;
    mt::Sprite* plateThreeStars = nullptr;
    mt::Sprite* plateOneStar = nullptr;
    mt::Sprite* plateTwoStars = nullptr;
    std::array<std::array<mt::Sprite*, 3>, 3> plateStars{};  // [plate][star]; plates 3, 1, 2 stars
    mt::Sprite* blurBand = nullptr;
    mt::Sprite* progressFill = nullptr;
    mt::Sprite* progressGlow = nullptr;
    mt::Sprite* progressEndBall = nullptr;
    mt::Sprite* progressStartBall = nullptr;
    mt::Sprite* redFlash = nullptr;
    mt::Sprite* goldFlash = nullptr;
};
