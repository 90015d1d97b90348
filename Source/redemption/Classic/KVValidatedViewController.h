#pragma once

#include <memory>

#include "Source/shell/module/KVViewController.h"

class KVPrimaryButton;
class KVVoucher;

namespace ui {
class View;
}  // namespace ui

namespace ui {
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

// The base of the older flow's result screens: status image, title and subtitle, a primary
// button and the voucher detail bar button. The voucher is the store's entity, so every read
// sees its latest attributes.
class KVValidatedViewController : public KVViewController {
 public:
  static constexpr const char* kVoucherSegue = "seg_validateVoucher";

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void customize() override;

  std::shared_ptr<KVVoucher> voucher() const { return voucher_; }
  virtual void setVoucher(const std::shared_ptr<KVVoucher>& voucher) { voucher_ = voucher; }

  virtual void backAction();
  void infoAction();

  const std::shared_ptr<ui::ImageView>& statusImageView() const { return statusImageView_; }
  const std::shared_ptr<ui::Label>& statusTitleLabel() const { return statusTitleLabel_; }
  const std::shared_ptr<ui::Label>& statusSubtitleLabel() const { return statusSubtitleLabel_; }
  const std::shared_ptr<KVPrimaryButton>& primaryButton() const { return primaryButton_; }
  // Holds the image, the texts and what the subclass adds below them; the button stays outside.
  const std::shared_ptr<ui::ScrollView>& contentScrollView() const { return contentScrollView_; }

 protected:
  virtual void primaryButtonAction() {}
  // Set when the primary button's action has gone out; until a failure lets the merchant try
  // again, or the screen shows afresh, further presses (a held key, a second click, the moment
  // between the answer and the next screen covering this one) send nothing.
  bool isActionSent() const { return actionSent_; }
  void setActionSent(bool sent) { actionSent_ = sent; }
  // The space the subclass keeps below the texts (the bill entry), and where the button sits.
  virtual double contentHeightBelowTexts() const { return 0; }
  virtual void layoutBelowTexts(double top, double width) { (void)top; (void)width; }
  // The part below the texts being typed in, kept in sight over the keyboard.
  virtual std::shared_ptr<ui::View> editedViewBelowTexts() const { return nullptr; }
  // How far the bottom area moves up (over the keyboard).
  double bottomOffset_ = 0;

 private:
  // A long outcome reads in the subtitle's size so it keeps to a few lines.
  void fitTitleFont(double width);
  double wholeLinesHeight(double limit, double titleHeight, double subtitleHeight) const;

  std::shared_ptr<KVVoucher> voucher_;
  bool actionSent_ = false;
  std::shared_ptr<ui::ImageView> statusImageView_;
  std::shared_ptr<ui::Label> statusTitleLabel_;
  std::shared_ptr<ui::Label> statusSubtitleLabel_;
  std::shared_ptr<KVPrimaryButton> primaryButton_;
  std::shared_ptr<ui::ScrollView> contentScrollView_;
  std::shared_ptr<ui::ScrollView> textsScrollView_;
};
