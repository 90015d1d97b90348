#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Source/bookings/Pending/KVBookingControllerAction.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/RunLoop.h"

// One queued reply: the booking, the reply, when it falls due (seconds since the reference date;
// 0 once done or dropped), who hears the local change (the booking's position in the pending
// list before it, or -1 when it was no longer there) and who hears the server's answer.
struct KVActionBooking {
  using UpdateUIBlock = std::function<void(long index)>;
  using CompletionBlock = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;

  std::string bookingId;
  KVBookingControllerAction action;
  foundation::TimeInterval executionTime = 0;
  UpdateUIBlock updateUIBlock;
  CompletionBlock completionBlock;
  // Once applied: the send that waits for its delay (a quit sends at once and cancels it), and
  // whether the reply has left, so that nothing sends it twice.
  foundation::WorkHandle sendWork;
  bool sent = false;
  // The request is on its way (sent, no answer yet).
  bool inFlight = false;
  // The merchant (UUID) the reply was made for: it is sent for that merchant only.
  std::string merchant;
  // Kept from an earlier run (or by another inbox) and sent again now; `stub` when the booking
  // was not stored and only its identifier stands in for it until the answer.
  bool replayed = false;
  bool stub = false;
  // An earlier send got no answer (or a send of an earlier run may have left): the back end
  // may have taken it.
  bool attempted = false;
  // Let go of at a logout or change of merchant: it waits on disk, this run no longer sends it.
  bool letGo = false;
  // The completion has run (exactly once).
  bool completed = false;
  // The reply could not be written to disk.
  std::function<void()> notKeptBlock;
};
