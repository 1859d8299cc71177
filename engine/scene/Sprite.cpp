/*
 * Ties a sprite's content size to the rectangle it shows. Both setPicture forms ask assets() for
 * the picture's size, which also reports a missing picture, and set loaded_, without which
 * pictureToDraw yields nothing.
 */
#include "engine/scene/Sprite.h"

#include "engine/Engine.h"

namespace mt {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Sprite> Sprite::create() { return make<Sprite>(); }

RefPtr<Sprite> Sprite::create(const std::string& picture) {
    auto s = make<Sprite>();
    s->setPicture(picture);
    return s;
}

RefPtr<Sprite> Sprite::create(const std::string& picture, Rect rect) {
    auto s = make<Sprite>();
    s->setPicture(picture, rect);
    return s;
}

void Sprite::setPicture(const std::string& picture) {
    picture_ = picture;
    auto size = assets().pictureSize(picture);
    loaded_ = size.has_value();
    rect_ = loaded_ ? Rect(0, 0, size->width, size->height) : Rect();
    setContentSize(rect_.size);
}

// The rectangle is taken as given, neither clipped to the picture nor emptied when the picture is
// missing.
void Sprite::setPicture(const std::string& picture, Rect rect) {
    picture_ = picture;
    loaded_ = assets().pictureSize(picture).has_value();
    rect_ = rect;
    setContentSize(rect.size);
}

}  // namespace mt
