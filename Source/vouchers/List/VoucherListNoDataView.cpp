/*
 * Builds, styles and lays out a message with a tips text and a clear button, and passes taps on
 * the button to a weakly held delegate. The labels and the button are made in create(), and
 * setup() and layoutSubviews() use them without a check, so a view has to come from create().
 * Texts, fonts and colors are set by setup(), which create() does not call.
 */
#include "Source/vouchers/List/VoucherListNoDataView.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

std::shared_ptr<VoucherListNoDataView> VoucherListNoDataView::create() {
  auto view = std::make_shared<VoucherListNoDataView>();
  view->noResultsLabel = std::make_shared<ui::Label>();
  view->noResultsTipsLabel = std::make_shared<ui::Label>();
  view->clearFiltersButton = std::make_shared<ui::Button>();
  // The view owns the button and the button keeps the handler, so a strong capture would keep the
  // view alive through a cycle.
  std::weak_ptr<VoucherListNoDataView> weak = view;
  view->clearFiltersButton->addTarget(
      view.get(), [weak](ui::Control&) {
        if (auto self = weak.lock()) self->onClearFiltersTapped();
      },
      ui::ControlEvent::TouchUpInside);
  view->addSubview(view->noResultsLabel);
  view->addSubview(view->noResultsTipsLabel);
  view->addSubview(view->clearFiltersButton);
  return view;
}

void VoucherListNoDataView::setup() {
  setBackgroundColor(ui::Color::clear());
  noResultsLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(20));
  noResultsLabel->setTextColor(UIColorMerchant::MTDarkGrayColor());
  noResultsLabel->setText(KVLocalizedString("general_no_results_found"));
  noResultsLabel->setTextAlignment(ui::TextAlignment::Center);
  noResultsTipsLabel->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  noResultsTipsLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  noResultsTipsLabel->setText(KVLocalizedString("voucher_search_no_results_tips"));
  noResultsTipsLabel->setTextAlignment(ui::TextAlignment::Center);
  noResultsTipsLabel->setNumberOfLines(0);
  clearFiltersButton->titleLabel()->setFont(UIFontRedemption1::MTRegularFontWithSize(14));
  clearFiltersButton->setTitleColor(UIColorMerchant::MTKolvaneGreenColor());
  clearFiltersButton->layer()->setBorderColor(ui::Color::clear());
  clearFiltersButton->layer()->setBorderWidth(1.0);
  clearFiltersButton->setTitle(KVLocalizedString("voucher_search_clear_filters_title"));
  setNeedsLayout();
}

void VoucherListNoDataView::onClearFiltersTapped() {
  if (auto target = delegate.lock()) target->onClearFilters(*this);
}

void VoucherListNoDataView::layoutSubviews() {
  ui::View::layoutSubviews();
  const ui::Rect b = bounds();
  // 16 points stay free on each side until the column reaches 420: a width of 320 gives 288 at
  // left 16, a width of 600 gives 420 at left 90.
  const double width = std::min(b.width() - 32, 420.0);
  const double left = (b.width() - width) / 2;
  noResultsLabel->setFrame({left, 60, width, 28});
  noResultsTipsLabel->setFrame({left, 96, width, 52});
  clearFiltersButton->setFrame({left, 160, width, 44});
}
