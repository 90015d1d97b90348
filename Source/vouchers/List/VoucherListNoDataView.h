#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class VoucherListNoDataView;

class VoucherListNoDataViewDelegate {
 public:
  virtual ~VoucherListNoDataViewDelegate() = default;
  virtual void onClearFilters(VoucherListNoDataView& view) = 0;
};

// Shown instead of the list when a filtered query found nothing, with a button that clears the
// filters.
class VoucherListNoDataView : public ui::View {
 public:
  static std::shared_ptr<VoucherListNoDataView> create();
  void setup();
  void onClearFiltersTapped();
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> noResultsLabel, noResultsTipsLabel;
  std::shared_ptr<ui::Button> clearFiltersButton;
  std::weak_ptr<VoucherListNoDataViewDelegate> delegate;
};
