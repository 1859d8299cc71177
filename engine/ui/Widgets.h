#pragma once
// Buttons. Both kinds are ordinary swallowing one-by-one touch listeners that take a touch only
// when they and all their ancestors are visible and enabled and the point lies in their bounding
// box.
//
// A button follows one touch at a time: the first finger down on it. Other fingers that land on it
// meanwhile are taken (nothing behind the button sees them) and ignored until they lift, so a
// button pressed or released by several fingers sends one began and fires once. A button group
// follows one touch for all its buttons. Leaving the scene (exit) forgets the followed touch.
//
// Owns: each button owns its listener (through the dispatcher) and its pictures' paths; a group
//   owns its buttons as children.
// Callbacks: a button's callback may remove the button or its scene, disable it or ask for a scene
//   change; the button keeps itself alive until the callback returns.
// Threads: main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Node.h"

namespace mt {

enum class ButtonEvent { Began, Moved, Ended, Cancelled };

class WidgetButton : public Node {
  public:
    using Callback = std::function<void(Node* sender, ButtonEvent e)>;
    static RefPtr<WidgetButton> create(const std::string& normal, const std::string& pressed = {},
                                       const std::string& disabled = {});
    WidgetButton();
    NodeKind kind() const override { return NodeKind::Button; }
    std::string shownPicture() const override;
    bool pictureToDraw(PictureRef& out) const override;
    void picturesShown(std::vector<std::string>& out) const override;

    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled);
    void addTouchEventListener(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    void setTouchEnabled(bool e) { touchEnabled_ = e; }
    bool isTouchEnabled() const { return touchEnabled_; }
    bool isHighlighted() const { return highlighted_; }
    // Whether a point in world coordinates hits the button now.
    bool hitTest(Vec2 world) const;
    // A tap on the button: began, then ended inside.
    void press();

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

  private:
    std::string normal_, pressed_, disabled_;
    Callback callback_;
    bool enabled_ = true, touchEnabled_ = true, highlighted_ = false;
    ListenerId listener_ = 0;
    std::optional<int> touch_;  // the followed touch id
};

class PictureButton : public Node {
  public:
    using Callback = std::function<void(Node* sender)>;
    static RefPtr<PictureButton> create(const std::string& normal, const std::string& selected,
                                        Callback cb);
    static RefPtr<PictureButton> create(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Callback cb);
    PictureButton();
    NodeKind kind() const override { return NodeKind::PictureButton; }
    std::string shownPicture() const override;
    bool pictureToDraw(PictureRef& out) const override;
    void picturesShown(std::vector<std::string>& out) const override;
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    void setNormalPicture(const std::string& p);
    void setSelectedPicture(const std::string& p) { selectedPic_ = p; }
    void setDisabledPicture(const std::string& p) { disabledPic_ = p; }
    // Called by the group.
    void select() { selected_ = true; }
    void unselect() { selected_ = false; }
    void activate();

  private:
    std::string normalPic_, selectedPic_, disabledPic_;
    Callback callback_;
    bool enabled_ = true, selected_ = false;
};

// Holds picture buttons and takes touches for them.
class ButtonGroup : public Node {
  public:
    static RefPtr<ButtonGroup> create();
    static RefPtr<ButtonGroup> create(std::initializer_list<PictureButton*> buttons);
    ButtonGroup();
    NodeKind kind() const override { return NodeKind::ButtonGroup; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

  private:
    PictureButton* buttonAt(Vec2 world) const;
    void forgetTouch();
    bool enabled_ = true;
    PictureButton* active_ = nullptr;
    RefPtr<PictureButton> activeRef_;
    ListenerId listener_ = 0;
    std::optional<int> touch_;
};

// Presses a button of the running scene as a tap on its centre would, when a tap could press it
// now (visible, not shrunk to nothing, enabled); false otherwise or when it is no button.
bool pressButton(Node* button);
// A back action (Layer::setBackAction) that presses the first of the buttons that can be pressed.
std::function<bool()> pressFirstOf(std::vector<Node*> buttons);

}  // namespace mt
