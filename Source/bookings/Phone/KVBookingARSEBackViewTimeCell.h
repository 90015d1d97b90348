#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// A start time in the grid on the back side of a tentative card.
class KVBookingARSEBackViewTimeCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KVBookingARSEBackViewTimeCell";
  explicit KVBookingARSEBackViewTimeCell(const ui::Rect& frame = {});
  static std::shared_ptr<KVBookingARSEBackViewTimeCell> create();
  void setSelected(bool selected) override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

 private:
  std::shared_ptr<ui::Label> textLabel_;
};
