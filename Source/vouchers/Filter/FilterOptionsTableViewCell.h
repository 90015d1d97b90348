#pragma once

#include <memory>

#include "Source/vouchers/Filter/FilterOptionsItemDO.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// One choice of the filter screen: its title, a check mark on the chosen one, and for the
// custom campaign an arrow and the chosen campaign's title.
class FilterOptionsTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_filterItem";
  explicit FilterOptionsTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier)
      : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
  static std::shared_ptr<FilterOptionsTableViewCell> create();
  void awakeFromNib() override;
  void setup(const FilterOptionsItemDO& item, bool lastSectionItem);
  void layoutSubviews() override;

  std::shared_ptr<ui::View> dividerLineView;
  double dividerLineViewLeading = 16;
  std::shared_ptr<ui::Label> subtitleLabel, titleLabel;
  std::shared_ptr<ui::ImageView> checkmarkImageView, disclosureImageView;
  double titleLabelTopConstraint = 12;
};
