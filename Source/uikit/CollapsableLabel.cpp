/*
 * Shows a long text either whole or cut to a number of lines, with a link text at its end.
 * Configuring stores the inputs, lays the label out and counts lines at its current width; only a
 * text that is too long gets a tap recogniser and one of the two styled forms. The cut form is
 * found by measuring ever shorter beginnings of the text together with the ellipsis. A tap is
 * matched to a link by searching the shown string, and the delegate is then told.
 */
#include "Source/uikit/CollapsableLabel.h"

#include <cmath>
#include <vector>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Text.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextLayout.h"

CollapsableLabel::CollapsableLabel(const ui::Rect& frame) : ui::Label(frame) {}

namespace {

ui::TextAttributes runAttributes(const ui::Font& font, ui::Color color) {
  ui::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = color;
  return attributes;
}

}  // namespace

// Looked up on the first call and kept from then on, so measuring and drawing use the same string.
const std::string& CollapsableLabel::ellipsis() {
  static const std::string text =
      KVLocalizationManager::sharedInstance().localizedStringForKey(" ...", "no need for localization");
  return text;
}

void CollapsableLabel::configure(const std::string& content, int maxVisibleLines, bool expanded,
                                 const std::shared_ptr<CollapsableLabelDelegate>& delegate,
                                 const std::optional<std::string>& tapToExpandText,
                                 const std::optional<std::string>& tapToCollapseText) {
  maxVisibleLines_ = maxVisibleLines;
  tapToExpandText_ = tapToExpandText;
  tapToCollapseText_ = tapToCollapseText;
  // An earlier recogniser goes too, so that a reused label answers only its last configuration.
  if (tapGesture_) removeGestureRecognizer(tapGesture_);
  tapGesture_.reset();
  content_ = content;
  delegate_ = delegate;

  // The cut is made in the string itself, so the label is given no line count of its own.
  setNumberOfLines(0);
  setLineBreakMode(ui::LineBreakMode::TruncateTail);
  setAttributedText(std::nullopt);
  setText(content_);
  if (!tapToExpandText_ && !tapToCollapseText_) return;

  // The line count below depends on the label's width, so pending layout is settled first, through
  // the parent when there is one because it may size the label.
  if (auto parent = superview()) {
    parent->layoutIfNeeded();
  } else {
    layoutIfNeeded();
  }
  if (numberOfLinesFor(content_) <= maxVisibleLines_) return;

  setUserInteractionEnabled(true);
  // The label owns the recogniser and the recogniser owns this closure; a strong pointer here
  // would keep the label alive for ever.
  std::weak_ptr<CollapsableLabel> weak = sharedAs<CollapsableLabel>();
  tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->onTapGesture();
  });
  addGestureRecognizer(tapGesture_);
  if (expanded) {
    showExpandedText();
  } else {
    showCollapsedText();
  }
}

int CollapsableLabel::numberOfLinesFor(const std::string& text) const {
  ui::TextLayout::Options options;
  options.within = ui::Size{bounds().width(), 0};
  options.lineBreakMode = ui::LineBreakMode::WordWrap;
  const double height = ui::TextLayout::measure(text, font(), options).height;
  const double line = font().lineHeight();
  // Without a usable line height the count is 0, so configure treats the text as fitting.
  if (line <= 0) return 0;
  // A measured height may fall a hair short of whole lines.
  return static_cast<int>(std::floor(height / line + 1e-3));
}

void CollapsableLabel::showExpandedText() {
  ui::AttributedString text(content_, runAttributes(font(), textColor()));
  if (tapToCollapseText_) {
    text.append(ui::AttributedString(" " + *tapToCollapseText_,
                                     runAttributes(font(), UIColorMerchant::MTMediumGrayColor())));
  }
  setAttributedText(text);
}

void CollapsableLabel::showCollapsedText() {
  // With 5 visible lines the limit is 6 in a regular width and 7 otherwise. At 6 the coarse phase
  // ends within 5 lines and leaves the fine phase nothing to do; at 7 it may end on 6 lines, and
  // the fine phase trims the rest.
  const int lineLimit =
      maxVisibleLines_ + (horizontalSizeClass() == ui::SizeClass::Regular ? 1 : 2);
  ui::AttributedString text(collapsedText(lineLimit, kCoarseStep), runAttributes(font(), textColor()));
  if (tapToExpandText_) {
    text.append(ui::AttributedString(ellipsis(), runAttributes(font(), textColor())));
    text.append(ui::AttributedString(*tapToExpandText_, runAttributes(font(), UIColorMerchant::MTMediumGrayColor())));
  }
  setAttributedText(text);
}

std::string CollapsableLabel::collapsedText(int lineLimit, int step) const {
  if (numberOfLinesFor(content_) <= maxVisibleLines_) return content_;
  // Cutting between graphemes keeps a character made of several bytes or code points whole.
  const std::vector<std::string> characters = foundation::Text::graphemes(content_);
  auto prefix = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < characters.size(); ++i) text += characters[i];
    return text;
  };
  auto linesWithEllipsis = [&](std::size_t count) { return numberOfLinesFor(prefix(count) + ellipsis()); };

  std::size_t count = characters.size();
  // Only the size of the step counts: -20 tries 100, 80, 60 characters and so on, and goes from 15
  // straight to 0. It must not be zero, or the coarse loop would not advance.
  const std::size_t back = static_cast<std::size_t>(step < 0 ? -step : step);
  // Coarse: whole steps back while the candidate still takes the line limit; never before the start.
  while (count > 0 && linesWithEllipsis(count) >= lineLimit) count = count > back ? count - back : 0;
  // Fine: one character at a time down to the allowed lines.
  while (count > 0 && linesWithEllipsis(count) > maxVisibleLines_) --count;
  return prefix(count);
}

void CollapsableLabel::onTapGesture() {
  if (!attributedText()) return;
  const std::string& shown = attributedText()->string();
  // In a label 200 high the band runs from 155 to 200; a label lower than the band takes taps over
  // its whole height.
  const ui::Rect band(0, bounds().height() - kTapBandHeight, bounds().width(), kTapBandHeight);
  auto inBand = [&] { return tapGesture_ && band.contains(tapGesture_->locationInView(this)); };
  // The expand text is looked for first: a whole text that contains it still asks for more.
  if (tapToExpandText_ && shown.find(*tapToExpandText_) != std::string::npos) {
    if (inBand()) {
      if (auto delegate = delegate_.lock()) delegate->didTapViewMore();
    }
    return;
  }
  if (tapToCollapseText_ && shown.find(*tapToCollapseText_) != std::string::npos && inBand()) {
    if (auto delegate = delegate_.lock()) delegate->didTapViewLess();
  }
}
