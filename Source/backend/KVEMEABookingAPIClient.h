#pragma once

#include "Source/backend/KVBookingAPIClient.h"

// The EMEA back end has no bookings: every operation sends nothing and completes with
// KVError 19000.
class KVEMEABookingAPIClient : public KVBookingAPIClient {
 public:
  KVEMEABookingAPIClient() = default;
};
