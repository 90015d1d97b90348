#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Log.h"

// The re-logins after refused requests (HTTP 401), one at a time for the whole process, whatever
// session each refused request went through: the first refusal begins one, the refusals that
// come while it runs wait for its token, and a refusal of a token that a re-login has replaced
// is sent again with the new one. A logout ends the login every waiting request belonged to:
// they hear of it at once and are never sent with the next user's token, and a re-login still
// running then puts its token nowhere. Main thread only.
class KVTokenRenewal {
 public:
  using Waiter = std::function<void(const std::optional<foundation::Secret>& token,
                                    const std::optional<foundation::DomainError>& error)>;

  static KVTokenRenewal& shared();

  // Which login the requests sent now belong to; every logout moves it on.
  std::uint64_t login() const { return login_; }
  bool isRenewing() const { return renewing_; }
  // Begins a re-login of the current login for the refused token; its end() reports it.
  void begin(std::optional<foundation::Secret> refused);
  // Hears once the re-login under way ends: the new token, or the error. One that begins
  // after a logout hears of the logout at once.
  void wait(Waiter waiter);
  // The re-login begun for `login` ended. One of a login a logout has ended changes nothing.
  void end(std::uint64_t login, const std::optional<foundation::Secret>& token,
           const std::optional<foundation::DomainError>& error);
  // The token a re-login of the current login put in place of `refused`, if any.
  std::optional<foundation::Secret> replacementFor(const std::optional<foundation::Secret>& refused) const;

  // The user logged out: the waiting requests hear the logout error, nothing waits any more.
  void logOut();
  // The error a refused request of an ended login completes with.
  static foundation::DomainError loggedOutError();

 private:
  KVTokenRenewal() = default;

  std::uint64_t login_ = 1;
  bool renewing_ = false;
  std::optional<foundation::Secret> refused_;
  std::vector<Waiter> waiters_;
  // The last re-login of this login: which token it replaced, and by which.
  std::optional<foundation::Secret> replaced_;
  std::optional<foundation::Secret> replacement_;
};
