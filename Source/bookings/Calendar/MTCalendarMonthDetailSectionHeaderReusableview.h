#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// A day's heading in the month list: its date in upper case in the lower half of the header.
class MTCalendarMonthDetailSectionHeaderReusableview : public ui::CollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "MTCalendarMonthDetailSectionHeaderReusableview";
  explicit MTCalendarMonthDetailSectionHeaderReusableview(const ui::Rect& frame = {});
  static std::shared_ptr<MTCalendarMonthDetailSectionHeaderReusableview> create();
  void setTitle(const std::string& title);
  std::string title() const { return titleLabel_->text(); }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> titleLabel_;
};
