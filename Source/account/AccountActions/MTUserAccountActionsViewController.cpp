/*
 * Runs the account pop-over: viewDidLoad picks the entries and the state of the administrator
 * section from the user's rights, viewWillAppear derives the preferred size from them, and
 * viewDidLayoutSubviews places the views. These steps share items_, which feeds the list's count,
 * sizes, cells and taps, and adminViewHeight_, which pushes the list down. The entries are chosen
 * once per load, so they do not follow a later change of mode by themselves.
 */
#include "Source/account/AccountActions/MTUserAccountActionsViewController.h"

#include "Source/account/AccountActions/MTUserAccountActionDO.h"
#include "Source/account/AccountActions/MTUserAccountCell.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Switch.h"

namespace {

constexpr const char* kCategory = "SETTINGS";
constexpr double kMargin = 16;

std::string text(const std::string& key) { return KVLocalizationManager::sharedInstance().localizedStringForKey(key); }

// Yields null when the shared router is not an MTFeatureRouter; callers test for that and then
// skip the navigation.
MTFeatureRouter* router() { return dynamic_cast<MTFeatureRouter*>(&MTFeatureRouterProtocol::sharedRouter()); }

}  // namespace

void MTUserAccountActionsViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      kStoryboard, "actions", [] { return std::make_shared<MTUserAccountActionsViewController>(); }, true);
}

// --- entries

std::shared_ptr<MTUserAccountActionDO> MTUserAccountActionsViewController::changeMerchantItem() {
  return MTUserAccountActionDO::userAccountActiontWithTitle(text("settings_settings_change_merchant"),
                                                            MTUserAccountActionChangeMerchant);
}

std::shared_ptr<MTUserAccountActionDO> MTUserAccountActionsViewController::changePlaceItem() {
  // Without a place name the subtitle is empty, which the factory records as no subtitle, so the
  // row takes the lower height.
  return MTUserAccountActionDO::userAccountActiontWithTitle(text("settings_settings_change_location"),
                                                            placeName().value_or(""), MTUserAccountActionChangePlace);
}

std::shared_ptr<MTUserAccountActionDO> MTUserAccountActionsViewController::settingsItem() {
  return MTUserAccountActionDO::userAccountActiontWithTitle(text("navigation_navigation_settings"),
                                                            MTUserAccountActionSettings);
}

std::shared_ptr<MTUserAccountActionDO> MTUserAccountActionsViewController::logoutItem() {
  return MTUserAccountActionDO::userAccountActiontWithTitle(text("login_logout"), MTUserAccountActionLogout);
}

std::vector<std::shared_ptr<MTUserAccountActionDO>> MTUserAccountActionsViewController::adminAccountActions() {
  // The position in the vector is the row number, so this order is the order on screen.
  return {changeMerchantItem(), settingsItem(), logoutItem()};
}

std::vector<std::shared_ptr<MTUserAccountActionDO>> MTUserAccountActionsViewController::staffAccountActions() {
  return {settingsItem(), logoutItem()};
}

std::optional<std::string> MTUserAccountActionsViewController::placeName() {
  // Walks from the configuration to user, merchant and place. A missing link turns the rest of the
  // chain null, and the answer is then no name.
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  auto place = merchant ? merchant->placeLogin() : nullptr;
  return place ? place->name() : std::nullopt;
}

bool MTUserAccountActionsViewController::mt_isAdmin() {
  return KVConfigurationManager::sharedMananger().isUserInAdminMode();
}
bool MTUserAccountActionsViewController::mt_canUserBeAdmin() {
  return KVConfigurationManager::sharedMananger().canUserBeAdmin();
}
bool MTUserAccountActionsViewController::mt_isRedemptionOnly() {
  return KVConfigurationManager::sharedMananger().isUserRedemptionOnly();
}

// --- life cycle

MTUserAccountActionsViewController::~MTUserAccountActionsViewController() {
  // The list exists only once loadView has run. Since collectionView() shares its ownership, it
  // can outlive this controller, so both links back are cleared here.
  if (collectionView_) {
    collectionView_->setDelegate(nullptr);
    collectionView_->setDataSource(nullptr);
  }
}

void MTUserAccountActionsViewController::loadView() {
  // The heights 300 and 200 are only starting values; viewDidLayoutSubviews sets the list's frame
  // again from the real bounds.
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, kWidth, 300));
  adminView_ = std::make_shared<ui::View>();
  adminTitle_ = std::make_shared<ui::Label>();
  adminState_ = std::make_shared<ui::Label>();
  adminStateDescription_ = std::make_shared<ui::Label>();
  // Zero means no limit on lines, so the text can wrap and viewDidLayoutSubviews can measure its
  // height for a given width.
  adminStateDescription_->setNumberOfLines(0);
  adminSwitch_ = std::make_shared<ui::Switch>();
  adminSwitch_->setAccessibilityIdentifier("settings_admin_switch");
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{adminTitle_, adminState_, adminStateDescription_, adminSwitch_}) {
    adminView_->addSubview(v);
  }
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect(0, 0, kWidth, 200), collectionViewLayout_);
  root->addSubview(adminView_);
  root->addSubview(collectionView_);
  setView(root);
}

void MTUserAccountActionsViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  auto self = sharedAs<MTUserAccountActionsViewController>();
  // Registered before the reload at the end of this method, because cellForItem dequeues by this
  // identifier.
  collectionView_->registerCell(MTUserAccountCell::kReuseIdentifier, [] { return MTUserAccountCell::make(); });
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  adminSwitch_->addTarget(self, &MTUserAccountActionsViewController::adminSwitchChangedAction,
                          ui::ControlEvent::ValueChanged);

  // 1. The list.
  if (mt_isAdmin() || mt_isRedemptionOnly()) {
    // A redemption-only user gets this longer list too, with the change-merchant entry, even when
    // not in administrator mode.
    items_ = adminAccountActions();
  } else {
    items_ = staffAccountActions();
  }
  // 2. The administrator section.
  if (mt_isAdmin()) {
    mt_showAdminSection(true);
  } else if (mt_canUserBeAdmin()) {
    // The user may become administrator but is not one now, so the section appears with its switch
    // off.
    mt_showAdminSection(false);
  } else {
    mt_hideAdminSection();
  }
  // 3. Texts.
  adminTitle_->setText(text("settings_admin_mode_section_title"));
  // 4. Style.
  view()->setBackgroundColor(ui::Color::white());
  adminView_->setBackgroundColor(ui::Color::white());
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionViewLayout_->scrollDirection = ui::ScrollDirection::Vertical;
  collectionViewLayout_->minimumLineSpacing = 0;
  UILabelStyle::applyMenuActiveOptionStyle(*adminTitle_);
  // A longer translation shrinks rather than being cut beside the switch.
  adminTitle_->setAdjustsFontSizeToFitWidth(true);
  adminTitle_->setMinimumScaleFactor(0.7);
  adminState_->setTextColor(UIColorMerchant::MTLightGrayColor());
  adminState_->setFont(UIFontRedemption1::MTItalicFontWithSize(15));
  UILabelStyle::applySmallButtonStyle(*adminStateDescription_);
  adminStateDescription_->setFont(UIFontRedemption1::MTItalicFontWithSize(14));
  adminSwitch_->setOnTintColor(UIColorMerchant::MTKolvaneGreenColor());
  // Comes last, when items_ and the layout settings that the list asks for are in place.
  collectionView_->reloadData();
}

void MTUserAccountActionsViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  // Only the list's origin and width are settled here. Its height is kept until
  // viewDidLayoutSubviews knows how much room is left.
  collectionView_->setFrame({0, adminViewHeight_, kWidth, collectionView_->frame().size.height});
  // The rows stack without spacing or insets: the content is as tall as the rows together.
  double contentHeight = 0;
  for (const auto& item : items_) contentHeight += MTUserAccountCell::calculateHeightForUserAccountAction(*item);
  // Three entries without subtitles under the administrator section give 3 * 65 + 112 = 307; two
  // entries without the section give 130.
  setPreferredContentSize({kWidth, contentHeight + adminViewHeight_});
}

void MTUserAccountActionsViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const double width = view()->bounds().size.width;
  adminView_->setFrame({0, 0, width, adminViewHeight_});
  // Follows the height, so the section is hidden again on each layout pass when
  // mt_hideAdminSection has set it to 0.
  adminView_->setHidden(adminViewHeight_ <= 0);
  const auto switchSize = adminSwitch_->intrinsicContentSize();
  // Falls back to 51 by 31 when the switch reports no size of its own, so the labels still leave
  // room for it.
  const double switchWidth = switchSize.width > 0 ? switchSize.width : 51;
  const double switchHeight = switchSize.height > 0 ? switchSize.height : 31;
  // With a width of 250 and a switch 51 wide, the switch starts at 250 - 12 - 51 = 187, and the
  // labels get 187 - 6 - 16 = 165.
  const double switchX = width - 12 - switchWidth;
  adminSwitch_->setFrame({switchX, 14, switchWidth, switchHeight});
  const double labelWidth = switchX - 6 - kMargin;
  adminTitle_->setFrame({kMargin, 10, labelWidth, 24});
  adminState_->setFrame({kMargin, 34, labelWidth, 20});
  const double descriptionWidth = width - 2 * kMargin;
  // The height depends on the width through wrapping, so the width, 218 for a view 250 wide, has
  // to be known first.
  const double descriptionHeight = adminStateDescription_->intrinsicContentSizeForWidth(descriptionWidth).height;
  // In a section 112 high the text gets at most 50, so it ends at 58 + 50 = 108, within the
  // section.
  adminStateDescription_->setFrame({kMargin, 58, descriptionWidth, std::min(descriptionHeight, adminViewHeight_ - 62)});
  // The list takes what is left below the section; the lower bound of 0 avoids a negative height
  // when the view is shorter than the section.
  collectionView_->setFrame({0, adminViewHeight_, width, std::max(0.0, view()->bounds().size.height - adminViewHeight_)});
}

// --- administrator section

void MTUserAccountActionsViewController::mt_showAdminSection(bool on) {
  adminView_->setHidden(false);
  adminViewHeight_ = kAdminSectionHeight;
  adminSwitch_->setOn(on);
  // Remembers the state set by code, so that adminSwitchChangedAction reacts only when the value
  // differs from what is shown here.
  switchLastValue_ = adminSwitch_->isOn();
  adminState_->setText(text(on ? "settings_on" : "settings_off"));
  adminStateDescription_->setText(text(on ? "settings_admin_switch_description" : "settings_staff_switch_description"));
}

void MTUserAccountActionsViewController::mt_hideAdminSection() {
  adminView_->setHidden(true);
  // Zero height lets the list start at the top and drops the section from the preferred size.
  adminViewHeight_ = 0;
}

void MTUserAccountActionsViewController::adminSwitchChangedAction(ui::Control&) {
  const bool value = adminSwitch_->isOn();
  // A value-changed event that brings no new value must not switch the mode a second time.
  if (value == switchLastValue_) return;
  switchLastValue_ = value;
  auto* r = router();
  if (value) {
    // The right is asked for again at the moment of the change, not taken from the time the
    // section was shown. Leaving administrator mode needs no such check.
    if (mt_canUserBeAdmin() && r) r->enableAdminMode();
  } else if (r) {
    r->disableAdminMode();
  }
}

void MTUserAccountActionsViewController::didTapLogoutAction() {
  // Logging out waits for the confirmation. The handler captures nothing and looks up the router
  // when it runs, so it does not depend on this controller still being alive.
  Alert::showAlertWithTitle(std::nullopt, text("login_logout_confirmation"), text("general_general_dismiss"), {},
                            std::vector<std::string>{text("login_logout")}, [](long, const std::string&) {
                              if (auto* r = router()) r->presentLoginScreenViewControllerAndLogout();
                              Tracking::GASendEventWithCategory(kCategory, "LOGOUT_CLICK");
                            });
}

// --- list

int MTUserAccountActionsViewController::numberOfItems(ui::CollectionView&, int) {
  return static_cast<int>(items_.size());
}

std::shared_ptr<ui::CollectionViewCell> MTUserAccountActionsViewController::cellForItem(ui::CollectionView& c,
                                                                                        ui::IndexPath p) {
  auto cell = std::dynamic_pointer_cast<MTUserAccountCell>(c.dequeueReusableCell(MTUserAccountCell::kReuseIdentifier, p));
  // The cast gives null for a cell of another type, and a row outside items_ leaves the cell
  // without new content instead of reading past the end.
  if (cell && p.item() >= 0 && static_cast<std::size_t>(p.item()) < items_.size()) {
    cell->setUpWithUserAccountAction(*items_[static_cast<std::size_t>(p.item())]);
  }
  return cell;
}

std::optional<ui::Size> MTUserAccountActionsViewController::sizeForItem(ui::CollectionView&, ui::IndexPath p) {
  // A row outside items_ gets no height, in line with viewWillAppear, which sums only the existing
  // entries.
  if (p.item() < 0 || static_cast<std::size_t>(p.item()) >= items_.size()) return ui::Size{kWidth, 0};
  return ui::Size{kWidth, MTUserAccountCell::calculateHeightForUserAccountAction(*items_[static_cast<std::size_t>(p.item())])};
}

std::optional<ui::EdgeInsets> MTUserAccountActionsViewController::insetForSection(ui::CollectionView&, int) {
  // Must stay zero, as must the line spacing below: viewWillAppear adds up bare row heights, and
  // extra space would make the content taller than the preferred size.
  return ui::EdgeInsets{0, 0, 0, 0};
}

std::optional<double> MTUserAccountActionsViewController::minimumLineSpacing(ui::CollectionView&, int) { return 0; }

void MTUserAccountActionsViewController::didSelectItem(ui::CollectionView& c, ui::IndexPath p) {
  // Done before the range check and the action, so the highlight is removed whatever the tap leads
  // to.
  c.deselectItem(p, true);
  if (p.item() < 0 || static_cast<std::size_t>(p.item()) >= items_.size()) return;
  auto* r = router();
  // Goes by the entry's action and not by the row number, since the same row holds different
  // entries in the administrator and staff lists.
  switch (items_[static_cast<std::size_t>(p.item())]->action()) {
    case MTUserAccountActionChangeMerchant:
      Tracking::GASendEventWithCategory(kCategory, "CHANGE_MERCHANT_CLICK");
      if (r) r->presentMerchantSelectorViewControllerAnimated(true);
      break;
    case MTUserAccountActionChangePlace:
      Tracking::GASendEventWithCategory(kCategory, "CHANGE_PLACE_CLICK");
      break;
    case MTUserAccountActionSettings:
      // No "support" event here: this row opens the settings, not support.
      if (r) r->presentApplicationSettingsViewControllerAnimated(true);
      break;
    case MTUserAccountActionLogout:
      didTapLogoutAction();
      break;
    default:
      break;
  }
}
