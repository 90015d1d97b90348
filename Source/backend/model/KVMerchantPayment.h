#pragma once

#include <optional>
#include <string>

#include "Source/backend/model/generated/KVMerchantPaymentAttributes.h"
#include "Source/backend/model/generated/KVMerchantPaymentRelationships.h"
#include "Source/backend/model/generated/_KVMerchantPayment.h"

// One payout of the marketplace to the merchant.
class KVMerchantPayment : public _KVMerchantPayment {
 public:
  // Statuses "cleared", "sent_to_bank", "not_started", "sent_to_bank_gateway" (exact).
  bool isValid() const;
  // Statuses "error", "back_office_error", "rejected_by_bank_gateway", "voided" (exact).
  bool isInvalid() const;
  bool shouldBeDisplayed() const { return isValid() || isInvalid(); }
  // Only "cleared" and "sent_to_bank" payments have a statement.
  bool shouldHaveDetails() const;
  // The localised display text of the status, each word capitalised.
  std::string formatedStatus() const;
  // The localisation key of that text.
  std::string statusTextKey() const;

  // The same rules for a status given alone (the dashboard's last payment). A status none of
  // the rules name has no key here, where the instance above reads it as voided.
  static bool isProcessedStatus(const std::optional<std::string>& status);
  static std::optional<std::string> statusTextKeyForStatus(const std::optional<std::string>& status);
  static std::optional<std::string> formatedStatusForStatus(const std::optional<std::string>& status);
};
