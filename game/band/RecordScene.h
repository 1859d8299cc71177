#pragma once
// The band game: a stage with curtains and a dancing boy, three instruments played with several
// fingers (keyboard, drum, guitar), a backing loop with its toggle, and a recording flow that
// films the performance through the host and offers it for sharing.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/ui/Widgets.h"

class RecordScene : public mt::Layer {
  public:
    static mt::RefPtr<mt::Scene> scene();
    RecordScene();
    bool init() override;

    // Curtains.
    void openCart();
    void closeCart();
    // Start of the show.
    void readyStart(float dt);
    void playStart(float dt);
    void selectInstrument();
    void onTouchButtons(mt::Node* sender, mt::ButtonEvent event);
    void backMenu();

    // Recording flow.
    void readyRecord();
    void readyRecord2(float dt);
    void readyRecord3(float dt);
    void readyRecord4(float dt);
    void startRecord(float dt);
    void timeoutRecord(float dt);
    void stopRecord();
    void stopRecordAfter(float dt);

    // Instruments.
    void playGuitar(const std::vector<mt::Touch>& touches, bool moving);
    // The long stroke of the pad under one finger, still held 0.5 s after it landed.
    void playDramLongSound(int finger);

    // For tests and tools.
    int currentInstrument() const { return instrument; }
    bool isMusicPlaying() const { return musicPlaying; }
    bool isRecording() const { return recording; }
    // The recording show runs, from the record button's press until the stage is back.
    bool isRecordFlowRunning() const { return recordFlow; }
    // The child turned the backing loop off (the off icon's state); holds until turned on again.
    bool isMusicOff() const { return musicOff_; }
    const std::vector<mt::RefPtr<mt::Node>>& active() const { return activeNodes; }
    // What each finger of the current instrument holds, by touch id: its key or pad, or the
    // strings it has sounded since it landed. Keys and pads are lit exactly while held.
    std::map<int, std::vector<mt::Node*>> heldByFinger() const;

    enum { kKeyboard = 0, kDrum = 1, kGuitar = 2 };

  private:
    struct GuitarString {
        mt::Node* node = nullptr;
        mt::Rect hit;  // guitar coordinates, taken before the string was flattened
    };

    bool onSingleBegan(const mt::Touch& t);
    void onSingleEnded(const mt::Touch& t);
    void touchesBegan(const std::vector<mt::Touch>& touches);
    void touchesMoved(const std::vector<mt::Touch>& touches);
    void touchesEnded(const std::vector<mt::Touch>& touches);
    void toggleMusic();
    void runCountdown();
    mt::Node* keyAt(mt::Vec2 world) const;
    mt::Node* padAt(mt::Vec2 world) const;
    // Held by a finger other than `finger` (any finger for kNoFinger).
    bool heldByOtherFinger(const mt::Node* n, int finger) const;
    void syncActive();
    void releaseFinger(int finger);
    void releaseAll();
    void pluck(int finger, mt::Vec2 world, bool moving);

    float w = 0, h = 0;
    float margin;
    mt::Node* boy = nullptr;
    mt::Node* musicOn = nullptr;
    mt::Node* musicOff = nullptr;
    mt::WidgetButton* instrumentButton = nullptr;
    mt::Node* instrumentHolder = nullptr;
    mt::Node* keyboard = nullptr;
    int instrument = 0;
    bool musicPlaying = false;
    mt::Rect musicToggleArea;
    std::vector<mt::RefPtr<mt::Node>> whiteKeys, blackKeys, activeNodes;
    mt::Node* drum = nullptr;
    std::vector<mt::RefPtr<mt::Node>> drumPads;
    mt::Node* guitar = nullptr;
    std::vector<GuitarString> strings;
    float stageY = 0;
    mt::Node* leftCurtain = nullptr;
    mt::Node* rightCurtain = nullptr;
    mt::WidgetButton* backButton = nullptr;
    mt::WidgetButton* recordBackButton = nullptr;
    mt::WidgetButton* recordButton = nullptr;
    mt::Node* recordClock = nullptr;
    mt::Node* countdownNumbers[3] = {nullptr, nullptr, nullptr};
    mt::Node* recordBoy = nullptr;
    mt::RefPtr<mt::Timeline> recordBoyTimeline;
    mt::Node* recordBackdrop = nullptr;

    // A recording was started and not yet stopped; the clock stops only a running one.
    bool recording = false;
    bool recordFlow = false;
    bool musicOff_ = false;
    bool leaving = false;  // a scene change was asked; the buttons are closed
    // Each finger of the instruments by touch id: a finger that lifts or moves releases only what
    // it held. Fingers down when the instrument was switched are ignored until they lift.
    struct Finger {
        std::vector<mt::RefPtr<mt::Node>> nodes;
        bool longSoundPlayed = false;
    };
    std::map<int, Finger> fingers;
    std::set<int> staleFingers;
};
