#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// A help action's row: its title, and a one-pixel line across the top unless it is the first.
class MTConfigActionCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_configActionCell";

  explicit MTConfigActionCell(const ui::Rect& frame = {});
  static std::shared_ptr<MTConfigActionCell> create();

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::string title() const { return titleLabel_->text(); }
  void setTitle(const std::string& title) { titleLabel_->setText(title); }
  bool firstCell() const { return firstCell_; }
  void setFirstCell(bool first);
  // The line drawn across the top of the (selected) background.
  std::shared_ptr<ui::View> dividerLine() const { return line_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::View> backgroundWithLine(const ui::Color& fill, const ui::Color& line,
                                               std::shared_ptr<ui::View>* lineOut) const;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::View> line_;
  bool firstCell_ = false;
};
