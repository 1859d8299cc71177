/*
 * Turns touches into button presses. A widget button registers its own touch listener when it
 * enters the scene. Picture buttons have none: a parent group listens for them, picks the button
 * under the finger, marks it selected and activates it on release. In both, the touch id stored
 * when a touch begins ties the later moves, end or cancel to the same finger, and it is cleared
 * before the end callback runs, so code called from there finds no touch in progress.
 * pressButton() reaches the same callbacks without a finger.
 */
#include "engine/ui/Widgets.h"

#include "engine/Engine.h"
#include "engine/core/Check.h"
#include "engine/scene/Director.h"

namespace mt {

namespace {
// On failure `out` is left as it was, so callers can chain a second picture with ||.
bool wholePicture(const std::string& path, PictureRef& out) {
    if (path.empty()) return false;
    auto size = assets().pictureSize(path);
    if (!size) return false;
    out = {path, Rect(0, 0, size->width, size->height)};
    return true;
}
// The bounding box is in the parent's space, so the point is converted there and not into the
// node's own space; without a parent the world point is used as it is. An empty box never hits.
bool hits(const Node* n, Vec2 world) {
    if (!n->isVisibleInTree()) return false;
    const Node* p = n->getParent();
    Vec2 local = p ? p->convertToNodeSpace(world) : world;
    Rect box = n->getBoundingBox();
    return !box.empty() && box.containsPoint(local);
}
}  // namespace

// --- WidgetButton ------------------------------------------------------------------------------

WidgetButton::WidgetButton() {
    setAnchorPoint({0.5f, 0.5f});
}

RefPtr<WidgetButton> WidgetButton::create(const std::string& normal, const std::string& pressed,
                                          const std::string& disabled) {
    auto b = make<WidgetButton>();
    b->loadTextures(normal, pressed, disabled);
    return b;
}

void WidgetButton::loadTextures(const std::string& normal, const std::string& pressed,
                                const std::string& disabled) {
    normal_ = normal;
    pressed_ = pressed;
    disabled_ = disabled;
    // Only the normal picture sets the size. If it cannot be measured the size is zero, which
    // leaves no box to touch.
    auto size = assets().pictureSize(normal);
    setContentSize(size ? *size : Size());
    // The sizes are dropped; the lookup is just made at set-up rather than first when the state
    // changes.
    if (!pressed.empty()) assets().pictureSize(pressed);
    if (!disabled.empty()) assets().pictureSize(disabled);
}

// Disabled comes before highlighted, and a state without a picture falls through to the next.
std::string WidgetButton::shownPicture() const {
    if (!enabled_ && !disabled_.empty()) return disabled_;
    if (highlighted_ && !pressed_.empty()) return pressed_;
    return normal_;
}

// The second try covers a state picture whose path is set but which cannot be measured.
bool WidgetButton::pictureToDraw(PictureRef& out) const {
    return wholePicture(shownPicture(), out) || wholePicture(normal_, out);
}

void WidgetButton::picturesShown(std::vector<std::string>& out) const {
    for (const std::string* p : {&normal_, &pressed_, &disabled_})
        if (!p->empty()) out.push_back(*p);
}

// Among the ancestors only widget buttons are asked whether they are enabled; visibility is left
// to hits().
bool WidgetButton::hitTest(Vec2 world) const {
    if (!enabled_ || !touchEnabled_) return false;
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (auto* b = dynamic_cast<const WidgetButton*>(p); b && !b->isEnabled()) return false;
    }
    return hits(this, world);
}

void WidgetButton::onEnter() {
    Node::onEnter();
    // The id outlives onExit() and is zeroed only in cleanup(), so entering again after a plain
    // exit does not add a second listener.
    if (listener_) return;
    OneByOneListener l;
    l.swallow = true;
    l.onBegan = [this](const Touch& t) {
        if (!hitTest(t.location)) return false;
        if (touch_) return true;  // another finger already holds it: take this one, ignore it
        // Touch and highlight are set before the callback, so code called from it sees the button
        // already pressed.
        touch_ = t.id;
        highlighted_ = true;
        RefPtr<Node> keep(this);
        if (callback_) callback_(this, ButtonEvent::Began);
        return true;
    };
    l.onMoved = [this](const Touch& t) {
        if (touch_ != t.id) return;
        // Uses hits(), not hitTest(), so a button disabled during the touch still follows its
        // finger.
        highlighted_ = hits(this, t.location);
        RefPtr<Node> keep(this);
        if (callback_) callback_(this, ButtonEvent::Moved);
    };
    l.onEnded = [this](const Touch& t) {
        if (touch_ != t.id) return;
        touch_.reset();
        bool inside = hits(this, t.location);
        highlighted_ = false;
        RefPtr<Node> keep(this);
        if (callback_) callback_(this, inside ? ButtonEvent::Ended : ButtonEvent::Cancelled);
    };
    l.onCancelled = [this](const Touch& t) {
        if (touch_ != t.id) return;
        touch_.reset();
        highlighted_ = false;
        RefPtr<Node> keep(this);
        if (callback_) callback_(this, ButtonEvent::Cancelled);
    };
    listener_ = engine().touches().add(this, std::move(l));
}

void WidgetButton::onExit() {
    Node::onExit();
    // The followed finger's lift goes nowhere once the scene has left.
    touch_.reset();
    highlighted_ = false;
}

void WidgetButton::cleanup() {
    Node::cleanup();
    // With the id back at zero, the next onEnter() registers a new listener.
    listener_ = 0;
    touch_.reset();
}

// --- PictureButton -----------------------------------------------------------------------------

PictureButton::PictureButton() {
    setAnchorPoint({0.5f, 0.5f});
}

RefPtr<PictureButton> PictureButton::create(const std::string& normal, const std::string& selected,
                                            Callback cb) {
    return create(normal, selected, {}, std::move(cb));
}

RefPtr<PictureButton> PictureButton::create(const std::string& normal, const std::string& selected,
                                            const std::string& disabled, Callback cb) {
    auto b = make<PictureButton>();
    b->setNormalPicture(normal);
    b->selectedPic_ = selected;
    b->disabledPic_ = disabled;
    if (!selected.empty()) assets().pictureSize(selected);
    if (!disabled.empty()) assets().pictureSize(disabled);
    b->callback_ = std::move(cb);
    return b;
}

// Also resizes the node, so the touch box follows the new picture; the selected and disabled
// pictures never change the size.
void PictureButton::setNormalPicture(const std::string& p) {
    normalPic_ = p;
    auto size = assets().pictureSize(p);
    setContentSize(size ? *size : Size());
}

// Unlike a widget button, a disabled one without a disabled picture shows the normal picture even
// while selected.
std::string PictureButton::shownPicture() const {
    if (!enabled_) return disabledPic_.empty() ? normalPic_ : disabledPic_;
    if (selected_ && !selectedPic_.empty()) return selectedPic_;
    return normalPic_;
}

bool PictureButton::pictureToDraw(PictureRef& out) const {
    return wholePicture(shownPicture(), out) || wholePicture(normalPic_, out);
}

void PictureButton::picturesShown(std::vector<std::string>& out) const {
    for (const std::string* p : {&normalPic_, &selectedPic_, &disabledPic_})
        if (!p->empty()) out.push_back(*p);
}

void PictureButton::activate() {
    if (!enabled_ || !callback_) return;
    RefPtr<Node> keep(this);
    // Runs a copy, because the callback may call setCallback() and so destroy the function being
    // executed.
    auto cb = callback_;
    cb(this);
}

// --- ButtonGroup -------------------------------------------------------------------------------

ButtonGroup::ButtonGroup() {
    // A group built while no engine exists keeps the default size. Touches do not depend on it,
    // since they are tested against the buttons.
    if (Engine* e = Engine::current()) setContentSize(e->director().getWinSize());
}

RefPtr<ButtonGroup> ButtonGroup::create() {
    return make<ButtonGroup>();
}

RefPtr<ButtonGroup> ButtonGroup::create(std::initializer_list<PictureButton*> buttons) {
    auto g = make<ButtonGroup>();
    for (PictureButton* b : buttons) {
        // A null entry is skipped and the remaining buttons are still added.
        MT_FAIL_COND_CONTINUE(!b);
        g->addChild(b);
    }
    return g;
}

// The copied callback and the held reference let Ended follow even when Began replaces the
// callback or removes the button. Highlight and followed touch stay unchanged.
void WidgetButton::press() {
    RefPtr<Node> keep(this);
    auto cb = callback_;
    if (!cb) return;
    cb(this, ButtonEvent::Began);
    cb(this, ButtonEvent::Ended);
}

bool pressButton(Node* button) {
    if (!button || !button->isRunning()) return false;
    Scene* running = director().getRunningScene();
    if (!running || button->getScene() != running) return false;
    Vec2 centre = button->getWorldBox().center();
    // A button parked off the screen cannot be tapped either.
    Size win = director().getWinSize();
    // In a 1350 x 768 window, a button centred at x 1400 is refused here.
    if (!Rect(0, 0, win.width, win.height).containsPoint(centre)) return false;
    if (auto* w = dynamic_cast<WidgetButton*>(button)) {
        if (!w->hitTest(centre)) return false;
        w->press();
        return true;
    }
    auto* p = dynamic_cast<PictureButton*>(button);
    // A picture button outside a group can be pressed too; a group, when it is the direct parent,
    // must be enabled.
    auto* group = p ? dynamic_cast<ButtonGroup*>(p->getParent()) : nullptr;
    if (!p || !p->isEnabled() || (group && !group->isEnabled()) || !hits(p, centre)) return false;
    p->activate();
    return true;
}

std::function<bool()> pressFirstOf(std::vector<Node*> buttons) {
    // The returned function holds references, so the buttons live at least as long as it does.
    // Null entries are harmless: pressButton() refuses them.
    std::vector<RefPtr<Node>> held(buttons.begin(), buttons.end());
    return [held] {
        for (const auto& b : held)
            if (pressButton(b.get())) return true;
        return false;
    };
}

// Searches from the last child back, so the later of two overlapping buttons wins. Disabled
// buttons and other nodes are passed over, and a button beneath them can be found.
PictureButton* ButtonGroup::buttonAt(Vec2 world) const {
    const auto& kids = getChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* b = dynamic_cast<PictureButton*>(it->get());
        if (b && b->isEnabled() && hits(b, world)) return b;
    }
    return nullptr;
}

// Does nothing harmful when no touch is followed, so end, cancel, exit and cleanup can all call
// it.
void ButtonGroup::forgetTouch() {
    if (activeRef_) activeRef_->unselect();
    active_ = nullptr;
    activeRef_ = nullptr;
    touch_.reset();
}

void ButtonGroup::onEnter() {
    Node::onEnter();
    if (listener_) return;
    OneByOneListener l;
    l.swallow = true;
    l.onBegan = [this](const Touch& t) {
        if (!enabled_ || !isVisibleInTree()) return false;
        PictureButton* b = buttonAt(t.location);
        if (!b) return false;
        if (active_) return true;  // one finger at a time: take the others, ignore them
        active_ = b;
        // Keeps the button alive if it is removed from the group during the touch; `active_` is
        // the plain pointer for comparing.
        activeRef_ = RefPtr<PictureButton>(b);
        touch_ = t.id;
        b->select();
        return true;
    };
    l.onMoved = [this](const Touch& t) {
        if (!active_ || touch_ != t.id) return;
        // Sliding onto a neighbour unselects the first button without selecting the neighbour;
        // sliding back selects it again.
        if (buttonAt(t.location) == active_) {
            active_->select();
        } else {
            active_->unselect();
        }
    };
    l.onEnded = [this](const Touch& t) {
        if (touch_ != t.id) return;
        // Takes its own reference before forgetTouch() drops the group's. The group is then idle
        // when the callback runs, and a release over another button fires nothing.
        RefPtr<PictureButton> b = activeRef_;
        forgetTouch();
        if (!b) return;
        if (enabled_ && buttonAt(t.location) == b.get()) b->activate();
    };
    l.onCancelled = [this](const Touch& t) {
        if (touch_ == t.id) forgetTouch();
    };
    listener_ = engine().touches().add(this, std::move(l));
}

void ButtonGroup::onExit() {
    Node::onExit();
    forgetTouch();
}

void ButtonGroup::cleanup() {
    Node::cleanup();
    listener_ = 0;
    forgetTouch();
}

}  // namespace mt
