#pragma once

#include "Source/dashboard/Phone/KVDashboardCardViewController.h"
#include "platform/ui/ImageView.h"

// The payments card: the last payment's amount and date. A tap, when there is a payment, opens
// the payment history.
class KVPaymentsCardViewController : public KVDashboardCardViewController {
 public:
  void viewDidLoad() override;
  void customize() override;
  void reloadDisplays() override;
  void defaultAction() override;
  void displayInfo(const std::shared_ptr<KVDashboardInfo>& info);

  const std::shared_ptr<ui::Label>& paymentTitleLabel() const { return paymentTitleLabel_; }
  const std::shared_ptr<ui::Label>& paymentLabel() const { return paymentLabel_; }

 protected:
  void layoutCard(const ui::Rect& bounds) override;

 private:
  std::shared_ptr<ui::Label> paymentTitleLabel_, paymentLabel_;
  std::shared_ptr<ui::ImageView> paymentImageView_;
  std::optional<std::string> shownPaymentDate_;
};
