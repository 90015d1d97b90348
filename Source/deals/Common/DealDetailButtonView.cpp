/*
 * Stacks a fixed-size icon over a centred title of up to two lines. Measuring and layout share the
 * same icon size and gap, so a button given its measured height has just enough room for the
 * title.
 */
#include "Source/deals/Common/DealDetailButtonView.h"

#include <algorithm>
#include <cmath>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/TextLayout.h"

namespace {
constexpr double kIconSize = 24;
constexpr double kGap = 6;
}  // namespace

DealDetailButtonView::DealDetailButtonView(const ui::Rect& frame) : ui::View(frame) {
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setNumberOfLines(2);
  imageView_ = std::make_shared<ui::ImageView>();
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  setUserInteractionEnabled(true);
}

// Call it before measuring, since sizeThatFits uses the font and text set here. The image itself
// is left to the owner; only its tint is set.
void DealDetailButtonView::setup(const std::string& title) {
  titleLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  titleLabel_->setTextColor(UIColorMerchant::MTKolvaneGreenColor());
  imageView_->setTintColor(UIColorMerchant::MTKolvaneGreenColor());
  titleLabel_->setText(title);
  setAccessibilityLabel(title);
  setNeedsLayout();
}

ui::Size DealDetailButtonView::sizeThatFits(ui::Size size) const {
  ui::TextLayout::Options options;
  // Keeps the measuring width at 1 or more when the offered width is zero or negative.
  options.within = {std::max(1.0, size.width), 0};
  options.numberOfLines = 2;
  const auto text = ui::TextLayout::measure(titleLabel_->text(), titleLabel_->font(), options);
  // The width is returned as offered and the text height is rounded up so that no line is cut:
  // 28.6 gives 24 + 6 + 29 = 59.
  return {size.width, kIconSize + kGap + std::ceil(text.height)};
}

void DealDetailButtonView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Subviews join once the view is owned (not while it is being built).
  if (imageView_->superview().get() != this) addSubview(imageView_);
  if (titleLabel_->superview().get() != this) addSubview(titleLabel_);
  const auto b = bounds();
  imageView_->setFrame(ui::Rect(std::round((b.width() - kIconSize) / 2), 0, kIconSize, kIconSize));
  // A button lower than 30 points leaves the title no height instead of a negative one.
  titleLabel_->setFrame(ui::Rect(0, kIconSize + kGap, b.width(), std::max(0.0, b.height() - kIconSize - kGap)));
}
