#pragma once

#include <functional>

// A failed call, stored so that a recovery can make it once more (the interactor builds it for
// the request it has just sent: a closure with the same arguments and the same completion).
using MTInvocation = std::function<void()>;

// What a module error's recovery reaches back to, usually the module's presenter. The three
// events are optional: a recoverer offers one by deriving (virtually) from its interface below
// as well, and an error asks for it with dynamic_cast when it is built. Each event answers
// whether the recovery started.
class MTErrorRecovererProtocol {
 public:
  virtual ~MTErrorRecovererProtocol() = default;
};

// Repeats the failed request.
class MTRetryRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual bool eventRetry(const MTInvocation& invocation) = 0;
};

// Logs in again, then repeats the failed request.
class MTLoginAndRetryRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual bool eventLoginAndRetry(const MTInvocation& invocation) = 0;
};

// Lets the user choose a country, then repeats the failed request.
class MTSelectCountryAndRetryRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual bool eventSelectCountryAndRetry(const MTInvocation& invocation) = 0;
};
