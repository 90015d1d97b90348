// The login module through its screens, as a person uses it, against the sandbox: the automatic
// login, login -> setup -> finish, the login button's rule, show/hide password, forgot password,
// the help errors and the developer settings' long press, on both idioms.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Login/MTLoginCountryDO.h"
#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginViewController.h"
#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/shell/KVMerchantInformationManager.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"

namespace account_test {
namespace {

constexpr const char* kScreenOwner = "owner@bluedoor.example";
constexpr const char* kScreenOwnerPassword = "bluedoor-demo";

// The country selector's stand-in: a plain screen; the test answers for it.
class CountrySelectorStandIn {
 public:
  void install() {
    MTLoginPresenter::setCountrySelectorBuilder([this](auto didSelect, auto present) {
      didSelect_ = std::move(didSelect);
      ++opened;
      auto screen = std::make_shared<ui::ViewController>();
      screen->view()->setAccessibilityIdentifier("country_selector");
      present(screen);
      return std::shared_ptr<void>();
    });
  }
  void choose(const std::string& identifier) {
    ASSERT_TRUE(didSelect_) << "the selector was not opened";
    didSelect_(identifier);
  }
  int opened = 0;

 private:
  std::function<void(const std::string&)> didSelect_;
};

class LoginScreenTest : public AccountFixture, public ::testing::WithParamInterface<Idiom> {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    selector_.install();
  }

  // The router at start without a stored login: the login screen is up.
  std::shared_ptr<MTLoginViewController> openLoginScreen() {
    auto router = makeRouter(GetParam());
    router->setupInitialApplicationEntryPoint();
    settle();
    ui::Interaction::layout();
    auto screen = loginScreen();
    EXPECT_TRUE(screen) << "no login screen";
    return screen;
  }
  void pickCountry(const std::shared_ptr<MTLoginViewController>& screen, const std::string& identifier) {
    ASSERT_TRUE(ui::Interaction::tap(screen->countryTextField()));
    settle();
    selector_.choose(identifier);
    settle();
  }

  CountrySelectorStandIn selector_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, LoginScreenTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

TEST_P(LoginScreenTest, AutomaticLoginIsSynchronousWithATokenInMemoryAndDeferredOtherwise) {
  ui::Application::shared().setIdiom(GetParam());
  auto delegate = std::make_shared<RecordingLoginDelegate>();

  // Deferred: nothing is asked before the loop's next turn; a stored login then restores.
  storeLogin({});
  auto presenter = MTLoginPresenter::presenterWithConfiguredDependencies();
  presenter->setDelegate(delegate);
  presenter->eventAutologin();
  EXPECT_TRUE(delegate->heard.empty());
  EXPECT_FALSE(configuration()->appUser());
  settle();
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"finish:auto"}));

  // With the token in memory: at once, without asking the store.
  KVBasicStore::setInKeyChainNilString(std::nullopt, kUserTokenStoreKey);
  presenter->eventAutologin();
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"finish:auto", "finish:auto"}));

  // Nothing usable stored: the delegate hears of the failure on the next turn.
  configuration()->appUser()->setToken(std::nullopt);
  configuration()->setAppUser(nullptr);
  presenter->eventAutologin();
  EXPECT_EQ(delegate->heard.size(), 2u);
  settle();
  EXPECT_EQ(delegate->heard.back(), "failAutologin");
}

TEST_P(LoginScreenTest, LoginThenSetupThenTheDashboard) {
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->loginButton()->isEnabled());
  pickCountry(screen, "US");
  EXPECT_EQ(screen->countryTextField()->text(), "United States");
  typeInto(screen->emailTextField(), kScreenOwner);
  typeInto(screen->passwordTextField(), kScreenOwnerPassword);
  ASSERT_TRUE(screen->loginButton()->isEnabled());
  ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
  EXPECT_TRUE(KXProgressHUD::isVisible());
  settleUntil([&] { return !requestsTo("/features").empty(); });
  skipTourAfterLogin();
  settleUntil([&] { return router_->automaticLoginResult().value_or(false); });
  EXPECT_FALSE(KXProgressHUD::isVisible());

  // Login and setup stored the whole login state of the demo merchant.
  const auto merchant = sandbox().data().merchantWithId("10001").value();
  const auto state = storedState();
  EXPECT_EQ(state.at(kMerchantIdStoreKey), "10001");
  EXPECT_EQ(state.at(kMerchantUUIDStoreKey), merchant.value("uuid", ""));
  EXPECT_EQ(state.at(kMerchantPermalinkStoreKey), merchant.value("permalink", "<absent>"));
  EXPECT_EQ(state.at(kUserNameStoreKey), kScreenOwner);
  EXPECT_EQ(state.at(kCountryStoreKey), "US");
  expectNoPlainSecrets();
  EXPECT_EQ(count("GA:LOGIN/LOGIN_CLICK"), 1u);
  EXPECT_EQ(clicks(), (std::vector<std::string>{"SX:click:login_screen/select_country", "SX:click:login_screen/log_in"}));
  // The feature screens replaced the login screen.
  EXPECT_FALSE(loginScreen());
}

// A start at the login screen over a stored login (merchant-app --signed-out) shows that login's
// country; a country picked there stays through the automatic login of each later activation,
// and the login goes to that country's back end.
TEST_P(LoginScreenTest, ACountryPickedOnASignedOutStartStaysThroughActivations) {
  storeLogin({});
  KVConfigurationManager::sharedMananger().setStoredLoginSetAside(true);
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->countryTextField()->text(), "United States");
  pickCountry(screen, "DE");
  EXPECT_EQ(screen->countryTextField()->text(), "Germany");
  // What each activation checks asks for the automatic login first.
  for (int activation = 0; activation < 2; ++activation) {
    KVMerchantInformationManager::checkMerchantInformation();
    settle();
  }
  typeInto(screen->emailTextField(), "inhaber@lindenhof.example");
  typeInto(screen->passwordTextField(), "lindenhof-demo");
  ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
  settleUntil([&] { return !requestsTo("oauth/access_token").empty(); });
  EXPECT_EQ(requestsTo("mobile/DE/oauth/access_token").size(), 1u);
  EXPECT_TRUE(requestsTo("v2/oauth/access_token").empty());
}

TEST_P(LoginScreenTest, LoginButtonNeedsCountryEmailAndPassword) {
  struct Case {
    bool country;
    const char* email;
    const char* password;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {false, "", "", false},          {false, kScreenOwner, "secret", false}, {true, "", "secret", false},
      {true, kScreenOwner, "", false},       {true, kScreenOwner, "secret", true},
  };
  for (const auto& c : cases) {
    configuration()->setAppCountry(c.country ? KVCountry::fetchWithIdentifier("US") : nullptr);
    auto screen = openLoginScreen();
    ASSERT_TRUE(screen);
    if (*c.email) typeInto(screen->emailTextField(), c.email);
    if (*c.password) typeInto(screen->passwordTextField(), c.password);
    EXPECT_EQ(screen->loginButton()->isEnabled(), c.enabled) << c.country << " '" << c.email << "' '" << c.password << "'";
    if (!c.country) {
      // No country: the field asks for one, and forgot password and help are hidden.
      EXPECT_EQ(screen->countryTextField()->placeholder(), "Select your country");
      EXPECT_TRUE(screen->forgotPasswordButton()->isHidden());
      EXPECT_TRUE(screen->supportButton()->isHidden());
    }
    window_.reset();
    router_.reset();
  }
}

// A click in the middle of the e-mail address puts the caret at the character clicked, the click
// that brings the caret back from the password field too; what is typed goes there.
TEST_P(LoginScreenTest, AClickInTheEmailPutsTheCaretAtTheCharacterClicked) {
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  auto email = screen->emailTextField();
  const std::string address = "owner@bluedoor.example";
  typeInto(email, address);
  for (const bool fromThePassword : {true, false}) {
    SCOPED_TRACE(fromThePassword ? "from the password field" : "within the field");
    if (fromThePassword) {
      ASSERT_TRUE(ui::Interaction::tap(screen->passwordTextField()));
      ASSERT_FALSE(email->isFirstResponder());
    }
    const std::size_t place = fromThePassword ? 5 : 14;  // after "owner", after "owner@bluedoor"
    // Just past that place, as the field draws its text from the left of its text area.
    const ui::Rect area = email->editingRectForBounds(email->bounds());
    const double x = area.minX() + ui::TextLayout::singleLineWidth(address.substr(0, place), email->font()) + 1;
    ASSERT_TRUE(ui::Interaction::tapAt(email->convertPointTo({x, email->bounds().height() / 2}, email->window().get())));
    EXPECT_TRUE(email->isFirstResponder());
    EXPECT_EQ(ui::Interaction::focusedView(), email) << "the field with the caret has the focus";
    EXPECT_EQ(email->selectedRange(), (ui::Range{place, 0}));
    ASSERT_TRUE(ui::Interaction::typeKeys("X"));
    EXPECT_EQ(email->text(), address.substr(0, place) + "X" + address.substr(place));
    ASSERT_TRUE(ui::Interaction::deleteBackward());
  }
}

TEST_P(LoginScreenTest, ReturnInThePasswordFieldOpensTheCountrySelectorWhileTheButtonIsDisabled) {
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  typeInto(screen->emailTextField(), kScreenOwner);
  typeInto(screen->passwordTextField(), "secret");
  ASSERT_FALSE(screen->loginButton()->isEnabled());
  ui::Interaction::pressReturn();
  settle();
  EXPECT_EQ(selector_.opened, 1);
  selector_.choose("UK");
  settle();
  EXPECT_EQ(screen->countryTextField()->text(), "United Kingdom");
  EXPECT_TRUE(screen->loginButton()->isEnabled());
  EXPECT_FALSE(screen->supportButton()->isHidden());
}

// Only what the merchant typed keeps the idiom: a country chosen from the list is no typed text,
// an e-mail typed is, until it is deleted again.
TEST_P(LoginScreenTest, OnlyTypedTextKeepsTheIdiomNotACountryChosenFromTheList) {
  struct Case {
    const char* name;
    const char* typed;
    int deleted;
    bool keeps;
  };
  for (const Case& c : {Case{"a country chosen", "", 0, false}, Case{"an e-mail typed", "ow", 0, true},
                        Case{"an e-mail typed and deleted", "ow", 2, false}}) {
    SCOPED_TRACE(c.name);
    auto& app = ui::Application::shared();
    app.setIdiom(GetParam());
    auto screen = openLoginScreen();
    ASSERT_TRUE(screen);
    pickCountry(screen, "US");
    ASSERT_EQ(screen->countryTextField()->text(), "United States");
    if (*c.typed) {
      ASSERT_TRUE(ui::Interaction::tap(screen->emailTextField()));
      ASSERT_TRUE(ui::Interaction::typeKeys(c.typed));
      ASSERT_TRUE(ui::Interaction::deleteBackward(c.deleted));
    }
    std::string refused;
    EXPECT_EQ(app.switchIdiom(&refused), !c.keeps) << refused;
    if (c.keeps) {
      EXPECT_EQ(app.idiom(), GetParam());
      EXPECT_NE(refused.find("typed text"), std::string::npos) << refused;
    } else {
      EXPECT_NE(app.idiom(), GetParam());
    }
    window_.reset();
    router_.reset();
    settle();
  }
}

// By keys: Tab rests on the country field with its ring and opens nothing; Return or Space opens
// the list and Escape closes it (the phone's list offers Cancel); with the country chosen, Return
// presses the login button, the bold action, once (from the password field on the phone, where
// the keys go back to; with nothing focused on the tablet).
TEST_P(LoginScreenTest, KeysOpenTheCountryListOnlyByAPressAndReturnLogsIn) {
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  auto& keys = ui::Application::shared().keyFocus();
  ASSERT_TRUE(screen->emailTextField()->isFirstResponder());
  ASSERT_TRUE(ui::Interaction::typeKeys(kScreenOwner));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  ASSERT_TRUE(ui::Interaction::typeKeys(kScreenOwnerPassword));
  for (const auto key : {ui::Key::Return, ui::Key::Space}) {
    SCOPED_TRACE(key == ui::Key::Return ? "Return" : "Space");
    for (int i = 0; i < 5 && ui::Interaction::focusedView() != screen->countryTextField(); ++i) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
      settle();
    }
    ASSERT_EQ(ui::Interaction::focusedView(), screen->countryTextField());
    EXPECT_TRUE(keys.showsRing(*screen->countryTextField())) << "the focus shows on the field";
    const int before = selector_.opened;
    EXPECT_FALSE(screen->presentedViewController()) << "the focus alone opens nothing";
    ASSERT_TRUE(ui::Interaction::pressKey(key));
    settle();
    EXPECT_EQ(selector_.opened, before + 1);
    ASSERT_TRUE(screen->presentedViewController());
    EXPECT_TRUE(ui::Interaction::pressEscape());
    settle();
    EXPECT_FALSE(screen->presentedViewController()) << "Escape closes the list";
    EXPECT_EQ(screen->countryTextField()->text(), "");
    EXPECT_TRUE(ui::Interaction::find("login_email")) << "the login screen is back";
  }
  EXPECT_EQ(selector_.opened, 2);
  EXPECT_EQ(screen->emailTextField()->text(), kScreenOwner) << "nothing typed went into the list";

  // The pointer chooses the country (its press puts the keyboard's focus away, as the window does).
  keys.pointerUsed();
  ASSERT_TRUE(ui::Interaction::tap(screen->countryTextField()));
  settle();
  EXPECT_EQ(selector_.opened, 3) << "a tap opens it once";
  selector_.choose("US");
  settle();
  ASSERT_TRUE(screen->loginButton()->isEnabled());
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settleUntil([&] { return !requestsTo("/features").empty(); });
  EXPECT_EQ(sandbox().requests("POST", "v2/oauth/access_token").size(), 1u);
}

// The ring and the field that takes the typing are one control whatever closed last: the list
// opened from the country field by keys and closed with Escape leaves both on the country field
// (not the caret in the password), so Space opens the list again and types nothing, and so does
// Return.
TEST_P(LoginScreenTest, AfterTheCountryListTheKeysStayOnTheCountryField) {
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  auto& keys = ui::Application::shared().keyFocus();
  ASSERT_TRUE(ui::Interaction::typeKeys(kScreenOwner));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  ASSERT_TRUE(ui::Interaction::typeKeys(kScreenOwnerPassword));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  settle();
  ASSERT_EQ(ui::Interaction::focusedView(), screen->countryTextField()) << "Tab, Tab: the country field";
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle();
  ASSERT_EQ(selector_.opened, 1);
  for (const auto key : {ui::Key::Space, ui::Key::Return}) {
    SCOPED_TRACE(key == ui::Key::Return ? "Return" : "Space");
    ASSERT_TRUE(screen->presentedViewController());
    ASSERT_TRUE(ui::Interaction::pressEscape());
    settle();
    ASSERT_FALSE(screen->presentedViewController()) << "Escape closes the list";
    EXPECT_EQ(ui::Interaction::focusedView(), screen->countryTextField());
    EXPECT_TRUE(keys.showsRing(*screen->countryTextField()));
    EXPECT_FALSE(screen->passwordTextField()->isFirstResponder()) << "no caret apart from the ring";
    EXPECT_FALSE(keys.editingResponder());
    EXPECT_FALSE(ui::Application::shared().keyboard().isVisible());
    const int before = selector_.opened;
    // As the window passes them on: a space is typed text while a field takes the typing.
    ASSERT_TRUE(key == ui::Key::Space ? ui::Interaction::typeKeys(" ") : ui::Interaction::pressKey(key));
    settle();
    EXPECT_EQ(selector_.opened, before + 1) << "the key opens the list again";
    EXPECT_EQ(screen->passwordTextField()->text(), kScreenOwnerPassword) << "the password is unchanged";
  }
  ASSERT_TRUE(ui::Interaction::pressEscape());
  settle();
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_P(LoginScreenTest, OverrideServerIsMarkedAfterTheCountry) {
  chooseCountry("US");
  configuration()->setOverrideServer(KVServer::fetchWithIdentifier("US_STAGING"));
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->countryTextField()->text(), "United States*");
}

TEST_P(LoginScreenTest, ShowPasswordTogglesTheSecureEntry) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  typeInto(screen->passwordTextField(), "secret");
  ASSERT_TRUE(screen->passwordTextField()->isSecureTextEntry());
  // An eye in either state (its pupil drawn at the picture's centre), not an empty outline.
  const auto pupilShown = [&] {
    auto image = screen->showPasswordButton()->currentImage();
    if (!image) return false;
    auto pixels = image->pixelAt(static_cast<int>(image->pixelWidth() / 2), static_cast<int>(image->pixelHeight() / 2));
    return pixels.alpha > 0.5;
  };
  EXPECT_TRUE(pupilShown()) << "the password hidden";
  ASSERT_TRUE(ui::Interaction::tap(screen->showPasswordButton()));
  EXPECT_FALSE(screen->passwordTextField()->isSecureTextEntry());
  EXPECT_TRUE(screen->showPasswordButton()->isSelected());
  EXPECT_TRUE(pupilShown()) << "the password shown";
  ASSERT_TRUE(ui::Interaction::tap(screen->showPasswordButton()));
  EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
  EXPECT_FALSE(screen->showPasswordButton()->isSelected());
  EXPECT_EQ(count("GA:LOGIN/SHOW_CLICK/FROM_LOGIN"), 2u);
}

// The eye pressed by keys (Return or Space) shows or hides the password and keeps the keys: the
// next Tab goes on to the country field, Shift+Tab back to the password. A tap on it goes on
// typing in the password, as before.
TEST_P(LoginScreenTest, TheEyePressedByKeysKeepsTheFocusSoTabGoesOnToTheCountry) {
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  auto& keys = ui::Application::shared().keyFocus();
  ASSERT_TRUE(ui::Interaction::typeKeys(kScreenOwner));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  ASSERT_TRUE(ui::Interaction::typeKeys(kScreenOwnerPassword));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  settle();
  ASSERT_EQ(ui::Interaction::focusedView(), screen->showPasswordButton()) << "Tab from the password: the eye";
  bool shown = false;
  for (const auto key : {ui::Key::Return, ui::Key::Space, ui::Key::Return}) {
    SCOPED_TRACE(key == ui::Key::Return ? "Return" : "Space");
    ASSERT_TRUE(ui::Interaction::pressKey(key));
    settle();
    shown = !shown;
    EXPECT_EQ(screen->passwordTextField()->isSecureTextEntry(), !shown);
    EXPECT_EQ(ui::Interaction::focusedView(), screen->showPasswordButton()) << "the keys stay on the eye";
    EXPECT_TRUE(keys.showsRing(*screen->showPasswordButton()));
    EXPECT_FALSE(screen->passwordTextField()->isFirstResponder()) << "no caret apart from the ring";
  }
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  settle();
  EXPECT_EQ(ui::Interaction::focusedView(), screen->countryTextField()) << "Tab goes on to the country";
  EXPECT_EQ(selector_.opened, 0);
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab, ui::KeyModifier::Shift));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab, ui::KeyModifier::Shift));
  settle();
  EXPECT_TRUE(screen->passwordTextField()->isFirstResponder()) << "Shift+Tab twice: the password";
  EXPECT_EQ(screen->passwordTextField()->text(), kScreenOwnerPassword);

  // By the pointer the typing goes on in the password.
  keys.pointerUsed();
  ASSERT_TRUE(screen->passwordTextField()->resignFirstResponder());
  ASSERT_TRUE(ui::Interaction::tap(screen->showPasswordButton()));
  settle();
  EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
  EXPECT_TRUE(screen->passwordTextField()->isFirstResponder());
}

TEST_P(LoginScreenTest, ForgotPasswordOffersAValidAddressAndSendsTheReset) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  // An invalid address is not offered.
  typeInto(screen->emailTextField(), "not-an-address");
  ASSERT_TRUE(ui::Interaction::tap(screen->forgotPasswordButton()));
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->textFields().size(), 1u);
  EXPECT_EQ(alert->textFields()[0]->text(), "");
  EXPECT_EQ(alert->textFields()[0]->placeholder(), "E-mail address");
  EXPECT_FALSE(alert->actions().back()->isEnabled());
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Cancel"));
  settle();

  // A valid one is, and OK sends the reset for the address in the dialog.
  const std::string address = "owner@bluedoor.com";
  typeInto(screen->emailTextField(), address);
  ASSERT_TRUE(ui::Interaction::tap(screen->forgotPasswordButton()));
  settle();
  alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->textFields()[0]->text(), address);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
  settleUntil([&] { return !requestsTo("password_reset").empty(); });
  settleUntil([&] { return ui::Interaction::visibleAlert() != nullptr; });
  alert = ui::Interaction::visibleAlert();
  EXPECT_EQ(alert->alertTitle().value_or(""), "Success");
  EXPECT_NE(alert->message().value_or("").find(address), std::string::npos);
  EXPECT_EQ(sandbox().data().snapshot()["passwordResetRequests"].back()["email"], address);
  EXPECT_EQ(count("GA:LOGIN/FORGET_SEND"), 1u);
  EXPECT_EQ(count("SX:click:forgot_password/cancel"), 1u);
  EXPECT_EQ(count("SX:click:forgot_password/send"), 1u);
}

// An e-mail typed into the forgot-password alert is not dropped by Escape: the alert stays with
// it (Cancel still closes it); emptied, Escape closes it through its cancel. Nothing is sent.
TEST_P(LoginScreenTest, EscapeKeepsTheForgotPasswordAlertWhileItsFieldHoldsTypedText) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ui::Interaction::tap(screen->forgotPasswordButton()));
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->textFields().size(), 1u);
  const auto field = alert->textFields()[0];
  ASSERT_TRUE(field->isFirstResponder()) << "the alert's field takes the typing as it shows";
  const std::string address = "owner@bluedoor.com";
  ASSERT_TRUE(ui::Interaction::typeKeys(address));
  settle();

  ui::Interaction::pressEscape();
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert) << "the typed e-mail keeps the alert";
  EXPECT_EQ(field->text(), address);
  EXPECT_EQ(count("SX:click:forgot_password/cancel"), 0u);

  ASSERT_TRUE(ui::Interaction::deleteBackward(static_cast<int>(address.size())));
  ASSERT_EQ(field->text(), "");
  ASSERT_TRUE(ui::Interaction::pressEscape());
  settle();
  EXPECT_FALSE(ui::Interaction::visibleAlert()) << "emptied, Escape closes it";
  EXPECT_EQ(count("SX:click:forgot_password/cancel"), 1u) << "through its cancel";
  EXPECT_EQ(count("SX:click:forgot_password/send"), 0u);
  EXPECT_TRUE(requestsTo("password_reset").empty());
  EXPECT_TRUE(ui::Interaction::find("login_email")) << "the login screen is back";
}

TEST_P(LoginScreenTest, HelpErrorsFollowThePasswordsVisibility) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  auto presenter = std::dynamic_pointer_cast<MTLoginPresenter>(screen->presenter());
  ASSERT_TRUE(presenter);
  auto error66 = MTLoginError::loginErrorWithError(std::make_shared<foundation::DomainError>("KVError", 5000), 2,
                                                   presenter->getLoginErrorRecoverer());
  // Hidden password: the alert offers to show it, and the count drops to 0.
  presenter->interactor()->setLoginAttemptsCount(2);
  screen->showLoginError(error66);
  settle();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(presenter->interactor()->loginAttemptsCount(), 0);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Show password"));
  settle();
  EXPECT_FALSE(screen->passwordTextField()->isSecureTextEntry());
  EXPECT_EQ(presenter->interactor()->loginAttemptsCount(), 2);

  // Shown password: a plain alert, the count untouched.
  screen->showLoginError(error66);
  settle();
  alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(presenter->interactor()->loginAttemptsCount(), 2);
  ui::Interaction::chooseAlertAction(0);
  settle();

  // Many attempts: three options and no separate cancel; the count drops to 2.
  presenter->interactor()->setLoginAttemptsCount(4);
  auto error67 = MTLoginError::loginErrorWithError(std::make_shared<foundation::DomainError>("KVError", 5000), 4,
                                                   presenter->getLoginErrorRecoverer());
  screen->showLoginError(error67);
  settle();
  alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->actions().size(), 3u);
  EXPECT_EQ(presenter->interactor()->loginAttemptsCount(), 2);
}

// A merchant who cannot sign in reaches the support form from "Need help?" and sends from it: the
// mail names no merchant, and the form says it was sent once the mail program took it.
TEST_P(LoginScreenTest, NeedHelpContactSupportOpensTheSupportFormAndSendsWithoutASignIn) {
  services::MailComposer::shared().reset();
  std::filesystem::remove_all(services::MailComposer::outboxDirectory());
  std::vector<std::string> handed;
  services::MailComposer::shared().setDesktopHandoff(
      [&handed](const std::string& url, services::MailComposer::HandoffEnded ended) {
        handed.push_back(url);
        ended(true);
      });
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  const bool tablet = GetParam() == Idiom::Pad;
  // The tablet's window is landscape, where its keyboard takes half the height.
  auto& app = ui::Application::shared();
  if (tablet) app.rotate(ui::InterfaceOrientation::LandscapeRight, 0);
  settle();
  ASSERT_FALSE(screen->supportButton()->isHidden());
  ASSERT_TRUE(ui::Interaction::tap(screen->supportButton()));
  settle();
  auto help = ui::Interaction::visibleAlert();
  ASSERT_TRUE(help);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Contact support"));
  settle();
  auto formSend = ui::Interaction::find(tablet ? "write_message_action" : "support_send");
  ASSERT_TRUE(formSend) << "the support form";
  renderWithKeyboard(*window_, tablet ? "login_support_form_tablet" : "login_support_form_phone");
  ASSERT_TRUE(ui::Interaction::type("I cannot sign in"));
  ASSERT_TRUE(ui::Interaction::tap(formSend));
  settle();
  auto composer = std::dynamic_pointer_cast<KVSupportMailComposeViewController>(ui::Interaction::topViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->message().to, "merchant-support-us@example.invalid");
  EXPECT_EQ(composer->message().subject, "Help with signing in");
  EXPECT_EQ(composer->message().body.find("Merchant:"), std::string::npos);
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("mail_send")));
  settle();
  EXPECT_EQ(handed.size(), 1u);
  auto sent = ui::Interaction::visibleAlert();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->title(), "Your message was sent");
  // The login screen is back under the alert; no keyboard covers the alert's button.
  auto dismiss = ui::Interaction::find("Dismiss");
  ASSERT_TRUE(dismiss);
  auto& keyboard = app.keyboard();
  if (keyboard.isVisible()) {
    EXPECT_LE(dismiss->convertRectTo(dismiss->bounds(), nullptr).maxY(), keyboard.frame().minY());
  }
  renderWithKeyboard(*window_, tablet ? "login_support_sent_tablet" : "login_support_sent_phone");
  ASSERT_TRUE(ui::Interaction::tap(dismiss));
  settle();
  EXPECT_EQ(loginScreen(), screen) << "back on the login screen";
  EXPECT_FALSE(ui::Interaction::find(tablet ? "write_message_action" : "support_send"));
  app.rotate(ui::InterfaceOrientation::Portrait, 0);
  services::MailComposer::shared().reset();
}

TEST_P(LoginScreenTest, FailedLoginsThroughTheScreenReachTheHelp) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  typeInto(screen->emailTextField(), kScreenOwner);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    typeInto(screen->passwordTextField(), "wrong");
    ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
    settleUntil([&] { return ui::Interaction::visibleAlert() != nullptr; });
    auto alert = ui::Interaction::visibleAlert();
    if (attempt == 2) {
      EXPECT_EQ(alert->alertTitle().value_or(""), "Problems signing in?");
      EXPECT_EQ(alert->actions().size(), 2u);
    }
    ui::Interaction::chooseAlertAction(alert->actions().size() - 1);
    settle();
  }
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_TRUE(loginScreen());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
}

// A login that reaches no server, or a server this process does not trust, says which of the two
// it was and what to do, rather than a wrong password or a bare "could not connect".
TEST_P(LoginScreenTest, AFailedConnectionSaysWhyInTheAlert) {
  sandbox::Server stranger;  // its certificate comes from an authority the application was not given
  ASSERT_TRUE(stranger.start().ok());
  const int closedPort = [] {
    sandbox::Server gone;
    EXPECT_TRUE(gone.start().ok());
    const int port = gone.port();
    gone.stop();
    return port;
  }();
  struct Case {
    std::string server;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"https://127.0.0.1:" + std::to_string(closedPort) + "/",
       {"127.0.0.1:" + std::to_string(closedPort) + " refused the connection"}},
      {stranger.baseURL(), {"is not trusted", "--ca-file"}},
  };
  for (const auto& c : cases) {
    chooseCountry("US");
    for (const auto& server : KVServer::findAll()) server->setUrl(c.server);
    KVAPI::refreshConfiguration();
    auto screen = openLoginScreen();
    ASSERT_TRUE(screen);
    typeInto(screen->emailTextField(), kScreenOwner);
    typeInto(screen->passwordTextField(), kScreenOwnerPassword);
    ASSERT_TRUE(ui::Interaction::tap(screen->loginButton()));
    ASSERT_TRUE(waitFor([] { return ui::Interaction::visibleAlert() != nullptr; })) << c.server;
    settle();
    auto alert = ui::Interaction::visibleAlert();
    const std::string message = alert->message().value_or("");
    for (const auto& words : c.said) EXPECT_NE(message.find(words), std::string::npos) << message;
    EXPECT_EQ(message.find("password"), std::string::npos) << message;
    ui::Interaction::chooseAlertAction(alert->actions().size() - 1);
    settle();
    EXPECT_FALSE(KXProgressHUD::isVisible());
    EXPECT_TRUE(loginScreen());
    window_.reset();
    router_.reset();
  }
  EXPECT_TRUE(sandbox().requests().empty());
  EXPECT_TRUE(stranger.requests().empty());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
}

TEST_P(LoginScreenTest, TheKeyboardLeavesTheFocusedFieldAndTheLoginButtonInSightAndTheScreenComesBack) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  auto& app = ui::Application::shared();
  const bool phone = GetParam() == Idiom::Phone;
  const std::string idiom = phone ? "phone" : "tablet";
  const auto hideKeyboard = [&] {
    // A touch beside the fields puts the keyboard away.
    ui::Interaction::tapAt({4, app.statusBarFrame().maxY() + 4});
    ui::Interaction::layout();
    ASSERT_FALSE(app.keyboard().isVisible());
  };
  for (const auto orientation : {ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeRight}) {
    const bool landscape = orientation != ui::InterfaceOrientation::Portrait;
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    app.rotate(orientation, 0);
    settle();
    hideKeyboard();
    const ui::Rect restButton = onScreen(screen->loginButton()), restEmail = onScreen(screen->emailTextField());
    ASSERT_TRUE(inSight(screen->loginButton()));

    ASSERT_TRUE(ui::Interaction::tap(screen->emailTextField()));
    for (const auto& field : {screen->emailTextField(), screen->passwordTextField()}) {
      SCOPED_TRACE(field->accessibilityIdentifier());
      // The e-mail's return key goes on to the password, the keyboard staying up.
      if (field == screen->passwordTextField()) {
        ASSERT_TRUE(ui::Interaction::pressReturn());
      }
      ASSERT_TRUE(field->isFirstResponder());
      ASSERT_TRUE(app.keyboard().isVisible());
      ui::Interaction::layout();
      EXPECT_TRUE(inSight(field)) << onScreen(field).minY() << ".." << onScreen(field).maxY() << " keyboard at "
                                  << app.keyboard().frame().minY();
      if (!inSight(screen->loginButton())) {
        // Only the phone's landscape screen is too short for the e-mail field and the button
        // together: the button is then a drag away, the keyboard still up.
        EXPECT_TRUE(phone && landscape && field == screen->emailTextField())
            << "button at " << onScreen(screen->loginButton()).maxY() << ", keyboard at " << app.keyboard().frame().minY();
        settle(1);
        renderWithKeyboard(*window_, idiom + "-landscape-keyboard-" + field->accessibilityIdentifier() + "-undragged");
        ASSERT_TRUE(ui::Interaction::beginDrag(screen->fieldsView()));
        ui::Interaction::moveDrag({0, -300});
        ui::Interaction::endDrag();
        ui::Interaction::layout();
        EXPECT_TRUE(app.keyboard().isVisible());
        EXPECT_TRUE(inSight(screen->loginButton()));
      }
      settle(1);  // the content's move ends
      renderWithKeyboard(*window_, idiom + (landscape ? "-landscape" : "-portrait") + "-keyboard-" +
                                       field->accessibilityIdentifier());
    }

    // The keyboard gone, the screen is back where it was.
    hideKeyboard();
    EXPECT_EQ(onScreen(screen->loginButton()), restButton);
    EXPECT_EQ(onScreen(screen->emailTextField()), restEmail);
  }

  // Turned with the keyboard up: still in sight in the new orientation.
  ASSERT_TRUE(ui::Interaction::tap(screen->passwordTextField()));
  app.rotate(ui::InterfaceOrientation::Portrait, 0);
  settle();
  ui::Interaction::layout();
  ASSERT_TRUE(app.keyboard().isVisible());
  EXPECT_TRUE(inSight(screen->passwordTextField()));
  EXPECT_TRUE(inSight(screen->loginButton()));
}

TEST_P(LoginScreenTest, LongPressOpensDeveloperSettingsOnlyInDeveloperBuilds) {
  chooseCountry("US");
  auto screen = openLoginScreen();
  ASSERT_TRUE(screen);
  MTClassRegistry::registerViewControllerClass("MTSettingsDeveloperViewController",
                                               [] { return std::make_shared<ui::ViewController>(); });
  ui::Interaction::longPress(screen->introductionLabel());
  settle();
#if defined(MC_DEVELOPER_TOOLS)
  ASSERT_TRUE(screen->presentedViewController());
  EXPECT_EQ(screen->presentedViewController()->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
#else
  EXPECT_FALSE(screen->presentedViewController());
#endif
}

}  // namespace
}  // namespace account_test

