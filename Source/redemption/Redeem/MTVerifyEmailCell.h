#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"

namespace ui {
class Label;
}

// A row of the verify-e-mail list: an e-mail address over a thin line. Highlighting paints
// it light grey.
class MTVerifyEmailCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_verifyEmailCell";
  static constexpr double kRowHeight = 70;

  explicit MTVerifyEmailCell(const ui::Rect& frame = {});
  static std::shared_ptr<MTVerifyEmailCell> create();
  void setText(const std::string& text);
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  std::shared_ptr<ui::View> bottomLineView() const { return bottomLineView_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::View> bottomLineView_;
};
