/*
 * Runs the impact report screen: builds its views in code, feeds them and places them for phone or
 * tablet. Once loaded it tells the presenter it is ready, and the answers come back through
 * showLoading, updateViewWithDO and showError. The stored report and the selected tab decide what
 * is shown: refresh either reloads the cards or falls back to a panel, and the collection
 * callbacks read the same tab through selectedTimeSlot. Geometry comes from mt_applyIdiom followed
 * by layoutContent.
 */
#include "Source/growth/ImpactReport/ImpactReportViewController.h"

#include <algorithm>

#include "Source/growth/ImpactReport/MTImpactReportPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

namespace {
using C = UIColorMerchant;
constexpr double kCardHeight = 312;
constexpr double kPadCardWidth = 600;
constexpr double kPhoneMaxCardWidth = 355;
constexpr double kPanelHeight = 260;
constexpr double kHeaderHeight = 50;
bool isPhone() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Phone; }
}  // namespace

void ImpactReportViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      kStoryboard, "ImpactReportViewController", [] { return std::make_shared<ImpactReportViewController>(); }, true);
}

// loadView may never have run, so the collection view can be null here. It is held by shared
// pointer and may outlive this screen, so both links back to the screen are cut first.
ImpactReportViewController::~ImpactReportViewController() {
  if (collectionView_) {
    collectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>());
    collectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>());
  }
}

void ImpactReportViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
  topView_ = std::make_shared<ImpactReportTopView>(ui::Rect(0, 0, root->width(), 41));
  root->addSubview(topView_);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect(0, 41, root->width(), root->height() - 41),
                                                         collectionViewLayout_);
  collectionView_->setAccessibilityIdentifier("impactreport_cards");
  // One cell type serves both cards, registered once per ruid, because cellForItem dequeues by the
  // item's ruid. A new kind of card needs its ruid in this list.
  for (const char* ruid : {ImpactReportImpressionsKolvaneDO::kRuid, ImpactReportClicksKolvaneDO::kRuid}) {
    const std::string identifier = ruid;
    collectionView_->registerCell(identifier, [identifier] {
      auto cell = std::make_shared<ImpactReportItemCollectionViewCell>(identifier);
      cell->awakeFromNib();
      return cell;
    });
  }
  collectionView_->registerSupplementaryView(ui::kCollectionElementKindSectionHeader,
                                             ImpactReportHeaderView::kReuseIdentifier, [] {
                                               auto header = std::make_shared<ImpactReportHeaderView>();
                                               header->setReuseIdentifier(ImpactReportHeaderView::kReuseIdentifier);
                                               return header;
                                             });
  root->addSubview(collectionView_);
  errorView_ = std::make_shared<ImpactReportErrorView>();
  errorView_->setAccessibilityIdentifier("impactreport_error_panel");
  root->addSubview(errorView_);
  noDataErrorView_ = std::make_shared<ImpactReportErrorView>();
  noDataErrorView_->setAccessibilityIdentifier("impactreport_no_data_panel");
  root->addSubview(noDataErrorView_);
  // Added last, so that it lies above the other subviews and covers them while visible.
  loadingView_ = std::make_shared<ui::View>(root->bounds());
  loadingView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  loadingLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, root->width(), root->height()));
  loadingLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  loadingLabel_->setTextAlignment(ui::TextAlignment::Center);
  loadingView_->addSubview(loadingLabel_);
  root->addSubview(loadingView_);
}

void ImpactReportViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  loadingView_->setHidden(false);
  errorView_->setHidden(true);
  noDataErrorView_->setHidden(true);
  topView_->setHidden(true);
  collectionView_->setHidden(true);
  auto self = sharedAs<ImpactReportViewController>();
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  int tab = 0;
  if (auto presenter = std::dynamic_pointer_cast<MTImpactReportPresenter>(this->presenter())) tab = presenter->defaultTab();
  topView_->timeSlots()->setSelectedSegmentIndex(tab);
  // The screen owns the control and the control keeps this handler; a strong pointer in it would
  // form a cycle and the screen would not be freed.
  std::weak_ptr<ImpactReportViewController> weakSelf = self;
  topView_->timeSlots()->addTarget(
      this, [weakSelf](ui::Control&) {
        if (auto screen = weakSelf.lock()) screen->timeSlotsValueChanged();
      },
      ui::ControlEvent::ValueChanged);
  // The idiom's measures go in before the presenter hears that the view is ready, since it may
  // answer at once and its calls need a finished view.
  mt_applyIdiom();
  if (auto presenter = this->presenter()) presenter->eventViewReady();
}

// Loads the measures of the current idiom and asks for a layout pass, in which layoutContent uses
// them. The recorded idiom lets viewWillTransitionToSize tell whether this has to run again.
void ImpactReportViewController::mt_applyIdiom() {
  laidOutIdiom_ = ui::Application::shared().idiom();
  if (isPhone()) {
    panelWidth_ = 355;
    panelTop_ = 12;
    collectionTop_ = 0;
    collectionLeading_ = collectionTrailing_ = 10;
  } else {
    panelWidth_ = 600;
    panelTop_ = 32;
    collectionTop_ = 32;
  }
  topView_->setup();
  view()->setNeedsLayout();
}

void ImpactReportViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  MTModuleViewController::viewWillTransitionToSize(size, coordinator);
  // A switch of idiom changes the size without a turn: the screen takes the new idiom's looks,
  // as it would have had it been opened there.
  if (!isViewLoaded() || ui::Application::shared().idiom() == laidOutIdiom_) return;
  // Measures first, then colours and fonts: customize also sets the item size through cardSize,
  // which reads the margins set by mt_applyIdiom.
  mt_applyIdiom();
  customize();
}

void ImpactReportViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  layoutContent();
}

// On a phone the margins come off first and the cap applies after: a width of 320 gives 300, while
// 414 gives 394, cut to 355. The height is the same for both idioms.
ui::Size ImpactReportViewController::cardSize() {
  if (!isPhone()) return {kPadCardWidth, kCardHeight};
  const double width = view()->width() - collectionLeading_ - collectionTrailing_;
  return {std::min(width, kPhoneMaxCardWidth), kCardHeight};
}

// Places everything from the top view's preferred height downwards. The order matters: the margins
// fix the collection's width, and that width fixes the section inset and the header size.
void ImpactReportViewController::layoutContent() {
  const double width = view()->width();
  const double height = view()->height();
  const double topHeight = topView_->preferredHeight();
  topView_->setFrame(ui::Rect(0, 0, width, topHeight));
  // On the tablet the column of cards is centred, with its section titles above it.
  if (!isPhone()) collectionLeading_ = collectionTrailing_ = std::max(0.0, (width - kPadCardWidth) / 2);
  const double top = topHeight + collectionTop_;
  // For a tablet view 1024 points wide the margins are 212 each and the collection is 600 wide.
  // The clamps keep the width and height from going negative in a very small view.
  collectionView_->setFrame(ui::Rect(collectionLeading_, top, std::max(0.0, width - collectionLeading_ - collectionTrailing_),
                                     std::max(0.0, height - top)));
  const auto size = cardSize();
  // Centres a capped card: on a phone 414 wide the collection has 394 and the card 355, so 19.5 is
  // left on each side.
  const double side = std::max(0.0, (collectionView_->width() - size.width) / 2);
  const ui::Size header{collectionView_->width(), kHeaderHeight};
  // The layout is invalidated only when a value really changes, so that repeated passes at the
  // same width cost no new card layout. The item height is constant and needs no comparison.
  if (collectionViewLayout_->itemSize.width != size.width || collectionViewLayout_->sectionInset.left != side ||
      collectionViewLayout_->headerReferenceSize.width != header.width ||
      collectionViewLayout_->headerReferenceSize.height != header.height) {
    collectionViewLayout_->itemSize = size;
    collectionViewLayout_->sectionInset = {0, side, 10, side};
    collectionViewLayout_->headerReferenceSize = header;
    collectionViewLayout_->invalidateLayout();
  }
  // In a view narrower than the panel, the panel takes the view's width: at 320 the phone's 355
  // becomes 320 and the left edge 0.
  const double panelWidth = std::min(panelWidth_, width);
  for (const auto& panel : {errorView_, noDataErrorView_}) {
    panel->setFrame(ui::Rect((width - panelWidth) / 2, topHeight + panelTop_, panelWidth, kPanelHeight));
  }
}

void ImpactReportViewController::localize() {
  MTModuleViewController::localize();
  const std::string title = KVLocalizedString("impactreport_title");
  setTitle(title);
  if (auto parent = parentViewController()) parent->setTitle(title);
  // The segment indices are those that selectedTimeSlot and timeSlotsValueChanged switch on; all
  // three places must agree.
  topView_->timeSlots()->setTitle(KVLocalizedString("impactreport_tab_day"), 0);
  topView_->timeSlots()->setTitle(KVLocalizedString("impactreport_tab_week"), 1);
  topView_->timeSlots()->setTitle(KVLocalizedString("impactreport_tab_month"), 2);
  loadingLabel_->setText(KVLocalizedString("general_loading"));
}

void ImpactReportViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(C::MTBackgroundGrayColor());
  collectionView_->setBackgroundColor(C::MTBackgroundGrayColor());
  loadingView_->setBackgroundColor(C::MTBackgroundGrayColor());
  collectionViewLayout_->scrollDirection = ui::ScrollDirection::Vertical;
  collectionViewLayout_->minimumLineSpacing = 10;
  collectionViewLayout_->minimumInteritemSpacing = 10;
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionViewLayout_->itemSize = cardSize();
  loadingLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(30));
  loadingLabel_->setTextColor(C::MTMediumGrayColor());
  errorView_->customize();
  noDataErrorView_->customize();
  topView_->customize();
}

void ImpactReportViewController::showLoading(bool loading) { loadingView_->setHidden(!loading); }

void ImpactReportViewController::updateViewWithDO(const std::shared_ptr<ImpactReportDO>& report) {
  impactReport_ = report;
  refresh();
}

void ImpactReportViewController::showError(const MTAbstractError& error) {
  // Errors of other kinds go to the base class and are not kept, so they don't affect later tab
  // changes.
  if (!ImpactReportError::isImpactReportError(error)) {
    MTModuleViewController::showError(error);
    return;
  }
  // Only the MTAbstractError part is copied into the kept error. refresh shows it again when the
  // user goes to a tab without figures.
  ImpactReportError kept;
  static_cast<MTAbstractError&>(kept) = error;
  lastRequestError_ = kept;
  showModuleError(error);
}

// Turns the selected tab into data; null without a report or for an index outside 0 to 2. The slot
// is looked up again on each call, so the collection must be reloaded whenever the tab or the
// report changes.
std::shared_ptr<ImpactReportTimeSlotDO> ImpactReportViewController::selectedTimeSlot() const {
  if (!impactReport_) return nullptr;
  switch (topView_->timeSlots()->selectedSegmentIndex()) {
    case 0:
      return impactReport_->day();
    case 1:
      return impactReport_->week();
    case 2:
      return impactReport_->month();
    default:
      return nullptr;
  }
}

// Shows the cards if the selected tab has figures, otherwise a panel. A kept request error takes
// precedence over the no-data message.
void ImpactReportViewController::refresh() {
  auto slot = selectedTimeSlot();
  if (slot && !slot->isEmpty()) {
    errorView_->setHidden(true);
    noDataErrorView_->setHidden(true);
    collectionView_->setHidden(false);
    topView_->setHidden(false);
    collectionView_->reloadData();
    collectionView_->setContentOffset({0, 0}, true);
    return;
  }
  if (lastRequestError_) {
    showModuleError(*lastRequestError_);
  } else {
    showModuleError(ImpactReportError::noDataImpactReportError());
  }
}

// Swaps the cards for the panel that matches the error code. The two panels share one place, so
// showing one hides the other, and an unknown code hides both.
void ImpactReportViewController::showModuleError(const MTAbstractError& error) {
  collectionView_->setHidden(true);
  const std::string title = error.localizedDescription();
  const std::string details = error.localizedFailureReason().value_or("");
  if (error.code() == ImpactReportError::requestError) {
    errorView_->setup(title, details);
    errorView_->setHidden(false);
    noDataErrorView_->setHidden(true);
  } else if (error.code() == ImpactReportError::noDataError) {
    noDataErrorView_->setup(title, details);
    noDataErrorView_->setHidden(false);
    errorView_->setHidden(true);
  } else {
    errorView_->setHidden(true);
    noDataErrorView_->setHidden(true);
  }
  // The tabs stay reachable next to a panel, so the user can try another period.
  topView_->setHidden(false);
}

// Records the change, then redraws. An index outside the three tabs is not tracked, but refresh
// still runs and shows a panel.
void ImpactReportViewController::timeSlotsValueChanged() {
  switch (topView_->timeSlots()->selectedSegmentIndex()) {
    case 0:
      tracker_.trackChangeToDay();
      break;
    case 1:
      tracker_.trackChangeToWeek();
      break;
    case 2:
      tracker_.trackChangeToMonth();
      break;
    default:
      break;
  }
  refresh();
}

int ImpactReportViewController::numberOfSections(ui::CollectionView&) {
  auto slot = selectedTimeSlot();
  return slot ? slot->sectionCount() : 0;
}

int ImpactReportViewController::numberOfItems(ui::CollectionView&, int section) {
  auto slot = selectedTimeSlot();
  return slot ? slot->numberOfItemsForSection(section) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ImpactReportViewController::cellForItem(ui::CollectionView& c, ui::IndexPath p) {
  auto slot = selectedTimeSlot();
  auto item = slot ? slot->itemForSection(p.section, p.item()) : nullptr;
  if (!item) return nullptr;
  auto cell = std::dynamic_pointer_cast<ImpactReportItemCollectionViewCell>(c.dequeueReusableCell(item->ruid(), p));
  if (!cell) return nullptr;
  // The cell gets a weak delegate: the screen holds the collection, which holds its cells, so a
  // strong one would close a ring.
  cell->setupWithItem(item, std::weak_ptr<ImpactReportItemCollectionViewCellDelegate>(
                                sharedAs<ImpactReportViewController>()));
  return cell;
}

std::shared_ptr<ui::CollectionReusableView> ImpactReportViewController::viewForSupplementaryElement(
    ui::CollectionView& c, const std::string& kind, ui::IndexPath p) {
  (void)kind;
  auto header = std::dynamic_pointer_cast<ImpactReportHeaderView>(c.dequeueReusableSupplementaryView(
      ui::kCollectionElementKindSectionHeader, ImpactReportHeaderView::kReuseIdentifier, p));
  if (!header) return nullptr;
  auto slot = selectedTimeSlot();
  // Headers are reused, so the title is set even when there is no slot; an empty text replaces the
  // old one.
  header->setup(slot ? slot->titleForSection(p.section) : std::string());
  return header;
}

void ImpactReportViewController::helpTouchUpInside(const std::string& title, const std::string& body) {
  auto alert = Alert::initWithTitle(title, body, ui::AlertControllerStyle::Alert);
  auto ok = ui::AlertAction::make(KVLocalizedString("general_general_ok"), ui::AlertActionStyle::Default, {});
  ok->setAcknowledges(true);  // a help text: Escape closes it as its OK does
  alert->controller()->addAction(ok);
  alert->showFrom(sharedAs<ui::ViewController>());
}
