#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/redemption/Validated/MTValidatedCellDelegate.h"
#include "Source/redemption/Validated/MTValidatedDO.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextStyle.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class MTPrimaryButton;

// One voucher of the validated screen: what it is worth, its title, code, date and status, an
// expandable fine print, and the bill and tip entry; its button redeems the voucher with the
// amounts typed. Amounts are integers of minor units, entered from the right.
class MTValidatedCell : public ui::CollectionViewCell,
                        public ui::TextFieldDelegate,
                        public ui::GestureRecognizerDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_validatedCell";
  // A formatted amount this long (UTF-16 code units) or longer is refused.
  static constexpr std::size_t kMaxFormattedLength = 11;
  // The cell's width from which the bill entry sits in a column of its own beside the texts.
  static constexpr double kWideLayoutWidth = 700;

  explicit MTValidatedCell(const ui::Rect& frame = {});
  static std::shared_ptr<MTValidatedCell> create();

  // Fills the cell. A voucher other than the one shown starts with its amounts at 0; the owner
  // gives back the amounts it kept for it with setAmounts().
  void setupWithVoucher(const MTValidatedDO& voucher, bool expanded);
  void setAmounts(std::int64_t totalBillAmount, std::int64_t tipBillAmount);
  static double calculateHeightForVoucher(const MTValidatedDO& voucher, double width, bool expanded);
  static double mt_calculateTitleWidth(double width);
  // Acts on a pending touch of the expand (YES) or collapse (NO) label; answers whether it did.
  bool didSelectCell(bool expand);
  void expandText();
  void compressText();
  void hiddeFinePrint(bool hidden);
  void redeemButtonAction();

  void layoutSubviews() override;

  // ui::TextFieldDelegate
  bool shouldChangeCharactersInRange(ui::TextField& field, ui::Range range, const std::string& replacement) override;
  bool textFieldShouldBeginEditing(ui::TextField& field) override;
  bool textFieldShouldEndEditing(ui::TextField& field) override;
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  // ui::GestureRecognizerDelegate
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

  std::shared_ptr<MTValidatedCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTValidatedCellDelegate>& delegate) { delegate_ = delegate; }
  const std::string& voucherIdentifier() const { return voucherIdentifier_; }
  const std::string& voucherCurrency() const { return voucherCurrency_; }
  std::int64_t totalBillAmount() const { return totalBillAmount_; }
  std::int64_t tipBillAmount() const { return tipBillAmount_; }
  bool finePrintPendingAction() const { return finePrintPendingAction_; }
  bool expanded() const { return expanded_; }

  std::shared_ptr<MTPrimaryButton> actionButton() const { return actionButton_; }
  std::shared_ptr<ui::Label> creditLabel() const { return creditLabel_; }
  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ui::Label> codeIntroLabel() const { return codeIntroLabel_; }
  std::shared_ptr<ui::Label> codeLabel() const { return codeLabel_; }
  std::shared_ptr<ui::Label> dateIntroLabel() const { return dateIntroLabel_; }
  std::shared_ptr<ui::Label> dateLabel() const { return dateLabel_; }
  std::shared_ptr<ui::Label> statusLabel() const { return statusLabel_; }
  std::shared_ptr<ui::View> statusDotView() const { return statusDotView_; }
  std::shared_ptr<ui::Label> finePrintTitleLabel() const { return finePrintTitleLabel_; }
  std::shared_ptr<ui::Label> finePrintLabel() const { return finePrintLabel_; }
  std::shared_ptr<ui::Label> viewMoreLabel() const { return viewMoreLabel_; }
  std::shared_ptr<ui::Label> viewLessLabel() const { return viewLessLabel_; }
  std::shared_ptr<ui::View> billViews() const { return billViews_; }
  std::shared_ptr<ui::Label> trackBillLabel() const { return trackBillLabel_; }
  std::shared_ptr<ui::Label> totalBillPlaceholderLabel() const { return totalBillPlaceholderLabel_; }
  double totalBillPlaceholderBottomConstraint() const { return totalBillPlaceholderBottom_; }
  std::shared_ptr<ui::TextField> totalBillTextField() const { return totalBillTextField_; }
  std::shared_ptr<ui::View> totalBillLineView() const { return totalBillLineView_; }
  std::shared_ptr<ui::Label> tipPlaceholderLabel() const { return tipPlaceholderLabel_; }
  double tipPlaceholderBottomConstraint() const { return tipPlaceholderBottom_; }
  std::shared_ptr<ui::TextField> tipTextField() const { return tipTextField_; }
  std::shared_ptr<ui::View> tipLineView() const { return tipLineView_; }

 private:
  void mt_localize();
  void mt_customize(const MTValidatedDO& voucher);
  void mt_totalBillStyleFocused();
  void mt_totalBillStyleNotFocused();
  void mt_tipStyleFocused();
  void mt_tipStyleNotFocused();
  std::int64_t mt_getAmountForTextField(const ui::TextField& field) const;
  void mt_setAmount(std::int64_t amount, const std::string& formatted, ui::TextField& field);
  std::string mt_formatted(std::int64_t amount) const;

  std::weak_ptr<MTValidatedCellDelegate> delegate_;
  std::string voucherIdentifier_;
  std::string voucherCurrency_;
  std::int64_t totalBillAmount_ = 0;
  std::int64_t tipBillAmount_ = 0;
  std::optional<ui::AttributedString> htmlFineprint_;
  bool finePrintPendingAction_ = false;
  bool expanded_ = false;
  double totalBillPlaceholderBottom_ = 0;
  double tipPlaceholderBottom_ = 0;
  std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;

  std::shared_ptr<MTPrimaryButton> actionButton_;
  std::shared_ptr<ui::Label> creditLabel_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> codeIntroLabel_;
  std::shared_ptr<ui::Label> codeLabel_;
  std::shared_ptr<ui::Label> dateIntroLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::View> statusDotView_;
  std::shared_ptr<ui::Label> finePrintTitleLabel_;
  std::shared_ptr<ui::Label> finePrintLabel_;
  std::shared_ptr<ui::Label> viewMoreLabel_;
  std::shared_ptr<ui::Label> viewLessLabel_;
  std::shared_ptr<ui::View> billViews_;
  std::shared_ptr<ui::Label> trackBillLabel_;
  std::shared_ptr<ui::Label> totalBillPlaceholderLabel_;
  std::shared_ptr<ui::TextField> totalBillTextField_;
  std::shared_ptr<ui::View> totalBillLineView_;
  std::shared_ptr<ui::Label> tipPlaceholderLabel_;
  std::shared_ptr<ui::TextField> tipTextField_;
  std::shared_ptr<ui::View> tipLineView_;
};
