#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The icon-and-title button of the deal detail's header (vouchers, sales cap, impact report).
// The owner adds the tap recognizer.
class DealDetailButtonView : public ui::View {
 public:
  explicit DealDetailButtonView(const ui::Rect& frame = {});

  // Styles the button and shows the title.
  void setup(const std::string& title);
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::ImageView> imageView_;
};
