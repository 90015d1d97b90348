/*
 * Builds the errors that modules show and works out what their alert says and does. The public
 * factories supply the default domain and lead to errorWithCodeInDomain, which merges the
 * arguments into a UserInfo and constructs the error; the retry and country builders first wrap
 * the recoverer in an attempter block. Later the screen asks for the suggested texts, which fall
 * back from the error's own entries to the underlying error or a localised default, and a chosen
 * option comes back through attemptRecovery to that block.
 */
#include "Source/shell/module/MTAbstractError.h"

#include "Source/backend/KVRequestOutcome.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Bundle.h"

namespace {

// A string shorter than the prefix is compared at its own length and so never matches; no length
// check is needed.
bool hasPrefix(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool hasSuffix(const std::string& s, const std::string& suffix) {
  // The size test must come first: with a shorter string the unsigned subtraction would wrap round
  // and compare would throw for a position past the end.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Puts a KVError with the given code in place of a missing underlying error, so that the suggested
// texts have something to fall back on.
std::shared_ptr<const foundation::DomainError> orKVError(std::shared_ptr<const foundation::DomainError> error,
                                                         long code) {
  if (error) return error;
  return KVError::errorWithCode(code).shared();
}

}  // namespace

// The user info is taken by value and emptied field by field, some into the base class and the
// rest into the members. Each moved field is used just once, so the order does not matter.
MTAbstractError::MTAbstractError(std::string domain, long code, UserInfo userInfo)
    : foundation::DomainError(std::move(domain), code, std::move(userInfo.localizedDescription),
                              std::move(userInfo.localizedFailureReason), std::move(userInfo.underlyingError),
                              std::move(userInfo.values)),
      attempter_(std::move(userInfo.recoveryAttempter)),
      options_(std::move(userInfo.localizedRecoveryOptions)),
      cancelTitle_(std::move(userInfo.cancelButtonTitle)),
      dismissTitle_(std::move(userInfo.dismissButtonTitle)),
      acknowledgingOption_(userInfo.acknowledgingOption),
      onCancelled_(std::move(userInfo.onCancelled)) {}

std::string MTAbstractError::defaultDomain() { return defaultDomainForClassName("MTAbstractError"); }

std::string MTAbstractError::defaultDomainForClassName(const std::string& className) {
  std::string name = className;
  // For example "MTDealsError" loses its first 2 characters and its last 5 and becomes "Deals", so
  // the domain is the bundle identifier followed by ".Deals". A name with neither part is used
  // whole.
  if (hasPrefix(name, "MT")) name.erase(0, 2);
  if (hasSuffix(name, "Error")) name.erase(name.size() - 5);
  return foundation::Bundle::main().bundleIdentifier() + "." + name;
}

MTAbstractError::UserInfo MTAbstractError::retryTexts(bool withMessage) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  // Without this entry suggestedMessage goes on to the failure reason of the underlying error, so
  // leaving it out does not mean that the alert has no message.
  if (withMessage) info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  return info;
}

MTAbstractError::UserInfo MTAbstractError::actionRetryTexts(const std::shared_ptr<const foundation::DomainError>& error) {
  UserInfo info = retryTexts(true);
  // A null error counts as a plain failure and keeps the retry texts; only an outcome recognised
  // as unknown replaces both title and message.
  if (const auto unknown = error ? KVRequestOutcomes::unknownOutcomeError(*error) : std::nullopt) {
    info.localizedDescription = unknown->title();
    info.localizedFailureReason = unknown->message();
  }
  return info;
}

MTAbstractError MTAbstractError::errorWithCode(long code, std::shared_ptr<const foundation::DomainError> underlyingError,
                                               std::optional<std::vector<std::string>> recoveryOptions,
                                               std::shared_ptr<MTRecoveryAttempter> recoveryAttempter,
                                               std::optional<UserInfo> userInfo) {
  return errorWithCodeInDomain(defaultDomain(), code, std::move(underlyingError), std::move(recoveryOptions),
                               std::move(recoveryAttempter), std::move(userInfo));
}

MTAbstractError MTAbstractError::genericError(std::shared_ptr<const foundation::DomainError> underlyingError,
                                              const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                              MTInvocation invocation) {
  // No user info is given, so the error has no texts of its own and suggestedTitle and
  // suggestedMessage read those of the underlying error.
  return retryErrorInDomain(defaultDomain(), 1, std::move(underlyingError), recoverer, std::move(invocation),
                            std::nullopt);
}

MTAbstractError MTAbstractError::countryError(std::shared_ptr<const foundation::DomainError> underlyingError,
                                              const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                              MTInvocation invocation) {
  return countryErrorInDomain(defaultDomain(), std::move(underlyingError), recoverer, std::move(invocation));
}

MTAbstractError MTAbstractError::errorWithCodeInDomain(std::string domain, long code,
                                                       std::shared_ptr<const foundation::DomainError> underlyingError,
                                                       std::optional<std::vector<std::string>> recoveryOptions,
                                                       std::shared_ptr<MTRecoveryAttempter> recoveryAttempter,
                                                       std::optional<UserInfo> userInfo) {
  UserInfo info = userInfo ? std::move(*userInfo) : UserInfo{};
  // An argument wins over the same entry of the user info, and one not given leaves that entry in
  // place. An empty list of options counts as given: together with an attempter it makes
  // shouldRecoverWithoutDialog true, which an absent list does not.
  if (underlyingError) info.underlyingError = std::move(underlyingError);
  if (recoveryAttempter) info.recoveryAttempter = std::move(recoveryAttempter);
  if (recoveryOptions) info.localizedRecoveryOptions = std::move(recoveryOptions);
  return MTAbstractError(std::move(domain), code, std::move(info));
}

MTAbstractError MTAbstractError::retryErrorInDomain(std::string domain, long code,
                                                    std::shared_ptr<const foundation::DomainError> underlyingError,
                                                    const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                                    MTInvocation invocation, std::optional<UserInfo> userInfo) {
  std::optional<std::vector<std::string>> options;
  std::shared_ptr<MTRecoveryAttempter> attempter;
  auto retrying = std::dynamic_pointer_cast<MTRetryRecovererProtocol>(recoverer);
  // The cast gives null for a missing recoverer and for one that cannot retry. In those cases, or
  // without an invocation, options and attempter both stay unset, so no retry action is offered
  // that could do nothing.
  if (invocation && retrying) {
    options = std::vector<std::string>{KVLocalizedString("error_request_fail_retry_action")};
    // The recoverer is the module's presenter: the error must not keep it alive.
    std::weak_ptr<MTRetryRecovererProtocol> weakRecoverer = retrying;
    attempter = MTRecoveryAttempter::attempterWithBlock(
        [weakRecoverer, invocation](const MTAbstractError&, long, bool& didRecover) {
          auto recoverer = weakRecoverer.lock();
          didRecover = recoverer && recoverer->eventRetry(invocation);
        });
  }
  return errorWithCodeInDomain(std::move(domain), code, orKVError(std::move(underlyingError), 1000),
                               std::move(options), std::move(attempter), std::move(userInfo));
}

MTAbstractError MTAbstractError::countryErrorInDomain(std::string domain,
                                                      std::shared_ptr<const foundation::DomainError> underlyingError,
                                                      const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                                      MTInvocation invocation) {
  std::optional<std::vector<std::string>> options;
  std::shared_ptr<MTRecoveryAttempter> attempter;
  // Unlike the retry builder, this one does not test the invocation: the option depends on the
  // recoverer alone, and the invocation is handed over as it is, even when empty.
  if (auto selecting = std::dynamic_pointer_cast<MTSelectCountryAndRetryRecovererProtocol>(recoverer)) {
    options = std::vector<std::string>{KVLocalizedString("login_login_select_country")};
    std::weak_ptr<MTSelectCountryAndRetryRecovererProtocol> weakRecoverer = selecting;
    attempter = MTRecoveryAttempter::attempterWithBlock(
        [weakRecoverer, invocation](const MTAbstractError&, long, bool& didRecover) {
          auto recoverer = weakRecoverer.lock();
          didRecover = recoverer && recoverer->eventSelectCountryAndRetry(invocation);
        });
  }
  UserInfo info;
  // Only the title is set, so it hides the title of the underlying error while the message can
  // still come from there.
  info.localizedDescription = KVLocalizedString("login_login_no_country");
  return errorWithCodeInDomain(std::move(domain), 2, orKVError(std::move(underlyingError), 2000),
                               std::move(options), std::move(attempter), std::move(info));
}

std::optional<std::string> MTAbstractError::suggestedTitle() const {
  // The first text present wins: the error's own description, then that of the underlying error,
  // then the localised default. The result therefore always has a value, which showError relies on
  // when there is no message.
  if (errorDescription()) return errorDescription();
  if (const auto& underlying = underlyingError()) {
    if (underlying->errorDescription()) return underlying->errorDescription();
  }
  // Never the generic text that names a domain and a code: that is for the log.
  return KVLocalizedString("error_request_fail_retry_title");
}

std::optional<std::string> MTAbstractError::suggestedMessage() const {
  if (localizedFailureReason()) return localizedFailureReason();
  if (const auto& underlying = underlyingError()) {
    if (underlying->localizedFailureReason()) return underlying->localizedFailureReason();
  }
  return std::nullopt;
}

std::optional<std::string> MTAbstractError::suggestedCancelButtonTitle() const {
  const bool hasOptions = options_ && !options_->empty();
  const auto& first = hasOptions ? cancelTitle_ : dismissTitle_;
  const auto& second = hasOptions ? dismissTitle_ : cancelTitle_;
  // One empty title is enough to drop the cancel action, even the title that would not be used:
  // with options, a cancel title "Back" and an empty dismiss title, the result is nothing.
  if ((first && first->empty()) || (second && second->empty())) return std::nullopt;
  if (first) return first;
  if (second) return second;
  return KVLocalizedString("general_general_ok");
}

bool MTAbstractError::shouldRecoverWithoutDialog() const { return attempter_ && options_ && options_->empty(); }

MTAbstractError::OnCancelledBlock MTAbstractError::onCancelledBlock() const {
  if (onCancelled_) return onCancelled_;
  // Callers invoke the result without checking it, and calling an empty std::function would throw,
  // so a block that does nothing stands in.
  return [](const MTAbstractError&) {};
}

bool MTAbstractError::attemptRecovery(long optionIndex) const {
  return attempter_ && attempter_->attemptRecoveryFromError(*this, optionIndex);
}
