/*
 * Builds the loading placeholder in code and registers that builder under a nib name, so
 * loadingView() can instantiate it as it would a designed nib. The builder creates the indicator
 * and the label, hands them to the view, and then calls awakeFromNib(), which applies colours,
 * font and text through customize().
 */
#include "Source/uikit/LoadingView.h"

#include <mutex>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIKitLocalization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

void LoadingView::registerNib() {
  ui::Nib::registerNib("LoadingView", [](const std::shared_ptr<void>&) {
    const ui::Rect bounds = ui::Application::shared().screenBounds();
    auto view = std::make_shared<LoadingView>(bounds);
    view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
    // The indicator is centred 30 above the middle and the label starts at the middle. On 768 by
    // 1024 that is (384, 482) for the indicator and a label at (20, 512), 728 wide.
    indicator->setCenter({bounds.midX(), bounds.midY() - 30});
    indicator->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                   ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    auto label = std::make_shared<ui::Label>(ui::Rect(20, bounds.midY(), bounds.width() - 40, 44));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin |
                               ui::Autoresizing::FlexibleBottomMargin);
    view->addSubview(indicator);
    view->addSubview(label);
    // The view keeps weak pointers only; the subview list owns both parts, so they must be added
    // before the local pointers go.
    view->statusLabel_ = label;
    view->activityIndicator_ = indicator;
    // Comes after the two pointers are set, because customize() skips a label it cannot reach.
    view->awakeFromNib();
    return std::vector<std::shared_ptr<ui::View>>{view};
  });
}

std::shared_ptr<LoadingView> LoadingView::loadingView() {
  // The check and the registration run once even if several threads ask together, and a nib
  // already registered under this name is kept.
  static std::once_flag once;
  std::call_once(once, [] {
    if (!ui::Nib::exists("LoadingView")) registerNib();
  });
  auto objects = ui::Nib::instantiate("LoadingView");
  if (objects.empty()) return nullptr;
  return std::dynamic_pointer_cast<LoadingView>(objects.front());
}

void LoadingView::awakeFromNib() { customize(); }

void LoadingView::customize() {
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  if (auto label = statusLabel()) {
    label->setText(UIKitLocalization::localizedString("general_loading"));
    label->setFont(UIFontRedemption1::MTLightFontWithSize(30));
    label->setTextColor(UIColorMerchant::MTMediumGrayColor());
  }
}

void LoadingView::startAnimating() {
  if (auto indicator = activityIndicator()) indicator->startAnimating();
}

void LoadingView::stopAnimating() {
  if (auto indicator = activityIndicator()) indicator->stopAnimating();
}
