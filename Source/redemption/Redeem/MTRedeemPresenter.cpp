/*
 * Mediates between the redeem view and its interactor: view events become interactor requests or
 * stored settings, and the interactor's answers become view updates or a push of the validated
 * module. Code validation answers through didValidateVoucher or didFailValidateVoucher, a name
 * query through didQuery or didFailQuery. A chosen customer is resolved against the interactor's
 * last query, so that query has to come first. Three temporary codes survive a failed validation,
 * which lets a recovery add to them and validate again; a success clears them.
 */
#include "Source/redemption/Redeem/MTRedeemPresenter.h"

#include <algorithm>
#include <utility>

#include "Source/redemption/Redeem/MTVerifyEmailViewProtocol.h"
#include "Source/redemption/Validated/MTValidatedPresenter.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "Source/tracking/Tracking.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace {

// Shared by both tracking events below, which also share RBN_RESULT and differ in their last
// value.
constexpr const char* kCategory = "REDEMPTION";

}  // namespace

// MARK: View events

void MTRedeemPresenter::eventUpdateView() {
  auto interactor = this->interactor();
  auto view = this->view();
  if (!interactor || !view) return;
  // Read once so that the three mode flags agree: 2 is code, 3 is name and 1 is scan, matching
  // what the three selection events store. A stored 3 yields false, true, false in argument order.
  const long mode = interactor->getRedeemMode();
  view->useViewSettings(MTRedeemViewSettingsDO::redeemViewSettingWithQuickRedeem(
      interactor->getIsUSAPI(), interactor->getIsMerchantbyNameEnabled(), interactor->getRedeemNumPadKeyboard(),
      interactor->getFrontCamera(), interactor->getRedeemOnScan(), mode == 2, mode == 3, mode == 1));
}

void MTRedeemPresenter::eventNameRedeemSelected() {
  if (auto interactor = this->interactor()) interactor->setRedeemMode(3);
  if (auto view = this->view()) view->showNameRedeem();
}

void MTRedeemPresenter::eventCodeRedeemSelected() {
  if (auto interactor = this->interactor()) interactor->setRedeemMode(2);
  if (auto view = this->view()) view->showCodeRedeem();
}

// Scanning needs camera permission, so unlike the name and code events this one stores its mode
// after a check. With any status other than 3 the earlier mode stays in force and an error may be
// shown instead.
void MTRedeemPresenter::eventScanRedeemSelected() {
  auto interactor = this->interactor();
  if (!interactor) return;
  const long status = interactor->getAuthotizationStatusForVideoMediaType();
  if (status == 3) {
    interactor->setRedeemMode(1);
    if (auto view = this->view()) view->showScanRedeem();
    return;
  }
  // The retry closure travels inside the error and may outlive this screen; a weak pointer keeps
  // it from holding the presenter alive, and a late retry then does nothing.
  std::weak_ptr<MTRedeemPresenter> weakSelf = std::static_pointer_cast<MTRedeemPresenter>(shared_from_this());
  MTInvocation checkAgain = [weakSelf] {
    if (auto self = weakSelf.lock()) self->eventScanRedeemSelected();
  };
  auto error = MTRedeemError::errorWithVideoAuthStatus(status, getRedeemErrorRecoverer(), std::move(checkAgain));
  // The factory may give no error for a status, in which case the selection ends without a
  // message.
  if (error) {
    if (auto view = this->view()) view->showError(*error);
  }
}

void MTRedeemPresenter::eventUpdateVouchersQuery(const std::string& query, bool immediate) {
  auto interactor = this->interactor();
  auto view = this->view();
  // The request is made even when the view is gone. A missing interactor counts as not started, so
  // the indicator is hidden instead of waiting for an answer that would not come.
  const bool started = interactor && interactor->requestVouchersWithQuery(query, immediate);
  if (!view) return;
  if (started) {
    view->showActivityIndicator();
  } else {
    view->hideActivityIndicator();
  }
}

void MTRedeemPresenter::eventUpdateTemporaryMainCode(const std::optional<std::string>& code) { tempMainCode_ = code; }

void MTRedeemPresenter::eventUpdateTemporaryCustomerCode(const std::optional<std::string>& code) {
  tempCustomerCode_ = code;
}

void MTRedeemPresenter::eventUpdateTemporaryDealId(const std::optional<std::string>& dealId) { tempDealId_ = dealId; }

// Validates with whatever the update events have gathered. A missing main code is sent as an empty
// string, while a missing customer code or deal identifier stays an empty optional.
void MTRedeemPresenter::eventValidateTemporaryCodes() {
  if (auto view = this->view()) view->showActivityIndicator();
  if (auto interactor = this->interactor()) {
    interactor->validateVoucherWithMainCode(tempMainCode_.value_or(""), tempCustomerCode_, tempDealId_);
  }
}

void MTRedeemPresenter::eventValidateMainCode(const std::string& code) {
  tempMainCode_ = code;
  // Drops what belonged to the previous voucher; otherwise a later eventValidateTemporaryCodes
  // would send the old customer code or deal with the new main code.
  tempCustomerCode_.reset();
  tempDealId_.reset();
  if (auto view = this->view()) view->showActivityIndicator();
  if (auto interactor = this->interactor()) interactor->validateVoucherWithMainCode(code, std::nullopt, std::nullopt);
}

void MTRedeemPresenter::eventUpdateRedeemOnScan(bool redeemOnScan) {
  if (auto interactor = this->interactor()) interactor->setRedeemOnScan(redeemOnScan);
}

void MTRedeemPresenter::eventUpdateFrontCamera(bool frontCamera) {
  if (auto interactor = this->interactor()) interactor->setFrontCamera(frontCamera);
}

void MTRedeemPresenter::eventScanUpdateView() {
  auto interactor = this->interactor();
  // The warning concerns redeeming on scan, so it is skipped while that setting is off, and the
  // flag stored below keeps it from being repeated.
  if (!interactor || !interactor->getRedeemOnScan() || interactor->getAutoRedeemWarningShown()) return;
  if (auto view = this->view()) view->showAutoRedeemWarning();
  interactor->setAutoRedeemWarningShown(true);
}

// Finds the chosen customer's vouchers in the last query's results, with no new request. Without
// an email it first collects the addresses known for that name: two or more open the email screen,
// one is used as is, and none leaves the address empty for the lookup. A call that brings an email
// skips this step, so it cannot lead back to the email screen.
void MTRedeemPresenter::eventValidateWithFirstName(const std::optional<std::string>& firstName,
                                                   const std::optional<std::string>& lastName,
                                                   const std::optional<std::string>& email,
                                                   const std::optional<std::string>& hashName) {
  auto interactor = this->interactor();
  auto view = this->view();
  if (!interactor) return;
  if (view) view->showProgress();
  std::optional<std::string> address = email;
  if (!address) {
    const auto emails = interactor->getLastQueryEmailsForFirstName(firstName, lastName, hashName);
    if (emails.size() > 1) {
      // This branch returns before the hideProgress further down, so the overlay has to come off
      // here.
      if (view) view->hideProgress();
      Tracking::GASendEventWithCategory(kCategory, "RBN_RESULT", std::string("DUPLICATE_NAME"));
      auto storyboard = ui::Storyboard::named(defaultStoryboardName().value_or(""));
      auto emailScreen = storyboard ? storyboard->instantiateViewController(kVerifyEmailSceneIdentifier) : nullptr;
      if (!emailScreen) return;
      // The email screen shares this presenter rather than getting its own, so its events arrive
      // here. Presenter and emails are both set before the screen is stacked, so it has its
      // content when it appears.
      if (auto moduleScreen = std::dynamic_pointer_cast<MTAbstractViewController>(emailScreen)) {
        moduleScreen->setPresenter(shared_from_this());
      }
      if (auto emailView = std::dynamic_pointer_cast<MTVerifyEmailViewProtocol>(emailScreen)) {
        emailView->showEmails(emails, firstName, lastName, hashName);
      }
      MTAbstractViewController::stackViewController(emailScreen, viewController(), true);
      return;
    }
    // At most one address is left at this point, so back() is that single one.
    if (!emails.empty()) address = emails.back();
  }
  const auto vouchers = interactor->getLastQueryVouchersForFirstName(firstName, lastName, address, hashName);
  if (view) view->hideProgress();
  mt_pushValidatedModule(vouchers);
}

// MARK: Interactor answers

std::shared_ptr<MTRedeemErrorRecovererProtocol> MTRedeemPresenter::getRedeemErrorRecoverer() {
  return std::static_pointer_cast<MTRedeemPresenter>(shared_from_this());
}

void MTRedeemPresenter::didValidateVoucher(const MTRedeemVoucherDO& voucher) {
  // The codes have served their purpose once validation succeeds; clearing them keeps them out of
  // the next one.
  mt_clearTemporaryCodes();
  mt_pushValidatedModule({voucher});
  if (auto view = this->view()) {
    view->hideActivityIndicator();
    view->hideProgress();
  }
}

// The temporary codes are left in place on purpose of recovery: the error's recoveries can
// complete them and validate again.
void MTRedeemPresenter::didFailValidateVoucher(const std::optional<MTRedeemVoucherDO>&, const MTRedeemError& error) {
  auto view = this->view();
  if (!view) return;
  view->hideActivityIndicator();
  view->hideProgress();
  view->showError(error);
}

void MTRedeemPresenter::didQuery(const std::string& query, const std::vector<MTRedeemVoucherDO>& vouchers) {
  auto view = this->view();
  if (!view) return;
  view->showRedeemUsers(mt_usersForVouchers(vouchers), query);
  view->hideActivityIndicator();
}

void MTRedeemPresenter::didFailQuery(const std::string&, const MTRedeemError& error) {
  auto view = this->view();
  if (!view) return;
  view->hideActivityIndicator();
  view->showError(error);
}

// Works in three passes: collect distinct customers, build their display names, then sort. Three
// vouchers of which two belong to the same customer give two users.
std::vector<MTRedeemUserDO> MTRedeemPresenter::mt_usersForVouchers(const std::vector<MTRedeemVoucherDO>& vouchers) {
  std::vector<MTRedeemUserDO> users;
  for (const auto& voucher : vouchers) {
    auto user = MTRedeemUserDO::redeemUserWithFirst(voucher.firstName(), voucher.lastName(), voucher.hashName());
    // A linear search keeps the first occurrence and the order of arrival; its cost grows with
    // vouchers times distinct users, which matters for long results.
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(std::move(user));
  }
  for (auto& user : users) {
    // Joins the parts with a space if there is a first name: "Ann" and "Lee" give "Ann Lee", a
    // missing first name gives "Lee", and neither gives an empty string.
    std::string name = user.firstName().value_or("");
    if (user.lastName()) {
      if (!name.empty()) name += " ";
      name += *user.lastName();
    }
    user.setFormattedName(std::move(name));
  }
  // Has to follow the loop above, because the order depends on the formatted names. Being stable,
  // it leaves users that compare equal in the order their vouchers came.
  std::stable_sort(users.begin(), users.end());
  return users;
}

// MARK: Recoveries

bool MTRedeemPresenter::eventRetry(const MTInvocation& invocation) {
  // An empty invocation cannot be called, so it is reported as not recovered.
  if (!invocation) return false;
  invocation();
  return true;
}

bool MTRedeemPresenter::eventRequestAccessForVideoAndRetry(const MTInvocation& invocation) {
  if (auto interactor = this->interactor()) {
    // The data manager hands the answer over on the main queue.
    interactor->requestAccessForVideoMediaType([invocation](bool) {
      if (invocation) invocation();
    });
  }
  return true;
}

bool MTRedeemPresenter::eventOpenSettings() { return ui::Application::shared().openURL(kApplicationSettingsURL); }

// MARK: The validated module

void MTRedeemPresenter::mt_pushValidatedModule(const std::vector<MTRedeemVoucherDO>& vouchers) {
  Tracking::GASendEventWithCategory(kCategory, "RBN_RESULT", std::string("MULTIPLE_DEALS"));
  std::vector<std::string> identifiers;
  identifiers.reserve(vouchers.size());
  for (const auto& voucher : vouchers) identifiers.push_back(voucher.identifier());
  auto validated = MTValidatedPresenter::presenterWithConfiguredDependencies();
  validated->setDelegate(std::static_pointer_cast<MTRedeemPresenter>(shared_from_this()));
  validated->setVoucherIds(std::move(identifiers));
  validated->presentViewFromViewController(viewController(), MTPresentationStylePush);
}

void MTRedeemPresenter::didRedeemVoucher(const std::string&) {
  // Going back comes first, so that the message is given to the screen the merchant returns to.
  mt_popToRedeemScreen();
  if (auto view = this->view()) view->showSuccessMessage();
}

void MTRedeemPresenter::didCancelRedemption() { mt_popToRedeemScreen(); }

void MTRedeemPresenter::mt_popToRedeemScreen() {
  auto screen = viewController();
  if (!screen) return;
  // Pops to this screen rather than by one level, which removes whatever has been pushed above it.
  if (auto navigation = screen->navigationController()) navigation->popToViewController(screen, true);
}

void MTRedeemPresenter::mt_clearTemporaryCodes() {
  tempMainCode_.reset();
  tempCustomerCode_.reset();
  tempDealId_.reset();
}
