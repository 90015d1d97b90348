/*
 * Declares a control that stores its titles and works out segment frames from the current bounds
 * whenever they are asked for, so no stored layout can go stale after a resize or a title change.
 * Per-segment getters answer an empty value for an index outside the row, and the title and label
 * setters ignore it.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

namespace ui {

// Titled segments, one selected. A tap on a segment selects it and sends value-changed.
class SegmentedControl : public Control {
 public:
  static constexpr int kNoSegment = -1;
  explicit SegmentedControl(const Rect& frame = {});
  explicit SegmentedControl(const std::vector<std::string>& titles);

  int numberOfSegments() const { return static_cast<int>(titles_.size()); }
  // `animated` has no effect: the segment appears at the next draw.
  void insertSegment(const std::string& title, int index, bool animated = false);
  void removeAllSegments();
  std::string titleForSegment(int index) const;
  void setTitle(const std::string& title, int index);
  int selectedSegmentIndex() const { return selected_; }
  // An index outside the row, kNoSegment included, clears the selection.
  void setSelectedSegmentIndex(int index);
  // Keeps one entry per state value; drawing asks for Normal and Selected.
  void setTitleTextAttributes(const TextAttributes& attributes, unsigned state);
  TextAttributes titleTextAttributes(unsigned state) const;
  bool apportionsSegmentWidthsByContent() const { return apportion_; }
  // False gives equal segments; true gives longer titles more of the width.
  void setApportionsSegmentWidthsByContent(bool a) { apportion_ = a; }
  void setSegmentAccessibilityLabel(const std::string& label, int index);
  std::string segmentAccessibilityLabel(int index) const;
  // The frame of a segment in the control's bounds.
  Rect segmentRect(int index) const;
  // A person tapping segment `index`.
  void tapSegment(int index);

  void touchesEnded(const Touch& touch) override;
  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  std::vector<double> widths() const;
  std::vector<std::string> titles_;
  std::vector<std::string> labels_;
  int selected_ = kNoSegment;
  std::map<unsigned, TextAttributes> attributes_;
  bool apportion_ = false;
};

}  // namespace ui
