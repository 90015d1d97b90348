/*
 * Draws a row of titled segments and turns a lifted touch into a selection. Titles and
 * accessibility labels sit in two vectors with the same index, and selected_ points into them or
 * is kNoSegment. Drawing and hit testing both go through segmentRect, so what is painted is also
 * what can be tapped. Of the ways to select, only tapSegment sends value-changed;
 * setSelectedSegmentIndex just redraws.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"

namespace ui {

SegmentedControl::SegmentedControl(const Rect& frame) : Control(frame) { setOpaque(false); }

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : SegmentedControl(Rect()) {
  for (std::size_t i = 0; i < titles.size(); ++i) insertSegment(titles[i], static_cast<int>(i));
  setSize(sizeThatFits({0, 0}));
}

// An index outside the row is pulled to the nearest end: 9 in a row of three appends. A blank
// label goes in at the same place, to keep labels and titles in step.
void SegmentedControl::insertSegment(const std::string& title, int index, bool) {
  index = std::clamp(index, 0, numberOfSegments());
  titles_.insert(titles_.begin() + index, title);
  labels_.insert(labels_.begin() + index, std::string());
  // Keeps the same title selected when it shifts right: selected 1, insert at 0 gives 2.
  // kNoSegment is below any clamped index, so it stays.
  if (selected_ >= index) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
  titles_.clear();
  labels_.clear();
  selected_ = kNoSegment;
  setNeedsDisplay();
}

std::string SegmentedControl::titleForSegment(int index) const {
  if (index < 0 || index >= numberOfSegments()) return {};
  return titles_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setTitle(const std::string& title, int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  titles_[static_cast<std::size_t>(index)] = title;
  setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
  setNeedsDisplay();
}

void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
  attributes_[state] = attributes;
  setNeedsDisplay();
}

// Falls back to the Normal entry as a whole, not attribute by attribute: a Selected entry holding
// only a font does not take Normal's color.
TextAttributes SegmentedControl::titleTextAttributes(unsigned state) const {
  auto it = attributes_.find(state);
  if (it != attributes_.end()) return it->second;
  it = attributes_.find(ControlState::Normal);
  return it != attributes_.end() ? it->second : TextAttributes{};
}

void SegmentedControl::setSegmentAccessibilityLabel(const std::string& label, int index) {
  if (index >= 0 && index < numberOfSegments()) labels_[static_cast<std::size_t>(index)] = label;
}

std::string SegmentedControl::segmentAccessibilityLabel(int index) const {
  if (index < 0 || index >= numberOfSegments()) return {};
  return labels_[static_cast<std::size_t>(index)];
}

// Shares the width equally, or with apportion_ in proportion to each title's width plus 16:
// natural widths of 40 and 60 in a control 200 wide become 80 and 120. The Normal font is measured
// even for the selected segment, so selecting does not move the borders.
std::vector<double> SegmentedControl::widths() const {
  const double total = bounds().width();
  std::vector<double> w(titles_.size(), titles_.empty() ? 0 : total / double(titles_.size()));
  if (apportion_ && !titles_.empty()) {
    std::vector<double> natural;
    double sum = 0;
    for (const auto& t : titles_) {
      const Font f = titleTextAttributes(ControlState::Normal).font.value_or(Font::systemFont(13));
      natural.push_back(TextLayout::singleLineWidth(t, f) + 16);
      sum += natural.back();
    }
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = sum > 0 ? total * natural[i] / sum : w[i];
  }
  return w;
}

Rect SegmentedControl::segmentRect(int index) const {
  const auto w = widths();
  double x = 0;
  for (int i = 0; i < index && i < int(w.size()); ++i) x += w[static_cast<std::size_t>(i)];
  if (index < 0 || index >= int(w.size())) return {};
  return {x, 0, w[static_cast<std::size_t>(index)], bounds().height()};
}

void SegmentedControl::tapSegment(int index) {
  if (!isEnabled() || index < 0 || index >= numberOfSegments()) return;
  // Holds the control while the targets run, as one of them may drop the last other reference to
  // it.
  auto keep = sharedAs<SegmentedControl>();
  const bool changed = index != selected_;
  selected_ = index;
  setNeedsDisplay();
  if (changed) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void SegmentedControl::touchesEnded(const Touch& touch) {
  if (!isEnabled()) return;
  if (isHighlighted()) setHighlighted(false);
  const Point p = touch.locationInView(this);
  for (int i = 0; i < numberOfSegments(); ++i) {
    if (segmentRect(i).contains(p)) {
      tapSegment(i);
      // Leave at once: a target may have changed the segments, and tapSegment no longer holds the
      // control.
      return;
    }
  }
}

// The offered size is ignored. Equal segments must each hold the widest title: text widths of 30
// and 50 give 2 * 66 = 132, while apportioned ones need only 46 + 66 = 112.
Size SegmentedControl::sizeThatFits(Size) const {
  double w = 0, widest = 0;
  const Font f = titleTextAttributes(ControlState::Normal).font.value_or(Font::systemFont(13));
  for (const auto& t : titles_) {
    const double tw = TextLayout::singleLineWidth(t, f) + 16;
    widest = std::max(widest, tw);
    w += tw;
  }
  if (!apportion_) w = widest * double(titles_.size());
  return {std::ceil(w), 29};
}

void SegmentedControl::draw(GraphicsContext& context, const Rect&) {
  const Color tint = tintColor();
  context.strokeRoundedRect(bounds(), 4, 1, tint);
  for (int i = 0; i < numberOfSegments(); ++i) {
    const Rect r = segmentRect(i);
    const bool sel = i == selected_;
    if (sel) context.fillRect(r, tint);
    // The divider straddles the border between two segments; the first needs none, as the outline
    // is there.
    if (i > 0) context.fillRect({r.minX() - 0.5, 0, 1, r.height()}, tint);
    const auto attrs = titleTextAttributes(sel ? ControlState::Selected : ControlState::Normal);
    const Font f = attrs.font.value_or(Font::systemFont(13));
    const Color c = attrs.foregroundColor.value_or(sel ? Color::white() : tint);
    context.drawText(AttributedString(titles_[static_cast<std::size_t>(i)]), f, c, r, TextAlignment::Center, 1,
                     LineBreakMode::TruncateTail);
  }
}

}  // namespace ui
