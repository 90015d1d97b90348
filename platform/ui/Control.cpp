/*
 * Keeps a control's enabled, selected and highlighted flags and turns touches into control events
 * for its registered actions. Each flag setter ends in stateDidChange(), which by default asks for
 * layout and redraw. The touch handlers share trackingInside_ from one call to the next, so a drag
 * reports a crossing only when the finger changes sides.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Touch.h"

namespace ui {

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  // Cleared directly, so disabling notifies once and doesn't go through the virtual
  // setHighlighted().
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  stateDidChange();
}

unsigned Control::state() const {
  unsigned s = ControlState::Normal;
  if (highlighted_) s |= ControlState::Highlighted;
  if (!enabled_) s |= ControlState::Disabled;
  if (selected_) s |= ControlState::Selected;
  return s;
}

void Control::addTarget(const void* target, Action action, unsigned events) {
  if (!action || events == 0) return;
  actions_.push_back({target, std::move(action), events});
}

void Control::removeTarget(const void* target, unsigned events) {
  std::vector<Entry> kept;
  for (auto& e : actions_) {
    // A null target skips this test, so every entry has the events taken off.
    if (target && e.target != target) {
      kept.push_back(std::move(e));
      continue;
    }
    // An entry for TouchDown | TouchUpInside (65) that loses TouchDown (1) stays registered with
    // 64; at 0 it is dropped.
    e.events &= ~events;
    if (e.events) kept.push_back(std::move(e));
  }
  actions_ = std::move(kept);
}

bool Control::hasActionsFor(unsigned events) const { return actionCount(events) > 0; }

std::size_t Control::actionCount(unsigned events) const {
  std::size_t n = 0;
  for (const auto& e : actions_) n += (e.events & events) ? 1 : 0;
  return n;
}

void Control::sendActionsForControlEvents(unsigned events) {
  // An action may release the last outside reference to this control; this one lasts until the
  // loop ends.
  auto keep = sharedAs<Control>();
  // Actions are copied out first because one may add or remove targets, changing actions_
  // mid-loop. One removed during the send still runs this time.
  std::vector<Action> toRun;
  for (const auto& e : actions_) {
    if (e.events & events) toRun.push_back(e.action);
  }
  for (auto& a : toRun) a(*this);
}

void Control::touchesBegan(const Touch&) {
  if (!enabled_) return;
  trackingInside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touch& touch) {
  if (!enabled_) return;
  // Negative insets enlarge the box: a width of 100 accepts x from about -70 to 170.
  const bool inside = bounds().insetBy(-kTrackingSlop, -kTrackingSlop).contains(touch.locationInView(this));
  const bool wasInside = trackingInside_;
  trackingInside_ = inside;
  if (inside != highlighted_) setHighlighted(inside);
  if (inside && !wasInside) sendActionsForControlEvents(ControlEvent::TouchDragEnter);
  if (!inside && wasInside) sendActionsForControlEvents(ControlEvent::TouchDragExit);
  sendActionsForControlEvents(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::touchesEnded(const Touch& touch) {
  if (!enabled_) return;
  if (highlighted_) setHighlighted(false);
  const Point p = touch.locationInView(this);
  // Lifted within the tracking slop of a drag counts as inside, as it does on the phone.
  const bool dragged = touch.phase() == TouchPhase::Ended && trackingInside_ &&
                       bounds().insetBy(-kTrackingSlop, -kTrackingSlop).contains(p);
  trackingInside_ = false;
  if (pointInside(p) || dragged) {
    // Both bits go in one send, so an action registered for both runs once.
    sendActionsForControlEvents(ControlEvent::TouchUpInside | ControlEvent::PrimaryActionTriggered);
  } else {
    sendActionsForControlEvents(ControlEvent::TouchUpOutside);
  }
}

void Control::touchesCancelled(const Touch&) {
  if (highlighted_) setHighlighted(false);
  sendActionsForControlEvents(ControlEvent::TouchCancel);
}

}  // namespace ui
