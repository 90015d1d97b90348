#pragma once

// Registers the screens of this feature with the router at start: the payment history (phone),
// the tablet's payment container and the statement summary.
class MTPaymentModules {
 public:
  static void registerModules();
  // The storyboards "MTPaymentHistory", "PaymentSummary" and "PaymentHistoryContainer".
  static void registerScenes();
};
