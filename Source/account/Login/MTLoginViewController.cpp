/*
 * Runs the sign-in screen and, with adminScene_ set, a password check for the user already signed
 * in. The views are built in code, filled from the presenter on appearance and placed by
 * viewDidLayoutSubviews, which ends by scrolling them clear of the keyboard. Presses go to the
 * presenter, and the view protocol methods let it answer. Text left in the fields is saved when
 * editing ends and put back on the next appearance. The country views and the cancel button exist
 * in one scene only, so shared code tests them for null. A subclass at the end adapts fonts,
 * images and the country list for the phone.
 */
#include "Source/account/Login/MTLoginViewController.h"

#include <algorithm>

#include "Source/account/Login/MTLoginAlert.h"
#include "Source/account/Login/MTLoginCountryDO.h"
#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginTracking.h"
#include "Source/account/Login/MTLoginUserDO.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/MTTextField.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"

namespace {

// Shared by the text fields, the login and cancel buttons and the square eye button, so one change
// moves the whole layout.
constexpr double kFieldHeight = 48;
// An upper limit, not a fixed width: the layout also leaves 40 in all at the sides, so a root 400
// wide gives a content of 360 and one 1000 wide gives 380.
constexpr double kContentWidth = 380;
// Room kept between the keyboard and what must stay in sight (the status bar is room enough above).
constexpr double kKeyboardMargin = 8;

// The label is optional: a plain login click has none, while FORGET_CLICK uses it to tell
// FROM_LOGIN from FROM_HELP.
void sendLoginScreenEvent(const char* action, std::optional<std::string> label = std::nullopt) {
  Tracking::GASendEventWithCategory("LOGIN", action, std::move(label), std::nullopt);
}

std::shared_ptr<ui::Button> linkButton(const std::string& identifier) {
  auto button = ui::Button::create(ui::ButtonType::Custom);
  button->setAccessibilityIdentifier(identifier);
  button->setTitleColor(UIColorMerchant::MTKolvaneGreenColor());
  return button;
}

}  // namespace

void MTLoginViewController::loadView() {
  MTPopupViewController::loadView();
  mt_buildViews();
}

// Builds the views once, without frames; viewDidLayoutSubviews places them. adminScene_ is read
// here to decide which views exist, so it has to be set before the view loads.
void MTLoginViewController::mt_buildViews() {
  auto root = view();
  // The content scrolls only while the keyboard covers part of it.
  scrollView_ = std::make_shared<ui::ScrollView>();
  scrollView_->setAccessibilityIdentifier("login_scroll");
  scrollView_->setShowsHorizontalScrollIndicator(false);
  root->addSubview(scrollView_);
  contentView_ = std::make_shared<ui::View>();
  contentView_->setAccessibilityIdentifier("login_content");
  scrollView_->addSubview(contentView_);

  introductionLabel_ = std::make_shared<ui::Label>();
  introductionLabel_->setNumberOfLines(0);
  introductionLabel_->setTextAlignment(ui::TextAlignment::Center);
  introductionLabel_->setAccessibilityIdentifier("login_introduction");
  contentView_->addSubview(introductionLabel_);

  fieldsView_ = std::make_shared<ui::View>();
  fieldsView_->setAccessibilityIdentifier("login_fields");
  contentView_->addSubview(fieldsView_);

  // Passed as delegate and target below. It needs a shared pointer that already owns this object,
  // so the views cannot be built from a constructor.
  auto self = sharedAs<MTLoginViewController>();
  emailTextField_ = MTTextField::create<MTTextField>();
  emailTextField_->setAccessibilityIdentifier("login_email");
  emailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
  emailTextField_->setAutocapitalizationType(ui::AutocapitalizationType::None);
  emailTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
  emailTextField_->setDelegate(self);
  emailTextField_->addTarget(self, &MTLoginViewController::textFieldEditingChanged, ui::ControlEvent::EditingChanged);
  fieldsView_->addSubview(emailTextField_);

  passwordTextField_ = MTTextField::create<MTTextField>();
  passwordTextField_->setAccessibilityIdentifier("login_password");
  passwordTextField_->setSecureTextEntry(true);
  passwordTextField_->setDelegate(self);
  passwordTextField_->addTarget(self, &MTLoginViewController::textFieldEditingChanged, ui::ControlEvent::EditingChanged);
  fieldsView_->addSubview(passwordTextField_);

  showPasswordButton_ = ui::Button::create(ui::ButtonType::Custom);
  showPasswordButton_->setAccessibilityIdentifier("login_show_password");
  showPasswordButton_->addTarget(self, &MTLoginViewController::showPasswordAction, ui::ControlEvent::TouchUpInside);
  fieldsView_->addSubview(showPasswordButton_);

  dividerView_ = std::make_shared<ui::View>();
  fieldsView_->addSubview(dividerView_);

  if (adminScene_) {
    // The password check works on the signed-in user: the e-mail is shown, not typed.
    emailTextField_->setEnabled(false);
  } else {
    // Exists in the login scene only. Without it mt_isCountrySelected answers true, so the
    // password check needs no country.
    countryView_ = std::make_shared<ui::View>();
    countryView_->setAccessibilityIdentifier("login_country_view");
    contentView_->addSubview(countryView_);
    countryTextField_ = MTTextField::create<MTTextField>();
    countryTextField_->setAccessibilityIdentifier("login_country");
    countryTextField_->setDelegate(self);
    // A press opens the list (a tap, Return or Space); the keyboard's focus only rests on it.
    countryTextField_->addTarget(self, &MTLoginViewController::selectCountryAction, ui::ControlEvent::TouchUpInside);
    countryView_->addSubview(countryTextField_);
  }

  loginButton_ = KVButton::create<MTPrimaryButton>();
  loginButton_->setAccessibilityIdentifier("login_button");
  loginButton_->setKeyEquivalent(ui::Key::Return);
  // The handler is picked once, here. textFieldShouldReturn makes the same choice for the Return
  // key in the password field, so the two must change together.
  loginButton_->addTarget(self, adminScene_ ? &MTLoginViewController::verifyPasswordAction : &MTLoginViewController::loginAction,
                          ui::ControlEvent::TouchUpInside);
  contentView_->addSubview(loginButton_);

  if (adminScene_) {
    cancelButton_ = KVButton::create<MTPrimaryButton>();
    cancelButton_->setAccessibilityIdentifier("login_cancel");
    cancelButton_->addTarget(self, &MTLoginViewController::cancelAction, ui::ControlEvent::TouchUpInside);
    contentView_->addSubview(cancelButton_);
  }

  forgotPasswordButton_ = linkButton("login_forgot_password");
  forgotPasswordButton_->addTarget(self, &MTLoginViewController::forgotAction, ui::ControlEvent::TouchUpInside);
  contentView_->addSubview(forgotPasswordButton_);
  supportButton_ = linkButton("login_support");
  supportButton_->addTarget(self, &MTLoginViewController::supportAction, ui::ControlEvent::TouchUpInside);
  contentView_->addSubview(supportButton_);
  consumerAppButton_ = linkButton("login_consumer_app");
  consumerAppButton_->addTarget(self, &MTLoginViewController::consumerAppAction, ui::ControlEvent::TouchUpInside);
  // The button is created in both scenes but shown only for login. That lets customize and
  // localize use it without a null check.
  if (!adminScene_) contentView_->addSubview(consumerAppButton_);

  // The recognizer is owned by this screen and its callback is kept inside it. A strong pointer in
  // the callback would form a cycle and the screen would never be freed.
  std::weak_ptr<MTLoginViewController> weak = self;
  longPress_ = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& gesture) {
    if (auto me = weak.lock()) me->vendorLongPress(gesture);
  });
  introductionLabel_->setUserInteractionEnabled(true);
  introductionLabel_->addGestureRecognizer(longPress_);
}

void MTLoginViewController::presentAsSubviewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                               bool animated) {
  MTPopupViewController::presentAsSubviewFromViewController(viewController, animated);
  // A popup forwards no appearance calls of its own: it appears with its parent's view.
  viewWillAppear(animated);
  viewDidAppear(animated);
}

MTLoginViewController::~MTLoginViewController() {
  // Uses the same key, this, as the two registrations in viewDidLoad, so both are removed by one
  // call.
  foundation::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void MTLoginViewController::viewDidLoad() {
  MTPopupViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white());
  // The notification centre may hold the callback for long, so it gets a weak pointer and does not
  // keep the screen alive.
  std::weak_ptr<MTLoginViewController> weak = sharedAs<MTLoginViewController>();
  auto follow = [weak](const foundation::Notification& note) {
    if (auto me = weak.lock()) me->mt_keyboardWillChange(note);
  };
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardWillShowNotification, follow);
  center.addObserver(static_cast<const void*>(this), ui::kKeyboardWillHideNotification, follow);
}

// Handles both showing and hiding. It computes no positions itself: it asks for a new layout, and
// mt_followKeyboard at the end of that layout reads the keyboard's current state.
void MTLoginViewController::mt_keyboardWillChange(const foundation::Notification& note) {
  double duration = ui::Keyboard::kAnimationDuration;
  if (auto found = note.userInfo.find(ui::kKeyboardAnimationDurationUserInfoKey); found != note.userInfo.end()) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a duration
    // that is not a double leaves the default in place.
    if (const auto* given = std::any_cast<double>(&found->second)) duration = *given;
  }
  if (!isViewLoaded()) return;
  view()->setNeedsLayout();
  std::weak_ptr<MTLoginViewController> weak = sharedAs<MTLoginViewController>();
  // Running the pending layout inside the animation makes the content move along with the
  // keyboard. The setNeedsLayout above is needed first, or there might be no layout to run.
  ui::View::animate(duration, [weak] {
    if (auto me = weak.lock()) me->view()->layoutIfNeeded();
  });
}

// Scrolls the content so that the focused field and the button below it stay above the keyboard.
// It works on the frames of the finished layout, so it is called last there.
void MTLoginViewController::mt_followKeyboard() {
  auto root = view();
  auto& keyboard = ui::Application::shared().keyboard();
  std::shared_ptr<ui::View> field;
  if (emailTextField_->isFirstResponder()) field = emailTextField_;
  if (passwordTextField_->isFirstResponder()) field = passwordTextField_;
  // Only the keyboard this screen asked for moves it (not an alert's over it).
  const bool covered = keyboard.isVisible() && field && root->window();
  // Everything that decides the scroll position. When the keyboard does not concern this screen,
  // its frame and the field are left blank, so its movements under an alert compare equal and
  // change nothing.
  const KeyboardFit fit{covered ? keyboard.frame() : ui::Rect{}, covered ? field.get() : nullptr, root->bounds().size};
  // Layout can run many times with the same keyboard. Stopping here keeps the present scroll
  // position instead of setting it again on each pass.
  if (keyboardFit_ == fit) return;
  keyboardFit_ = fit;
  if (!covered) {
    scrollView_->setContentInset({});
    scrollView_->setContentOffset({0, 0});
    return;
  }
  // All in the screen's coordinates before scrolling.
  const ui::Rect keys = root->convertRectFrom(fit.keyboard, nullptr);
  // The part of the root hidden by the keyboard: with a height of 800 and keys starting at 500 it
  // is 300. Keys starting below the root, say at 900, would give -100 and are clamped to 0.
  const double overlap = std::clamp(root->height() - keys.minY(), 0.0, root->height());
  scrollView_->setContentInset({0, 0, overlap, 0});
  // Back to the top before measuring, because the rectangles converted below include the current
  // scroll. An earlier lift would otherwise be counted in the new one.
  scrollView_->setContentOffset({0, 0});
  const ui::Rect typed = field->convertRectTo(field->bounds(), root.get());
  // The check's card is kept whole; the login screen needs its button.
  const auto& kept = adminScene_ ? contentView_ : std::static_pointer_cast<ui::View>(loginButton_);
  const ui::Rect button = kept->convertRectTo(kept->bounds(), root.get());
  const double statusBar = root->convertRectFrom(ui::Application::shared().statusBarFrame(), nullptr).maxY();
  // A status bar that ends above the root's top edge gives a negative value, which counts as 0.
  const double top = std::max(0.0, statusBar);
  // The lowest line that stays in sight. In the example of 800 and 300 it is 800 - 300 - 8 = 492.
  const double bottom = root->height() - overlap - kKeyboardMargin;
  // Up by what the keyboard covers of the button, but never so far that the field leaves the top.
  const double wanted = std::max({0.0, button.maxY() - bottom, typed.maxY() - bottom});
  // A button ending at 560 against a bottom of 492 wants a lift of 68. If the field starts at 60
  // and the status bar ends at 20, only 40 is allowed, so the field being typed in wins over the
  // button.
  const double lift = std::min(wanted, std::max(0.0, typed.minY() - top));
  // The scroll view's own limit comes last. It is read after the bottom inset was set, which is
  // what gives the content room to move up.
  scrollView_->setContentOffset({0, std::min(lift, scrollView_->maximumContentOffset().y)});
}

// Places everything from top to bottom with y as the running position, then uses the final y as
// the content's height to centre it. A view added in between must move y on, or the views below
// will overlap it.
void MTLoginViewController::viewDidLayoutSubviews() {
  MTPopupViewController::viewDidLayoutSubviews();
  auto root = view();
  scrollView_->setFrame(root->bounds());
  const double width = std::min(kContentWidth, root->width() - 40);
  // Only the password check is drawn as a card with an inner margin. Its inner width at full size
  // is 380 - 2 * 24 = 332.
  const double padding = adminScene_ ? 24 : 0;
  double y = padding;
  const double inner = width - 2 * padding;
  // The width is set before measuring, since the label wraps and its height depends on the width.
  // An empty title still gets 24 in height.
  introductionLabel_->setFrame({padding, y, inner, 0});
  const auto intro = introductionLabel_->sizeThatFits({inner, 1000});
  introductionLabel_->setFrame({padding, y, inner, std::max(intro.height, 24.0)});
  y += introductionLabel_->height() + 24;

  fieldsView_->setFrame({padding, y, inner, 2 * kFieldHeight + dividerHeight_});
  emailTextField_->setFrame({0, 0, inner, kFieldHeight});
  dividerView_->setFrame({0, kFieldHeight, inner, dividerHeight_});
  passwordTextField_->setFrame({0, kFieldHeight + dividerHeight_, inner, kFieldHeight});
  // A square over the right end of the password field. It overlaps the field, so the order of the
  // subviews matters; see textFieldShouldBeginEditing.
  showPasswordButton_->setFrame({inner - kFieldHeight, kFieldHeight + dividerHeight_, kFieldHeight, kFieldHeight});
  y += fieldsView_->height() + 16;

  if (countryView_) {
    countryView_->setFrame({padding, y, inner, kFieldHeight});
    countryTextField_->setFrame({0, 0, inner, kFieldHeight});
    y += kFieldHeight + 24;
  }
  if (cancelButton_) {
    // Two equal buttons with a gap of 12: an inner width of 332 gives (332 - 12) / 2 = 160 each,
    // cancel at 24 and login at 24 + 160 + 12 = 196.
    const double half = (inner - 12) / 2;
    cancelButton_->setFrame({padding, y, half, kFieldHeight});
    loginButton_->setFrame({padding + half + 12, y, half, kFieldHeight});
  } else {
    loginButton_->setFrame({padding, y, inner, kFieldHeight});
  }
  y += kFieldHeight + 16;
  forgotPasswordButton_->setFrame({padding, y, inner / 2, 32});
  supportButton_->setFrame({padding + inner / 2, y, inner / 2, 32});
  y += 32;
  if (!adminScene_) {
    y += 24;
    consumerAppButton_->setFrame({padding, y, inner, 32});
    y += 32;
  }
  y += padding;
  // The card sits in the middle, the login form a third of the way down the free space. A form of
  // 385 in a root of 985 starts at 600 / 3 = 200. On a low screen the minimum of 20 or 40 applies
  // and the content may run past the bottom.
  const double top = adminScene_ ? std::max(20.0, (root->height() - y) / 2) : std::max(40.0, (root->height() - y) / 3);
  contentView_->setFrame({(root->width() - width) / 2, top, width, y});
  // Never smaller than the root, and as wide as it, so there is nothing to scroll sideways and
  // nothing downwards while the form fits.
  scrollView_->setContentSize({root->width(), std::max(root->height(), top + y)});
  if (adminScene_) {
    contentView_->setBackgroundColor(ui::Color::white());
    contentView_->layer()->setCornerRadius(6);
  }
  mt_followKeyboard();
}

// --- appearance

void MTLoginViewController::viewWillAppear(bool animated) {
  MTPopupViewController::viewWillAppear(animated);
  // The presenter may be absent. The fields then get no user and no country, which also hides the
  // support and forgotten password links.
  auto p = presenter();
  mt_configureFieldsForUser(p ? p->loginUser() : nullptr);
  mt_configureFieldsForCountry(p ? p->loginCountry() : nullptr, p && p->overridenServer());
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
  // Must follow the filling of the fields, because the text decides the focus: an empty e-mail is
  // asked for first, otherwise showPassword(false) hides the password and normally moves the focus
  // to it.
  if (emailTextField_->text().empty()) {
    emailTextField_->becomeFirstResponder();
  } else {
    showPassword(false);
  }
  if (showProgressWhenAppear_) showProgress();
  // In the password check the e-mail field is disabled, so the focus goes to the password even
  // when the e-mail is empty.
  if (!emailTextField_->isEnabled()) passwordTextField_->becomeFirstResponder();
  // The fields were filled from code above, so the button's state is worked out again here.
  mt_checkLoginButtonState();
  loginButton_->layer()->setBorderWidth(0);
  if (cancelButton_) cancelButton_->layer()->setBorderWidth(0);
  dividerHeight_ = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  dividerView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  // dividerHeight_ has just been set and takes part in the positions of the password field and all
  // below it, so the layout has to run again.
  view()->setNeedsLayout();
}

void MTLoginViewController::viewWillDisappear(bool animated) {
  // Read before hideProgress, which would make it false. viewWillAppear uses it to bring the
  // progress display back.
  showProgressWhenAppear_ = KXProgressHUD::isVisible();
  hideProgress();
  MTPopupViewController::viewWillDisappear(animated);
}

// Text saved by textFieldDidEndEditing comes before the presenter's user, so coming back to the
// screen does not discard what was typed. With neither, the fields stay as they are.
void MTLoginViewController::mt_configureFieldsForUser(const std::shared_ptr<MTLoginUserDO>& user) {
  if (emailInputText_ || passwordInputText_) {
    emailTextField_->setText(emailInputText_.value_or(""));
    passwordTextField_->setText(passwordInputText_.value_or(""));
  } else if (user && user->email()) {
    emailTextField_->setText(*user->email());
    passwordTextField_->setText("");
  }
}

void MTLoginViewController::mt_configureFieldsForCountry(const std::shared_ptr<MTLoginCountryDO>& country,
                                                         bool overriddenServer) {
  if (countryTextField_) {
    if (country) {
      // The asterisk marks that the server is overridden. It becomes part of the field's text, so
      // that text is for display and not a key to find the country by.
      countryTextField_->setText(overriddenServer ? country->formattedName() + "*" : country->formattedName());
    } else {
      countryTextField_->setPlaceholder(KVLocalizedString("login_login_select_country"));
    }
  }
  // The order of the tests matters: the country is checked before its support address is read, and
  // the address before its content.
  const bool noSupport = !country || !country->supportEmail() || country->supportEmail()->empty();
  supportButton_->setHidden(noSupport);
  forgotPasswordButton_->setHidden(!country);
}

void MTLoginViewController::customize() {
  MTPopupViewController::customize();
  UIBarButtonItemRedemption::makeStatusBarBlack();
  if (!adminScene_) view()->setBackgroundColor(ui::Color::white());
  for (const auto& button : {forgotPasswordButton_, supportButton_, consumerAppButton_}) {
    UILabelStyle::applySmallButtonStyle(*button->titleLabel());
  }
  UILabelStyle::applySubtitleStyle(*introductionLabel_);
  // The layout gives both the same height, so a button of another height keeps its own font. The
  // font itself may be missing, and then the style also stays.
  if (loginButton_->height() == emailTextField_->height()) {
    if (auto font = UIFontRedemption1::MTLightFontWithSize(18)) {
      loginButton_->titleLabel()->setFont(*font);
      // The check's two buttons side by side read as a pair.
      if (cancelButton_) cancelButton_->titleLabel()->setFont(*font);
    }
  }
  showPasswordButton_->setImage(ui::Image::named("tablet_ic_viewhide_active"), ui::ControlState::Selected);
  showPasswordButton_->setImage(ui::Image::named("tablet_ic_viewhide_inactive"), ui::ControlState::Normal);
  showPasswordButton_->setTitle(std::nullopt);
  showPasswordButton_->setAccessibilityLabel(KVLocalizedString("login_login_show_password"));
}

void MTLoginViewController::localize() {
  MTPopupViewController::localize();
  emailTextField_->setPlaceholder(KVLocalizedString("login_login_email_hint"));
  passwordTextField_->setPlaceholder(KVLocalizedString("login_login_password"));
  loginButton_->setTitle(KVLocalizedString("login_login_login"));
  if (cancelButton_) cancelButton_->setTitle(KVLocalizedString("general_general_dismiss"));
  forgotPasswordButton_->setTitle(KVLocalizedString("login_login_forgot_password"));
  supportButton_->setTitle(KVLocalizedString("login_login_help_label"));
  consumerAppButton_->setTitle(KVLocalizedString("login_login_consumer"));
  // The introduction repeats the controller's title, so the title must be set before this runs to
  // be seen.
  introductionLabel_->setText(title());
}

// --- rules

bool MTLoginViewController::mt_isCountrySelected() const {
  if (!countryTextField_) return true;
  const auto& shown = countryTextField_->text();
  return !shown.empty() && shown != KVLocalizedString("login_login_select_country");
}

// The one place that decides whether login is possible. It is called after typing, on appearance
// and after a country change; textFieldShouldReturn then relies on the button's state instead of
// testing the fields again.
void MTLoginViewController::mt_checkLoginButtonState() {
  loginButton_->setEnabled(!emailTextField_->text().empty() && !passwordTextField_->text().empty() &&
                           mt_isCountrySelected());
}

void MTLoginViewController::mt_hideKeyboard() {
  emailTextField_->resignFirstResponder();
  passwordTextField_->resignFirstResponder();
}

// --- actions

void MTLoginViewController::loginAction(ui::Control&) {
  sendLoginScreenEvent("LOGIN_CLICK");
  MTLoginTracking::loginClick();
  mt_hideKeyboard();
  // The password is wrapped in a Secret for the presenter, while the field keeps its text, so a
  // failed login can be tried again.
  if (auto p = presenter()) p->eventLoginWithEmail(emailTextField_->text(), foundation::Secret(passwordTextField_->text()));
}

// The password check's counterpart of loginAction. It sends no tracking events.
void MTLoginViewController::verifyPasswordAction(ui::Control&) {
  mt_hideKeyboard();
  if (auto p = presenter()) {
    p->eventVerifyUserWithEmail(emailTextField_->text(), foundation::Secret(passwordTextField_->text()));
  }
}

void MTLoginViewController::cancelAction(ui::Control&) {
  if (auto p = presenter()) p->eventCancelLogin();
}

void MTLoginViewController::forgotAction(ui::Control&) {
  sendLoginScreenEvent("FORGET_CLICK", "FROM_LOGIN");
  MTLoginTracking::forgotPasswordClick();
  mt_hideKeyboard();
  // No e-mail is passed here. showForgotPassword is where an address is offered, typed and
  // checked.
  if (auto p = presenter()) p->eventForgotPasswordWithEmail(std::nullopt);
}

void MTLoginViewController::consumerAppAction(ui::Control&) {
  sendLoginScreenEvent("CONSUMER_CLICK");
  MTLoginTracking::consumerAppClick();
  if (auto p = presenter()) p->eventOpenConsumerApp();
}

void MTLoginViewController::showPasswordAction(ui::Control&) {
  sendLoginScreenEvent("SHOW_CLICK", "FROM_LOGIN");
  MTLoginTracking::showPasswordClick();
  // Passes whether the password is hidden now, which is also the wanted new state: hidden gives
  // true, that is, show it. The field itself changes in showPassword.
  if (auto p = presenter()) p->eventShowPassword(passwordTextField_->isSecureTextEntry());
}

void MTLoginViewController::supportAction(ui::Control&) {
  sendLoginScreenEvent("SUPPORT_CLICK", "FROM_LOGIN");
  MTLoginTracking::needHelpClick();
  mt_hideKeyboard();
  // False marks the request as coming from the link. The support choice inside the help dialog
  // passes true.
  if (auto p = presenter()) p->eventShowSupport(false);
}

void MTLoginViewController::selectCountryAction(ui::Control&) {
  MTLoginTracking::selectCountryClick();
  mt_hideKeyboard();
  if (auto p = presenter()) p->eventLoadCountrySelector();
}

void MTLoginViewController::vendorLongPress(ui::GestureRecognizer& gesture) {
#if defined(MC_DEVELOPER_TOOLS)
  // A long press reports several states. Acting on Began alone opens the settings once per press,
  // not again on movement or release.
  if (gesture.state() != ui::GestureState::Began) return;
  if (auto p = presenter()) p->eventShowSettings();
#else
  (void)gesture;  // developer settings are not part of this build
#endif
}

void MTLoginViewController::textFieldEditingChanged(ui::Control&) { mt_checkLoginButtonState(); }

// --- text fields

bool MTLoginViewController::textFieldShouldBeginEditing(ui::TextField& field) {
  if (countryTextField_ && &field == countryTextField_.get()) {
    // The country is chosen from the list, never typed; its press opens the list.
    return false;
  }
  view()->setNeedsLayout();  // the content follows the field that takes the keyboard
  auto shared = std::static_pointer_cast<ui::View>(field.sharedAs<ui::TextField>());
  // The focused field goes in front of its neighbours, so that its focused style is not covered by
  // them.
  if (auto parent = field.superview()) parent->bringSubviewToFront(shared);
  if (auto styled = dynamic_cast<MTTextField*>(&field)) styled->focusedStyle();
  if (&field == passwordTextField_.get()) {
    // The line above has just put the password field over the eye button, so the button must be
    // raised again to stay visible and usable.
    fieldsView_->bringSubviewToFront(showPasswordButton_);
    // A clear button would share the right end of the field with the eye.
    field.setClearButtonMode(ui::TextFieldViewMode::Never);
    // The key's label follows what textFieldShouldReturn will do: Send when e-mail and country are
    // there, Next when something is still to be filled in.
    field.setReturnKeyType(!emailTextField_->text().empty() && mt_isCountrySelected() ? ui::ReturnKeyType::Send
                                                                                     : ui::ReturnKeyType::Next);
  }
  return true;
}

// Saves the text for mt_configureFieldsForUser. An emptied field is saved as an empty string,
// which still counts as typed and is not replaced by the user's e-mail.
void MTLoginViewController::textFieldDidEndEditing(ui::TextField& field) {
  if (&field == emailTextField_.get()) emailInputText_ = field.text();
  if (&field == passwordTextField_.get()) passwordInputText_ = field.text();
  if (auto styled = dynamic_cast<MTTextField*>(&field)) styled->defaultStyle();
}

// Return walks through the form: from e-mail to password, and from there to login if the button is
// enabled. Otherwise the login scene opens the country list, while the password check just closes
// the keyboard.
bool MTLoginViewController::textFieldShouldReturn(ui::TextField& field) {
  if (&field == emailTextField_.get()) {
    passwordTextField_->becomeFirstResponder();
  } else if (&field == passwordTextField_.get()) {
    field.resignFirstResponder();
    if (loginButton_->isEnabled()) {
      if (adminScene_) {
        verifyPasswordAction(*loginButton_);
      } else {
        loginAction(*loginButton_);
      }
    } else if (!adminScene_) {
      selectCountryAction(field);
    }
  }
  // The key has been dealt with above, so the field's own handling of Return is refused.
  return false;
}

void MTLoginViewController::touchesBegan(const ui::Touch& touch) {
  // The fields' frames are in the coordinates of fieldsView_, so the touch must be converted to
  // the same ones before the comparison.
  const auto location = touch.locationInView(fieldsView_.get());
  if (!emailTextField_->frame().contains(location)) emailTextField_->resignFirstResponder();
  if (!passwordTextField_->frame().contains(location)) passwordTextField_->resignFirstResponder();
}

// --- view protocol

void MTLoginViewController::showPassword(bool show) {
  // Pressed with the keyboard, the eye keeps the keys: Tab goes on from it to the country. A tap
  // goes on typing in the password.
  auto& keys = ui::Application::shared().keyFocus();
  const auto focused = keys.focusedView();
  // Worked out before the focus is changed below. The comparison with the button comes first, so
  // the view is known not to be null when it is passed on.
  const bool byKeys = focused == showPasswordButton_ && keys.showsRing(*focused);
  passwordTextField_->resignFirstResponder();
  passwordTextField_->setSecureTextEntry(!show);
  showPasswordButton_->setSelected(show);
  if (!byKeys) passwordTextField_->becomeFirstResponder();
}

// The check is used twice: at once and without a callback, to see if the typed e-mail is good
// enough to offer, and again with a callback on the address entered in the alert.
void MTLoginViewController::showForgotPassword(MTLoginEmailValidation validation) {
  std::optional<std::string> offered;
  if (validation && validation(emailTextField_->text(), nullptr)) offered = emailTextField_->text();
  std::weak_ptr<MTLoginViewController> weak = sharedAs<MTLoginViewController>();
  MTLoginAlert::showForgotPasswordAlertWithEmail(offered, [weak, validation](const std::string& typed) {
    if (!validation) return;
    // The alert and the check can outlast the screen, so both callbacks hold it weakly. Nothing is
    // requested unless the second flag, sent, is true.
    validation(typed, [weak, typed](bool, bool sent) {
      auto me = weak.lock();
      if (!me || !sent) return;
      sendLoginScreenEvent("FORGET_SEND");
      auto p = me->presenter();
      // The keyboard is hidden only if the presenter accepts the request; otherwise it stays for
      // another try.
      if (p && p->eventForgotPasswordWithEmail(typed)) me->mt_hideKeyboard();
    });
  });
}

void MTLoginViewController::showResetPasswordForEmail(const std::string& email) {
  MTLoginAlert::showResetPasswordForEmail(email);
  hideProgress();
}

void MTLoginViewController::showSupport() {
  std::weak_ptr<MTLoginViewController> weak = sharedAs<MTLoginViewController>();
  MTLoginAlert::showSupportAlertWithForgotPasswordBlock(
      [weak] {
        sendLoginScreenEvent("FORGET_CLICK", "FROM_HELP");
        if (auto me = weak.lock(); me && me->presenter()) me->presenter()->eventForgotPasswordWithEmail(std::nullopt);
      },
      [weak] {
        sendLoginScreenEvent("SUPPORT_CLICK", "FROM_LOGIN_POPUP");
        if (auto me = weak.lock(); me && me->presenter()) me->presenter()->eventShowSupport(true);
      });
}

void MTLoginViewController::showLoginError(const MTLoginError& error) {
  hideProgress();
  const bool hidden = passwordTextField_->isSecureTextEntry();
  // Code 67 always leads to the alert with recovery options, code 66 only while the password is
  // hidden. With a visible password, 66 gets the plain alert.
  if (error.code() == 67 || (error.code() == 66 && hidden)) {
    MTLoginAlert::showLoginErrorWithRecoveryOptionsAlert(error);
    // Tells the presenter whether the password was visible. For code 66 that is always false here,
    // for code 67 it may be either.
    if (auto p = presenter()) p->eventSoftResetLoginAttempts(!hidden);
  } else {
    MTLoginAlert::showLoginErrorAlert(error);
  }
}

// Shows the list as a popover hanging from the country field. Null content is ignored, and the
// field keeps its focused style until the list is closed.
void MTLoginViewController::showCountrySelectorWithContentViewController(
    const std::shared_ptr<ui::ViewController>& content) {
  if (!content) return;
  content->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  if (auto popover = content->popoverPresentationController()) {
    popover->setPermittedArrowDirections(ui::PopoverArrowDirection::Up);
    popover->setSourceView(countryView_);
    if (countryView_) popover->setSourceRect(countryView_->bounds());
    // As the delegate, this screen hears of a popover closed by a press outside it and can reset
    // the field's style, which dismissCountrySelector does for the other way out.
    popover->setDelegate(sharedAs<MTLoginViewController>());
    popover->setBackgroundColor(ui::Color::white());
  }
  // The lower edge of the country field in the screen's coordinates. With the edge at 400 in a
  // view 800 high, the list asks for the remaining 400.
  const double bottom = countryView_ ? countryView_->convertPointTo({0, countryView_->height()}, view().get()).y : 0;
  content->setPreferredContentSize({320, view()->height() - bottom});
  present(content, true);
  if (countryTextField_) countryTextField_->focusedStyle();
}

void MTLoginViewController::dismissCountrySelector() {
  if (presentedViewController()) dismiss(true);
  if (countryTextField_) countryTextField_->defaultStyle();
}

bool MTLoginViewController::popoverPresentationControllerShouldDismissPopover(ui::PopoverPresentationController&) {
  if (countryTextField_) countryTextField_->defaultStyle();
  return true;
}

// A new country changes more than its name: the support and password links may appear or vanish,
// and login may become possible, so the button is checked last.
void MTLoginViewController::updateCountry(const std::shared_ptr<MTLoginCountryDO>& country) {
  auto p = presenter();
  mt_configureFieldsForCountry(country, p && p->overridenServer());
  mt_checkLoginButtonState();
}

void MTLoginViewController::showProgress() { KXProgressHUD::show(); }

void MTLoginViewController::hideProgress() { KXProgressHUD::dismiss(); }

bool MTLoginViewController::dismissModalView() {
  // A check shown inside a parent is removed as a subview, the counterpart of
  // presentAsSubviewFromViewController. In other cases the base class decides.
  if (adminScene_ && parentViewController()) {
    dismissSubview(true);
    return true;
  }
  return MTPopupViewController::dismissModalView();
}

// --- phone

void KVLoginViewController::customize() {
  // The base version runs first, so the fonts, colours and eye images set here replace the ones it
  // has chosen.
  MTLoginViewController::customize();
  if (!isAdminScene()) view()->setBackgroundColor(ui::Color::white());
  for (const auto& button : {forgotPasswordButton_, supportButton_, consumerAppButton_}) {
    if (auto font = UIFontRedemption1::MTRegularFontWithSize(12)) button->titleLabel()->setFont(*font);
    button->setTitleColor(UIColorMerchant::MTKolvaneGreenColor());
  }
  consumerAppButton_->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  showPasswordButton_->setImage(ui::Image::named("ic-showme-active"), ui::ControlState::Selected);
  showPasswordButton_->setImage(ui::Image::named("ic-showme"), ui::ControlState::Normal);
  showPasswordButton_->setAccessibilityLabel(KVLocalizedString("login_login_show_password"));
}

// On the phone the list gets a navigation controller of its own, which provides the bar for the
// title and the cancel button. The country field is not restyled, so dismissCountrySelector here
// has no style to reset.
void KVLoginViewController::showCountrySelectorWithContentViewController(
    const std::shared_ptr<ui::ViewController>& content) {
  if (!content) return;
  content->setTitle(KVLocalizedString("login_login_select_country"));
  // A way back without choosing, for the pointer and for Escape alike.
  std::weak_ptr<KVLoginViewController> weak = sharedAs<KVLoginViewController>();
  content->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
      KVLocalizedString("general_general_cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissCountrySelector();
      }));
  auto navigation = std::make_shared<ui::NavigationController>();
  navigation->setViewControllers({content});
  navigation->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
  present(navigation, true);
}

void KVLoginViewController::dismissCountrySelector() {
  if (presentedViewController()) dismiss(true);
}
