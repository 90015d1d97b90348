// The login interactor against the sandbox: the errors of failed attempts and their recoveries,
// the attempt counter, the administrator's password check and the consumer application.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/Login/MTLoginError.h"
#include "Source/account/Login/MTLoginInteractor.h"
#include "Source/account/Login/MTLoginUserDO.h"

namespace account_test {
namespace {

// Runs a real MTLoginInteractor against the sandbox back end, with a recording object standing in
// for both its presenter and the recoverer of its errors. A request goes out through the fixture,
// the interactor's report lands as a short string in `heard`, and the helpers wait for that list
// to grow before a test looks at it. Errors kept from failed logins and password checks can then
// be asked to recover, which fills `recoveries`. The attempt counter lives in the interactor and
// carries over between logins within a test, so the expected codes depend on the order of the
// calls.
constexpr const char* kOwner = "owner@bluedoor.example";

// The presenter's side: what the interactor reported, and the recoveries that ran.
class RecordingOutput : public MTLoginInteractorOutputProtocol, public MTLoginErrorRecovererProtocol {
 public:
  void didAuthorizeUser(const std::shared_ptr<MTLoginUserDO>& user) override {
    heard.push_back("authorized:" + (user ? user->email().value_or("") : std::string()));
  }
  void didFailAuthorizeUser(const MTLoginError& error, long attempt) override {
    // Kept so that a test can inspect or recover from the error after the callback has returned.
    errors.push_back(error);
    // Code and attempt count share one string, so a single comparison checks both: code 66 at the
    // second attempt reads "fail:66@2".
    heard.push_back("fail:" + std::to_string(error.code()) + "@" + std::to_string(attempt));
  }
  void didResetPassword(const std::string& email) override { heard.push_back("reset:" + email); }
  // Records the code alone; the error is not added to `errors`, so indexes there count failed
  // logins and password checks.
  void didFailResetPassword(const MTLoginError& error) override { heard.push_back("failReset:" + std::to_string(error.code())); }
  // Hands out this same object as the recoverer. Without `self` set in SetUp this would be null
  // and no recovery would be recorded.
  std::shared_ptr<MTLoginErrorRecovererProtocol> getLoginErrorRecoverer() override { return self.lock(); }
  void didVerifyUser() override { heard.push_back("verified"); }
  void didFailVerifyUser(const MTLoginError& error, long attempt) override {
    errors.push_back(error);
    heard.push_back("failVerify:" + std::to_string(error.code()) + "@" + std::to_string(attempt));
  }

  bool eventForgotPasswordWithEmail(const std::optional<std::string>& email) override {
    recoveries.push_back("forgot:" + email.value_or("<nil>"));
    // The false answer does not stop the recovery: in RecoveriesOfTheHelpErrors the soft reset and
    // the password field's change still follow "forgot:<nil>", and the attempt counts as
    // recovered.
    return false;
  }
  void eventShowPassword(bool show) override { recoveries.push_back(std::string("showPassword:") + (show ? "YES" : "NO")); }
  void eventShowSupport(bool form) override { recoveries.push_back(std::string("support:") + (form ? "YES" : "NO")); }
  bool eventOpenConsumerApp() override {
    recoveries.push_back("consumerApp");
    return true;
  }
  void eventSoftResetLoginAttempts(bool keep) override {
    recoveries.push_back(std::string("softReset:") + (keep ? "YES" : "NO"));
  }

  // Weak, because a strong pointer to itself would keep the object alive for good.
  std::weak_ptr<RecordingOutput> self;
  std::vector<std::string> heard;
  std::vector<std::string> recoveries;
  std::vector<MTLoginError> errors;
};

class LoginInteractorTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    chooseCountry("US");
    output_ = std::make_shared<RecordingOutput>();
    output_->self = output_;
    interactor_ = std::make_shared<MTLoginInteractor>();
    interactor_->setDataManager(std::make_shared<MTLoginDataManager>());
    interactor_->setPresenter(output_);
  }

  void login(const std::string& name, const std::string& password) {
    // Taken before the request, so a report that arrives at once, as for an empty name, still ends
    // the wait.
    const auto before = output_->heard.size();
    interactor_->requestLogin(name, foundation::Secret(password));
    settleUntil([&] { return output_->heard.size() > before; });
  }
  void verify(const std::string& name, const std::string& password) {
    const auto before = output_->heard.size();
    interactor_->requestVerifyUser(name, foundation::Secret(password));
    settleUntil([&] { return output_->heard.size() > before; });
  }

  std::shared_ptr<RecordingOutput> output_;
  std::shared_ptr<MTLoginInteractor> interactor_;
};

TEST_F(LoginInteractorTest, FourFailedLoginsGiveGenericHelpGenericMoreHelp) {
  // The counter starts at 0 and each wrong password raises it before the error is chosen: 1 and 3
  // give the generic 64, 2 gives the help error 66, 4 gives 67.
  for (int i = 0; i < 4; ++i) login(kOwner, "wrong");
  EXPECT_EQ(output_->heard, (std::vector<std::string>{"fail:64@1", "fail:66@2", "fail:64@3", "fail:67@4"}));
  EXPECT_EQ(count("GA:LOGIN/LOGIN_ERROR/NET_ERROR_AUTH"), 4u);
  // The generic error carries the back end's failure; the help errors their own texts.
  ASSERT_EQ(output_->errors.size(), 4u);
  EXPECT_EQ(output_->errors[0].underlyingError()->code(), 5000);
  EXPECT_EQ(output_->errors[1].localizedRecoveryOptions()->size(), 1u);
  EXPECT_EQ(output_->errors[3].localizedRecoveryOptions()->size(), 3u);
  EXPECT_FALSE(output_->errors[3].suggestedCancelButtonTitle());  // the options are the only way out
  // The expected domain is the default one with its last component replaced: "a.b.C" would become
  // "a.b.Login".
  EXPECT_EQ(output_->errors[1].domain(), MTAbstractError::defaultDomain().substr(0, MTAbstractError::defaultDomain().rfind('.')) + ".Login");
}

TEST_F(LoginInteractorTest, ErrorChoiceLooksOnlyAtTheCount) {
  // A network failure leaves the count alone and is labelled NET_ERROR...
  sandbox().script("POST", "v2/oauth/access_token", sandbox::Fault::drop());
  // The password is the right one, so the dropped connection is what fails the login.
  login(kOwner, "bluedoor-demo");
  EXPECT_EQ(output_->heard.back(), "fail:64@0");
  EXPECT_EQ(count("GA:LOGIN/LOGIN_ERROR/NET_ERROR"), 1u);
  // ... but with the count at 2 or 4, any failure gives the help of that count.
  interactor_->setLoginAttemptsCount(2);
  sandbox().script("POST", "v2/oauth/access_token", sandbox::Fault::drop());
  login(kOwner, "bluedoor-demo");
  // The count is still 2 after the failure, yet the code is 66 and not the 64 seen at 0.
  EXPECT_EQ(output_->heard.back(), "fail:66@2");
  interactor_->setLoginAttemptsCount(4);
  sandbox().script("POST", "v2/oauth/access_token", sandbox::Fault::drop());
  login(kOwner, "bluedoor-demo");
  EXPECT_EQ(output_->heard.back(), "fail:67@4");
  // Missing input fails before any request and is labelled APP_ERROR.
  interactor_->setLoginAttemptsCount(0);
  // Compared after the login to show that the empty name sent nothing.
  const auto sent = sandbox().requests().size();
  login("", "x");
  EXPECT_EQ(count("GA:LOGIN/LOGIN_ERROR/APP_ERROR"), 1u);
  EXPECT_EQ(sandbox().requests().size(), sent);
}

TEST_F(LoginInteractorTest, NoMerchantGivesTheConsumerAppOfferAndLogsOut) {
  login("applicant@newshop.example", "newshop-demo");
  // An account without a merchant gets its own code, 65, and leaves the counter at 0.
  EXPECT_EQ(output_->heard.back(), "fail:65@0");
  EXPECT_EQ(count("GA:LOGIN/LOGIN_ERROR/NET_ERROR"), 1u);
  // The failed login must leave no user token behind in the key chain.
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey));
  // Its one option opens the consumer application through the recoverer.
  ASSERT_EQ(output_->errors.size(), 1u);
  EXPECT_TRUE(output_->errors[0].attemptRecovery(0));
  EXPECT_EQ(output_->recoveries, (std::vector<std::string>{"consumerApp"}));
}

TEST_F(LoginInteractorTest, SuccessfulLoginChoosesAMerchantPersistsAndKeepsTheCount) {
  // Starts above zero so that a success that cleared the counter would show.
  interactor_->setLoginAttemptsCount(3);
  login(kOwner, "bluedoor-demo");
  EXPECT_EQ(output_->heard.back(), std::string("authorized:") + kOwner);
  EXPECT_EQ(interactor_->loginAttemptsCount(), 3);
  auto user = configuration()->appUser();
  ASSERT_TRUE(user && user->merchantLogin());
  EXPECT_EQ(KVBasicStore::stringForKey(kMerchantIdStoreKey), user->merchantLogin()->identifier());
  // The remote status check ran, forced.
  EXPECT_TRUE(waitFor([&] { return !requestsTo("groundcontrol").empty(); }));
  EXPECT_TRUE(gaEvents().empty());
  auto current = interactor_->currentUser();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->email(), std::optional<std::string>(kOwner));
  // The current user keeps the token but not the password.
  EXPECT_FALSE(current->password());
  EXPECT_TRUE(current->token());
}

TEST_F(LoginInteractorTest, RecoveriesOfTheHelpErrors) {
  struct Case {
    // Picks the error: 2 builds the one with a single option, 4 the one with three.
    long attempts;
    // Zero-based index into the recovery options. With 4 attempts the valid ones are 0 to 2, so
    // option 3 runs nothing, sends no event and returns false.
    long option;
    std::vector<std::string> recoveries;
    std::vector<std::string> events;
    bool recovered;
  };
  const std::vector<Case> cases = {
      {2, 0, {"softReset:YES", "showPassword:YES"}, {"GA:LOGIN/SHOW_CLICK/FROM_HELP"}, true},
      {4, 0, {"forgot:<nil>", "softReset:NO", "showPassword:NO"}, {"GA:LOGIN/FORGET_CLICK/FROM_HELP"}, true},
      {4, 1, {"support:YES", "softReset:NO", "showPassword:NO"}, {"GA:LOGIN/SUPPORT_CLICK/FROM_HELP"}, true},
      {4, 2, {"softReset:YES"}, {}, true},
      {4, 3, {}, {}, false},
  };
  for (const auto& c : cases) {
    // The output is shared by the cases, so what an earlier one recorded has to go first.
    output_->recoveries.clear();
    clearCalls();
    // Built directly with the output as recoverer; the interactor and its counter play no part
    // here.
    auto error = MTLoginError::loginErrorWithError(std::make_shared<foundation::DomainError>("KVError", 5000), c.attempts,
                                                   output_);
    EXPECT_EQ(error.attemptRecovery(c.option), c.recovered) << c.attempts << "/" << c.option;
    EXPECT_EQ(output_->recoveries, c.recoveries) << c.attempts << "/" << c.option;
    EXPECT_EQ(gaEvents(), c.events) << c.attempts << "/" << c.option;
  }
}

TEST_F(LoginInteractorTest, SoftResetOfTheAttemptCounter) {
  struct Case {
    long count;
    bool keep;
    // With `keep` the count becomes 2 whatever it was, even from 0. Without it, counts up to 2
    // fall to 0 and higher ones to 2: 2 gives 0, 7 gives 2.
    long expected;
  };
  for (const auto& c : std::vector<Case>{{0, false, 0}, {1, false, 0}, {2, false, 0}, {3, false, 2}, {4, false, 2},
                                          {7, false, 2}, {0, true, 2}, {4, true, 2}}) {
    interactor_->setLoginAttemptsCount(c.count);
    interactor_->softResetLoginAttempts(c.keep);
    EXPECT_EQ(interactor_->loginAttemptsCount(), c.expected) << c.count << " " << c.keep;
  }
}

TEST_F(LoginInteractorTest, PasswordCheckCountsAttemptsWithoutEventsOrLogout) {
  restoreLogin();
  // Read before the wrong passwords, to show afterwards that they did not end the session.
  const auto token = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
  for (int i = 0; i < 4; ++i) verify(kOwner, "wrong");
  EXPECT_EQ(output_->heard,
            (std::vector<std::string>{"failVerify:64@1", "failVerify:66@2", "failVerify:64@3", "failVerify:67@4"}));
  EXPECT_TRUE(gaEvents().empty());
  EXPECT_EQ(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey), token);
  // Four failures do not lock the check: the right password still verifies.
  verify(kOwner, "bluedoor-demo");
  EXPECT_EQ(output_->heard.back(), "verified");
}

TEST_F(LoginInteractorTest, PasswordResetFailureNamesTheAddress) {
  sandbox().script("POST", "v2/merchant_accounts/password_reset", sandbox::Fault::withStatus(500));
  // The reset has no helper, so the wait of `login` is written out here.
  const auto before = output_->heard.size();
  interactor_->requestResetPassword("someone@example.com");
  settleUntil([&] { return output_->heard.size() > before; });
  EXPECT_EQ(output_->heard.back(), "failReset:68");
  // The output kept just the code of the reported failure, so the text is checked on an error
  // built here. It names the address even with no underlying error.
  auto error = MTLoginError::resetPasswordErrorWithError(nullptr, "someone@example.com");
  EXPECT_NE(error.suggestedMessage().value_or("").find("someone@example.com"), std::string::npos);
}

TEST_F(LoginInteractorTest, ConsumerAppOpensTheSchemeOrTheStorePage) {
  struct Case {
    // The first two fields set what the application can open, the rest is what must come of it.
    // The scheme wins when both are possible, the store page is the fallback, and with neither
    // nothing opens.
    bool scheme;
    bool store;
    bool answer;
    bool usedScheme;
    std::optional<std::string> opened;
  };
  const std::vector<Case> cases = {
      {true, true, true, true, MTLoginInteractor::kConsumerAppURL},
      {false, true, true, false, MTLoginInteractor::kConsumerAppStoreURL},
      {false, false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto& application = ui::Application::shared();
    // The application object is shared, so URLs opened by the previous case must be cleared.
    application.reset();
    application.setCanOpenScheme("kolvane", c.scheme);
    application.setCanOpenScheme("https", c.store);
    // Starts as the opposite of the expected value, so the check passes only if the call writes
    // the flag, also when the answer is false.
    bool usedScheme = !c.usedScheme;
    EXPECT_EQ(interactor_->openConsumerApp(&usedScheme), c.answer);
    EXPECT_EQ(usedScheme, c.usedScheme);
    const auto& opened = application.openedURLs();
    EXPECT_EQ(opened.empty() ? std::nullopt : std::optional<std::string>(opened.back()), c.opened);
  }
}

}  // namespace
}  // namespace account_test
