#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"

namespace ui {
class Label;
}

// A row of the list-of-actions chooser: one text.
class MTListOfActionsCollectionViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_listOfActionsCell";

  explicit MTListOfActionsCollectionViewCell(const ui::Rect& frame = {});
  void layoutSubviews() override;

  // Reads and writes the label's text.
  std::string title() const;
  void setTitle(const std::string& title);
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
};
