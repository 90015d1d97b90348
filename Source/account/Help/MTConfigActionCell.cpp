/*
 * Draws a help row as a left-aligned title over a background with a line along its top edge. The
 * line belongs to the backgrounds, so setFirstCell replaces both of them to change its colour. Use
 * create to get a complete cell: the constructor alone neither adds the title to the content view
 * nor builds the backgrounds. layoutSubviews fits the parts to the current bounds.
 */
#include "Source/account/Help/MTConfigActionCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

MTConfigActionCell::MTConfigActionCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
  titleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  titleLabel_->setTextAlignment(ui::TextAlignment::Left);
}

std::shared_ptr<MTConfigActionCell> MTConfigActionCell::create() {
  // Views join the tree once the cell is shared, so that they know their parent.
  auto cell = std::make_shared<MTConfigActionCell>();
  cell->contentView()->addSubview(cell->titleLabel_);
  cell->setFirstCell(false);
  return cell;
}

std::shared_ptr<ui::View> MTConfigActionCell::backgroundWithLine(const ui::Color& fill, const ui::Color& lineColor,
                                                                 std::shared_ptr<ui::View>* lineOut) const {
  // This is the size at the time of the call; layoutSubviews resizes the background later, and the
  // line's flexible width lets it follow.
  const auto size = bounds().size;
  auto background = std::make_shared<ui::View>(ui::Rect(0, 0, size.width, size.height));
  background->setBackgroundColor(fill);
  auto line = std::make_shared<ui::View>(
      ui::Rect(0, 0, size.width, UIViewExtensions::onePixelScreenScaleBasedLineWidth()));
  line->setBackgroundColor(lineColor);
  line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  background->addSubview(line);
  // Only the normal background asks for its line, so dividerLine returns that one and not the
  // selected background's.
  if (lineOut) *lineOut = line;
  return background;
}

void MTConfigActionCell::setFirstCell(bool first) {
  firstCell_ = first;
  // The first row still has a line, but a clear one, so dividerLine is not null there either.
  const ui::Color lineColor = first ? ui::Color::clear() : UIColorMerchant::MTLightGrayColor();
  setBackgroundView(backgroundWithLine(ui::Color::white(), lineColor, &line_));
  setSelectedBackgroundView(backgroundWithLine(UIColorMerchant::MTBackgroundGrayColor(), lineColor, nullptr));
}

void MTConfigActionCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const auto size = bounds().size;
  contentView()->setFrame(ui::Rect(0, 0, size.width, size.height));
  // The title is inset by 20 on both sides: a width of 250 leaves 210, and a width of 30 gives 0
  // instead of -10.
  titleLabel_->setFrame(ui::Rect(20, 0, std::max(0.0, size.width - 40), size.height));
  for (const auto& v : {backgroundView(), selectedBackgroundView()}) {
    if (v) v->setFrame(ui::Rect(0, 0, size.width, size.height));
  }
}
