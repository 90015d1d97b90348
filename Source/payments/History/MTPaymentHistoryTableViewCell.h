#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MTPaymentHistoryEntryDO;

// One payment of the history: the amount (green, or red and struck through when the payment is
// not valid), "#check · status" and the statement date.
class MTPaymentHistoryTableViewCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 78;
  static const char* reuseIdentifier() { return "ruid_paymentCell"; }

  MTPaymentHistoryTableViewCell();
  void awakeFromNib() override;
  void layoutSubviews() override;
  void setupWithPaymentDisplayObject(const MTPaymentHistoryEntryDO& payment);
  // "#check · status".
  static std::string infoText(const MTPaymentHistoryEntryDO& payment);

  const std::shared_ptr<ui::Label>& amountLabel() const { return amountLabel_; }
  const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<ui::View>& dividerLineView() const { return dividerLineView_; }
  const std::string& paymentIdentifier() const { return paymentIdentifier_; }

 private:
  std::shared_ptr<ui::Label> amountLabel_;
  std::shared_ptr<ui::Label> infoLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::View> dividerLineView_;
  double dividerLineViewHeight_ = 1;
  std::string paymentIdentifier_;
};
