/*
 * Runs the shared appearance cycle of a screen and the helpers its subclasses call. viewWillAppear
 * reports the page and subscribes to application activation, then stops if an unwind is passing
 * through; otherwise it clears the unsafe-action flag, adjusts the floating button and calls the
 * hooks. viewWillDisappear ends the subscription and, on the tablet, takes back the changes to the
 * button. Flags carry state between these calls: canPerformUnwindSegueAction sets beingUnwinded_
 * for the next appearance, and updateFloatingActionView notes in
 * restoreFloatingActionViewVisibility_ whether the button must come back when the screen leaves.
 */
#include "Source/shell/module/KVViewController.h"

#include <algorithm>

#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/LoadingView.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace {

bool isPad() { return ui::Application::shared().isPad(); }

}  // namespace

// The centre knows the observer by its raw address, so the registration must go before that
// address becomes invalid, even if the screen is destroyed without a viewWillDisappear.
KVViewController::~KVViewController() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

// --- life cycle

void KVViewController::viewDidLoad() {
  NLJunctureViewController::viewDidLoad();
  services::CrashReporter::shared().setCustomValue(kLastLoadedViewControllerKey, className());
}

void KVViewController::viewWillAppear(bool animated) {
  NLJunctureViewController::viewWillAppear(animated);
  const std::string page = className();
  Tracking::GASendAndSetScreenName(page);
  Tracking::SXTrackKVViewControllerPage(page);
  services::CrashReporter::shared().setCustomValue(kLastDisplayedViewControllerKey, page);

  auto& center = foundation::NotificationCenter::defaultCenter();
  // Removing first keeps a single registration when the screen appears twice without disappearing
  // in between; otherwise becomeActiveUpdate would run once per registration.
  center.removeObserver(this, ui::kApplicationDidBecomeActiveNotification);
  // The block holds the screen weakly, so the subscription does not keep it alive; once the screen
  // is gone the lock fails and the notification is ignored.
  std::weak_ptr<KVViewController> weak = sharedAs<KVViewController>();
  center.addObserver(this, ui::kApplicationDidBecomeActiveNotification, [weak](const foundation::Notification&) {
    // Under a block a screen asks the back end for nothing.
    if (KVApplicationBlock::isUp()) return;
    if (auto self = weak.lock()) self->becomeActiveUpdate();
  });

  // A screen that is only passed through has already reported its page and subscribed, but it
  // skips the hooks and keeps isUnsafeAction_ as it was, so it goes on refusing navigation.
  if (beingUnwinded_) return;
  isUnsafeAction_ = false;
  if (isPad()) updateFloatingActionView();
  fillData();
  localize();
  customize();
  // The screen a feature opens on (the root of the router's custom modal) is titled with the
  // merchant's name; a screen pushed over it keeps the title it gave itself.
  auto navigation = navigationController();
  if (navigation && navigation->modalPresentationStyle() == ui::ModalPresentationStyle::Custom &&
      !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this) {
    // This comes after the hooks, so title() already includes whatever fillData, localize or
    // customize set.
    customizeNavigationTitle(title(), KVConfigurationManager::sharedMananger().merchantName());
  }
}

void KVViewController::viewWillDisappear(bool animated) {
  NLJunctureViewController::viewWillDisappear(animated);
  foundation::NotificationCenter::defaultCenter().removeObserver(this, ui::kApplicationDidBecomeActiveNotification);
  if (isPad()) mt_restoreFloatingActionViewIfNeeded();
}

bool KVViewController::canPerformUnwindSegueAction(const std::string& action,
                                                   const std::shared_ptr<ui::ViewController>& from,
                                                   const std::shared_ptr<void>& sender) {
  const bool handles = NLJunctureViewController::canPerformUnwindSegueAction(action, from, sender);
  // The flag is rewritten at each query, so a later unwind that this screen does handle clears it
  // and the next appearance runs in full.
  beingUnwinded_ = !handles;
  return handles;
}

void KVViewController::willMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) {
  NLJunctureViewController::willMoveToParentViewController(parent);
  // The flag is set whatever the parent is, null included; the next viewWillAppear that is not
  // part of an unwind clears it.
  isUnsafeAction_ = true;
}

bool KVViewController::shouldAutorotate() const { return isPad(); }

unsigned KVViewController::supportedInterfaceOrientations() const {
  return isPad() ? ui::OrientationMask::All : ui::OrientationMask::Portrait;
}

// --- segues

void KVViewController::performSegueFromSelfWithIdentifier(const std::string& identifier,
                                                          NLJunctureController::PreparationBlock block) {
  auto juncture = junctureController();
  if (!juncture) return;
  auto self = sharedAs<KVViewController>();
  juncture->addPreparationAndPerformSegueWithIdentifier(identifier, self, self, std::move(block));
}

bool KVViewController::isSafePushPop() const {
  auto navigation = navigationController();
  // Without a navigation controller the answer is false, so a caller that checks it first will
  // neither push nor pop.
  return navigation && navigation->topViewController().get() == this;
}

void KVViewController::customize() {
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("", ui::BarButtonItemStyle::Plain, {}));
}

// --- floating action button

void KVViewController::updateFloatingActionView() {
  auto button = MTFloatingActionViewProtocol::sharedView();
  if (!button) return;
  // An absent list leaves the hidden options alone, while an empty one, the default, is still
  // passed on and replaces what an earlier screen had set. This happens before the button is shown
  // or dismissed.
  if (auto options = incompatibleFloatingActionButtonOptions()) button->setHiddenOptions(*options);
  if (shouldShowActionView()) {
    showFloatingActionView();
  } else if (shouldHideActionView()) {
    // Presented over a screen that is itself presented (a link's feature over the redemption),
    // the button lies covered under that screen: it stays as it is, and is not brought back over
    // that screen when this one goes.
    auto host = presentingViewController();
    if (host && host->presentingViewController()) return;
    // Visibility must be read before dismiss. If the button was already hidden, the flag becomes
    // false and leaving this screen does not bring up a button that was not there before.
    restoreFloatingActionViewVisibility_ = prefersFloatingActionViewHidden() && button->isVisible();
    button->dismiss({});
  }
}

void KVViewController::showFloatingActionView() {
  auto button = MTFloatingActionViewProtocol::sharedView();
  if (!button) return;
  std::weak_ptr<KVViewController> weak = sharedAs<KVViewController>();
  // The notification goes out from the completion, not right after the call, so observers hear of
  // it only when the button really was shown and the screen still exists to be its object.
  button->show([weak](bool shown) {
    auto self = weak.lock();
    if (!shown || !self) return;
    foundation::NotificationCenter::defaultCenter().post(kFloatingButtonOptionsDidChangeNotification, self);
  });
}

void KVViewController::mt_restoreFloatingActionViewIfNeeded() {
  auto button = MTFloatingActionViewProtocol::sharedView();
  if (!button) return;
  if (restoreFloatingActionViewVisibility_) showFloatingActionView();
  auto options = incompatibleFloatingActionButtonOptions();
  // Only a screen that hid something resets the list; with an absent or empty list the button's
  // hidden options are not touched here.
  if (options && !options->empty()) button->setHiddenOptions({});
}

// --- loading overlay

void KVViewController::showLoadingView(bool show) {
  if (show) {
    // The overlay is created at the first show and then kept, so later calls only toggle it. The
    // second check covers a factory that returned nothing, and hiding before any show does
    // nothing.
    if (!loadingView_) mt_addLoadingView();
    if (!loadingView_) return;
    loadingView_->setHidden(false);
    loadingView_->startAnimating();
  } else if (loadingView_) {
    loadingView_->setHidden(true);
    loadingView_->stopAnimating();
  }
}

void KVViewController::mt_addLoadingView() {
  loadingView_ = LoadingView::loadingView();
  if (!loadingView_) return;
  auto container = view();
  // With the mask translated, the constraints generated from the frame would conflict with the
  // pins below. The overlay must also be a subview before the pins are activated, since both views
  // of a constraint need a common ancestor.
  loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  container->addSubview(loadingView_);
  using ui::LayoutAttribute;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> pins;
  for (auto attribute : {LayoutAttribute::Leading, LayoutAttribute::Trailing, LayoutAttribute::Top,
                         LayoutAttribute::Bottom}) {
    pins.push_back(ui::LayoutConstraint::make(loadingView_, attribute, ui::LayoutRelation::Equal, container, attribute,
                                              1, 0));
  }
  ui::LayoutConstraint::activate(pins);
  // Lays out at once, so the overlay already covers the view when its animation starts.
  container->layoutIfNeeded();
}

// --- errors

void KVViewController::showError(const MTAbstractError& error) {
  if (error.shouldRecoverWithoutDialog()) {
    error.attemptRecovery(0);
    return;
  }
  const auto message = error.suggestedMessage();
  // An alert without a message shows the title in the message's place and no title. An error that
  // has only the description "No network" therefore gives an alert with that text as its message,
  // once.
  auto title = message ? error.suggestedTitle() : std::nullopt;
  if (title && message && *title == *message) title = std::nullopt;  // said once, not twice
  auto alert = Alert::initWithTitle(
      title, message ? message : error.suggestedTitle(), error.suggestedCancelButtonTitle(),
      [error] { error.onCancelledBlock()(error); }, error.localizedRecoveryOptions(),
      [error](long index, const std::string&) { error.attemptRecovery(index); });
  if (const auto option = error.acknowledgingOption()) alert->setAcknowledgingAction(*option);
  alert->showFrom(sharedAs<ui::ViewController>());
}

// --- navigation title

void KVViewController::customizeNavigationTitle(const std::string& title, const std::optional<std::string>& subtitle) {
  // Two lines need both the tablet and a subtitle; an empty but present subtitle still counts as
  // one.
  if (!isPad() || !subtitle) {
    navigationItem()->setTitle(title);
    return;
  }
  const ui::Font titleFont = UIFontRedemption1::MTRegularFontWithSize(18).value_or(ui::Font::systemFont(18));
  const ui::Font subtitleFont = UIFontRedemption1::MTLightFontWithSize(14).value_or(ui::Font::systemFont(14));
  double width = std::max(ui::TextLayout::singleLineWidth(title, titleFont),
                          ui::TextLayout::singleLineWidth(*subtitle, subtitleFont));
  // The wider text sets the width, up to that of the view: texts of 120 and 200 points in a view
  // of 768 give 200, and texts wider than 768 give 768.
  width = std::min(width, view()->bounds().width());

  auto titleView = std::make_shared<ui::View>(ui::Rect{0, 0, width, 44});
  titleView->setBackgroundColor(ui::Color::clear());
  titleView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  auto makeLabel = [&](const std::string& text, const ui::Font& font, double top, double height) {
    auto label = std::make_shared<ui::Label>(ui::Rect{0, top, width, height});
    label->setText(text);
    label->setFont(font);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(UIColorMerchant::MTDarkGrayColor());
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    // A sharp one-pixel shadow under the letters (radius 0, full opacity): the label's text
    // shadow, which follows the glyphs; a layer shadow would be drawn as a box here.
    label->setShadowColor(UIColorHex::colorWithHexString("#bbbbbb"));
    label->setShadowOffset({0, UIViewExtensions::onePixelScreenScaleBasedLineWidth()});
    label->layer()->setMasksToBounds(false);
    titleView->addSubview(label);
  };
  // In the 44-point title view the title spans -3 to 21 and the subtitle 18 to 38, so the two
  // frames overlap by 3 points to keep the lines close together.
  makeLabel(title, titleFont, -3, 24);
  makeLabel(*subtitle, subtitleFont, 18, 20);
  navigationItem()->setTitleView(titleView);
}

// --- keyboard

void KVViewController::showKeyboard(bool show, bool force) {
  if (force && keyboardBeingShown_ == show) return;
  // The flag must change before the responder call: canBecomeFirstResponder returns it, so
  // becomeFirstResponder would be refused while it is still false.
  keyboardBeingShown_ = show;
  if (show) {
    becomeFirstResponder();
  } else {
    resignFirstResponder();
  }
}
