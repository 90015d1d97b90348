/*
 * Lays out a list panel and a detail panel, and moves one statement controller between the detail
 * panel and the navigation stack as the device turns. Loading the view builds the panels, then the
 * orientation is applied and reported to the presenter before it is asked for the list. The
 * presenter answers by calling the load and push methods. The held statement outlives a push,
 * which lets a turn back to landscape return it to its panel.
 */
#include "Source/payments/Container/PaymentHistoryContainerViewController.h"

#include "Source/payments/History/MTPaymentHistoryViewController.h"
#include "Source/payments/Summary/PaymentSummaryViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/NavigationController.h"

namespace {

// Every other value counts as portrait, including upside down or unknown.
bool isLandscape(ui::InterfaceOrientation orientation) {
  return orientation == ui::InterfaceOrientation::LandscapeLeft ||
         orientation == ui::InterfaceOrientation::LandscapeRight;
}

}  // namespace

void PaymentHistoryContainerViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  listContainerView_ = std::make_shared<ui::View>();
  detailContainerView_ = std::make_shared<ui::View>();
  separatorView_ = std::make_shared<ui::View>();
  separatorView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  for (const auto& part : {listContainerView_, separatorView_, detailContainerView_}) {
    // Without this, constraints made from the autoresizing mask would compete with the ones added
    // below.
    part->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(part);
  }
  listContainerView_->setAccessibilityIdentifier("payment_list_container");
  detailContainerView_->setAccessibilityIdentifier("payment_detail_container");
  const std::map<std::string, std::shared_ptr<ui::View>> views{
      {"list", listContainerView_}, {"line", separatorView_}, {"detail", detailContainerView_}};
  const std::map<std::string, double> metrics{{"pixel", UIViewExtensions::onePixelScreenScaleBasedLineWidth()}};
  // The horizontal chain gives no width for the list, so the layout is complete once
  // replaceListWidth adds one. In landscape the detail panel takes the rest: on a root 1024 wide,
  // the list gets about 341 and the line and detail share about 683.
  for (const char* format : {"H:|[list][line(pixel)][detail]|", "V:|[list]|", "V:|[line]|", "V:|[detail]|"}) {
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
  }
  replaceListWidth(kLandscapeListShare);
}

void PaymentHistoryContainerViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  // The layout is set before the list asks for its first page.
  handleOrientation(ui::Application::shared().statusBarOrientation(), 0);
  // By now the presenter knows the real orientation. Its flag starts as landscape, so a screen
  // opened in portrait relies on the call above to correct it.
  if (auto owner = presenter()) owner->eventViewReady();
}

void PaymentHistoryContainerViewController::viewWillAppear(bool animated) {
  // Named before the base's appearance: opened by a link, the base builds the bar's two-line
  // title (with the merchant's name) from the title the screen has by then.
  const std::string title = KVLocalizationManager::sharedInstance().localizedStringForKey("navigation_navigation_payments", "");
  setTitle(title);
  if (auto parent = parentViewController()) parent->setTitle(title);
  MTModuleViewController::viewWillAppear(animated);
}

void PaymentHistoryContainerViewController::viewDidAppear(bool animated) {
  MTModuleViewController::viewDidAppear(animated);
  // Catches an orientation that changed between loading and appearing, or while a pushed statement
  // covered this screen. In landscape this also takes the held statement back into its panel. The
  // zero duration marks it as no turn.
  handleOrientation(ui::Application::shared().statusBarOrientation(), 0);
}

void PaymentHistoryContainerViewController::viewWillTransitionToSize(ui::Size size,
                                                                     ui::TransitionCoordinator& coordinator) {
  std::weak_ptr<PaymentHistoryContainerViewController> weak = sharedAs<PaymentHistoryContainerViewController>();
  // Nothing is animated alongside: the layout waits for the completion block, when the turn is
  // over.
  coordinator.animateAlongside([](const ui::TransitionCoordinator&) {},
                               [weak](const ui::TransitionCoordinator& context) {
                                 // The screen may be gone by the end of the turn.
                                 if (auto self = weak.lock()) {
                                   self->handleOrientation(ui::Application::shared().statusBarOrientation(),
                                                           context.transitionDuration(), true);
                                 }
                               });
  MTModuleViewController::viewWillTransitionToSize(size, coordinator);
}

// The presenter is told first, so a payment chosen from then on follows the new orientation.
// Landscape gives the list a third of the width and embeds the held statement again; portrait
// gives it the full width and may push that statement. With no statement held, only the flag and
// the width change.
void PaymentHistoryContainerViewController::handleOrientation(ui::InterfaceOrientation orientation, double duration,
                                                              bool turned) {
  auto owner = presenter();
  if (isLandscape(orientation)) {
    if (owner) owner->eventChangedToLandscape();
    replaceListWidth(kLandscapeListShare);
    if (detailViewController_) loadDetailViewController(detailViewController_);
    return;
  }
  if (owner) owner->eventChangedToPortrait();
  replaceListWidth(1.0);
  // A turn pushes the statement shown beside the list, however long the turn took (a window
  // turns at once); appearing in portrait pushes nothing.
  if ((turned || duration != 0) && detailViewController_) pushDetailViewController(detailViewController_);
}

// The share is fixed when a constraint is made, so a new share needs a new constraint. The old one
// must go first: widths of a third and of the whole cannot both hold.
void PaymentHistoryContainerViewController::replaceListWidth(double multiplier) {
  auto root = view();
  // The reference is weak and relies on the root view to hold the constraint. It is empty on the
  // first call, so nothing is removed then.
  if (auto old = listWidthConstraint_.lock()) root->removeConstraint(old);
  auto width = ui::LayoutConstraint::make(listContainerView_, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal,
                                          root, ui::LayoutAttribute::Width, multiplier, 0);
  listWidthConstraint_ = width;
  root->addConstraint(width);
  root->setNeedsLayout();
}

// Covers only the view's part of containment: callers add the child controller before this and
// report didMoveToParentViewController after it. The frame is the host's size at this moment, and
// the mask lets the child follow later changes, such as a new list width.
void PaymentHistoryContainerViewController::embed(const std::shared_ptr<ui::ViewController>& child,
                                                  const std::shared_ptr<ui::View>& host) {
  auto childView = child->view();
  childView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  childView->setFrame(host->bounds());
  host->addSubview(childView);
}

void PaymentHistoryContainerViewController::loadListViewController(
    const std::shared_ptr<MTPaymentHistoryViewController>& list) {
  // The first list stays: a later one is ignored, not swapped in.
  if (listViewController_ || !list) return;
  auto self = sharedAs<PaymentHistoryContainerViewController>();
  addChildViewController(list);
  embed(list, listContainerView_);
  list->didMoveToParentViewController(self);
  view()->setAutoresizesSubviews(true);
  listViewController_ = list;
}

void PaymentHistoryContainerViewController::loadDetailViewController(
    const std::shared_ptr<PaymentSummaryViewController>& detail) {
  if (!detail) return;
  auto self = sharedAs<PaymentHistoryContainerViewController>();
  // Taken for the first statement and for the same one coming back, which has no predecessor to
  // remove. Treating the same object as a replacement would take out the view that had just been
  // embedded.
  if (!detailViewController_ || detailViewController_ == detail) {
    // A statement pushed in portrait leaves the navigation stack for the side panel.
    addChildViewController(detail);
    embed(detail, detailContainerView_);
    detail->didMoveToParentViewController(self);
    view()->setAutoresizesSubviews(true);
    detailViewController_ = detail;
    return;
  }
  // A replacement follows the containment order: the old child is told it will leave, its view is
  // taken out, then it is detached. The new view goes in before the old one comes out, so the
  // panel is not left empty in between.
  auto old = detailViewController_;
  old->willMoveToParentViewController(nullptr);
  addChildViewController(detail);
  embed(detail, detailContainerView_);
  // Asking an unloaded controller for its view would load it just to remove it.
  if (old->isViewLoaded()) old->view()->removeFromSuperview();
  old->removeFromParentViewController();
  detail->didMoveToParentViewController(self);
  detailViewController_ = detail;
}

void PaymentHistoryContainerViewController::pushDetailViewController(
    const std::shared_ptr<PaymentSummaryViewController>& detail) {
  auto navigation = navigationController();
  // Without a navigation controller the push is silently dropped. The held statement is not
  // cleared here, so landscape can embed it again.
  if (!navigation || !detail) return;
  navigation->pushViewController(detail, true);
}
