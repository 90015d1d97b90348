#pragma once

#include <memory>

#include "Source/deals/DealList/DealListItemDO.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the campaign picker: the deal's title, a check mark on the chosen one, and a hair
// line under the row.
class DealListTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_dealCell";

  DealListTableViewCell();

  void setup(const DealListItemDO& item, bool checked);
  void awakeFromNib() override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  const std::shared_ptr<ui::ImageView>& checkmarkImageView() const { return checkmarkImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::View>& dividerLineView() const { return dividerLineView_; }
  double dividerLineViewHeight() const { return dividerLineViewHeight_; }

 private:
  void style();

  std::shared_ptr<ui::ImageView> checkmarkImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::View> dividerLineView_;
  double dividerLineViewHeight_ = 1;
  // The cell's own views, built with the cell and put into its content view once it is owned.
  std::shared_ptr<ui::View> body_ = std::make_shared<ui::View>();
};
