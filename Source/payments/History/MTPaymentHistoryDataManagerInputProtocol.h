/*
 * Lets the payment history ask for payments without knowing their source.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVPaymentAPIClient.h"

class KVMerchantPayment;

// Where the payment history gets its payments.
class MTPaymentHistoryDataManagerInputProtocol {
 public:
  virtual ~MTPaymentHistoryDataManagerInputProtocol() = default;
  // The page arrives through the completion, which gets two empty values when there is no client.
  virtual void getPaymentsPage(int page, int pageSize, KVPaymentAPIClient::PaymentsCompletion completion) = 0;
  virtual std::shared_ptr<KVMerchantPayment> getPaymentWithId(const std::optional<std::string>& identifier) = 0;
  virtual bool isUSAPI() = 0;
};
