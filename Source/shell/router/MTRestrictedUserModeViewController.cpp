/*
 * Builds a scrolling screen with one centred message and asks for the merchant's pending bookings
 * each time data is filled. The configuration manager's answer on whether the user can be an
 * administrator picks both the message and the title. Loading creates the views with empty frames,
 * and each layout pass then gives them their real size. A successful bookings refresh is passed on
 * as a notification with this screen as its sender, so nothing here draws the result.
 */
#include "Source/shell/router/MTRestrictedUserModeViewController.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTPendingBookings.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {
std::string text(const std::string& key) { return KVLocalizationManager::sharedInstance().localizedStringForKey(key); }
}  // namespace

bool MTRestrictedUserModeViewController::mt_canUserBeAdmin() {
  return KVConfigurationManager::sharedMananger().canUserBeAdmin();
}

void MTRestrictedUserModeViewController::loadView() {
  KVViewController::loadView();
  mt_setup();
}

void MTRestrictedUserModeViewController::mt_setup() {
  // The order is fixed: the label setup reads the root's bounds and mask and adds the label to
  // scrollView_, and both exist only after mt_setupView.
  mt_setupView();
  mt_setupDescriptionLabel();
}

void MTRestrictedUserModeViewController::mt_setupView() {
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 0, 0));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setTranslatesAutoresizingMaskIntoConstraints(true);
  root->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setView(root);
  scrollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 0, 0));
  scrollView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  scrollView_->setAlwaysBounceVertical(true);
  root->addSubview(scrollView_);
}

void MTRestrictedUserModeViewController::mt_setupDescriptionLabel() {
  auto root = view();
  descriptionLabel_ = std::make_shared<ui::Label>(root->bounds());
  descriptionLabel_->setAutoresizingMask(root->autoresizingMask());
  // Zero means no limit on lines, which the wrapping set up in viewDidLayoutSubviews relies on.
  descriptionLabel_->setNumberOfLines(0);
  descriptionLabel_->setBackgroundColor(ui::Color::clear());
  descriptionLabel_->setTextAlignment(ui::TextAlignment::Center);
  descriptionLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  // Without the font the label keeps its default one and the text still shows.
  if (auto font = UIFontRedemption1::MTLightFontWithSize(18)) descriptionLabel_->setFont(*font);
  // The white shadow follows the glyphs (a clear label's layer shadow does on the phone); the
  // toolkit's layer shadow follows the bounds, so the text's own shadow draws it here.
  descriptionLabel_->setShadowColor(ui::Color::white());
  descriptionLabel_->setShadowOffset({0, UIViewExtensions::onePixelScreenScaleBasedLineWidth()});
  descriptionLabel_->layer()->setMasksToBounds(false);
  // The message is chosen once, when the view loads, while viewWillAppear works out the title anew
  // on each appearance.
  descriptionLabel_->setText(text(mt_canUserBeAdmin() ? "dashboard_dashboard_empty_staff"
                                                      : "dashboard_dashboard_empty_redemption_only"));
  descriptionLabel_->setAccessibilityIdentifier("restricted_user_message");
  scrollView_->addSubview(descriptionLabel_);
}

void MTRestrictedUserModeViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  const std::string title = text(mt_canUserBeAdmin() ? "navigation_role_staff" : "navigation_role_redemption_only");
  // A parent that draws its own title, as MTSplitDetailContainerViewController does, needs the
  // text as well as this screen.
  if (auto parent = parentViewController()) parent->setTitle(title);
  setTitle(title);
}

void MTRestrictedUserModeViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  // The label fills the scroll view, with side margins so that a long text wraps.
  auto root = view();
  scrollView_->setFrame(root->bounds());
  // 40 points on each side: a root 700 wide gives a label at x 40, 620 wide. The max keeps the
  // width at 0 when the root is narrower than 80, as it is while its frame is still empty.
  descriptionLabel_->setFrame({40, 0, std::max(0.0, root->width() - 80), root->height()});
}

void MTRestrictedUserModeViewController::fillData() {
  KVViewController::fillData();
  mt_requestPendingBookings();
}

// Configuration, user and merchant can each be absent, for instance with nobody logged in; then,
// or with bookings turned off for the merchant, no request is made.
void MTRestrictedUserModeViewController::mt_requestPendingBookings() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  if (!merchant || !merchant->bookingsEnabledValue()) return;
  // Weak, so that a request under way does not keep the screen alive. An answer that comes after
  // the screen has gone, or a failed one, posts nothing.
  std::weak_ptr<MTRestrictedUserModeViewController> weak = sharedAs<MTRestrictedUserModeViewController>();
  MTPendingBookings::refresh([weak](bool ok, const auto&) {
    auto self = weak.lock();
    if (!self || !ok) return;
    foundation::NotificationCenter::defaultCenter().post(kFloatingButtonOptionsDidChangeNotification, self);
  });
}
