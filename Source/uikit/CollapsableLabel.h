#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"

namespace ui {
class GestureRecognizer;
class TapGestureRecognizer;
}  // namespace ui

// Who hears the taps on a folding label's link text. The label never switches form by itself:
// its owner keeps the state and configures the label again.
class CollapsableLabelDelegate {
 public:
  virtual ~CollapsableLabelDelegate() = default;
  virtual void didTapViewMore() = 0;
  virtual void didTapViewLess() = 0;
};

// A label for long texts. When the text needs more than `maxVisibleLines` lines it shows either
// the text cut to that many lines, an ellipsis and the expand text, or the whole text and the
// collapse text; a tap in its bottom band asks the delegate for the other form.
class CollapsableLabel : public ui::Label {
 public:
  // Height of the band at the bottom that takes the taps.
  static constexpr double kTapBandHeight = 45;
  // How many characters the coarse phase of the cut steps back at a time.
  static constexpr int kCoarseStep = -20;

  explicit CollapsableLabel(const ui::Rect& frame = {});

  // The one entry point: fills the label and sets its form.
  void configure(const std::string& content, int maxVisibleLines, bool expanded,
                 const std::shared_ptr<CollapsableLabelDelegate>& delegate,
                 const std::optional<std::string>& tapToExpandText,
                 const std::optional<std::string>& tapToCollapseText);
  void setupWithContent(const std::string& content, int maxVisibleLines, bool expanded,
                        const std::shared_ptr<CollapsableLabelDelegate>& delegate,
                        const std::optional<std::string>& tapToExpandText,
                        const std::optional<std::string>& tapToCollapseText) {
    configure(content, maxVisibleLines, expanded, delegate, tapToExpandText, tapToCollapseText);
  }

  // The tap recogniser's action.
  void onTapGesture();
  // How many lines the text takes at the label's current width.
  int numberOfLinesFor(const std::string& text) const;
  void showExpandedText();
  void showCollapsedText();
  // The cut text without its ellipsis.
  std::string collapsedText(int lineLimit, int step) const;

  // The text shared by every label between the cut and the expand text.
  static const std::string& ellipsis();

  const std::string& content() const { return content_; }
  const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }
  int maxVisibleLines() const { return maxVisibleLines_; }
  const std::optional<std::string>& tapToExpandText() const { return tapToExpandText_; }
  const std::optional<std::string>& tapToCollapseText() const { return tapToCollapseText_; }
  std::shared_ptr<CollapsableLabelDelegate> delegate() const { return delegate_.lock(); }

 private:
  std::string content_;
  std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
  int maxVisibleLines_ = 5;
  std::optional<std::string> tapToExpandText_;
  std::optional<std::string> tapToCollapseText_;
  // Weak: the owner of the label is its delegate.
  std::weak_ptr<CollapsableLabelDelegate> delegate_;
};
