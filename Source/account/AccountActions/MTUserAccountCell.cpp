/*
 * Draws one row of the account list. make builds the labels and backgrounds,
 * setUpWithUserAccountAction fills them and works out how far the title moves from the centre, and
 * layoutSubviews turns that offset into frames. The row height comes from a static method, so the
 * list can size rows without having a cell.
 */
#include "Source/account/AccountActions/MTUserAccountCell.h"

#include "Source/account/AccountActions/MTUserAccountActionDO.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kHeightWithSubtitle = 85;
constexpr double kHeightWithoutSubtitle = 65;
constexpr double kSideMargin = 16;

// A white (or selected grey) background with a hairline across its top.
std::shared_ptr<ui::View> backgroundWithTopLine(ui::Color colour) {
  auto background = std::make_shared<ui::View>();
  background->setBackgroundColor(colour);
  auto line = std::make_shared<ui::View>();
  line->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  // The width starts at 0 and the flexible-width mask lets the line grow with its background.
  line->setFrame({0, 0, 0, UIViewExtensions::onePixelScreenScaleBasedLineWidth()});
  background->addSubview(line);
  return background;
}

}  // namespace

std::shared_ptr<MTUserAccountCell> MTUserAccountCell::make() {
  auto cell = std::make_shared<MTUserAccountCell>();
  // Called by hand because the cell is built in code; without it the labels would stay null and
  // the set-up would do nothing.
  cell->awakeFromNib();
  return cell;
}

void MTUserAccountCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  title_ = std::make_shared<ui::Label>();
  title_->setFont(UIFontRedemption1::MTRegularFontWithSize(18));
  title_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  title_->setTextAlignment(ui::TextAlignment::Left);
  subtitle_ = std::make_shared<ui::Label>();
  subtitle_->setFont(UIFontRedemption1::MTItalicFontWithSize(15));
  subtitle_->setTextColor(UIColorMerchant::MTLightGrayColor());
  subtitle_->setTextAlignment(ui::TextAlignment::Left);
  contentView()->addSubview(title_);
  contentView()->addSubview(subtitle_);
  setBackgroundView(backgroundWithTopLine(ui::Color::white()));
  // Built by a second call because a view has only one parent, so the two backgrounds cannot share
  // a line.
  setSelectedBackgroundView(backgroundWithTopLine(UIColorMerchant::MTBackgroundGrayColor()));
}

double MTUserAccountCell::calculateHeightForUserAccountAction(const MTUserAccountActionDO& action) {
  return action.hasSubtitle() ? kHeightWithSubtitle : kHeightWithoutSubtitle;
}

void MTUserAccountCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  // Drops the previous entry's offset, so a reused cell starts with a centred title.
  titleCenterY_ = 0;
}

void MTUserAccountCell::setUpWithUserAccountAction(const MTUserAccountActionDO& action) {
  if (!title_) return;
  title_->setText(action.title());
  subtitle_->setText(action.subtitle());
  subtitle_->setHidden(!action.hasSubtitle());
  // The title moves up by half its height to make room for the subtitle.
  const double titleHeight = title_->intrinsicContentSize().height;
  titleCenterY_ = action.hasSubtitle() ? -titleHeight / 2 : 0;
  title_->setAccessibilityLabel(action.action() == MTUserAccountActionChangeMerchant ? "settings_change_merchant" : "");
  // The offset and text sizes only take effect in layoutSubviews, so a new pass is requested.
  setNeedsLayout();
}

void MTUserAccountCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  if (!title_) return;
  const auto bounds = this->bounds();
  const double width = std::max(0.0, bounds.size.width - 2 * kSideMargin);
  const double titleHeight = title_->intrinsicContentSize().height;
  // For a title 22 high in a row of 85 with a subtitle, the offset is -11 and the title starts at
  // 42.5 - 11 - 11 = 20.5; the subtitle follows at 44.5. Without a subtitle, a row of 65 puts the
  // title at 21.5.
  const double titleY = bounds.size.height / 2 + titleCenterY_ - titleHeight / 2;
  title_->setFrame({kSideMargin, titleY, width, titleHeight});
  const double subtitleHeight = subtitle_->intrinsicContentSize().height;
  subtitle_->setFrame({kSideMargin, titleY + titleHeight + 2, width, subtitleHeight});
}
