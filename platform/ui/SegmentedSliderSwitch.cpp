/*
 * Moves a knob along a row of equal segments. Taps, finished drags and calls from code meet in
 * select, which stores the index, starts the knob's move and then notifies if asked. A slide is a
 * chain of delayed run-loop steps, each setting knobX_ and posting the next; a new move or drag
 * cancels the waiting step first. While knobPlaced_ is false the knob's place is worked out from
 * selected_ instead.
 */
#include "platform/ui/SegmentedSliderSwitch.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextStyle.h"
#include "platform/ui/Touch.h"

namespace ui {

namespace {
constexpr double kFrame = 1.0 / 60;
}

SegmentedSliderSwitch::SegmentedSliderSwitch(const Rect& frame) : Control(frame) { setOpaque(false); }

SegmentedSliderSwitch::SegmentedSliderSwitch(std::vector<std::string> titles, const Rect& frame)
    : SegmentedSliderSwitch(frame) {
  titles_ = std::move(titles);
}

void SegmentedSliderSwitch::setTitles(std::vector<std::string> titles) {
  titles_ = std::move(titles);
  // Index 3 with two titles left becomes 1, and an empty list gives 0. Nobody is told.
  selected_ = std::clamp(selected_, 0, std::max(0, static_cast<int>(titles_.size()) - 1));
  // The old knobX_ belongs to the old segment width, so the knob goes back to the resting place of
  // selected_.
  knobPlaced_ = false;
  setNeedsDisplay();
}

double SegmentedSliderSwitch::cornerRadius() const { return layer()->cornerRadius(); }

void SegmentedSliderSwitch::setCornerRadius(double r) {
  layer()->setCornerRadius(r);
  setNeedsDisplay();
}

Rect SegmentedSliderSwitch::segmentRect(int index) const {
  const Rect b = bounds();
  // At least one, so an empty title list does not divide by zero.
  const int n = std::max(1, static_cast<int>(titles_.size()));
  const double w = b.width() / n;
  return {b.minX() + index * w, b.minY(), w, b.height()};
}

double SegmentedSliderSwitch::restingKnobX(int index) const { return segmentRect(index).minX() + margin_; }

Rect SegmentedSliderSwitch::knobFrame() const {
  const Rect seg = segmentRect(0);
  const double x = knobPlaced_ ? knobX_ : restingKnobX(selected_);
  // In a track 300 by 30 with three titles and margin 3, the knob is 94 by 24 and rests on index 2
  // at x = 203.
  return {x, seg.minY() + margin_, std::max(0.0, seg.width() - 2 * margin_), std::max(0.0, seg.height() - 2 * margin_)};
}

void SegmentedSliderSwitch::selectIndex(int index, bool animated) { select(index, animated, true); }

void SegmentedSliderSwitch::forceSelectedIndex(int index, bool animated) { select(index, animated, false); }

void SegmentedSliderSwitch::select(int index, bool animated, bool notify) {
  if (index < 0 || index >= static_cast<int>(titles_.size())) return;
  auto keep = sharedAs<SegmentedSliderSwitch>();
  // Read before selected_ changes: an unplaced knob is located from selected_, and the slide would
  // otherwise start at its end.
  const double from = knobFrame().minX();
  selected_ = index;
  moveKnob(from, restingKnobX(index), animated);
  if (!notify) return;
  if (pressed_) {
    auto handler = pressed_;  // the handler may replace itself
    handler(index);
  }
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void SegmentedSliderSwitch::stopSliding() {
  sliding_.cancel();
  slidingMotion_.reset();
}

void SegmentedSliderSwitch::moveKnob(double from, double to, bool animated) {
  // Otherwise the steps of an earlier slide would go on writing knobX_ against this one.
  stopSliding();
  knobPlaced_ = true;
  if (!animated || from == to) {
    knobX_ = to;
    setNeedsDisplay();
    return;
  }
  slideStep(from, to, 0);
}

// Eases out: halfway through, a move from 3 to 103 is already at 3 + 100 * 0.75 = 78. Time is
// counted in steps, not read from a clock, so late steps make the slide longer.
void SegmentedSliderSwitch::slideStep(double from, double to, double elapsed) {
  if (elapsed >= kSlideDuration) {
    knobX_ = to;
    slidingMotion_.reset();
    setNeedsDisplay();
    return;
  }
  const double t = elapsed / kSlideDuration;
  knobX_ = from + (to - from) * (1 - (1 - t) * (1 - t));
  setNeedsDisplay();
  // Weak, so a waiting step does not keep a discarded control alive.
  std::weak_ptr<SegmentedSliderSwitch> weak = sharedAs<SegmentedSliderSwitch>();
  const double next = std::min(kSlideDuration, elapsed + kFrame);
  if (!slidingMotion_) slidingMotion_ = std::make_unique<TimedAnimation>();
  sliding_ = foundation::RunLoop::main().postAfter(kFrame, [weak, from, to, next] {
    if (auto self = weak.lock()) self->slideStep(from, to, next);
  });
}

void SegmentedSliderSwitch::touchesEnded(const Touch& touch) {
  Control::touchesEnded(touch);
  if (!isEnabled() || titles_.empty()) return;
  const Point p = touch.locationInView(this);
  if (!pointInside(p)) return;
  const int n = static_cast<int>(titles_.size());
  // With three segments 100 wide, x = 300 on the far edge gives 3 and is held to index 2.
  const int index = std::clamp(static_cast<int>(std::floor(p.x / segmentRect(0).width())), 0, n - 1);
  selectIndex(index, true);
}

void SegmentedSliderSwitch::didMoveToSuperview() {
  Control::didMoveToSuperview();
  // One recognizer serves every superview; moving again must not add a second.
  if (pan_) return;
  // The control owns pan_, so a strong capture in its callback would make a cycle.
  std::weak_ptr<SegmentedSliderSwitch> weak = sharedAs<SegmentedSliderSwitch>();
  pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
    if (auto self = weak.lock()) self->panned(static_cast<PanGestureRecognizer&>(g));
  });
  addGestureRecognizer(pan_);
}

void SegmentedSliderSwitch::panned(PanGestureRecognizer& pan) {
  if (!isEnabled() || titles_.empty()) return;
  const double lo = restingKnobX(0);
  const double hi = restingKnobX(static_cast<int>(titles_.size()) - 1);
  switch (pan.state()) {
    case GestureState::Began:
      // Grabbing a sliding knob stops it, and the drag goes on from where it was caught.
      stopSliding();
      panStartX_ = knobFrame().minX();
      break;
    case GestureState::Changed:
      knobPlaced_ = true;
      knobX_ = std::clamp(panStartX_ + pan.translationInView(this).x, lo, hi);
      setNeedsDisplay();
      break;
    case GestureState::Ended: {
      knobX_ = std::clamp(panStartX_ + pan.translationInView(this).x, lo, hi);
      // The knob settles on the segment under its centre.
      const double w = segmentRect(0).width();
      const int n = static_cast<int>(titles_.size());
      // With w 100 and margin 3, knobX_ 53 gives (50 + 50) / 100 = 1, so segment 1; 52 still gives
      // 0.
      const int index = std::clamp(static_cast<int>(std::floor((knobX_ - margin_ + w / 2) / w)), 0, n - 1);
      selectIndex(index, true);
      break;
    }
    case GestureState::Cancelled:
    case GestureState::Failed:
      // The drag left selected_ alone, so an abandoned one slides back to it and tells nobody.
      moveKnob(knobFrame().minX(), restingKnobX(selected_), true);
      break;
    default:
      break;
  }
}

void SegmentedSliderSwitch::draw(GraphicsContext& context, const Rect&) {
  const int n = static_cast<int>(titles_.size());
  for (int i = 0; i < n; ++i) {
    // The outside look goes first and the knob covers it; the titles are then drawn again, clipped
    // to the knob.
    context.drawText(AttributedString(titles_[static_cast<std::size_t>(i)]), fontOutside_, colorOutside_,
                     segmentRect(i), TextAlignment::Center, 1, LineBreakMode::TruncateTail);
  }
  if (n == 0) return;
  const Rect knob = knobFrame();
  // Taking off the margin keeps the knob's corners in line with the track's: radius 10 and margin
  // 3 give 7.
  const double radius = std::clamp(cornerRadius() - margin_, 0.0, knob.height() / 2);
  context.fillRoundedRect(knob, radius, sliderColor_);
  // Inside the knob the titles take the knob's look, cut at its edge while it slides.
  context.save();
  context.clipToRoundedRect(knob, radius);
  for (int i = 0; i < n; ++i) {
    const Rect seg = segmentRect(i);
    if (seg.maxX() <= knob.minX() || seg.minX() >= knob.maxX()) continue;
    context.drawText(AttributedString(titles_[static_cast<std::size_t>(i)]), fontInside_, colorInside_, seg,
                     TextAlignment::Center, 1, LineBreakMode::TruncateTail);
  }
  context.restore();
}

}  // namespace ui
