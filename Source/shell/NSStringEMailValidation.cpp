/*
 * Checks the form of an e-mail address by hand and, when it fails, lets the user decide through an
 * alert. The alert is shown by a presenter kept in one process-wide slot behind a mutex. Both
 * validating entry points copy the presenter out, fill an alert whose callbacks hold the
 * completion, and hand it over.
 */
#include "Source/shell/NSStringEMailValidation.h"

#include <memory>
#include <mutex>

#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isLocalCharacter(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainCharacter(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '-'; }

std::mutex& presenterMutex() {
  static std::mutex m;
  return m;
}

// Touch the slot only with presenterMutex held, as the getter and setter here do.
NSStringEMailValidation::AlertPresenter& presenterSlot() {
  static NSStringEMailValidation::AlertPresenter presenter;
  return presenter;
}

// Returns a copy, so the alert is shown after the lock is released and a presenter may itself call
// setAlertPresenter without a deadlock.
NSStringEMailValidation::AlertPresenter presenter() {
  std::lock_guard lock(presenterMutex());
  return presenterSlot();
}

KVEmailAlert makeAlert(const std::string& address) {
  KVEmailAlert alert;
  alert.title = KVLocalizedString("receipt_receipt_not_valid");
  alert.message = address;
  alert.cancelTitle = KVLocalizedString("payments_signature_close");
  alert.actionTitle = KVLocalizedString("receipt_receipt_send_anyway");
  return alert;
}

}  // namespace

bool NSStringEMailValidation::isValidEMail(std::string_view address) {
  // The split is at the first "@"; a second one falls into the domain or the ending, and both
  // refuse it.
  const auto at = address.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  for (std::size_t i = 0; i < at; ++i)
    if (!isLocalCharacter(address[i])) return false;
  const std::string_view domain = address.substr(at + 1);
  // The ending has no "." of its own, so it follows the last one.
  const auto dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  for (std::size_t i = 0; i < dot; ++i)
    if (!isDomainCharacter(domain[i])) return false;
  const std::string_view ending = domain.substr(dot + 1);
  if (ending.size() < 2 || ending.size() > 6) return false;
  for (char c : ending)
    if (!isAsciiLetter(c)) return false;
  return true;
}

bool NSStringEMailValidation::validateAsEmailWithCompletionBlock(
    const std::string& address, std::function<void(const std::optional<std::string>&)> completion) {
  const bool valid = isValidEMail(address);
  if (!completion) return valid;
  if (valid) {
    completion(address);
    return true;
  }
  auto show = presenter();
  if (!show) {
    foundation::Log::warning("NSStringEMailValidation: no alert presenter");
    return false;
  }
  KVEmailAlert alert = makeAlert(address);
  // Closing does nothing here, yet the callback is set, since calling an empty std::function
  // throws.
  alert.onCancel = [] {};
  // The completion and address are captured by value because the alert can outlive this call and
  // its reference parameter.
  alert.onAction = [completion, address] { completion(address); };
  show(std::move(alert));
  return false;
}

void NSStringEMailValidation::interactiveEmailValidationWithCompletion(
    const std::string& address, std::function<void(bool, const std::optional<std::string>&)> completion) {
  if (!completion) return;
  if (isValidEMail(address)) {
    // Posted rather than called, so the completion does not run inside the caller's own call.
    foundation::RunLoop::main().post([completion, address] { completion(true, address); });
    return;
  }
  auto show = presenter();
  if (!show) {
    foundation::Log::warning("NSStringEMailValidation: no alert presenter");
    foundation::RunLoop::main().post([completion] { completion(false, std::nullopt); });
    return;
  }
  KVEmailAlert alert = makeAlert(address);
  alert.onCancel = [completion] { completion(false, std::nullopt); };
  // The flag tells whether the address passed the check and the optional whether to use it, so
  // "send anyway" gives false together with an address.
  alert.onAction = [completion, address] { completion(false, address); };
  show(std::move(alert));
}

void NSStringEMailValidation::setAlertPresenter(AlertPresenter presenter) {
  std::lock_guard lock(presenterMutex());
  presenterSlot() = std::move(presenter);
}
