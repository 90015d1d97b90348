#pragma once

#include "Source/backend/KVPaymentAPIClient.h"

// The payment requests of the EMEA back end: paths under "v2/<cc>/merchants/<U>".
class KVEMEAPaymentAPIClient : public KVPaymentAPIClient {
 public:
  KVEMEAPaymentAPIClient() = default;
};
