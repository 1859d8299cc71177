#pragma once
// The info screen: an about page and a credits page that scroll under a finger, two tabs between
// them, a back button that pops the screen off the menu that pushed it, and a rate button that
// opens the store page.
#include <cstdint>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"

namespace mt {
class Sprite;
}

class InfoScene : public mt::Layer {
  public:
    static mt::RefPtr<mt::Scene> scene();
    InfoScene();
    bool init() override;

    void showSobre(mt::Node* sender);
    void showTecnica(mt::Node* sender);
    void backMenu(mt::Node* sender);
    void esteApp(mt::Node* sender);

    bool onTouchBegan(const mt::Touch& touch);
    void onTouchMoved(const mt::Touch& touch);
    void onTouchEnded(const mt::Touch& touch);

    mt::Sprite* getAboutPage() const { return aboutPage; }
    mt::Sprite* getCreditsPage() const { return creditsPage; }

  private:
    bool firstTabThisFrame();

    uint64_t tabFrame = UINT64_MAX;
    mt::Size winSize;
    mt::Sprite* creditsPage;
    mt::Sprite* aboutPage;
    mt::Size visibleSize;
    mt::Vec2 visibleOrigin;
    mt::Vec2 lastTouch;
};
