/*
 * Builds the tour's screen in code, fills it from the presenter and keeps scroll position, page
 * indicator, floating title and bottom bar in step. loadView makes the views; setup, run at each
 * appearance, wires the controls and registers the cell and header. A swipe moves the indicator
 * through scrollViewDidScroll, while next and the indicator itself set the page first and then
 * scroll to it; both paths end in updateActionBarVisibility, which reads the page back from the
 * indicator. Skip, Escape and the done button each send a tracking event and then hand over to the
 * presenter's finishOnboarding.
 */
#include "Source/account/Onboarding/MTOnboardingViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr const char* kTourCategory = "TOUR";

bool isPad() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad; }

// loadView places skip, arrow and indicator by this height: the 44-point arrow sits at y = 8 on
// the phone, (60 - 44) / 2, and at 18 on the tablet.
double barHeight() { return isPad() ? 80 : 60; }

}  // namespace

// Both storyboard names build the same class; phone and tablet differ through isPad, asked while
// the views are made. The names have to match those defaultStoryboardName gives.
void MTOnboardingViewController::registerStoryboards() {
  for (const char* storyboard : {"MTOnboarding", "MTOnboarding_iPhone"}) {
    ui::Storyboard::registerScene(
        storyboard, "MTOnboardingViewController", [] { return std::make_shared<MTOnboardingViewController>(); }, true);
  }
  MTOnboardingCollectionViewCell::registerNibs();
  MTOnboardingHeaderView::registerNibs();
}

MTOnboardingViewController::~MTOnboardingViewController() {
  // The token still equals its default when loadView never ran, and then there is nothing to
  // remove.
  if (orientationObserver_ != foundation::ObserverToken{}) {
    foundation::NotificationCenter::defaultCenter().removeObserver(orientationObserver_);
  }
}

void MTOnboardingViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);

  // Kept as a field as well as handed to the collection, since rotation asks it for the page's
  // offset and cellForItem for the header height.
  layout_ = std::make_shared<MTOnboardingFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(root->bounds(), layout_);
  collectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionView_->setPagingEnabled(true);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setAccessibilityIdentifier("onboarding_pages");
  root->addSubview(collectionView_);

  const double height = barHeight();
  const double side = isPad() ? 32 : 16;
  // The bar lies over the foot of the collection, which fills the whole screen; the flexible top
  // margin keeps it at the bottom when the height changes.
  containerView_ = std::make_shared<ui::View>(ui::Rect(0, root->height() - height, root->width(), height));
  containerView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
  containerView_->setBackgroundColor(ui::Color::white());
  root->addSubview(containerView_);

  skipButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(side, 0, 140, height));
  skipButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  skipButton_->setAutoresizingMask(ui::Autoresizing::FlexibleRightMargin);
  skipButton_->setAccessibilityIdentifier("onboarding_skip");
  containerView_->addSubview(skipButton_);

  const double arrow = 44;
  nextButton_ = ui::Button::create(ui::ButtonType::Custom,
                                   ui::Rect(root->width() - side - arrow, (height - arrow) / 2, arrow, arrow));
  nextButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
  nextButton_->setAccessibilityIdentifier("onboarding_next");
  containerView_->addSubview(nextButton_);

  // Beside the bar rather than in it: it hides at once while the bar fades.
  const double controlWidth = 200;
  pageControl_ = std::make_shared<ui::PageControl>(
      ui::Rect((root->width() - controlWidth) / 2, root->height() - height, controlWidth, height));
  pageControl_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                    ui::Autoresizing::FlexibleTopMargin);
  pageControl_->setAccessibilityIdentifier("onboarding_pages_indicator");
  root->addSubview(pageControl_);

  auto self = sharedAs<MTOnboardingViewController>();
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  // The observer holds the screen weakly, so the notification centre does not keep it alive; a
  // notification that comes after it has gone does nothing.
  std::weak_ptr<MTOnboardingViewController> weak = self;
  orientationObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
      ui::kApplicationDidChangeStatusBarOrientationNotification, [weak](const foundation::Notification&) {
        if (auto screen = weak.lock()) screen->keepPageAfterRotation();
      });
}

void MTOnboardingViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  setup();
}

// Runs again whenever the screen comes back into view, so each step must bear repeating: old
// targets are removed before new ones are added, and the page count is asked afresh. The show
// event is sent again too, so it counts appearances, not tours.
void MTOnboardingViewController::setup() {
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  trackShowOnboarding();
  setupPageControl();
  setupSkipButton();
  setupNextButton();
  registerCells();
  registerHeaderView();
}

void MTOnboardingViewController::setupPageControl() {
  auto self = sharedAs<MTOnboardingViewController>();
  // Each appearance sets the screen up again; one action per event, as the platform keeps it.
  pageControl_->removeTarget(self.get(), ui::ControlEvent::ValueChanged);
  pageControl_->addTarget(self, &MTOnboardingViewController::pageControlDidChange, ui::ControlEvent::ValueChanged);
  pageControl_->setDotColor(UIColorMerchant::MTLightGrayColor());
  pageControl_->setSelectedDotColor(UIColorMerchant::MTKolvaneGreenColor());
  pageControl_->setDotShape(ui::PageControlDotShape::Circle);
  pageControl_->setDotSize(6);
  pageControl_->setSelectedDotShape(ui::PageControlDotShape::Ring);
  pageControl_->setSelectedDotSize(7);
  pageControl_->setSelectedDotLineWidth(2);
  // isLastPageVisible compares against this count, so it has to be set before the bar can be
  // judged correctly.
  const int pages = numberOfPages();
  pageControl_->setNumberOfPages(pages);
  pageControl_->setNumberOfVisiblePages(pages);
}

void MTOnboardingViewController::setupSkipButton() {
  auto self = sharedAs<MTOnboardingViewController>();
  // Removed first for the same reason as the page control's target: setup may run many times, but
  // a tap should finish the tour once.
  skipButton_->removeTarget(self.get(), ui::ControlEvent::TouchUpInside);
  skipButton_->addTarget(self, &MTOnboardingViewController::didTapSkipButton, ui::ControlEvent::TouchUpInside);
  skipButton_->setTitle(KVLocalizedString("onboarding_skip"));
  skipButton_->titleLabel()->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(isPad() ? 18 : 14));
  skipButton_->setTitleColor(UIColorMerchant::MTKolvaneGreenColor());
  skipButton_->setTitleColor(UIColorMerchant::MTDarkGreenColor(), ui::ControlState::Highlighted);
}

void MTOnboardingViewController::setupNextButton() {
  auto self = sharedAs<MTOnboardingViewController>();
  nextButton_->removeTarget(self.get(), ui::ControlEvent::TouchUpInside);
  nextButton_->addTarget(self, &MTOnboardingViewController::didTapNextButton, ui::ControlEvent::TouchUpInside);
  nextButton_->setImage(ui::Image::named("ic_forward_arrow"));
  nextButton_->setImage(ui::Image::named("ic_forward_arrow_pressed"), ui::ControlState::Highlighted);
  // The button shows only an image, so this label is what a screen reader has to read out.
  nextButton_->setAccessibilityLabel(KVLocalizedString("accessibility_next"));
}

void MTOnboardingViewController::registerCells() {
  // The block makes a new cell from the first top-level object of the file; an empty file or an
  // object of another class gives null.
  collectionView_->registerCell(MTOnboardingCollectionViewCell::reuseIdentifier(), [] {
    auto top = ui::Nib::instantiate(MTOnboardingCollectionViewCell::nibName());
    return top.empty() ? nullptr : std::dynamic_pointer_cast<ui::CollectionViewCell>(top.front());
  });
}

void MTOnboardingViewController::registerHeaderView() {
  collectionView_->registerSupplementaryView(
      ui::kCollectionElementKindSectionHeader, MTOnboardingHeaderView::reuseIdentifier(), [] {
        auto top = ui::Nib::instantiate(MTOnboardingHeaderView::nibName());
        return top.empty() ? nullptr : std::dynamic_pointer_cast<ui::CollectionReusableView>(top.front());
      });
}

// Zero once the presenter has gone, so the collection is then simply empty.
int MTOnboardingViewController::numberOfPages() const {
  auto owner = presenter();
  return owner ? static_cast<int>(owner->numberOfObjects()) : 0;
}

// A negative index is stopped here because the cast to an unsigned type would turn it into a huge
// one; an index past the end is left to the presenter, which answers with null.
std::shared_ptr<MTOnboardingTileDO> MTOnboardingViewController::pageAt(int index) const {
  auto owner = presenter();
  return owner && index >= 0 ? owner->objectAtIndex(static_cast<std::size_t>(index)) : nullptr;
}

int MTOnboardingViewController::numberOfItems(ui::CollectionView&, int) { return numberOfPages(); }

std::shared_ptr<ui::CollectionViewCell> MTOnboardingViewController::cellForItem(ui::CollectionView& collection,
                                                                                ui::IndexPath p) {
  auto cell = std::dynamic_pointer_cast<MTOnboardingCollectionViewCell>(
      collection.dequeueReusableCell(MTOnboardingCollectionViewCell::reuseIdentifier(), p));
  if (!cell) return nullptr;
  auto page = pageAt(p.item());
  cell->setImage(page ? page->image() : nullptr);
  // A reused cell may come from another page, so the button is set both ways: on for the last
  // item, off for the others.
  cell->setShowDoneButton(isLastPageVisibleAtIndexPath(p));
  // The title floats above the pages, so the cell's content starts lower, by the header's height
  // less the layout's vertical margin.
  cell->setTopInset(layout_->headerHeight() - layout_->verticalMargin());
  cell->setDelegate(sharedAs<MTOnboardingViewController>());
  return cell;
}

std::shared_ptr<ui::CollectionReusableView> MTOnboardingViewController::viewForSupplementaryElement(
    ui::CollectionView& collection, const std::string& kind, ui::IndexPath p) {
  auto header = std::dynamic_pointer_cast<MTOnboardingHeaderView>(
      collection.dequeueReusableSupplementaryView(kind, MTOnboardingHeaderView::reuseIdentifier(), p));
  if (!header) return nullptr;
  // Kept so that updateActionBarVisibility can rewrite the title as pages change, without
  // reloading the collection.
  headerView_ = header;
  if (auto page = pageAt(p.item())) {
    header->setTitle(page->title());
    header->setSubTitle(page->subtitle());
  }
  return header;
}

void MTOnboardingViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const double width = scrollView.frame().width();
  const double offset = scrollView.contentOffset().x;
  if (width > 0) {
    // Rounds to the nearest page: at width 400 an offset of 150 gives (150 + 200) / 400 = 0.875,
    // so page 0, and 250 gives 1.125, so page 1.
    const int page = static_cast<int>(std::trunc((offset + width / 2) / width));
    const int current = pageControl_->currentPage();
    // The indicator moves only in the direction of the scroll. After next is tapped on page 0 it
    // already says 1 while an offset of 50 still rounds to 0; max(1, 0) keeps it at 1. Going back
    // from page 2 to 1, an offset of 790 still rounds to 2 and min(1, 2) holds 1. Without this the
    // title would jump back and forth during the animation.
    pageControl_->setCurrentPage(contenOffsetX_ > offset ? std::min(current, page) : std::max(current, page));
  }
  // Stored after the comparison above, which needs the offset of the previous call.
  contenOffsetX_ = offset;
  updateActionBarVisibility();
}

void MTOnboardingViewController::onboardingCollectionViewCell(MTOnboardingCollectionViewCell&, ui::Button&) {
  trackFinishAction();
  finishOnboarding();
}

void MTOnboardingViewController::didTapNextButton(ui::Control&) {
  pageControl_->setCurrentPage(pageControl_->currentPage() + 1);
  // The page is read back from the indicator, so the scroll goes to whatever page it accepted.
  showNextPageBasedOnCurrentPage(pageControl_->currentPage());
}

void MTOnboardingViewController::didTapSkipButton(ui::Control&) {
  trackSkipAction();
  finishOnboarding();
}

// Also works on the last page, where the skip button has faded out; the event is still a skip, not
// a finish.
bool MTOnboardingViewController::escapePressed() {
  trackSkipAction();
  finishOnboarding();
  return true;
}

void MTOnboardingViewController::pageControlDidChange(ui::Control&) {
  showNextPageBasedOnCurrentPage(pageControl_->currentPage());
}

// Scrolls to any page, not just the next: page 2 at width 400 is offset 800. The indicator must
// already hold the page, because the title and bar are updated from it at once, before the
// animated scroll arrives.
void MTOnboardingViewController::showNextPageBasedOnCurrentPage(int page) {
  collectionView_->setContentOffset({page * collectionView_->frame().width(), 0}, true);
  updateActionBarVisibility();
}

// Runs on each scroll step as well as after a jump, so it has to stay cheap and repeatable. When
// there is no page for the indicator's position the header keeps its old text.
void MTOnboardingViewController::updateActionBarVisibility() {
  if (headerView_) {
    if (auto page = pageAt(pageControl_->currentPage())) {
      headerView_->setTitle(page->title());
      headerView_->setSubTitle(page->subtitle());
    }
  }
  if (isLastPageVisible()) {
    hideActionBar();
  } else {
    showActionBar();
  }
}

void MTOnboardingViewController::hideActionBar() {
  // The indicator is not inside the bar, so fading the bar would leave it on screen.
  pageControl_->setHidden(true);
  // The animation block holds the bar itself, so it does not depend on the screen staying alive.
  auto bar = containerView_;
  ui::View::animate(kActionBarFadeDuration, [bar] { bar->setAlpha(0); });
}

void MTOnboardingViewController::showActionBar() {
  pageControl_->setHidden(false);
  auto bar = containerView_;
  ui::View::animate(kActionBarFadeDuration, [bar] { bar->setAlpha(1); });
}

void MTOnboardingViewController::finishOnboarding() {
  if (auto owner = presenter()) owner->finishOnboarding();
}

void MTOnboardingViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                  double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  // The page is noted before the width changes, since afterwards the same offset means another
  // page: 800 is page 2 at width 400 but page 1 at width 800.
  layout_->setPage(pageControl_->currentPage());
}

void MTOnboardingViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
  MTModuleViewController::didRotateFromInterfaceOrientation(from);
  // The page kept at the start of the rotation comes back into view at the new width.
  view()->layoutIfNeeded();
  // The layout pass has to come first, because the offset of the kept page depends on the new
  // width.
  collectionView_->setContentOffset(layout_->targetContentOffsetForProposedContentOffset(collectionView_->contentOffset()));
}

void MTOnboardingViewController::keepPageAfterRotation() {
  // Resizing moves no offset, so the indicator still holds the page shown before.
  layout_->setPage(pageControl_->currentPage());
  // This passes the present orientation, not the one just left; here the value only goes on to the
  // base class.
  didRotateFromInterfaceOrientation(ui::Application::shared().statusBarOrientation());
}

void MTOnboardingViewController::trackShowOnboarding() {
  Tracking::GASendEventWithCategory(kTourCategory, "ONBOARDING_SHOW", std::nullopt, std::nullopt);
}

void MTOnboardingViewController::trackSkipAction() {
  // The value is the zero-based page the user left from: skipping on the third page sends 2.
  Tracking::GASendEventWithCategory(kTourCategory, "ONBOARDING_SKIP", std::nullopt, pageControl_->currentPage());
}

void MTOnboardingViewController::trackFinishAction() {
  Tracking::GASendEventWithCategory(kTourCategory, "ONBOARDING_FINISH", std::nullopt, std::nullopt);
}

bool MTOnboardingViewController::isLastPageVisible() const {
  // With no pages the right side is -1, so a current page of 0 is not the last and the bar stays.
  return pageControl_->currentPage() == pageControl_->numberOfPages() - 1;
}

bool MTOnboardingViewController::isLastPageVisibleAtIndexPath(ui::IndexPath indexPath) const {
  // Judges the cell's own place, not the current page, since a cell can be made before it is
  // scrolled to. With four items the done button belongs to row 3.
  return indexPath.row == collectionView_->numberOfItems(0) - 1;
}
