#pragma once

#include <memory>

#include "Source/deals/Common/DealDetailButtonView.h"
#include "Source/deals/DealDetail/DealDetailDO.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// What the deal row's buttons call (the screen).
class DealDetailDealTableViewCellDelegate {
 public:
  virtual ~DealDetailDealTableViewCellDelegate() = default;
  virtual void voucherButtonTouchUpInside() = 0;
  virtual void salescapButtonTouchUpInside() = 0;
  virtual void impactReportButtonTouchUpInside() = 0;
};

// The deal detail's first row: title, status, market and launch date, and the vouchers, sales
// cap and impact report buttons (the last two only when the deal offers them).
class DealDetailDealTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_dealDetail";
  // The spacing between the sales cap and vouchers buttons: its constant is 15 once the impact
  // report button is hidden.
  struct SpacingConstraint {
    double constant = 30;
  };

  DealDetailDealTableViewCell();

  void setup(const DealDetailDO& deal, const std::shared_ptr<DealDetailDealTableViewCellDelegate>& delegate);
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  void onVouchers();
  void onSalesCap();
  void onImpactReport();

  const std::shared_ptr<DealDetailButtonView>& impactReportButtonView() const { return impactReportButtonView_; }
  const std::shared_ptr<DealDetailButtonView>& vouchersButtonView() const { return vouchersButtonView_; }
  const std::shared_ptr<DealDetailButtonView>& salesCapButtonView() const { return salesCapButtonView_; }
  const std::shared_ptr<ui::View>& statusView() const { return statusView_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Label>& titlelLabel() const { return titlelLabel_; }
  const std::shared_ptr<ui::Label>& marketTitleLabel() const { return marketTitleLabel_; }
  const std::shared_ptr<ui::Label>& marketValueLabel() const { return marketValueLabel_; }
  const std::shared_ptr<ui::Label>& launchedTitleLabel() const { return launchedTitleLabel_; }
  const std::shared_ptr<ui::Label>& launchedValueLabel() const { return launchedValueLabel_; }
  const SpacingConstraint& constraintSalesCapVouchers() const { return constraintSalesCapVouchers_; }

  static ui::Color statusColor(DealDisplayStatus status);

 private:
  void attachTap(const std::shared_ptr<DealDetailButtonView>& button, void (DealDetailDealTableViewCell::*action)());
  double titleHeight(double width) const;

  std::shared_ptr<DealDetailButtonView> impactReportButtonView_;
  std::shared_ptr<DealDetailButtonView> vouchersButtonView_;
  std::shared_ptr<DealDetailButtonView> salesCapButtonView_;
  std::shared_ptr<ui::View> statusView_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::Label> titlelLabel_;
  std::shared_ptr<ui::Label> marketTitleLabel_;
  std::shared_ptr<ui::Label> marketValueLabel_;
  std::shared_ptr<ui::Label> launchedTitleLabel_;
  std::shared_ptr<ui::Label> launchedValueLabel_;
  std::weak_ptr<DealDetailDealTableViewCellDelegate> delegate_;
  SpacingConstraint constraintSalesCapVouchers_;
  // The cell's own views, built with the cell and put into its content view once it is owned.
  std::shared_ptr<ui::View> body_ = std::make_shared<ui::View>();
};
