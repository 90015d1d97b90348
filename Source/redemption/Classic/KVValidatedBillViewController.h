#pragma once

#include <memory>

#include "Source/redemption/Classic/KVBillAddViewDelegate.h"
#include "Source/redemption/Classic/KVValidatedViewController.h"
#include "platform/ui/Keyboard.h"

class KVBillAddView;

// A result screen with the bill entry. The screen is the keyboard's first responder itself and
// passes typed digits on to the bill view; the bottom area moves above the keyboard.
class KVValidatedBillViewController : public KVValidatedViewController,
                                      public KVBillAddViewDelegate,
                                      public ui::FocusStepping {
 public:
  ~KVValidatedBillViewController() override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Amounts typed and not sent stay: Escape does not go back over them.
  bool escapePressed() override;

  void dismissKeyboardAction() { showKeyboard(false); }
  // Return and Tab move from the bill to the tip; from the tip, Tab moves on to the screen's
  // button and Return presses it. Shift-Tab goes back.
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool focusNext(bool backwards) override;
  std::shared_ptr<ui::View> focusedPart() const override;

  void willEditTotalBill(KVBillAddView& view) override;
  void willEditTipBill(KVBillAddView& view) override;
  std::shared_ptr<KVVoucher> voucherForUpdate() override { return voucher(); }

  const std::shared_ptr<KVBillAddView>& billView() const { return billView_; }
  double bottomViewBottomConstant() const { return bottomOffset_; }

 protected:
  double contentHeightBelowTexts() const override;
  void layoutBelowTexts(double top, double width) override;
  std::shared_ptr<ui::View> editedViewBelowTexts() const override { return focusedPart(); }

 private:
  void keyboardChanged(bool shown, double height);
  void stopObservingKeyboard();

  std::shared_ptr<KVBillAddView> billView_;
  bool observingKeyboard_ = false;
};
