/*
 * Hosts the by-name, by-code and by-scan redeem screens, one at a time, beneath a segmented
 * control. customize() asks the presenter for the settings; the first to arrive build the segments
 * and select one, which reports to the presenter just as a tap does. showScanRedeem() and its
 * siblings perform a storyboard segue, prepareForSegue() hands the new screen this module's
 * presenter, and switchToChild() swaps it into the container. Progress and results are forwarded
 * to the current child if it implements the matching protocol, and dropped otherwise.
 */
#include "Source/redemption/Redeem/MTRedeemViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

namespace {

constexpr const char* kRedeemOption = "but_redeem";
constexpr double kSegmentTop = 15;
constexpr double kSegmentHeight = 29;
constexpr double kContainerTop = kSegmentTop + kSegmentHeight + 15;

}  // namespace

void MTRedeemViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  // The width stays 0 until mt_buildSegments() knows how many segments there are and a layout pass
  // applies segmentWidth_.
  segmentedControl_ = std::make_shared<ui::SegmentedControl>(ui::Rect{0, kSegmentTop, 0, kSegmentHeight});
  segmentedControl_->setAccessibilityIdentifier("redemption_segments");
  root->addSubview(segmentedControl_);
  container_ = std::make_shared<ui::View>(ui::Rect{0, kContainerTop, root->bounds().width(),
                                                   std::max(0.0, root->bounds().height() - kContainerTop)});
  container_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->addSubview(container_);
  // The control is owned by this controller and keeps the handler, so a strong capture would tie
  // the two in a cycle.
  std::weak_ptr<MTRedeemViewController> weak = sharedAs<MTRedeemViewController>();
  segmentedControl_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->redeemTypeChangedAction();
      },
      ui::ControlEvent::ValueChanged);
}

void MTRedeemViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  MTNotificationManager::postRedemptionFlowStrated();
}

void MTRedeemViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // The tablet's base gives the module its close button; the phone needs one too, as nothing
  // else leads out of the module there.
  if (!ui::Application::shared().isPad()) addDismissBarButton();
}

void MTRedeemViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  // Centred, on a whole unit: in a view 375 wide a control 300 wide goes to 37.5, rounded to 38.
  segmentedControl_->setFrame({std::round((bounds.width() - segmentWidth_) / 2), kSegmentTop, segmentWidth_,
                               kSegmentHeight});
  container_->setFrame({0, kContainerTop, bounds.width(), std::max(0.0, bounds.height() - kContainerTop)});
  // A child not yet loaded is left alone, since asking for its view would load it during layout;
  // switchToChild() sets its first frame.
  if (auto child = currentViewController(); child && child->isViewLoaded()) child->view()->setFrame(container_->bounds());
}

void MTRedeemViewController::viewDidDisappear(bool animated) {
  MTModuleViewController::viewDidDisappear(animated);
  // Gone for good when the module is dismissed, not when a pushed screen covers it.
  auto navigation = navigationController();
  // Dismissing the navigation controller takes this screen along without dismissing the screen
  // itself, so both are asked.
  const bool dismissed = isBeingDismissed() || (navigation && navigation->isBeingDismissed()) ||
                         isMovingFromParentViewController();
  if (dismissed) MTNotificationManager::postRedemptionFlowExited();
}

void MTRedeemViewController::localize() { setTitle(KVLocalizedString("redemption_redemption_title")); }

void MTRedeemViewController::customize() {
  MTModuleViewController::customize();
  if (auto presenter = this->presenter()) presenter->eventUpdateView();
  view()->setBackgroundColor(ui::Color::white());
  container_->setBackgroundColor(ui::Color::white());
  segmentedControl_->setBackgroundColor(ui::Color::white());
  segmentedControl_->setTintColor(UIColorMerchant::MTDarkGrayColor());
}

std::optional<std::vector<std::string>> MTRedeemViewController::incompatibleFloatingActionButtonOptions() const {
  return std::vector<std::string>{kRedeemOption};
}

// MARK: Segments

void MTRedeemViewController::useViewSettings(const MTRedeemViewSettingsDO& settings) {
  // The scan screen's own customize() asks for the settings again, and they come back through
  // here. Once such a child is present they are its business, and the segments keep the merchant's
  // choice.
  if (auto child = mt_codeChild()) {
    child->useViewSettings(settings);
    return;
  }
  viewSettings_ = settings;
  if (segmentsBuilt_) return;
  // Set before the work, because selecting the default option calls the presenter, and settings
  // that come back during that call must not build the segments again.
  segmentsBuilt_ = true;
  mt_buildSegments(settings);
  mt_selectDefaultOption(settings);
}

void MTRedeemViewController::mt_buildSegments(const MTRedeemViewSettingsDO& settings) {
  // redeemOptions_ runs parallel to the segments: entry i is the option of segment i. With by-name
  // offered scan is segment 2, without it segment 1, so indexes must be translated through this
  // list and both must change together.
  redeemOptions_.clear();
  segmentedControl_->removeAllSegments();
  auto add = [this](int option, const char* key) {
    segmentedControl_->insertSegment(KVLocalizedString(key), segmentedControl_->numberOfSegments());
    redeemOptions_.push_back(option);
  };
  if (settings.hasRedeemByName()) add(kOptionName, "redemption_redemption_by_name");
  add(kOptionCode, "redemption_redemption_by_code");
  add(kOptionScan, "redemption_redemption_by_scan");
  if (settings.hasRedeemByName()) {
    segmentedControl_->setSegmentAccessibilityLabel("redemption_name", 0);
    segmentedControl_->setSegmentAccessibilityLabel("redemption_code", 1);
  } else {
    segmentedControl_->setSegmentAccessibilityLabel("redemption_code", 0);
  }
  segmentWidth_ = kSegmentWidth * static_cast<double>(redeemOptions_.size());
  view()->setNeedsLayout();
}

void MTRedeemViewController::mt_selectDefaultOption(const MTRedeemViewSettingsDO& settings) {
  // Code wins over name and name over scan: with both codeRedeem() and nameRedeem() set the code
  // screen opens. A name preference counts only where by-name is offered, otherwise scan remains.
  int option = kOptionScan;
  if (settings.codeRedeem()) {
    option = kOptionCode;
  } else if (settings.hasRedeemByName() && settings.nameRedeem()) {
    option = kOptionName;
  }
  const auto it = std::find(redeemOptions_.begin(), redeemOptions_.end(), option);
  if (it == redeemOptions_.end()) return;
  segmentedControl_->setSelectedSegmentIndex(static_cast<int>(it - redeemOptions_.begin()));
  // Opens the default screen along the path of a tap, so it is also tracked as a MODE_CLICK.
  redeemTypeChangedAction();
}

void MTRedeemViewController::redeemTypeChangedAction() {
  const int index = segmentedControl_->selectedSegmentIndex();
  // No selection (a negative index) or an index without an option is ignored before anything is
  // tracked.
  if (index < 0 || index >= static_cast<int>(redeemOptions_.size())) return;
  const int option = redeemOptions_[static_cast<std::size_t>(index)];
  const char* label = option == kOptionName ? "TO_NAME" : option == kOptionCode ? "TO_CODE" : "TO_SCAN";
  Tracking::GASendEventWithCategory("REDEMPTION", "MODE_CLICK", std::string(label));
  auto presenter = this->presenter();
  if (!presenter) return;
  switch (option) {
    case kOptionName:
      presenter->eventNameRedeemSelected();
      break;
    case kOptionCode:
      presenter->eventCodeRedeemSelected();
      break;
    default:
      presenter->eventScanRedeemSelected();
      break;
  }
}

// MARK: The child

void MTRedeemViewController::showScanRedeem() { mt_performChildSegue(kScanSegue); }
void MTRedeemViewController::showCodeRedeem() { mt_performChildSegue(kCodeSegue); }
void MTRedeemViewController::showNameRedeem() { mt_performChildSegue(kNameSegue); }

void MTRedeemViewController::mt_performChildSegue(const char* identifier) {
  if (!storyboard()) return;
  performSegue(identifier, sharedAs<ui::ViewController>());
}

void MTRedeemViewController::prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) {
  MTModuleViewController::prepareForSegue(segue, sender);
  auto child = std::dynamic_pointer_cast<MTAbstractViewController>(segue.destinationViewController());
  // The child shares the container's presenter, and needs it before its view is set up: the scan
  // screen's customize() skips the settings when there is none.
  if (child && modulePresenter()) child->setPresenter(modulePresenter());
}

void MTRedeemViewController::switchToChild(const std::shared_ptr<ui::ViewController>& child) {
  if (!child) return;
  if (auto current = currentViewController()) {
    // A screen leaving the container closes what it has open (the name search's drop-off).
    current->willMoveToParentViewController(nullptr);
    if (current->isViewLoaded()) current->view()->removeFromSuperview();
    current->removeFromParentViewController();
  }
  // Set before child->view() loads the child, so that calls the presenter makes during loading
  // reach the new child rather than the old one.
  current_ = child;
  auto childView = child->view();
  childView->setFrame(container_->bounds());
  childView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  addChildViewController(child);
  container_->addSubview(childView);
  childView->setAlpha(0);
  std::weak_ptr<ui::ViewController> weakSelf = sharedAs<ui::ViewController>();
  // The child hears that the move is complete when the fade ends. It is held strongly until then,
  // the container weakly; if the container has gone by that time the child is given a null parent.
  ui::View::animate(0.3, 0, ui::AnimationOption::CurveEaseOut, [childView] { childView->setAlpha(1); },
                    [child, weakSelf](bool) { child->didMoveToParentViewController(weakSelf.lock()); });
}

std::shared_ptr<MTRedeemCodeViewProtocol> MTRedeemViewController::mt_codeChild() const {
  return std::dynamic_pointer_cast<MTRedeemCodeViewProtocol>(currentViewController());
}

// MARK: Passed on to the child

void MTRedeemViewController::showActivityIndicator() {
  if (auto child = mt_codeChild()) child->showActivityIndicator();
}

void MTRedeemViewController::hideActivityIndicator() {
  // On the scan screen this restarts the camera after a validation.
  if (auto child = mt_codeChild()) child->hideActivityIndicator();
}

void MTRedeemViewController::showSuccessMessage() {
  if (auto child = mt_codeChild()) child->showSuccessMessage();
}

void MTRedeemViewController::showRedeemUsers(const std::vector<MTRedeemUserDO>& users, const std::string& query) {
  // Results that arrive after the merchant has left the name screen find no such child and are
  // dropped.
  if (auto child = std::dynamic_pointer_cast<MTRedeemNameViewProtocol>(currentViewController())) {
    child->showRedeemUsers(users, query);
  }
}

void MTRedeemViewController::showProgress() {
  if (auto child = std::dynamic_pointer_cast<MTRedeemNameViewProtocol>(currentViewController())) child->showProgress();
}

void MTRedeemViewController::hideProgress() {
  if (auto child = std::dynamic_pointer_cast<MTRedeemNameViewProtocol>(currentViewController())) child->hideProgress();
}

bool MTRedeemViewController::dismissModalView() {
  if (auto child = std::dynamic_pointer_cast<MTAbstractViewController>(currentViewController())) {
    return child->dismissModalView();
  }
  return false;
}

void MTRedeemViewController::showError(const MTAbstractError& error) {
  // Errors that recover (an alert whose actions act, or a recovery without dialog) are the
  // container's; the rest belong to the child (inline on the code screen).
  if (error.recoveryAttempter()) {
    MTModuleViewController::showError(error);
    return;
  }
  if (auto child = mt_codeChild()) child->showError(error);
}

void MTRedeemViewController::showAutoRedeemWarning() {
  // Shown from the container, not from the child; the scan screen ignores codes read while it is
  // up.
  auto alert = Alert::initWithTitle(KVLocalizedString("redemption_auto_redeem_message_header_us"),
                                    KVLocalizedString("redemption_auto_redeem_message_us"),
                                    KVLocalizedString("general_general_dismiss"), {}, {}, {});
  alert->showFrom(sharedAs<ui::ViewController>());
}
