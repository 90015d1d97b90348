#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "platform/foundation/RunLoop.h"

class InAppNotification;

// Tells the merchant of refused booking replies that no screen told. Refusals are gathered for a
// moment, and for as long as replies kept by an earlier run are still being answered, then told
// in one notice that counts them: the in-app banner while the application is active, a local
// notification otherwise. Every refusal is kept on disk with the merchant's replies (by the queue,
// before its reply leaves the file) until the notice that tells it is shown or handed over, so
// that a kill at any moment leaves it to be told at the next start or login (told twice after a
// crash, never lost). One nobody can hear now (the process is ending, or its merchant is not the one logged
// in) waits there for that merchant's next start or login. Main thread only.
class KVBookingReplyNotices {
 public:
  static constexpr double kGatherDelay = 1.0;

  static KVBookingReplyNotices& shared();

  // A refusal of a reply made for `merchant`, on disk already (its queue keeps it); `now`: that
  // merchant is logged in and the application goes on, so it is told in this run.
  void refused(const KVBookingReplyStore::Refusal& refusal, bool now);
  // The merchant is in (a start, a login): the refusals kept for them are told.
  void tellKept(const std::string& merchant);
  // The application ends: what is gathered and not told yet is kept for the next start.
  void keepUntold();
  // While it answers true, what is gathered waits (kept replies are still being answered).
  void setHolding(std::function<bool()> holding) { holding_ = std::move(holding); }
  // What the merchant is told of one refusal.
  static std::string wordsOf(const KVBookingReplyStore::Refusal& refusal);
  // The banner the notices use (tests look at it).
  std::shared_ptr<InAppNotification> banner();
  // Forgets what was gathered and the banner (tests, a new start).
  void reset();

 private:
  KVBookingReplyNotices() = default;
  // Adds the refusals not gathered yet (one refusal counts once) and schedules the notice.
  void mt_gather(const std::vector<KVBookingReplyStore::Refusal>& refusals);
  void mt_schedule(double delay);
  void mt_tell();

  std::vector<KVBookingReplyStore::Refusal> gathered_;
  std::function<bool()> holding_;
  foundation::WorkHandle work_;
  std::shared_ptr<InAppNotification> banner_;
};
