#pragma once
// The usual way a scene follows one finger: a swallowing one-by-one listener bound to the scene's
// own handlers.
//
//   mt::addSingleTouchListener(this, &MenuScene::onTouchBegan, &MenuScene::onTouchMoved,
//                              &MenuScene::onTouchEnded);
//
// Owns: nothing; the listener belongs to `node` and dies with its cleanup, so the handlers never
//   run on a node that is gone. A touch cancelled by the platform reaches `cancelled` when given,
//   nothing otherwise.
// Threads: main thread only.
#include "engine/Engine.h"
#include "engine/input/TouchDispatcher.h"

namespace mt {

template <class T>
ListenerId addSingleTouchListener(T* node, bool (T::*began)(const Touch&),
                                  void (T::*moved)(const Touch&), void (T::*ended)(const Touch&),
                                  void (T::*cancelled)(const Touch&) = nullptr) {
    OneByOneListener l;
    l.swallow = true;
    l.onBegan = [node, began](const Touch& t) { return (node->*began)(t); };
    if (moved) l.onMoved = [node, moved](const Touch& t) { (node->*moved)(t); };
    if (ended) l.onEnded = [node, ended](const Touch& t) { (node->*ended)(t); };
    if (cancelled) l.onCancelled = [node, cancelled](const Touch& t) { (node->*cancelled)(t); };
    return engine().touches().add(node, std::move(l));
}

}  // namespace mt
