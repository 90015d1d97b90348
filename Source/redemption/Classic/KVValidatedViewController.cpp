#include "Source/redemption/Classic/KVValidatedViewController.h"

#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVVoucherViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {
constexpr double kValidatedMargin = 20;
constexpr double kButtonHeight = 48;
}  // namespace

void KVValidatedViewController::loadView() {
  KVViewController::loadView();
  statusImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("check-on"));
  statusImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  statusTitleLabel_ = std::make_shared<ui::Label>();
  statusTitleLabel_->setNumberOfLines(0);
  statusTitleLabel_->setTextAlignment(ui::TextAlignment::Center);
  statusSubtitleLabel_ = std::make_shared<ui::Label>();
  statusSubtitleLabel_->setNumberOfLines(0);
  statusSubtitleLabel_->setTextAlignment(ui::TextAlignment::Center);
  primaryButton_ = KVButton::create<KVPrimaryButton>();
  primaryButton_->setAccessibilityIdentifier("redemption_primary");
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{statusImageView_, statusTitleLabel_, statusSubtitleLabel_,
                                                              primaryButton_}) {
    view()->addSubview(v);
  }
  std::weak_ptr<KVValidatedViewController> weak = sharedAs<KVValidatedViewController>();
  primaryButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->primaryButtonAction();
      },
      ui::ControlEvent::TouchUpInside);
}

void KVValidatedViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  std::weak_ptr<KVValidatedViewController> weak = sharedAs<KVValidatedViewController>();
  auto option = voucher_ ? voucher_->option() : nullptr;
  if (option && option->title()) {
    auto info = ui::BarButtonItem::withTitle(KVLocalizedString("redemption_voucher"), ui::BarButtonItemStyle::Done,
                                             [weak](ui::BarButtonItem&) {
                                               if (auto self = weak.lock()) self->infoAction();
                                             });
    navigationItem()->setRightBarButtonItem(info);
  }
  navigationItem()->setBackBarButtonItem(nullptr);
  auto back = ui::BarButtonItem::withImage(ui::Image::named("Caret-back"), ui::BarButtonItemStyle::Plain,
                                           [weak](ui::BarButtonItem&) {
                                             if (auto self = weak.lock()) self->backAction();
                                           });
  back->setImageInsets({4, -8, 0, 0});
  back->setAccessibilityLabel(KVLocalizedString("accessibility_back"));
  navigationItem()->setLeftBarButtonItem(back);
}

void KVValidatedViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  actionSent_ = false;
}

void KVValidatedViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double width = std::max(0.0, bounds.width() - 2 * kValidatedMargin);
  double y = 32;
  statusImageView_->setFrame({(bounds.width() - 64) / 2, y, 64, 64});
  // Over the keyboard the status image fades out and the texts take its place.
  y = bottomOffset_ > 0 ? 16 : y + 64 + 16;
  const double titleHeight = statusTitleLabel_->sizeThatFits({width, 400}).height;
  statusTitleLabel_->setFrame({kValidatedMargin, y, width, titleHeight});
  y += titleHeight + 8;
  const double subtitleHeight = statusSubtitleLabel_->sizeThatFits({width, 400}).height;
  statusSubtitleLabel_->setFrame({kValidatedMargin, y, width, subtitleHeight});
  y += subtitleHeight + 24;
  const double buttonTop = std::max(y + contentHeightBelowTexts() + 16, bounds.height() - kButtonHeight - 24 - bottomOffset_);
  layoutBelowTexts(buttonTop - contentHeightBelowTexts() - 16, width);
  primaryButton_->setFrame({kValidatedMargin, buttonTop, width, kButtonHeight});
}

void KVValidatedViewController::customize() {
  KVViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  statusTitleLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(30));
  statusTitleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  // The subtitle style's dark grey: the light grey is too faint on white to read.
  statusSubtitleLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(18));
  statusSubtitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  view()->setNeedsLayout();
}

void KVValidatedViewController::infoAction() {
  Tracking::GASendEventWithCategory("REDEMPTION", "SHOW_VOUCHER_CLICK");
  showKeyboard(false);
  if (!isSafePushPop()) return;
  auto voucher = voucher_;
  performSegueFromSelfWithIdentifier(kVoucherSegue, [voucher](const std::shared_ptr<ui::ViewController>& destination,
                                                               const std::optional<foundation::DomainError>&) {
    if (auto screen = std::dynamic_pointer_cast<KVVoucherViewController>(destination)) screen->setVoucher(voucher);
  });
}

void KVValidatedViewController::backAction() {
  if (!isSafePushPop()) return;
  if (auto navigation = navigationController()) navigation->popViewController(true);
}
