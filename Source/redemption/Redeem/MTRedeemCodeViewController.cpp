/*
 * Lays out a one-field code entry screen and turns the merchant's typing into validation requests
 * to the presenter. The presenter's answers come back as calls that show a spinner, an inline
 * error or a success banner. The error label's own visibility is the error state: the text and
 * focus callbacks read it to decide whether the field keeps its error look or returns to the
 * focused or resting one. The validate button follows the text, being disabled while the field is
 * empty and while an answer is awaited. The views exist from loadView on, so apart from the
 * settings call the methods need a loaded view.
 */
#include "Source/redemption/Redeem/MTRedeemCodeViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/redemption/Redeem/MTRedeemFieldStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace {

// The banner sits 12 points from the top and so ends at 56, which leaves it clear of the field at
// 110.
constexpr double kBannerHeight = 44;
constexpr double kFieldTop = 110;
constexpr double kFieldHeight = 50;
constexpr double kButtonGap = 12;
// The button's images are 200 by 56.
constexpr double kButtonAspect = 200.0 / 56.0;

// Both sizes switch at a width of 500. At 600 the margin is 40 and the button 130 by 36 (130 /
// 3.571 is 36.4, rounded), leaving a field of 600 - 80 - 130 - 12 = 378. At 320 they are 20 and
// 100 by 28, and the field gets 168.
double marginFor(double width) { return width >= 500 ? 40 : 20; }
double buttonWidthFor(double width) { return width >= 500 ? 130 : 100; }

}  // namespace

void MTRedeemCodeViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  codeTextField_ = std::make_shared<ui::TextField>();
  codeTextField_->setAccessibilityIdentifier("redemption_code_field");
  placeholderLabel_ = std::make_shared<ui::Label>();
  // The label lies over the text field, so it must let touches through for a tap on it to reach
  // the field.
  placeholderLabel_->setUserInteractionEnabled(false);
  bottomLineView_ = std::make_shared<ui::View>();
  validateButton_ = std::make_shared<ui::Button>();
  validateButton_->setAccessibilityIdentifier("redemption_validate");
  activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  // Visibility is steered by setHidden alone, so stopping the animation must not hide the spinner
  // as well.
  activityIndicator_->setHidesWhenStopped(false);
  errorLabel_ = std::make_shared<ui::Label>();
  errorLabel_->setNumberOfLines(0);
  errorLabel_->setAccessibilityIdentifier("redemption_code_error");
  topMessageView_ = std::make_shared<ui::View>();
  topMessageLabel_ = std::make_shared<ui::Label>();
  topMessageLabel_->setTextAlignment(ui::TextAlignment::Center);
  topMessageView_->addSubview(topMessageLabel_);
  topMessageView_->setHidden(true);
  // The order is the stacking order: the placeholder comes after the field it covers, and the
  // banner is added last to lie on top.
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{codeTextField_, placeholderLabel_, bottomLineView_,
                                                              validateButton_, activityIndicator_, errorLabel_,
                                                              topMessageView_}) {
    root->addSubview(v);
  }
  codeTextField_->setDelegate(sharedAs<MTRedeemCodeViewController>());
  // The controls belong to this controller and keep these closures, so a strong capture would be a
  // cycle that keeps the screen alive.
  std::weak_ptr<MTRedeemCodeViewController> weak = sharedAs<MTRedeemCodeViewController>();
  codeTextField_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->mt_textChanged();
      },
      ui::ControlEvent::EditingChanged);
  validateButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->validateButtonAction();
      },
      ui::ControlEvent::TouchUpInside);
}

void MTRedeemCodeViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double margin = marginFor(bounds.width());
  const double buttonWidth = buttonWidthFor(bounds.width());
  const double buttonHeight = std::round(buttonWidth / kButtonAspect);
  // A view narrower than margins, button and gap together would give a negative width, so it stops
  // at zero.
  const double fieldWidth = std::max(0.0, bounds.width() - 2 * margin - buttonWidth - kButtonGap);
  const ui::Rect field{margin, kFieldTop, fieldWidth, kFieldHeight};
  codeTextField_->setFrame(field);
  // The frame is computed from the current placeholder offset, so a new layout pass keeps the
  // label where the last field state put it.
  placeholderLabel_->setFrame(MTRedeemFieldStyle::placeholderFrame(field, placeholderBottom_));
  bottomLineView_->setFrame({margin, field.maxY() + 1, fieldWidth, 1});
  const ui::Rect button{field.maxX() + kButtonGap, std::round(field.midY() - buttonHeight / 2), buttonWidth,
                       buttonHeight};
  validateButton_->setFrame(button);
  activityIndicator_->setFrame({button.midX() - 10, button.midY() - 10, 20, 20});
  const double errorWidth = std::max(0.0, bounds.width() - 2 * margin);
  // The message wraps over as many lines as it needs at this width, measured within a height of
  // 200. A short or empty text still gets 24 points.
  const double errorHeight = errorLabel_->sizeThatFits({errorWidth, 200}).height;
  errorLabel_->setFrame({margin, field.maxY() + 12, errorWidth, std::max(24.0, errorHeight)});
  topMessageView_->setFrame({margin, 12, std::max(0.0, bounds.width() - 2 * margin), kBannerHeight});
  topMessageLabel_->setFrame(topMessageView_->bounds().insetBy(8, 0));
}

void MTRedeemCodeViewController::localize() {
  placeholderLabel_->setText(KVLocalizedString("redemption_voucher_code"));
  topMessageLabel_->setText(KVLocalizedString("redemption_redemption_success"));
}

void MTRedeemCodeViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  validateButton_->setBackgroundImage(ui::Image::named("tablet_btn_next_default"), ui::ControlState::Normal);
  validateButton_->setBackgroundImage(ui::Image::named("tablet_btn_next_pressed"), ui::ControlState::Highlighted);
  validateButton_->setBackgroundImage(ui::Image::named("tablet_btn_next_disabled"), ui::ControlState::Disabled);
  // Customizing again must not undo the look of a placeholder that has already moved, so the base
  // style is applied only while the offset is zero or less.
  if (placeholderBottom_ <= 0) UILabelStyle::applyPlaceholderStyle(*placeholderLabel_);
  codeTextField_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  codeTextField_->setFont(UIFontRedemption1::MTLightFontWithSize(30));
  errorLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  errorLabel_->setTextColor(UIColorMerchant::MTOrangeColor());
  topMessageView_->layer()->setBorderWidth(1);
  topMessageView_->layer()->setBorderColor(UIColorMerchant::MTKolvaneGreenColor());
  topMessageView_->setBackgroundColor(ui::Color::white());
  UILabelStyle::applySuccessStyle(*topMessageLabel_);
  topMessageLabel_->setTextAlignment(ui::TextAlignment::Center);
  // The settings can arrive before the field exists, in which case the remembered flag takes
  // effect here.
  codeTextField_->setKeyboardType(numPadKeyboard_ ? ui::KeyboardType::NumberPad : ui::KeyboardType::Default);
  // A colour already set by the focused, resting or error look is kept.
  if (!bottomLineView_->backgroundColor()) bottomLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
}

std::optional<std::vector<std::string>> MTRedeemCodeViewController::incompatibleFloatingActionButtonOptions() const {
  return std::vector<std::string>{"but_redeem"};
}

void MTRedeemCodeViewController::viewWillAppear(bool animated) {
  // The presenter is asked for an update before the field is reset and takes focus.
  if (auto presenter = this->presenter()) presenter->eventUpdateView();
  MTModuleViewController::viewWillAppear(animated);
  codeTextField_->setText("");
  mt_updateValidateButton();
  // Hidden before the field takes focus, because a visible error makes textFieldDidBeginEditing
  // skip the focused look.
  errorLabel_->setHidden(true);
  // The spinner runs from now on while hidden, so showing and hiding it later only flips its
  // visibility.
  activityIndicator_->startAnimating();
  activityIndicator_->setHidden(true);
  codeTextField_->becomeFirstResponder();
}

void MTRedeemCodeViewController::touchesBegan(const ui::Touch&) { codeTextField_->resignFirstResponder(); }

// MARK: MTRedeemCodeViewProtocol

void MTRedeemCodeViewController::useViewSettings(const MTRedeemViewSettingsDO& settings) {
  // Remembered even without a field, for customize() to apply once the view is loaded.
  numPadKeyboard_ = settings.numPadKeyboard();
  if (codeTextField_) {
    codeTextField_->setKeyboardType(numPadKeyboard_ ? ui::KeyboardType::NumberPad : ui::KeyboardType::Default);
  }
}

void MTRedeemCodeViewController::showActivityIndicator() {
  // The return key checks this button too, so disabling it also blocks a second request from the
  // keyboard.
  validateButton_->setEnabled(false);
  codeTextField_->setEnabled(false);
  activityIndicator_->setHidden(false);
}

void MTRedeemCodeViewController::hideActivityIndicator() {
  codeTextField_->setEnabled(true);
  // The button does not simply come back on: it stays disabled if the field is empty.
  mt_updateValidateButton();
  activityIndicator_->setHidden(true);
}

void MTRedeemCodeViewController::showError(const MTAbstractError& error) {
  // An error without a message shows an empty label, which still counts as an error showing.
  errorLabel_->setText(error.suggestedMessage().value_or(""));
  MTRedeemFieldStyle::error(*placeholderLabel_, *bottomLineView_);
  errorLabel_->setHidden(false);
  // The label's height depends on its text, so the frames have to be computed again.
  view()->setNeedsLayout();
}

void MTRedeemCodeViewController::showSuccessMessage() { topMessageView_->setHidden(false); }

// MARK: Validation

void MTRedeemCodeViewController::validateButtonAction() {
  codeTextField_->resignFirstResponder();
  Tracking::GASendEventWithCategory("REDEMPTION", "CODE_ATTEMPT");
  // The error of the previous attempt goes; an answer that comes at once (a code refused before
  // any request) stays.
  if (mt_errorShowing()) mt_clearError();
  // The last redemption's banner is not this code's result.
  topMessageView_->setHidden(true);
  // The attempt has been tracked by now even if the field is empty, but an empty code does not
  // reach the presenter.
  const std::string code = codeTextField_->text();
  if (!code.empty()) {
    if (auto presenter = this->presenter()) presenter->eventValidateMainCode(code);
  }
}

// MARK: Field

bool MTRedeemCodeViewController::mt_errorShowing() const { return !errorLabel_->isHidden(); }

void MTRedeemCodeViewController::mt_updateValidateButton() {
  validateButton_->setEnabled(!codeTextField_->text().empty());
}

// Picks the look that follows an error: resting for an empty field without focus, focused
// otherwise. A field holding "123" therefore keeps the focused look even when it is not being
// edited.
void MTRedeemCodeViewController::mt_clearError() {
  errorLabel_->setHidden(true);
  mt_updateValidateButton();
  if (codeTextField_->isFirstResponder()) {
    mt_focusedState();
  } else if (codeTextField_->text().empty()) {
    mt_restingState();
  } else {
    mt_focusedState();
  }
}

void MTRedeemCodeViewController::mt_focusedState() {
  MTRedeemFieldStyle::focus(*placeholderLabel_, *bottomLineView_, *codeTextField_, placeholderBottom_, kFieldHeight);
}

void MTRedeemCodeViewController::mt_restingState() {
  MTRedeemFieldStyle::rest(*placeholderLabel_, *bottomLineView_, *codeTextField_, placeholderBottom_);
}

void MTRedeemCodeViewController::mt_textChanged() {
  // The first edit after a failure removes the error, and any edit removes the banner of the
  // previous redemption.
  if (mt_errorShowing()) {
    mt_clearError();
  }
  mt_updateValidateButton();
  topMessageView_->setHidden(true);
}

void MTRedeemCodeViewController::textFieldDidBeginEditing(ui::TextField&) {
  // Returning to a refused code keeps its error visible until the text changes.
  if (!mt_errorShowing()) mt_focusedState();
}

void MTRedeemCodeViewController::textFieldDidEndEditing(ui::TextField& field) {
  // A code left in the field keeps its look and its error. Only an emptied field drops the error
  // and goes to rest.
  if (!field.text().empty()) return;
  if (mt_errorShowing()) errorLabel_->setHidden(true);
  mt_updateValidateButton();
  mt_restingState();
}

bool MTRedeemCodeViewController::textFieldShouldReturn(ui::TextField&) {
  if (validateButton_->isEnabled()) validateButtonAction();
  return false;
}
