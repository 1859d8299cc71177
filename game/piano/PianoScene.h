#pragma once
// The piano game: a 17-key keyboard played with any number of fingers, three songs whose stars fall
// onto the keys, a score of one to three stars, and the replay of a recorded performance.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"
#include "game/piano/MusicInfo.h"

class PianoScene : public mt::Layer {
  public:
    // Fresh entry: the board waits for a song; the previous performance is dropped.
    static mt::RefPtr<mt::Scene> scene();
    // Play-again entry: the song playMusic restarts under a cover (the song argument is unused).
    static mt::RefPtr<mt::Scene> scene(bool replayTapped, int song);
    // Watch-your-performance entry: replays keys at times (the flag is unused).
    static mt::RefPtr<mt::Scene> scene(bool flag, bool showCover, int song,
                                       const std::vector<float>& times,
                                       const std::vector<mt::RefPtr<mt::Node>>& keys);
    // A set-up layer, or nothing when set-up fails.
    static mt::RefPtr<PianoScene> create();

    PianoScene();
    bool init() override;

    // Widget buttons (back, the board's song buttons, back-to-songs); acts on release only.
    void onTouchButtons(mt::Node* sender, mt::ButtonEvent eventType);
    void playPauseBgMusic();

    // Song start, stars and the clock.
    void touchMenu(int song);
    mt::ActionPtr createJogoAction();
    void startBGMusicAction();
    void startBGMusicAction2(float dt);
    void startBGMusicAction3(float dt);
    mt::ActionPtr createBgMusicAction1();
    mt::ActionPtr createBgMusicAction2();
    mt::ActionPtr createBgMusicAction3();
    void readyPlayStars(float dt);
    void startPlayStars(float dt);
    void replayStars(float dt);
    void playReplay(float dt);
    void startCounter(float dt);

    // Scoring and the end pose.
    void animateVictory(float dt);
    void animationStars(int count);
    void showOkayBoy(float dt);

    // Replay and the ways out.
    void animateKey(mt::Node* key);
    void startVideo(mt::Node* sender);
    void loadThisScene(mt::Node* sender);
    void backMusicScene(mt::Node* sender);
    void backPianoScene();
    void loadMenuScene(mt::Node* sender);
    void backMenu();

    // Read access for tests and tools.
    float getElapsed() const { return elapsed; }
    bool isSongStarted() const { return songStarted; }
    bool isMusicPlaying() const { return musicPlaying; }
    bool areKeysLocked() const { return keysLocked; }
    int getCurrentSong() const { return currentSong; }
    int getChartIndex() const { return chartIndex; }
    int getReplayIndex() const { return replayIndex; }
    const std::vector<float>& getPlayedTimes() const { return playedTimes; }
    // The key each finger holds now, by touch id.
    const std::map<int, mt::RefPtr<mt::Node>>& getPressedKeys() const { return pressedKeys; }
    const std::vector<mt::RefPtr<mt::Node>>& getWhiteKeys() const { return whiteKeys; }
    const std::vector<mt::RefPtr<mt::Node>>& getBlackKeys() const { return blackKeys; }
    mt::Node* getPiano() const { return piano; }
    mt::Node* getBoard() const { return board; }
    const MusicInfo& getCharts() const { return charts; }
    mt::Node* getCover() const { return cover; }
    // The child turned the music off (the pause icon's state); holds until turned on again.
    bool isMusicOff() const { return musicOff; }
    // The keyboard's height at rest and once raised for a song.
    float keyboardRestY() const { return pianoRestY; }
    float keyboardPlayY() const;
    // Stars still on their way down to the keys.
    int fallingStarCount() const;
    // The key under a world point (black keys first), or null.
    mt::Node* keyAt(mt::Vec2 world) const;

  private:
    void buildPlates();
    void onTouchesBegan(const std::vector<mt::Touch>& touches);
    void onTouchesMoved(const std::vector<mt::Touch>& touches);
    void onTouchesEnded(const std::vector<mt::Touch>& touches);
    void pressKey(mt::Node* key);
    bool heldByOtherFinger(const mt::Node* key, int finger) const;
    void releaseFinger(int finger);
    void releaseAllKeys();
    void showMusicState();
    bool startLeaving();
    void leaveToSongs();
    void selectChart(int song);
    void fireEndTrigger();
    mt::Node* takeChild(const std::string& file, int tag, const std::string& fieldName);
    void addFlash(const std::string& keyName, float delay);

    mt::Vec2 visibleOrigin;
    mt::Size winSize;
    mt::Size frameSize;
    mt::Node* board = nullptr;
    float margin = 20.0f;
    mt::Node* backBoy = nullptr;
    mt::Node* backButton = nullptr;
    mt::RefPtr<mt::Timeline> boardTimeline;
    float elapsed = 0;
    int replayIndex = 0;
    // The replay phase's debug line is written when the clock first passes, not on every tick.
    bool passedLogged = false;
    mt::PictureButton* plateButtons[9] = {};
    mt::PictureButton* gameplayButton = nullptr;
    bool songStarted = false;
    mt::Node* pauseIcon = nullptr;
    mt::Node* note1 = nullptr;
    mt::Node* note2 = nullptr;
    mt::Node* note3 = nullptr;
    mt::Vec2 noteOrigin;
    bool musicPlaying = true;
    mt::Rect musicToggleArea;
    mt::Node* piano = nullptr;
    mt::Sprite* cover = nullptr;
    mt::Sprite* plateStars[9] = {};
    mt::Sprite* muitoBomPlate = nullptr;
    mt::Sprite* continuePlate = nullptr;
    mt::Sprite* woodenPlate = nullptr;
    std::vector<mt::RefPtr<mt::Node>> whiteKeys;
    std::vector<mt::RefPtr<mt::Node>> blackKeys;
    // One entry per finger that holds a key: a finger releases only its own key.
    std::map<int, mt::RefPtr<mt::Node>> pressedKeys;
    std::vector<float> playedTimes;
    MusicInfo charts;
    int chart = 0;  // first float of the current chart in charts.chartData
    int chartLength = 0;
    int chartIndex = 0;
    double starDueAt = 0;  // game time the next star is due
    mt::Node* okayBoy = nullptr;
    mt::RefPtr<mt::Timeline> okayBoyTimeline;
    bool keysLocked = false;
    bool watching = false;   // entered with watch-your-performance
    bool autoStart = false;  // the entry starts its song by itself; the song buttons are idle
    bool musicOff = false;   // the child turned the music off: it plays muted
    bool leaving = false;    // a scene change was asked; the ways out are closed
    float pianoRestY = 0;
    float boardRestY = 0;
    int currentSong = 0;
};
