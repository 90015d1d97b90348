/*
 * Shows a two-row menu, a mode switch above log out, and registers it as a storyboard scene if
 * that name is free. viewDidLoad builds both rows from the configuration as it is then, and
 * viewDidLayoutSubviews stacks them. Taps go to the shared feature router, which is asked to
 * change the mode or log out; no mode is stored here.
 */
#include "Source/account/UserMode/MTAccountMenuStandIn.h"

#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr const char* kStoryboard = "MTUserAccountActions";
constexpr double kRowHeight = 52;

std::string text(const std::string& key) { return KVLocalizationManager::sharedInstance().localizedStringForKey(key); }

// Null when the shared router is of another type; the tap handlers then do nothing.
MTFeatureRouter* router() { return dynamic_cast<MTFeatureRouter*>(&MTFeatureRouterProtocol::sharedRouter()); }

std::shared_ptr<ui::Button> row(const std::string& identifier) {
  auto button = ui::Button::create(ui::ButtonType::Custom);
  button->setAccessibilityIdentifier(identifier);
  button->setTitleColor(UIColorMerchant::MTDarkGrayColor());
  button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  button->setContentEdgeInsets({0, 16, 0, 16});
  if (auto font = UIFontRedemption1::MTRegularFontWithSize(18)) button->titleLabel()->setFont(*font);
  return button;
}

}  // namespace

void MTAccountMenuStandIn::registerIfMissing() {
  // A storyboard already registered under this name wins.
  if (ui::Storyboard::named(kStoryboard)) return;
  ui::Storyboard::registerScene(kStoryboard, "actions", [] { return std::make_shared<MTAccountMenuStandIn>(); }, true);
}

void MTAccountMenuStandIn::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(ui::Color::white());
  auto self = sharedAs<MTAccountMenuStandIn>();
  auto& configuration = KVConfigurationManager::sharedMananger();
  modeButton_ = row("account_menu_mode");
  const bool admin = configuration.isUserInAdminMode();
  modeButton_->setTitle(text("settings_admin_mode_section_title") + ": " + text(admin ? "settings_on" : "settings_off"));
  // A hidden row is still created, so layout can read modeButton_ without a null check.
  modeButton_->setHidden(!configuration.canUserBeAdmin());
  modeButton_->addTarget(self, &MTAccountMenuStandIn::modeAction, ui::ControlEvent::TouchUpInside);
  root->addSubview(modeButton_);
  logoutButton_ = row("account_menu_logout");
  logoutButton_->setTitle(text("login_logout"));
  logoutButton_->addTarget(self, &MTAccountMenuStandIn::logoutAction, ui::ControlEvent::TouchUpInside);
  root->addSubview(logoutButton_);
  setPreferredContentSize({300, 2 * kRowHeight});
}

void MTAccountMenuStandIn::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  const double width = view()->width();
  double y = 0;
  // A hidden mode row takes no space: log out sits at y = 52 below a visible one, and at y = 0
  // otherwise.
  if (!modeButton_->isHidden()) {
    modeButton_->setFrame({0, y, width, kRowHeight});
    y += kRowHeight;
  }
  logoutButton_->setFrame({0, y, width, kRowHeight});
}

void MTAccountMenuStandIn::modeAction(ui::Control&) {
  auto* r = router();
  if (!r) return;
  // The mode is read at the tap, not taken from the title, which was set once in viewDidLoad.
  if (KVConfigurationManager::sharedMananger().isUserInAdminMode()) {
    r->disableAdminMode();
  } else {
    r->enableAdminMode();
  }
}

void MTAccountMenuStandIn::logoutAction(ui::Control&) {
  if (auto* r = router()) r->presentLoginScreenViewControllerAndLogout();
}
