/*
 * Delivers driven gestures: the state and window location are stored first, then the actions run
 * in the order they were added and read both back from the recogniser.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

Point GestureRecognizer::locationInView(const View* view) const {
  auto v = view_.lock();
  auto w = v ? v->window() : nullptr;
  if (!view) return location_;
  return view->convertPointFrom(location_, w.get());
}

void GestureRecognizer::drive(GestureState state, Point windowLocation) {
  state_ = state;
  location_ = windowLocation;
  // An action may drop the last outside reference, so this one keeps the recogniser alive until
  // the end.
  auto keep = shared_from_this();
  // Iterates over a copy, since an action may add or remove actions meanwhile.
  for (auto action : std::vector<Action>(actions_)) {
    if (action) action(*this);
  }
  if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed) {
    // Ready for the next gesture, as recognisers reset after they end.
    state_ = state;
  }
}

Point PanGestureRecognizer::translationInView(const View*) const { return translation_; }

void PanGestureRecognizer::setTranslation(Point t, const View*) { translation_ = t; }

}  // namespace ui
