/*
 * Shows the paused deal with its figures and passes the merchant's choice, un-pause or not now, to
 * the presenter. Once loaded, the screen reports itself ready, and the presenter answers through
 * setupWithDO() or showRequestDetailError(). The buttons work only while a deal is set and no
 * un-pause is running; unpauseDO_ and unpausing_ hold that state. Layout is computed in code from
 * offsets and widths kept in fields, which viewWillAppear() adjusts on phones.
 */
#include "Source/growth/Unpause/UnpauseViewController.h"

#include <algorithm>

#include "Source/growth/Unpause/UnpauseObjectCreator.h"
#include "Source/growth/Unpause/UnpauseSuccessViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;
// Used both for the space left to the illustration and for the frames, so a change moves the two
// together.
constexpr double kButtonHeight = 48;
constexpr double kCardHeight = 250;
// Translates first and uppercases the result; an uppercased key would no longer match its entry.
std::string upper(const std::string& key) { return KVLocalizedUppercase(KVLocalizedString(key)); }
}  // namespace

void UnpauseViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      kStoryboard, "UnpauseViewController", [] { return std::make_shared<UnpauseViewController>(); }, true);
  ui::Storyboard::registerScene(kStoryboard, UnpauseSuccessViewController::kSceneIdentifier,
                                [] { return std::make_shared<UnpauseSuccessViewController>(); });
  // Joins the two scenes registered above under the name in UnpauseObjectCreator, so the success
  // screen is pushed by that segue and not created here.
  ui::Storyboard::registerSegue(kStoryboard, "UnpauseViewController", UnpauseObjectCreator::kSuccessSegue,
                                {UnpauseSuccessViewController::kSceneIdentifier, ui::SegueKind::Push, {}});
}

UnpauseViewController::UnpauseViewController() : interfaceIdiom_(ui::Application::shared().idiom()) {}

void UnpauseViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  unpauseTitle_ = std::make_shared<ui::Label>();
  unpauseTitle_->setNumberOfLines(2);
  root->addSubview(unpauseTitle_);
  imageView_ = std::make_shared<ui::ImageView>();
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  root->addSubview(imageView_);
  dealCard_ = std::make_shared<UnpauseDealCardView>();
  dealCard_->setAccessibilityIdentifier("unpause_deal_card");
  root->addSubview(dealCard_);
  notNowButton_ = std::make_shared<KVSecondaryButton>();
  notNowButton_->setAccessibilityIdentifier("unpause_not_now");
  notNowButton_->addTarget(this, [this](ui::Control&) { notNowButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(notNowButton_);
  unpauseButton_ = std::make_shared<KVPrimaryButton>();
  unpauseButton_->setAccessibilityIdentifier("unpause_unpause");
  unpauseButton_->addTarget(this, [this](ui::Control&) { unpauseButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(unpauseButton_);
  // Added last so that it lies over the heading, the card and the buttons once it is shown.
  errorView_ = std::make_shared<ui::View>(root->bounds());
  errorView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->addSubview(errorView_);
}

void UnpauseViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  // Hidden before the presenter hears of the view: if it answered at once with
  // showRequestDetailError(), hiding afterwards would uncover the empty offer.
  errorView_->setHidden(true);
  if (auto owner = presenter()) owner->eventViewReady();
}

void UnpauseViewController::localize() {
  MTModuleViewController::localize();
  unpauseTitle_->setText(KVLocalizedString("unpause_title"));
  notNowButton_->setTitle(KVLocalizedString("unpause_not_now"));
  unpauseButton_->setTitle(KVLocalizedString("unpause_unpause"));
}

void UnpauseViewController::customize() {
  MTModuleViewController::customize();
  unpauseTitle_->setFont(F::MTLightFontWithSize(24));
  unpauseTitle_->setTextColor(C::MTDarkGrayColor());
  unpauseTitle_->setTextAlignment(ui::TextAlignment::Center);
  imageView_->setImage(ui::Image::named("unpause_sales_graph"));
  errorView_->setBackgroundColor(C::MTBackgroundGrayColor());
  notNowButton_->customize();
  unpauseButton_->customize();
}

void UnpauseViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // Other idioms keep the widths and offsets the fields already have.
  if (interfaceIdiom_ != ui::UserInterfaceIdiom::Phone) return;
  const double width = view()->bounds().size.width - 2 * kPhoneSideMargin;
  dealCardWidth_ = width;
  unpauseTitleWidth_ = width;
  // Forces the layout with the new widths now, since the test below reads the frame of the
  // heading.
  view()->layoutIfNeeded();
  if (unpauseTitle_->frame().origin.y > 0 && unpauseTitle_->frame().size.height != 0) return;
  // No room above the heading: drop the illustration.
  imageView_->setHidden(true);
  imageViewTop_ = -10;
  imageViewHeight_ = 0;
  dealCardTop_ = -10;
  unpauseTitleTop_ = 5;
  unpauseTitle_->setFont(F::MTLightFontWithSize(20));
  // The new offsets take effect only when viewDidLayoutSubviews() runs again. Nothing here sets
  // the old ones back, so the compact form stays for the life of this screen.
  view()->setNeedsLayout();
}

void UnpauseViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const double width = view()->width();
  const double height = view()->height();
  const double titleWidth = std::min(unpauseTitleWidth_, width);
  const double titleHeight = unpauseTitle_->sizeThatFits({titleWidth, 100}).height;
  unpauseTitle_->setFrame(ui::Rect((width - titleWidth) / 2, unpauseTitleTop_, titleWidth, titleHeight));
  double y = unpauseTitleTop_ + titleHeight + imageViewTop_;
  // The illustration takes what the card and the buttons leave, up to its own height.
  const double spare = height - y - dealCardTop_ - kCardHeight - 2 * kButtonHeight - 48;
  // With a height of 568, y at 120 and dealCardTop_ at 20, spare is 568 - 120 - 20 - 250 - 96 - 48
  // = 34, and a taller illustration is cut to 34. A negative spare gives 0, not a negative height.
  // imageViewHeight_ must not be negative, since std::clamp needs its upper bound at or above the
  // lower one.
  const double imageHeight = std::clamp(std::min(imageViewHeight_, spare), 0.0, imageViewHeight_);
  imageView_->setFrame(ui::Rect((width - titleWidth) / 2, y, titleWidth, imageHeight));
  y += imageHeight + dealCardTop_;
  const double cardWidth = std::min(dealCardWidth_, width);
  dealCard_->setFrame(ui::Rect((width - cardWidth) / 2, y, cardWidth, kCardHeight));
  y += kCardHeight + 20;
  // Two equal buttons with a gap of 12 fill the card's width: a card of 440 gives 214 each.
  const double buttonWidth = (cardWidth - 12) / 2;
  notNowButton_->setFrame(ui::Rect((width - cardWidth) / 2, y, buttonWidth, kButtonHeight));
  unpauseButton_->setFrame(ui::Rect((width - cardWidth) / 2 + buttonWidth + 12, y, buttonWidth, kButtonHeight));
}

void UnpauseViewController::showLoadingUnpause(bool loading) {
  if (loading) {
    // Blocks both buttons and Escape, so a second tap cannot send the un-pause twice.
    unpausing_ = true;
    KXProgressHUD::show();
  } else {
    // Leaves unpausing_ set: the end of loading does not tell success from failure, and after a
    // success the offer must not be answered again. showError() releases it.
    KXProgressHUD::dismiss();
  }
}

void UnpauseViewController::showError(const MTAbstractError& error) {
  // The un-pause failed, so the merchant may choose again; cleared before the error is shown.
  unpausing_ = false;
  MTModuleViewController::showError(error);
}

void UnpauseViewController::showRequestDetailError(const MTAbstractError& error) {
  // Without its detail there is no offer to answer, so the cover stays and the alert's button
  // leaves the screen.
  errorView_->setHidden(false);
  auto alert = Alert::initWithTitle(error.suggestedTitle(), error.suggestedMessage(), ui::AlertControllerStyle::Alert);
  // The action holds the screen weakly, so an open alert does not keep it alive; if the screen or
  // its presenter is gone, the tap does nothing.
  std::weak_ptr<UnpauseViewController> weakSelf = sharedAs<UnpauseViewController>();
  alert->controller()->addAction(ui::AlertAction::make(error.suggestedCancelButtonTitle().value_or(KVLocalizedString("general_general_ok")),
                                         ui::AlertActionStyle::Cancel, [weakSelf](ui::AlertAction&) {
                                           auto self = weakSelf.lock();
                                           if (!self) return;
                                           if (auto owner = self->presenter()) owner->eventDismissView();
                                         }));
  alert->showFrom(sharedAs<ui::ViewController>());
}

void UnpauseViewController::setupWithDO(const std::shared_ptr<UnpauseDealDO>& deal) {
  // Stored even when null: the buttons then do nothing, while the card keeps what it showed
  // before.
  unpauseDO_ = deal;
  if (!deal) return;
  // The status is fixed to paused and not read from the deal. Missing earnings or recommendations
  // show as "-", a missing location and date as empty text.
  dealCard_->setupWithDealStatus(
      KVLocalizedString("redemption_history_status_paused"), C::MTPinkPurpleColor(), deal->title(),
      deal->formattedLocationAndDate().value_or(""), upper("unpause_deal_vouchers_sold"),
      std::to_string(deal->vouchersSold()), upper("unpause_deal_vouchers_unredeemed"),
      std::to_string(deal->vouchersUnredeemed()), upper("unpause_deal_vouchers_total_earned"),
      deal->formattedTotalEarned().value_or("-"), upper("unpause_deal_vouchers_recommends"),
      deal->formattedRecommends().value_or("-"));
}

bool UnpauseViewController::escapePressed() {
  // Leaves the offer unanswered: nothing is stored or sent, and the offer comes again later. Not
  // while the un-pause is on its way, whose outcome this screen shows.
  auto owner = presenter();
  if (!owner || unpausing_ || isCoveredByPresentation()) return false;
  return owner->eventDismissView();
}

void UnpauseViewController::notNowButtonPressed() {
  auto owner = presenter();
  // Without a deal there is nothing to decline, so taps before setupWithDO() are dropped. The
  // button goes along as the sender view.
  if (unpauseDO_ && owner && !unpausing_) owner->eventNotNowWithDeal(unpauseDO_, notNowButton_);
}

void UnpauseViewController::unpauseButtonPressed() {
  auto owner = presenter();
  // Only asks the presenter; unpausing_ is not set here but when showLoadingUnpause(true) comes
  // back, so until then the button still answers.
  if (unpauseDO_ && owner && !unpausing_) owner->eventUnpauseWithDeal(unpauseDO_);
}
