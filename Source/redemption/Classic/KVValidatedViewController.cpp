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
#include "platform/ui/ScrollView.h"

namespace {
constexpr double kValidatedMargin = 20;
constexpr double kButtonHeight = 48;
constexpr double kTitleSize = 30;
constexpr double kSubtitleSize = 18;
// Past this many lines at the title's size an outcome is a message, not a heading.
constexpr int kTitleMaxLines = 2;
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
  contentScrollView_ = std::make_shared<ui::ScrollView>();
  contentScrollView_->setShowsHorizontalScrollIndicator(false);
  textsScrollView_ = std::make_shared<ui::ScrollView>();
  textsScrollView_->setShowsHorizontalScrollIndicator(false);
  textsScrollView_->addSubview(statusTitleLabel_);
  textsScrollView_->addSubview(statusSubtitleLabel_);
  contentScrollView_->addSubview(statusImageView_);
  contentScrollView_->addSubview(textsScrollView_);
  view()->addSubview(contentScrollView_);
  view()->addSubview(primaryButton_);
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
  // The button keeps its place at the bottom (above the keyboard) whatever the outcome says:
  // what is above it scrolls when it does not fit.
  const double buttonTop = std::max(0.0, bounds.height() - kButtonHeight - 24 - bottomOffset_);
  primaryButton_->setFrame({kValidatedMargin, buttonTop, width, kButtonHeight});
  const double areaHeight = std::max(0.0, buttonTop - 16);
  contentScrollView_->setFrame({0, 0, bounds.width(), areaHeight});

  fitTitleFont(width);
  const double titleHeight = statusTitleLabel_->sizeThatFits({width, 10000}).height;
  const double subtitleHeight = statusSubtitleLabel_->sizeThatFits({width, 10000}).height;
  const double textsHeight = titleHeight + 8 + subtitleHeight;
  const double below = contentHeightBelowTexts();
  // Over the keyboard, or where the image would push the fields out of sight, the status image
  // goes and the texts take its place.
  const bool imageShown = bottomOffset_ == 0 && 32 + 64 + 16 + textsHeight + 24 + below <= areaHeight;
  statusImageView_->setHidden(!imageShown && bottomOffset_ == 0);
  statusImageView_->setFrame({(bounds.width() - 64) / 2, 32, 64, 64});
  const double textsTop = imageShown ? 32 + 64 + 16 : 16;
  // Texts too long for the room left above the fields scroll on their own, so that the fields
  // and the button stay in sight and the outcome still reads from its start.
  constexpr double kTextsMinHeight = 60;
  const double room = areaHeight - textsTop - 24 - below;
  const double textsFrameHeight =
      textsHeight <= room
          ? textsHeight
          : wholeLinesHeight(std::min(textsHeight, std::max(kTextsMinHeight, room)), titleHeight, subtitleHeight);
  textsScrollView_->setFrame({kValidatedMargin, textsTop, width, textsFrameHeight});
  statusTitleLabel_->setFrame({0, 0, width, titleHeight});
  statusSubtitleLabel_->setFrame({0, titleHeight + 8, width, subtitleHeight});
  textsScrollView_->setContentSize({width, textsHeight});
  const double textsMaxOffset = std::max(0.0, textsHeight - textsFrameHeight);
  textsScrollView_->setContentOffset({0, std::min(textsScrollView_->contentOffset().y, textsMaxOffset)});
  // With room to spare the fields sit just above the button.
  const double belowTop = std::max(textsTop + textsFrameHeight + 24, areaHeight - below);
  layoutBelowTexts(belowTop, width);
  const double contentHeight = belowTop + below;
  contentScrollView_->setContentSize({bounds.width(), contentHeight});
  // What still does not fit (the fields over the keyboard) scrolls as a whole, the field being
  // typed in kept in sight.
  const double maxOffset = std::max(0.0, contentHeight - areaHeight);
  double offset = std::min(contentScrollView_->contentOffset().y, maxOffset);
  if (auto edited = editedViewBelowTexts(); edited && bottomOffset_ > 0) {
    offset = maxOffset;
    const ui::Rect rect = edited->convertRectTo(edited->bounds(), contentScrollView_.get());
    if (rect.minY() < offset) offset = std::max(0.0, rect.minY());
  }
  contentScrollView_->setContentOffset({0, offset});
}

// The height of the texts' lines that fit wholly in `limit`, so that a cut-off area ends between
// two lines, never through one.
double KVValidatedViewController::wholeLinesHeight(double limit, double titleHeight, double subtitleHeight) const {
  double best = 0;
  auto take = [&best, limit](double top, double height, double lineHeight) {
    if (lineHeight <= 0) return;
    for (double bottom = top + lineHeight; bottom <= top + height + 0.5; bottom += lineHeight) {
      if (bottom <= limit + 0.5) best = std::max(best, std::min(bottom, top + height));
    }
  };
  take(0, titleHeight, statusTitleLabel_->font().lineHeight());
  take(titleHeight + 8, subtitleHeight, statusSubtitleLabel_->font().lineHeight());
  return best > 0 ? best : limit;
}

void KVValidatedViewController::fitTitleFont(double width) {
  const auto title = UIFontRedemption1::MTLightFontWithSize(kTitleSize);
  const auto message = UIFontRedemption1::MTLightFontWithSize(kSubtitleSize);
  if (!title || !message) return;
  ui::Label measure;
  measure.setNumberOfLines(0);
  measure.setFont(*title);
  measure.setText(statusTitleLabel_->text());
  const bool heading = measure.sizeThatFits({width, 10000}).height <= kTitleMaxLines * title->lineHeight() + 1;
  const ui::Font& wanted = heading ? *title : *message;
  // Only a change of size is set: setting the font lays the screen out again.
  if (statusTitleLabel_->font().pointSize() != wanted.pointSize()) statusTitleLabel_->setFont(wanted);
}

void KVValidatedViewController::customize() {
  KVViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  statusTitleLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(kTitleSize));
  statusTitleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  // The subtitle style's dark grey: the light grey is too faint on white to read.
  statusSubtitleLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(kSubtitleSize));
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
