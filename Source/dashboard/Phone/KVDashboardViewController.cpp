/*
 * Runs the phone dashboard screen: a greeting, a redeem button, settings and help buttons, and a
 * collection of feature cards. setupDashboard compares the merchant's access level, bookings
 * state, API region and impact report feature with the values of the last build, and rebuilds the
 * card list when one differs. The collection view then asks for cells, and each cell hosts a
 * cached card as a child of this screen. Appearing, becoming active again and a change of merchant
 * all lead back to that path, which needs the views made in viewDidLoad.
 */
#include "Source/dashboard/Phone/KVDashboardViewController.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Phone/KVCardCollectionViewCell.h"
#include "Source/dashboard/Phone/KVDashboardCardViewController.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTObservation.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Storyboard.h"

using namespace dashboard_style;

namespace {

constexpr const char* kRedemptionsCard = "sb_redemptionsCard";
constexpr const char* kBookingsCard = "sb_bookingsCard";
constexpr const char* kImpactReportCard = "sb_impactReportCard";
constexpr const char* kPaymentsCard = "sb_paymentsCard";
constexpr const char* kReviewsCard = "sb_reviewsCardHalf";
constexpr double kCardHeight = 146;

// A function-local static is created on first use, so setOnboardingCheck works at any point of
// startup. It is shared by every instance of this screen and stays an empty function until it is
// set.
KVDashboardViewController::OnboardingCheck& onboardingCheck() {
  static KVDashboardViewController::OnboardingCheck check;
  return check;
}

// Gives null when the configuration, the user or the merchant is absent. Callers must handle that:
// setupDashboard then uses access level 0 and inactive bookings.
std::shared_ptr<KVMerchant> currentMerchant() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user ? user->merchantLogin() : nullptr;
}

bool featureEnabled(Feature feature) { return FeatureManager::shared().isFeatureEnabled(feature); }

}  // namespace

void KVDashboardViewController::setOnboardingCheck(OnboardingCheck check) { onboardingCheck() = std::move(check); }

KVDashboardViewController::~KVDashboardViewController() {
  // The observer and the collection view's two roles are undone here, so neither a later
  // notification nor a collection view still held elsewhere calls into a destroyed screen.
  mt_observation::remove(merchantObserver_);
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

void KVDashboardViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  auto self = std::static_pointer_cast<KVDashboardViewController>(shared_from_this());
  // The closures below are kept by buttons and an observer that this screen itself holds. A strong
  // pointer in them would form a cycle and the destructor would never run, so each one locks the
  // weak pointer when it fires.
  std::weak_ptr<KVDashboardViewController> weak = self;
  helloLabel_ = label(light(80), UIColorMerchant::MTLightGrayColor());
  helloLabel_->setAdjustsFontSizeToFitWidth(true);
  helloLabel_->setMinimumScaleFactor(0.4);
  toolbarView_ = std::make_shared<ui::View>();
  toolbarView_->setBackgroundColor(ui::Color::clear());
  redeemButton_ = ui::Button::create();
  redeemButton_->setAccessibilityIdentifier("dashboard_redeem");
  redeemButton_->addTarget(
      this, [weak](ui::Control&) { if (auto s = weak.lock()) s->redeemAction(); }, ui::ControlEvent::TouchUpInside);
  topDividerView_ = std::make_shared<ui::View>();
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
  collectionView_->setBackgroundColor(ui::Color::clear());
  collectionView_->setAlwaysBounceVertical(true);
  emptyDashboardView_ = std::make_shared<ui::View>();
  emptyDashboardView_->setBackgroundColor(ui::Color::clear());
  auto emptyLabel = label(light(16), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Center, 3);
  emptyLabel->setText(localized("dashboard_dashboard_empty_message"));
  emptyLabel->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  emptyDashboardView_->addSubview(emptyLabel);
  toolbarView_->addSubview(redeemButton_);
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{helloLabel_, toolbarView_, topDividerView_,
                                                                        collectionView_, emptyDashboardView_}) {
    view()->addSubview(v);
  }
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  settingsBarButtonIcon_ = ui::BarButtonItem::withImage(
      ui::Image::named("profile_placeholder"), ui::BarButtonItemStyle::Plain,
      [weak](ui::BarButtonItem&) { if (auto s = weak.lock()) s->settingsAction(); });
  supportBarButtonItem_ = ui::BarButtonItem::withImage(
      ui::Image::named("ic_help_image"), ui::BarButtonItemStyle::Plain,
      [weak](ui::BarButtonItem&) { if (auto s = weak.lock()) s->supportAction(); });
  settingsBarButtonIcon_->setAccessibilityLabel(localized("dashboard_settings_button"));
  supportBarButtonItem_->setAccessibilityLabel(localized("dashboard_help_button"));
  navigationItem()->setLeftBarButtonItem(settingsBarButtonIcon_);
  navigationItem()->setRightBarButtonItem(supportBarButtonItem_);
  // A cell class is registered with the collection view only when its card is created, not when
  // the card comes from this cache. The cache therefore starts empty alongside the new collection
  // view.
  reusableCards_.clear();
  merchantObserver_ = mt_observation::add(MTMerchantDidChangeNotification, [weak](const foundation::Notification&) {
    if (auto s = weak.lock()) s->merchantDidChange();
  });
}

void KVDashboardViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const auto b = view()->bounds();
  // The vertical positions are fixed and build on each other: the greeting covers 8 to 104, the
  // toolbar 104 to 148, the divider starts at 150 and the cards at 151. A change to one height
  // means moving the rows below it.
  helloLabel_->setFrame(ui::Rect(16, 8, b.size.width - 32, 96));
  toolbarView_->setFrame(ui::Rect(0, 104, b.size.width, 44));
  redeemButton_->setFrame(ui::Rect(16, 0, b.size.width - 32, 44));
  topDividerView_->setFrame(ui::Rect(0, 150, b.size.width, topDividerViewHeight_));
  const double top = 151;
  // A view shorter than 151 points, such as one not yet sized, would otherwise give a negative
  // height.
  collectionView_->setFrame(ui::Rect(0, top, b.size.width, std::max(0.0, b.size.height - top)));
  emptyDashboardView_->setFrame(ui::Rect(24, top + 24, b.size.width - 48, 120));
  if (!emptyDashboardView_->subviews().empty()) emptyDashboardView_->subviews().front()->setFrame(emptyDashboardView_->bounds());
}

void KVDashboardViewController::viewWillAppear(bool animated) {
  // Read before the base call, so the choice below rests on the state in which the appearance
  // began, whatever the base does with it.
  const bool unwinding = beingUnwinded();
  KVViewController::viewWillAppear(animated);
  // An unwind skips the base's hooks; the dashboard still refreshes its data and its look.
  if (unwinding) {
    fillData();
    customize();
  }
}

void KVDashboardViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  // The root's slide announces the dashboard before its view is in the window: the cards were
  // set up then without cells, and nothing else lays the screen out before the next pass. They
  // get their cells (and so ask for their figures) now that the dashboard shows.
  if (view()->window()) view()->layoutIfNeeded();
  // Passing false leaves the decision to the installed onboarding check, so the tour does not open
  // by itself unless that check agrees.
  if (!KVCountryBlocker::blockILCountry()) presentOnboardingViewControllerSkipPresentationCheck(false);
  // Sent on each appearance, not just the first, and after the layout above, so cards in view have
  // had the chance to get their cells. Observers must cope with repeats.
  MTNotificationManager::postDashboardReadyNotification();
}

void KVDashboardViewController::localize() {
  KVViewController::localize();
  setTitle(localized("general_general_app_name"));
  navigationItem()->setTitle(title());
  redeemButton_->setTitle(localized("dashboard_redeem_voucher"));
  helloLabel_->setText(localized("dashboard_dashboard_hello"));
}

void KVDashboardViewController::customize() {
  KVViewController::customize();
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::DarkContent);
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(false, false);
    navigation->setToolbarHidden(true, true);
  }
  redeemButton_->setBackgroundColor(ui::Color::clear());
  redeemButton_->titleLabel()->setFont(regular(17));
  redeemButton_->setTitleColor(UIColorMerchant::MTMediumGrayColor());
  redeemButton_->setTitleShadowColor(ui::Color::clear());
  helloLabel_->setTextColor(UIColorMerchant::MTLightGrayColor());
  helloLabel_->setFont(light(80));
  topDividerView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  // viewDidLayoutSubviews reads this height, so the divider takes its one-pixel thickness at the
  // next layout pass after this.
  topDividerViewHeight_ = onePixel();
  if (auto image = ui::Image::named("profile_placeholder")) {
    // Template rendering makes the image take the tint colour set below; drawn as an original it
    // would keep its own colours.
    settingsBarButtonIcon_->setImage(image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
  }
  settingsBarButtonIcon_->setTintColor(UIColorMerchant::MTLightGrayColor());
  supportBarButtonItem_->setTintColor(UIColorMerchant::MTLightGrayColor());
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  // Every customize pass ends by checking the cards again, which is how an appearance picks up a
  // changed merchant or feature. It relies on the collection view and the empty view, so customize
  // must not run before viewDidLoad.
  setupDashboard();
}

void KVDashboardViewController::becomeActiveUpdate() {
  KVViewController::becomeActiveUpdate();
  setupDashboard();
  // setupDashboard may just have replaced the list, so the loop runs over the new one. cards_ is
  // unset when the dashboard is in its empty state, and there is nothing to refresh then.
  if (cards_) {
    for (const auto& card : *cards_) card->reloadDisplays();
  }
}

void KVDashboardViewController::merchantDidChange() {
  // During an unwind viewWillAppear calls fillData and customize itself, so the refresh comes from
  // there and a second one here would be redundant.
  if (beingUnwinded()) return;
  // The merchant is changed in the settings presented over the dashboard, which shows again,
  // and so asks for the new merchant's figures, as they close: asked now as well, each figure
  // went out twice. Only a screen that hides the dashboard brings it back that way; under an
  // alert or a sheet it would never ask.
  if (auto presented = presentedViewController()) {
    auto presentation = presented->presentationController();
    if (presentation && presentation->shouldRemovePresentersView()) return;
  }
  becomeActiveUpdate();
}

// --- cards

void KVDashboardViewController::setupDashboard() {
  auto merchant = currentMerchant();
  const std::int64_t accessLevel = merchant ? merchant->accessLevelValue() : 0;
  const bool bookingsActive = featureEnabled(Feature::booking) && merchant && merchant->bookingsEnabledValue();
  const bool isUS = KVConfigurationManager::sharedMananger().isUSAPI();
  const bool showImpactReport = featureEnabled(Feature::impactReport);
  // Reusing the list while these inputs are unchanged keeps the same cards and sizes. For example,
  // a merchant whose bookings get switched on turns bookingsActive from false to true, which
  // forces a rebuild with the bookings card in second place. With access level 2 cards_ stays
  // unset, so this branch runs on every call.
  if (!cards_ || cards_->empty() || accessLevel != oldAccessLevel_ || bookingsActive != oldBookingsActive_ ||
      isUS != oldIsUSAPI_ || showImpactReport != oldShowImpactReport_) {
    oldAccessLevel_ = accessLevel;
    oldBookingsActive_ = bookingsActive;
    oldIsUSAPI_ = isUS;
    oldShowImpactReport_ = showImpactReport;
    rebuildDashboard(accessLevel, bookingsActive);
  }
  // Reloaded even without a rebuild. The cards themselves are not recreated by this, since
  // cellForItem hands out the instances already in cards_.
  collectionView_->reloadData();
  // The cards in view get their cells (and so their first figures) now, not at the next pass
  // that happens to lay the screen out.
  if (view()->window()) view()->layoutIfNeeded();
}

void KVDashboardViewController::rebuildDashboard(std::int64_t accessLevel, bool bookingsActive) {
  ++rebuildCount_;
  // Level 2 gets no cards at all. An unset cards_ differs from an empty list: only the unset one
  // brings up the empty-dashboard message at the end of this method.
  if (accessLevel == 2) {
    cards_.reset();
  } else {
    std::vector<std::shared_ptr<KVDashboardCardViewController>> cards;
    // A card whose scene cannot be created is left out and the rest still show. The order of the
    // add calls is the order of the items on screen, and the number added so far decides the
    // heights further down.
    auto add = [&](const char* identifier, double width, double height) {
      if (auto card = cardViewControllerWithIdentifier(identifier, width, height)) cards.push_back(card);
    };
    add(kRedemptionsCard, 1.0, 1.0);
    if (bookingsActive) add(kBookingsCard, 1.0, 1.0);
    if (featureEnabled(Feature::impactReport)) add(kImpactReportCard, 1.0, 1.0);
    // With bookings active, payments and reviews are half width so that they can share a row;
    // otherwise each takes a full row.
    const double width = bookingsActive ? 0.5 : 1.0;
    if (featureEnabled(Feature::paymentList)) add(kPaymentsCard, width, 1.0);
    if (featureEnabled(Feature::UGC)) {
      // Counted before the reviews card is added, so it means three cards in total. With bookings
      // on and the impact report and payments off, the list holds redemptions and bookings:
      // reviews becomes 0.5 wide and 1.5 high, and the first card is raised to 1.5 too, each 146 *
      // 1.5 = 219 points. With payments also on the count is 3 and all heights stay 1.0.
      const bool tall = cards.size() == 2;
      add(kReviewsCard, width, tall ? 1.5 : 1.0);
      if (tall && !cards.empty()) cards.front()->setHeightFactor(1.5);
    }
    cards_ = std::move(cards);
  }
  // Follows whether the list is set, not how many cards it has.
  emptyDashboardView_->setHidden(cards_.has_value());
}

std::shared_ptr<KVDashboardCardViewController> KVDashboardViewController::cardViewControllerWithIdentifier(
    const std::string& identifier, double widthFactor, double heightFactor) {
  // One instance per identifier survives rebuilds. That matters because a cell keeps the first
  // card it was given: a second instance of the same class could be handed to a reused cell and
  // would never be shown.
  auto it = reusableCards_.find(identifier);
  std::shared_ptr<KVDashboardCardViewController> card = it == reusableCards_.end() ? nullptr : it->second;
  if (!card) {
    auto storyboard = ui::Storyboard::named("KVDashboard");
    // A missing storyboard, a missing scene and a scene of another class all end as null here, so
    // the single check below covers the three.
    card = std::dynamic_pointer_cast<KVDashboardCardViewController>(
        storyboard ? storyboard->instantiateViewController(identifier) : nullptr);
    if (!card) {
      foundation::Log::warning("No dashboard card scene ", identifier);
      return nullptr;
    }
    // The class name is the reuse identifier, and cellForItem dequeues by the same name. Two card
    // scenes must therefore not share a class, or one cell could serve both.
    collectionView_->registerCell(card->className(), [] { return std::make_shared<KVCardCollectionViewCell>(); });
    reusableCards_[identifier] = card;
  }
  // Set on cached cards as well, since a rebuild may change the layout. A first card raised to 1.5
  // by an earlier build returns to 1.0 here before the new heights are worked out.
  card->setWidthFactor(widthFactor);
  card->setHeightFactor(heightFactor);
  return card;
}

int KVDashboardViewController::numberOfItems(ui::CollectionView&, int) {
  return cards_ ? static_cast<int>(cards_->size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> KVDashboardViewController::cellForItem(ui::CollectionView& c, ui::IndexPath p) {
  if (!cards_ || p.item() >= static_cast<int>(cards_->size())) return nullptr;
  const auto& card = (*cards_)[static_cast<std::size_t>(p.item())];
  auto cell = std::dynamic_pointer_cast<KVCardCollectionViewCell>(c.dequeueReusableCell(card->className(), p));
  // Passes this screen as the parent, so the card becomes its child. On a cell that already has a
  // card the call does nothing.
  if (cell) cell->setupWithViewController(card, std::static_pointer_cast<ui::ViewController>(shared_from_this()));
  return cell;
}

std::optional<ui::Size> KVDashboardViewController::sizeForItem(ui::CollectionView& c, ui::IndexPath p) {
  if (!cards_ || p.item() >= static_cast<int>(cards_->size())) return std::nullopt;
  const auto& card = (*cards_)[static_cast<std::size_t>(p.item())];
  const double factor = card->widthFactor();
  // Full-width cards give up 10 points and half-width ones 7. In a collection 400 points wide a
  // full card is 390 and a half card 200 - 7 = 193, so a pair takes 386 and leaves 14 for the
  // gaps. The exact comparison works because the factors are the literals 1.0 and 0.5, both exact
  // in a double.
  const double width = c.frame().size.width * factor - (factor == 1.0 ? 10 : 7);
  return ui::Size{width, kCardHeight * card->heightFactor()};
}

void KVDashboardViewController::didSelectItem(ui::CollectionView&, ui::IndexPath p) {
  if (!cards_ || p.item() >= static_cast<int>(cards_->size())) return;
  (*cards_)[static_cast<std::size_t>(p.item())]->defaultAction();
}

// --- actions

void KVDashboardViewController::redeemAction() {
  // Reported before the push check, so a tap counts even when the screen is not pushed.
  KVDashboardTracking::actionCenterRedemptionClick();
  if (!isSafePushPop()) return;
  auto storyboard = ui::Storyboard::named("KVRedemption");
  auto screen = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void KVDashboardViewController::settingsAction() {
  KVDashboardTracking::topNavSettingsClick();
  auto storyboard = ui::Storyboard::named("KVSettings");
  auto screen = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  if (screen) present(screen, true);
}

void KVDashboardViewController::supportAction() {
  KVDashboardTracking::topNavHelpClick();
  // The sheet's handler runs later, when a choice is made, and must not keep the dashboard alive
  // until then.
  std::weak_ptr<KVDashboardViewController> weak = std::static_pointer_cast<KVDashboardViewController>(shared_from_this());
  auto alert = Alert::initWithTitle(std::nullopt, std::nullopt, ui::AlertControllerStyle::ActionSheet,
                                    localized("general_general_cancel"), nullptr,
                                    std::vector<std::string>{localized("settings_faq"),
                                                             localized("settings_settings_support_email"),
                                                             localized("setup_setup_get_started")},
                                    [weak](long index, const std::string&) {
                                      auto self = weak.lock();
                                      if (!self) return;
                                      // The index follows the order of the titles in the list
                                      // above: 0 is the FAQ, 1 the support form, 2 the tour.
                                      // Reordering the titles means changing these numbers too.
                                      if (index == 0) self->presentFAQ();
                                      if (index == 1) self->presentSupportForm();
                                      // The user asked for the tour here, so the onboarding check
                                      // is skipped.
                                      if (index == 2) self->presentOnboardingViewControllerSkipPresentationCheck(true);
                                    });
  if (alert && alert->controller()) alert->showFrom(sharedAs<ui::ViewController>());
}

void KVDashboardViewController::presentFAQ() {
  Tracking::GASendEventWithCategory("FAQ", "OPENED_FROM_MENU", std::nullopt, std::nullopt);
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies("KVFAQWebViewControllerBuilder");
  auto browser = presenter ? presenter->prepareViewForPresentation() : nullptr;
  if (!browser) return;
  // The presenter may deliver the browser already inside a navigation controller. That container
  // is then the one to present; a bare browser gets a new one, so it has a navigation bar either
  // way.
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(browser->navigationController());
  std::shared_ptr<ui::ViewController> shown = navigation;
  if (!shown) shown = ui::NavigationController::withRoot(browser);
  shown->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  present(shown, true);
}

void KVDashboardViewController::presentSupportForm() {
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies("MTSupportFormPresenter");
  // Casting a null presenter gives null, so the check below covers both an absent presenter and
  // one without the support form interface.
  auto form = std::dynamic_pointer_cast<MTSupportFormPresenterProtocol>(presenter);
  if (!form) return;
  const auto& configuration = KVConfigurationManager::sharedMananger();
  form->presentViewFromViewController(std::static_pointer_cast<ui::ViewController>(shared_from_this()), localized("settings_settings_support_email_subject"),
                                      configuration.merchantIdentifier(), configuration.merchantName());
}

void KVDashboardViewController::presentOnboardingViewControllerSkipPresentationCheck(bool skip) {
  // Comes first and ignores skip, so an application block holds back the tour even when it was
  // picked from the help menu.
  if (KVApplicationBlock::holds("the tour")) return;
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies("MTOnboardingPresenter");
  if (!presenter) return;
  // The presenter is created before this test because the check takes it as its argument. An empty
  // check counts as a refusal: until setOnboardingCheck is called, only a call with skip set to
  // true opens the tour.
  if (!skip && (!onboardingCheck() || !onboardingCheck()(*presenter))) return;
  auto tour = presenter->prepareViewForPresentation();
  if (!tour) return;
  // If the tour already sits in a navigation controller, that container is presented, and the
  // modal style has to be set on it and not on the screen inside.
  auto shown = tour->navigationController() ? std::static_pointer_cast<ui::ViewController>(tour->navigationController()) : tour;
  shown->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
  present(shown, true);
}
