#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVPaymentAPIClient.h"

class KVMerchantPayment;

// Where the statement summary gets its payment and the payment's statement.
class PaymentSummaryDataManagerProtocol {
 public:
  virtual ~PaymentSummaryDataManagerProtocol() = default;
  virtual std::shared_ptr<KVMerchantPayment> getPaymentWithId(const std::string& identifier) = 0;
  virtual void getPaymentDetailsForPayment(const std::shared_ptr<KVMerchantPayment>& payment,
                                           KVPaymentAPIClient::PaymentCompletion completion) = 0;
};
