#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"

class MTUserAccountActionDO;

namespace ui {
class Label;
}

// A row of the account pop-over: the action's title, and its subtitle below when it has one.
class MTUserAccountCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_userAccountActionCell";

  // A styled cell with its labels.
  static std::shared_ptr<MTUserAccountCell> make();
  void awakeFromNib() override;

  static double calculateHeightForUserAccountAction(const MTUserAccountActionDO& action);
  void setUpWithUserAccountAction(const MTUserAccountActionDO& action);

  std::shared_ptr<ui::Label> title() const { return title_; }
  std::shared_ptr<ui::Label> subtitle() const { return subtitle_; }
  // The title's offset from the cell's vertical centre.
  double titleCenterYconstant() const { return titleCenterY_; }

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> title_;
  std::shared_ptr<ui::Label> subtitle_;
  double titleCenterY_ = 0;
};
