#pragma once
// The main menu: a train of a locomotive and three wagons on a turning ground with a ring of trees.
// Each wagon opens an activity; the buttons in the top corners open the info screen, the staff
// lesson and a share of the app. Dragging sideways anywhere else turns the train along the ground.
#include <array>
#include <set>
#include <string>

#include "engine/action/Action.h"
#include "engine/core/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/ui/Widgets.h"

namespace mt {
class Sprite;
struct Touch;
}  // namespace mt

class MenuScene : public mt::Layer {
  public:
    static mt::RefPtr<mt::Scene> scene();
    MenuScene();
    bool init() override;

    // Buttons (acting on release only) and their actions.
    void onButtonTouch(mt::Node* sender, mt::ButtonEvent event);
    void showInfo();
    void showProfile();
    void showPenta();
    // Wagons.
    void touchPiano();
    void touchDram();
    void GoToSimonsGameScene(mt::Node* sender);

    // Animations.
    void moveCloud(float dt);
    void rotateWheels(float dt);
    void initStars(mt::Vec2 centre);
    mt::RefPtr<mt::Action> createStarAction(mt::Vec2 centre, int dx, int dy, float t, float pause);
    void onTremFrameEvent(int frame);

    // For tests and tools.
    float getDragAngle() const { return dragAngle; }
    float getWheelAngle() const { return wheelAngle; }
    mt::Node* getTram() const { return tram; }
    mt::Node* getWagon1() const { return wagon1; }
    mt::Node* getWagon2() const { return wagon2; }
    mt::PictureButton* getWagon3() const { return wagon3Item; }
    mt::Node* getOverlay() const { return overlay; }
    const std::array<mt::Node*, 4>& getPuffs() const { return puffs; }

    // Layout tags.
    enum {
        kGroundTag = 30,
        kTramTag = 53,
        kWagon1Tag = 99,
        kWagon2Tag = 106,
        kTramHolderTag = 226,
        kTramBodyTag = 157,
        kCabinTag = 170,
        kOverlayTag = 178,
        kFirstPuffTag = 179,
        kWagon1BodyTag = 100,
        kWagon2BodyTag = 107,
        kInfoTag = 1000,
        kShareTag = 1001,
        kPentaTag = 1002,
    };

  private:
    bool onTouchBegan(const mt::Touch& t);
    void onTouchMoved(const mt::Touch& t);
    void onTouchEnded(const mt::Touch& t);
    void buildTrain(mt::Node* root);
    mt::RefPtr<mt::Node> takeFromLayout(mt::Node* root, int tag);
    void startTimeline(mt::Node* body, const char* file, int endFrame, bool events);

    float w = 0, h = 0;
    float margin;
    float wheelAngle;
    mt::Node* tram = nullptr;
    mt::Node* wagon1 = nullptr;
    mt::Node* wagon2 = nullptr;
    mt::Sprite* wheel1 = nullptr;
    mt::Sprite* wheel2 = nullptr;
    mt::Sprite* grille = nullptr;
    mt::PictureButton* wagon3Item = nullptr;
    float dragAngle;
    mt::Vec2 lastTouch;
    bool dragged;
    // Fingers that have dragged: each finger turns the train and taps a wagon on its own.
    std::set<int> draggedTouches;

    // Inside the locomotive: the overlay shown with the train sound, and the four puffs.
    mt::Node* overlay = nullptr;
    std::array<mt::Node*, 4> puffs{};
};
