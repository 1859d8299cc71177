#pragma once
// A picture, whole or a rectangle of it. Rectangles are in picture pixels, origin top-left, y down.
// A missing picture gives an empty sprite (logged once), never a crash.
// Owns: its picture path and rectangle (the picture itself belongs to the runtime's cache).
// Threads: main thread only.
#include <optional>
#include <string>

#include "engine/scene/Node.h"

namespace mt {

class Sprite : public Node {
public:
    static RefPtr<Sprite> create();
    static RefPtr<Sprite> create(const std::string& picture);
    static RefPtr<Sprite> create(const std::string& picture, Rect rect);
    Sprite();
    NodeKind kind() const override { return NodeKind::Sprite; }
    std::string shownPicture() const override { return picture_; }
    bool pictureToDraw(PictureRef& out) const override {
        if (!loaded_) return false;
        out = {picture_, rect_, flipX_, flipY_};
        return true;
    }

    void setPicture(const std::string& picture);
    void setPicture(const std::string& picture, Rect rect);
    const std::string& picture() const { return picture_; }
    // The rectangle drawn, in picture pixels; whole picture when none was given.
    Rect pictureRect() const { return rect_; }
    bool hasPicture() const { return loaded_; }
    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

private:
    std::string picture_;
    Rect rect_;
    bool loaded_ = false;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace mt
