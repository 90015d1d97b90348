#pragma once

#include <memory>

#include "Source/vouchers/List/VoucherListSummaryDO.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class VoucherListSummaryView;

class VoucherListSummaryViewDelegate {
 public:
  virtual ~VoucherListSummaryViewDelegate() = default;
  virtual void onCloseSummary(VoucherListSummaryView& view) = 0;
};

// The bar above the voucher list while a filter or a code is in effect: the count, the filter
// text and a button that clears both.
class VoucherListSummaryView : public ui::View {
 public:
  static constexpr double kHeight = 56;
  static std::shared_ptr<VoucherListSummaryView> create();
  void setup(const VoucherListSummaryDO& summary);
  void closeButtonTapped();
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> totalLabel, currentFilterLabel;
  std::shared_ptr<ui::Button> closeButton;
  std::shared_ptr<ui::View> separatorView;
  std::weak_ptr<VoucherListSummaryViewDelegate> delegate;
};
