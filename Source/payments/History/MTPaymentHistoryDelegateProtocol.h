#pragma once

#include <optional>
#include <string>

// Who shows the statement of a chosen payment instead of the list (the tablet's container).
class MTPaymentHistoryDelegateProtocol {
 public:
  virtual ~MTPaymentHistoryDelegateProtocol() = default;
  virtual void didSelectPaymentWithIdentifier(const std::optional<std::string>& identifier) = 0;
};
