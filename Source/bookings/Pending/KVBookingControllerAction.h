#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Json.h"

// One reply as the inbox describes it: its kind and the extra body entries sent with it.
class KVBookingControllerAction {
 public:
  enum Type : std::int32_t {
    kTypeNone = 0,         // not a reply; dropped at the next evaluation
    kTypeFlush = 1,        // run the booking's queued reply now (never queued by itself)
    kTypeDecline = 2,
    kTypeAccept = 3,
    kTypeAcknowledge = 4,  // the merchant has seen a cancelled request
    kTypeUndo = 5,         // drop the booking's queued reply (never queued by itself)
  };

  KVBookingControllerAction() = default;
  explicit KVBookingControllerAction(std::int32_t type, std::optional<foundation::Json> jsonParams = std::nullopt)
      : type(type), jsonParams(std::move(jsonParams)) {}

  // The booking client's modify action: accept 0, decline 1, everything else 2 (seen).
  int modifyAction() const;

  std::int32_t type = kTypeNone;
  std::optional<foundation::Json> jsonParams;
};
