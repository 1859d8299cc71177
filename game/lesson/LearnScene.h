#pragma once
// The staff lesson: eight notes on a staff and the mascot beside it. Touching a note lights it,
// flashes its name, lets the mascot hold up the note's sign and plays two sounds together.
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/ui/Widgets.h"

class LearnScene : public mt::Layer {
  public:
    static mt::RefPtr<mt::Scene> scene();
    LearnScene();
    bool init() override;

    void onButtonTouch(mt::Node* sender, mt::ButtonEvent event);
    void afterPlay(float dt);

    bool onTouchBegan(const mt::Touch& touch);
    void onTouchMoved(const mt::Touch& touch);
    void onTouchEnded(const mt::Touch& touch);

    // Plays note i of `notes` (the touch handler's step once a note is hit).
    void playNote(size_t i);

    mt::Node* getStaff() const { return staff; }
    const std::vector<mt::RefPtr<mt::Node>>& getNotes() const { return notes; }
    const std::vector<mt::RefPtr<mt::Node>>& getNoteLabels() const { return noteLabels; }
    mt::Node* getLabelFlash() const { return labelFlash; }
    mt::Node* getMascot() const { return mascot; }
    mt::Timeline* getMascotTimeline() const { return mascotTimeline.get(); }

    static constexpr int kSignTagFirst = 149;
    static constexpr int kSignTagLast = 155;

  private:
    void hideSigns();

    mt::Size winSize;
    float margin;
    mt::Node* staff;
    std::vector<mt::RefPtr<mt::Node>> notes;
    std::vector<mt::RefPtr<mt::Node>> noteLabels;
    mt::Node* labelFlash;
    mt::Node* mascot;
    mt::RefPtr<mt::Timeline> mascotTimeline;  // kept: played again after each note
};
