/*
 * Declares a screen with three roles: a module view tied to the redeem presenter, the target of
 * that presenter's calls, and the delegate of its own text field. Its state is the set of views,
 * the placeholder offset and the keyboard choice, and the getters hand these out for reading.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemCodeViewProtocol.h"
#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/TextField.h"

namespace ui {
// Names are enough for views held by pointer, while the text field's header is included in full
// because its delegate is a base class here.
class ActivityIndicatorView;
class Button;
class Label;
class View;
}  // namespace ui

// The redeem container's child in which the merchant types a voucher code and asks for its
// validation. A failed validation shows inline under the field; a redemption that has just
// ended shows a banner.
class MTRedeemCodeViewController : public MTModuleViewController<MTRedeemPresenterProtocol>,
                                   public MTRedeemCodeViewProtocol,
                                   public ui::TextFieldDelegate {
 public:
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  void touchesBegan(const ui::Touch& touch) override;

  // The floating action view stays visible on this screen, and the option list below names the
  // entry that does not go with it.
  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override;

  // MTRedeemCodeViewProtocol
  void useViewSettings(const MTRedeemViewSettingsDO& settings) override;
  // Locks the field and the button until hideActivityIndicator() is called, so the two calls
  // belong in pairs.
  void showActivityIndicator() override;
  void hideActivityIndicator() override;
  void showError(const MTAbstractError& error) override;
  void showSuccessMessage() override;

  // The validate button's action (also the return key while the button is enabled).
  void validateButtonAction();

  // ui::TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField& field) override;
  // Acts only on an empty field, so leaving a typed code changes nothing.
  void textFieldDidEndEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  // The view getters return null until loadView() has run.
  std::shared_ptr<ui::TextField> codeTextField() const { return codeTextField_; }
  std::shared_ptr<ui::Button> validateButton() const { return validateButton_; }
  std::shared_ptr<ui::Label> placeholderLabel() const { return placeholderLabel_; }
  double placeholderBottomConstraint() const { return placeholderBottom_; }
  std::shared_ptr<ui::View> bottomLineView() const { return bottomLineView_; }
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator() const { return activityIndicator_; }
  std::shared_ptr<ui::Label> errorLabel() const { return errorLabel_; }
  std::shared_ptr<ui::View> topMessageView() const { return topMessageView_; }
  std::shared_ptr<ui::Label> topMessageLabel() const { return topMessageLabel_; }
  bool numPadKeyboard() const { return numPadKeyboard_; }

 private:
  void mt_textChanged();
  void mt_updateValidateButton();
  void mt_clearError();
  void mt_focusedState();
  void mt_restingState();
  // Reads the error label's visibility, so there is no separate flag to keep in step.
  bool mt_errorShowing() const;

  std::shared_ptr<ui::TextField> codeTextField_;
  std::shared_ptr<ui::Button> validateButton_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  std::shared_ptr<ui::View> bottomLineView_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<ui::Label> errorLabel_;
  std::shared_ptr<ui::View> topMessageView_;
  std::shared_ptr<ui::Label> topMessageLabel_;
  // Offset of the placeholder, shared by the field style helper and the layout pass. It starts at
  // zero, for which customize() still applies the base placeholder style.
  double placeholderBottom_ = 0;
  // Kept apart from the field because the settings may come before the view is loaded.
  bool numPadKeyboard_ = false;
};
