#pragma once

#include "Source/backend/KVPaymentAPIClient.h"

// The payment requests of the US back end: paths under "v2/merchants/<U>".
class KVUSPaymentAPIClient : public KVPaymentAPIClient {
 public:
  KVUSPaymentAPIClient() = default;
};
