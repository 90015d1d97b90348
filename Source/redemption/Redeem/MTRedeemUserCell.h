#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"

namespace ui {
class Label;
}

// A row of the name search's results: the customer's name over a thin line. Highlighting paints
// it light grey.
class MTRedeemUserCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_redeemUserCell";
  static constexpr double kRowHeight = 70;
  // The text and the line start this far in from the row's edge, where the keyboard's focus ring
  // is drawn; the list reaches out as far past the screen's margin, so the text stays on it.
  static constexpr double kTextInset = 8;

  explicit MTRedeemUserCell(const ui::Rect& frame = {});
  static std::shared_ptr<MTRedeemUserCell> create();
  void setText(const std::string& text);
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  std::shared_ptr<ui::View> bottomLineView() const { return bottomLineView_; }

 protected:
  // The label and the line, once, right after construction.
  void buildSubviews();

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::View> bottomLineView_;
};
