/*
 * Shows one line of text in a row through a label that also serves as the storage for the title.
 * The label exists from construction, so a title can be set before the first layout; that layout
 * then attaches it together with the normal and selected backgrounds.
 */
#include "Source/uikit/MTListOfActionsCollectionViewCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

MTListOfActionsCollectionViewCell::MTListOfActionsCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame), titleLabel_(std::make_shared<ui::Label>()) {
  titleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  titleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  titleLabel_->setTextAlignment(ui::TextAlignment::Left);
}

void MTListOfActionsCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // Added here: a view takes subviews only once it is shared.
  if (titleLabel_->superview() != contentView()) {
    auto background = std::make_shared<ui::View>();
    background->setBackgroundColor(ui::Color::white());
    setBackgroundView(background);
    auto selected = std::make_shared<ui::View>();
    selected->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
    setSelectedBackgroundView(selected);
    contentView()->addSubview(titleLabel_);
  }
  // Done on every pass, so the label follows a cell whose size changes: a 320 wide content view
  // leaves 280 for the text, starting at x 20.
  titleLabel_->setFrame(contentView()->bounds().insetBy(20, 0));
}

std::string MTListOfActionsCollectionViewCell::title() const { return titleLabel_->text(); }

void MTListOfActionsCollectionViewCell::setTitle(const std::string& title) { titleLabel_->setText(title); }
