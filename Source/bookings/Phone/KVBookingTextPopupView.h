/*
 * Declares a popup whose box grows with its text. Its subviews are made by the static factory, not
 * by the inherited constructors, and layout uses them without a null check, so instances need to
 * come from the factory.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/uikit/KVFontImageView.h"
#include "Source/uikit/MTPopupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// A booking text too long for its card (the customer's answer, the deal), shown whole over the
// window; a tap anywhere closes it.
class KVBookingTextPopupView : public KVPopupView {
 public:
  using KVPopupView::KVPopupView;
  // An absent or empty textLight leaves out the second paragraph and its gap.
  static std::shared_ptr<KVBookingTextPopupView> bookingTextPopupViewForIcon(const std::string& icon,
                                                                             const std::string& textDark,
                                                                             const std::optional<std::string>& textLight);
  void dismissAction();
  // Measures both labels at the current width on each pass, so a change of bounds rewraps the text
  // and recentres the box.
  void layoutSubviews() override;

  const std::shared_ptr<ui::View>& innerView() const { return innerView_; }
  const std::shared_ptr<ui::Label>& darkLabel() const { return darkLabel_; }
  const std::shared_ptr<ui::Label>& lightLabel() const { return lightLabel_; }
  const std::shared_ptr<KVFontImageView>& iconFontImageView() const { return iconFontImageView_; }
  const std::shared_ptr<ui::Button>& dismissButton() const { return dismissButton_; }

 private:
  std::shared_ptr<ui::View> innerView_;
  std::shared_ptr<ui::Label> darkLabel_;
  std::shared_ptr<ui::Label> lightLabel_;
  std::shared_ptr<KVFontImageView> iconFontImageView_;
  std::shared_ptr<ui::Button> dismissButton_;
};
