/*
 * Keeps the state of one re-login and the queue of requests that wait for it. begin() notes the
 * refused token, wait() queues, and end() or logOut() empties the queue. The login number read at
 * the start has to be handed back to end().
 */
#include "Source/backend/KVTokenRenewal.h"

#include "Source/shell/KVError.h"

KVTokenRenewal& KVTokenRenewal::shared() {
  static KVTokenRenewal renewal;
  return renewal;
}

void KVTokenRenewal::begin(std::optional<foundation::Secret> refused) {
  renewing_ = true;
  refused_ = std::move(refused);
}

void KVTokenRenewal::wait(Waiter waiter) {
  if (!waiter) return;
  if (!renewing_) {
    waiter(std::nullopt, loggedOutError());
    return;
  }
  waiters_.push_back(std::move(waiter));
}

void KVTokenRenewal::end(std::uint64_t login, const std::optional<foundation::Secret>& token,
                         const std::optional<foundation::DomainError>& error) {
  // A re-login begun in login 1 and ended after a logout has moved login_ to 2 stops here, so its
  // token reaches no waiter.
  if (login != login_ || !renewing_) return;
  renewing_ = false;
  if (token && !error) {
    replaced_ = refused_;
    replacement_ = token;
  }
  refused_.reset();
  // The queue is emptied before the calls, so a waiter that calls wait() again does not change the
  // list being walked.
  std::vector<Waiter> waiters;
  waiters.swap(waiters_);
  for (auto& waiter : waiters) waiter(error ? std::nullopt : token, error);
}

std::optional<foundation::Secret> KVTokenRenewal::replacementFor(const std::optional<foundation::Secret>& refused) const {
  // begin() may have had no token, which leaves replaced_ empty beside a set replacement_; two
  // empty values must not count as a match.
  if (!replacement_ || !refused || refused != replaced_) return std::nullopt;
  return replacement_;
}

void KVTokenRenewal::logOut() {
  ++login_;
  renewing_ = false;
  refused_.reset();
  replaced_.reset();
  replacement_.reset();
  std::vector<Waiter> waiters;
  waiters.swap(waiters_);
  if (!waiters.empty()) {
    foundation::Log::info("Logged out: ", waiters.size(), " refused request(s) waiting for a new login are dropped");
  }
  for (auto& waiter : waiters) waiter(std::nullopt, loggedOutError());
}

foundation::DomainError KVTokenRenewal::loggedOutError() { return KVError::errorWithCode(6000); }
