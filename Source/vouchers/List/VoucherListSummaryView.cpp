/*
 * Builds, fills and lays out the bar above the voucher list. A usable bar has to come from
 * create(), because setup() and layoutSubviews() dereference the labels, button and separator
 * without checking them. A tap on the button goes through closeButtonTapped() to the weakly held
 * delegate, so the bar itself changes no filter.
 */
#include "Source/vouchers/List/VoucherListSummaryView.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

std::shared_ptr<VoucherListSummaryView> VoucherListSummaryView::create() {
  auto view = std::make_shared<VoucherListSummaryView>();
  view->totalLabel = std::make_shared<ui::Label>();
  view->currentFilterLabel = std::make_shared<ui::Label>();
  view->closeButton = std::make_shared<ui::Button>();
  view->separatorView = std::make_shared<ui::View>();
  auto image = ui::Image::named("ic-close");
  view->closeButton->setImage(image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr);
  view->closeButton->setAccessibilityLabel("voucher_list_clear_summary");
  // The view owns the button and the button keeps this handler, so a strong capture would form a
  // cycle and the view would never be freed.
  std::weak_ptr<VoucherListSummaryView> weak = view;
  view->closeButton->addTarget(
      view.get(), [weak](ui::Control&) {
        if (auto self = weak.lock()) self->closeButtonTapped();
      },
      ui::ControlEvent::TouchUpInside);
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>{view->totalLabel, view->currentFilterLabel,
                                                                view->closeButton, view->separatorView}) {
    view->addSubview(sub);
  }
  return view;
}

void VoucherListSummaryView::setup(const VoucherListSummaryDO& summary) {
  totalLabel->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(13));
  totalLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  currentFilterLabel->setFont(UIFontRedemption1::MTRegularFontWithSize(13));
  currentFilterLabel->setTextColor(UIColorMerchant::MTMediumGrayColor());
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  closeButton->setTintColor(UIColorMerchant::MTMediumGrayColor());
  separatorView->setBackgroundColor(UIColorMerchant::MTMediumGrayColor());
  totalLabel->setText(summary.totalString);
  // Written even without a filter, so that the text of an earlier setup() does not stay on screen.
  currentFilterLabel->setText(summary.currentFilter.value_or(""));
  setNeedsLayout();
}

void VoucherListSummaryView::closeButtonTapped() {
  // A tap does nothing if the delegate was never set or is already gone.
  if (auto target = delegate.lock()) target->onCloseSummary(*this);
}

void VoucherListSummaryView::layoutSubviews() {
  ui::View::layoutSubviews();
  const ui::Rect b = bounds();
  const double button = 44;
  // In a bar 320 wide the labels get 320 - 32 - 44 = 244 and end at 260, which leaves 12 before
  // the button at 320 - 44 - 4 = 272.
  totalLabel->setFrame({16, 8, b.width() - 32 - button, 20});
  currentFilterLabel->setFrame({16, 28, b.width() - 32 - button, 20});
  closeButton->setFrame({b.width() - button - 4, (b.height() - button) / 2, button, button});
  const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  separatorView->setFrame({0, b.height() - pixel, b.width(), pixel});
}
