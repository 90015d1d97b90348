#pragma once

#include <memory>

#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

// A developer tool (developer builds only): once started, hands the application delegate a
// fake "PAYMENT" push every 3 s, through the same entry as a real push.
class KVPushMocker {
 public:
  static constexpr double kInterval = 3.0;

  KVPushMocker() = default;
  ~KVPushMocker();
  KVPushMocker(const KVPushMocker&) = delete;
  KVPushMocker& operator=(const KVPushMocker&) = delete;

  void startMocking();
  void fakeNotification();
  // {"g": {"channels": {"PAYMENT": <now in whole seconds since 2001>}}}
  static foundation::Json fakePayload();

  const std::shared_ptr<foundation::Timer>& timer() const { return timer_; }
  void setTimer(std::shared_ptr<foundation::Timer> timer);

 private:
  std::shared_ptr<foundation::Timer> timer_;
};
