#pragma once
// The band game: a stage with curtains and a dancing boy, three instruments played with several
// fingers (keyboard, drum, guitar), a backing loop with its toggle, and a recording flow that
// films the performance through the host and offers it for sharing.
#include <map>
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
    void playDramLongSound(float dt);

    // For tests and tools.
    int currentInstrument() const { return instrument; }
    bool isMusicPlaying() const { return musicPlaying; }
    bool isRecording() const { return recording; }
    const std::vector<mt::RefPtr<mt::Node>>& active() const { return activeNodes; }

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
    bool isActive(const mt::Node* n) const;
    void activate(mt::Node* n);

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
    bool longSoundPlayed = false;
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
    // Where each finger of the instruments is now: a move batch names only the fingers that
    // moved, and a held key must not count as left when another finger slides.
    std::map<int, mt::Vec2> fingers;
};
