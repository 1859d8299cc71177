#pragma once
// The song chooser: six song plates on a stage, dragged sideways, with locks and stars from the
// stored results, and the instrument choice that starts the song memory game.
#include <array>
#include <set>

#include "engine/core/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"

namespace mt {
class Sprite;
class PictureButton;
class Store;
struct Touch;
}  // namespace mt

class SequenceMemory : public mt::Layer {
  public:
    // From the main menu.
    static mt::RefPtr<mt::Scene> createScene();
    // Back from the game's song list: the chooser showing `song`. The size is not used.
    static mt::RefPtr<mt::Scene> createCustomScene(int song, mt::Size size);
    // Back from the game's instrument button: the instrument choice of `song` reopened at once.
    // The instrument of the game just left is not used.
    static mt::RefPtr<mt::Scene> createScene(int song, int instrument, bool reopen);

    SequenceMemory();
    ~SequenceMemory() override;
    bool init() override;

    // Deferred first-frame step: reopen the choice or bring the last song into view.
    void changeInstrument(float dt);
    // Brings the plate of song musicNumber2 into view.
    void changeButtons(float dt);
    void rotateWheels(float dt);
    void spinBright(float dt);
    void loadMenuScene(mt::Node* sender);

    // Instrument choice.
    void chooseSong(int song, bool fromTap);
    void animChoseInstrument(float dt);
    void backToScene(mt::Node* sender);
    void goToGameSceneString(mt::Node* sender);
    void goToGameSceneBlow(mt::Node* sender);
    void updateGlows(float dt);

    // For tests and tools.
    bool isPanelOpen() const { return panelOpen; }
    bool isLaunching() const { return launching; }
    int getChosenSong() const { return chosenSong; }
    int getChosenInstrument() const { return chosenInstrument; }
    int songResult(int song) const;
    bool isSongOpen(int song) const;

  private:
    bool onTouchBegan(const mt::Touch& t);
    void onTouchMoved(const mt::Touch& t);
    void onTouchEnded(const mt::Touch& t);
    void launchGame();
    mt::Sprite* plate(int song) const;
    mt::RefPtr<mt::Action> glowOnSequence() const;
    mt::RefPtr<mt::Action> glowOffSequence() const;

    float W = 0, H = 0;
    float WW = 0, WH = 0;
    float X0 = 0, Y0 = 0;
    mt::Vec2 lastTouch;
    bool dragged = false;
    bool panelOpen = false;
    // An instrument was chosen and the game starts when its glow has run.
    bool launching = false;
    // Fingers that have dragged the row; a finger that did not drag may still tap a plate.
    std::set<int> draggedTouches;
    int chosenSong = 0;
    int chosenInstrument = 0;
    std::array<int, 6> songResults{};
    float wheelAngle = 0;
    float glowAngle = 0;
    bool narrow = false;

    mt::Sprite* leftWheel = nullptr;
    mt::Sprite* leftLight = nullptr;
    mt::Sprite* rightLight = nullptr;
    mt::Sprite* rightWheel = nullptr;
    mt::Sprite* curtain = nullptr;
    mt::Sprite* blackOverlay = nullptr;
    mt::Sprite* stringsGlow = nullptr;
    mt::Sprite* windGlow = nullptr;
    std::array<mt::Sprite*, 3> bigSilverStars{};
    std::array<mt::Sprite*, 3> bigGoldStars{};
    std::array<mt::Sprite*, 6> songTitles{};
    // The plates, also published in musicONE .. musicSIX.
    std::array<mt::Sprite*, 6> plates{};

    mt::PictureButton* menuButton = nullptr;
    mt::PictureButton* backButton = nullptr;
    mt::PictureButton* stringsButton = nullptr;
    mt::PictureButton* windButton = nullptr;

    mt::Store* store = nullptr;
};
