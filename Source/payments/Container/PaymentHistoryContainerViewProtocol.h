#pragma once

#include <memory>

class MTPaymentHistoryViewController;
class PaymentSummaryViewController;

// What the tablet's payment container presenter asks of its screen.
class PaymentHistoryContainerViewProtocol {
 public:
  virtual ~PaymentHistoryContainerViewProtocol() = default;
  // Embeds the list, once.
  virtual void loadListViewController(const std::shared_ptr<MTPaymentHistoryViewController>& list) = 0;
  // Embeds the statement beside the list, replacing the one shown.
  virtual void loadDetailViewController(const std::shared_ptr<PaymentSummaryViewController>& detail) = 0;
  // Pushes the statement onto the container's navigation stack.
  virtual void pushDetailViewController(const std::shared_ptr<PaymentSummaryViewController>& detail) = 0;
};
