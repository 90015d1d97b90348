/*
 * Shows one name in a grey label on white, inset by 10 at the left and right; the label is made in
 * the constructor, so its text can be set before the first layout.
 */
#include "Source/redemption/Classic/KVNameCompletionTableViewCell.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

KVNameCompletionTableViewCell::KVNameCompletionTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      nameLabel_(std::make_shared<ui::Label>()) {
  nameLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  nameLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  setBackgroundColor(ui::Color::white());
}

void KVNameCompletionTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto content = contentView();
  // Layout runs many times, so the label is added only when it isn't in the content view yet.
  if (nameLabel_->superview() != content) content->addSubview(nameLabel_);
  nameLabel_->setFrame(content->bounds().insetBy(10, 0));
}
